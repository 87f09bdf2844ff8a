// Cluster-system-management options of a job (the QHX_REQ text), job ID
// texts with an array index, and GPU mode names.
#include "batchlib/client/sys_mgmt_req.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"

namespace {

constexpr int ERR_BAD_ARG = 35;
constexpr int SYS_MGMT_REQ_ERR_SYNTAX = 776;
constexpr int ERR_QXW = 777;
constexpr int ERR_STEP_CGROUP = 778;
constexpr int ERR_CORE_ISOLATION = 779;
constexpr int ERR_CN_MEM = 780;
constexpr int ERR_BAD_KEY = 782;
constexpr int ERR_SMT = 813;

// The result is a view into s, so it stays valid only while the text behind s does. Blank-only
// input gives an empty view, which parseSysMgmtReq turns into a syntax error.
std::string_view trimmed(std::string_view s) {
    const char *ws = " \t\n\v\f\r";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// The whole text as an int, or false.
bool wholeInt(std::string_view s, int *out) {
    if (s.empty()) {
        return false;
    }
    const char *b = s.data();
    // std::from_chars takes a minus sign but no plus sign, so a leading '+' is stepped over here.
    // A lone "+" then leaves an empty range and fails.
    if (*b == '+') {
        b++;
    }
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), *out);
    // The end pointer must reach the end of the text: "12x" stops at 'x' and fails, and a number
    // too big for int fails through ec.
    return ec == std::errc() && p == s.data() + s.size();
}

// "y" sets yesBit, "n" noBit (either case); else false.
bool yesNo(std::string_view v, std::uint32_t yesBit, std::uint32_t noBit, std::uint32_t *flags) {
    if (v.size() != 1) {
        return false;
    }
    if (v[0] == 'y' || v[0] == 'Y') {
        *flags |= yesBit;
        return true;
    }
    if (v[0] == 'n' || v[0] == 'N') {
        *flags |= noBit;
        return true;
    }
    return false;
}

using ItemFn = int (*)(std::string_view value, sysMgmtReq *rec);

int itemCoreIsolation(std::string_view value, sysMgmtReq *rec) {
    int level;
    if (!wholeInt(value, &level) || level < 0 || level > 6) {
        return ERR_CORE_ISOLATION;
    }
    // Level 0 has a bit of its own, so an explicit "core_isolation=0" can be told from an option
    // that was not given.
    rec->flags |= level == 0 ? SMR_CORE_ISOLATION0 : SMR_CORE_ISOLATION;
    rec->core_isolation = level;
    return 0;
}

int itemCnMem(std::string_view value, sysMgmtReq *rec) {
    // The value is a view into a longer text without a terminator of its own, so atoi needs the
    // std::string copy. Text that is not a number gives 0 and ends as error 780.
    int mem = std::atoi(std::string(value).c_str());
    if (mem <= 0) {
        return ERR_CN_MEM;
    }
    rec->cn_mem = mem;
    return 0;
}

int itemAllocFlags(std::string_view value, sysMgmtReq *rec) {
    char *copy = strndup(value.data(), value.size());
    if (copy == nullptr) {
        return 55;  // cannot allocate memory
    }
    // The old text is freed only after the copy has succeeded, so running out of memory leaves the
    // record as it was. With a repeated key the last value wins.
    std::free(rec->alloc_flags);
    rec->alloc_flags = copy;
    return 0;
}

int itemSmt(std::string_view value, sysMgmtReq *rec) {
    int level;
    if (!wholeInt(value, &level) || level < 0) {
        return ERR_SMT;
    }
    // The flag marks the option as given, because 0 is an accepted level and rec->smt alone could
    // not show it.
    rec->flags |= SMR_SMT;
    rec->smt = level;
    return 0;
}

// The keys of the requirement, compared exactly.
struct ItemRow {
    const char *key;
    ItemFn apply;
};

static const ItemRow itemRows[] = {
    {"qxw",
     [](std::string_view v, sysMgmtReq *r) {
         return yesNo(v, SMR_QXW_YES, SMR_QXW_NO, &r->flags) ? 0 : ERR_QXW;
     }},
    {"step_cgroup",
     [](std::string_view v, sysMgmtReq *r) {
         return yesNo(v, SMR_STEP_CGROUP_YES, SMR_STEP_CGROUP_NO, &r->flags) ? 0 : ERR_STEP_CGROUP;
     }},
    {"core_isolation", itemCoreIsolation},
    {"cn_mem", itemCnMem},
    {"alloc_flags", itemAllocFlags},
    {"smt", itemSmt},
};

int applyItem(std::string_view key, std::string_view value, sysMgmtReq *rec) {
    for (const ItemRow &row : itemRows) {
        if (key == row.key) {
            return row.apply(value, rec);
        }
    }
    return ERR_BAD_KEY;
}

}  // namespace

int parseSysMgmtReq(const char *text, sysMgmtReq *rec) {
    if (text == nullptr || rec == nullptr || *text == '\0') {
        return ERR_BAD_ARG;
    }
    char *work = nullptr;
    stripQuotesDup(text, &work);
    if (work == nullptr || *work == '\0') {
        std::free(work);
        return ERR_BAD_ARG;
    }
    // The record needs its own copy, since work is released at the end of this call.
    char *keep = strdup(work);
    if (keep == nullptr) {
        std::free(work);
        return 55;  // cannot allocate memory
    }
    std::free(rec->req);
    // The text is stored before its items are read, so req holds the new text even when an item is
    // then refused.
    rec->req = keep;

    int rc = 0;
    std::string_view rest(work);
    while (rc == 0 && !rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view item = rest.substr(0, colon);
        // Without a further colon the rest becomes empty and the loop ends after this item. In
        // "smt=4:cn_mem=100" the first pass takes "smt=4" and leaves "cn_mem=100".
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Empty items are skipped, so doubled, leading or trailing colons do no harm.
        if (item.empty()) {
            continue;
        }
        // The split is at the first '=', so a value may itself contain '='. It can't contain ':',
        // which has already ended the item.
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            rc = SYS_MGMT_REQ_ERR_SYNTAX;
            break;
        }
        std::string_view value = trimmed(item.substr(eq + 1));
        std::string_view key = trimmed(item.substr(0, eq));
        if (value.empty() || key.empty()) {
            rc = SYS_MGMT_REQ_ERR_SYNTAX;
            break;
        }
        rc = applyItem(key, value, rec);
    }
    // The views key, value and rest point into work, so it can be freed only after the loop.
    std::free(work);
    return rc;
}

std::int64_t strToJobId(const char *text) {
    if (text == nullptr) {
        return -1;
    }
    int number = 0;
    int index = 0;
    bool read;
    if (std::strchr(text, '[') != nullptr) {
        read = std::sscanf(text, "%d[%d]", &number, &index) == 2;
    } else {
        // Plain "12" leaves index at 0, which the check below accepts, while "12[3]" must yield
        // both numbers, 12 and 3.
        read = std::sscanf(text, "%d", &number) == 1;
    }
    if (!read || number <= 0 || index < 0) {
        return -1;
    }
    std::int64_t id = 0;
    packJobId64(&id, number, index);
    return id;
}
