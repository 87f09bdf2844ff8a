// Job-array index part of a job name, checked through the index-expression
// parser.
#include "batchlib/client/array_index.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/expr_scan.h"
#include "batchlib/records/zjq_errno.h"

namespace {

constexpr int ERR_BAD_JOB_NAME = 42;         // Bad job name
constexpr int ERR_ARRAY_INDEX = 134;         // Job array index error
constexpr int ERR_ARRAY_TOO_LARGE = 135;     // Job array index too large
constexpr int ERR_ARRAY_NO_END_INDEX = 294;  // You must specify a job array end index

// True when a '-' is followed by nothing but white space and ']' up to the end.
bool endIndexMissing(const char *part) {
    const char *dash = std::strchr(part, '-');
    if (dash == nullptr) {
        return false;
    }
    for (const char *p = dash + 1; *p != '\0'; p++) {
        if (*p != ']' && !std::isspace(static_cast<unsigned char>(*p))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void freeIdxRangeList(idxRangeNode *list) {
    while (list != nullptr) {
        idxRangeNode *next = list->next;
        std::free(list);
        list = next;
    }
}

idxRangeNode *parseJobArrayIndex(const char *jobName, int *error, int *limit, int maxCount) {
    int ignoredError = 0;
    int ignoredLimit = INT_MAX;
    if (error == nullptr) {
        error = &ignoredError;
    }
    if (limit == nullptr) {
        limit = &ignoredLimit;
    }
    *error = 0;
    if (jobName == nullptr) {
        return nullptr;
    }
    const char *slash = std::strrchr(jobName, '/');
    const char *part = std::strchr(slash != nullptr ? slash : jobName, '[');
    if (part == nullptr) {
        return nullptr;
    }
    for (const char *p = part; *p != '\0'; p++) {
        if (static_cast<unsigned char>(*p) & 0x80) {
            *error = ERR_ARRAY_INDEX;
            return nullptr;
        }
    }
    if (endIndexMissing(part)) {
        *error = ERR_ARRAY_NO_END_INDEX;
        return nullptr;
    }

    idxRangeNode *list = nullptr;
    *limit = INT_MAX;
    lexSetInput(part);
    if (parseIdxExpr(&list, limit) != 0) {
        freeIdxRangeList(list);
        *error = idxParseErrKind == IDX_ERR_NOMEM ? ZJQE_NO_MEM : ERR_BAD_JOB_NAME;
        return nullptr;
    }

    // Summed in 64 bits: a few wide ranges would overflow an int.
    std::int64_t sum = 0;
    for (idxRangeNode *r = list; r != nullptr; r = r->next) {
        if (r->end == IDX_OPEN_END) {
            *error = ERR_ARRAY_TOO_LARGE;
            freeIdxRangeList(list);
            return nullptr;
        }
        if (r->start <= 0 || r->step <= 0 || r->end < r->start) {
            *error = ERR_ARRAY_INDEX;
            continue;
        }
        sum += (static_cast<std::int64_t>(r->end) - r->start) / r->step + 1;
    }
    if (*limit == INT_MAX) {
        *limit = sum < INT_MAX ? static_cast<int>(sum) : INT_MAX;
    }
    if (sum > maxCount) {
        *error = ERR_ARRAY_TOO_LARGE;
    }
    if (*error != 0) {
        freeIdxRangeList(list);
        return nullptr;
    }
    return list;
}
