// Parses the input as a job argument of vqshow and as the index expressions
// behind it: the job-ID argument, the command's and the batch library's
// array-index parsers, the index expression through the scanner, the
// calendar-name check, and the one-argument readers that expand a list into
// its distinct indexes or job IDs.  First byte: the parser.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "baselib/runtime/expr_scan.h"
#include "baselib/runtime/idx_expr.h"
#include "batchlib/client/array_index.h"
#include "cmd/vqshow/array_index.h"
#include "cmd/vqshow/job_args.h"
#include "fuzz/fuzz_input.h"

namespace {

void freeChain(idxRangeNode *list) {
    while (list != nullptr) {
        idxRangeNode *next = list->next;
        std::free(list);
        list = next;
    }
}

// The readers' cost grows with the number of indexes a list names (up to
// tens of millions); lists of more than 2^16 are left out so that every run
// stays short.
bool smallList(const std::string &arg) {
    idxRangeNode *chain = parseJobArrayIndex(arg.c_str());
    std::int64_t total = 0;
    for (const idxRangeNode *n = chain; n != nullptr; n = n->next)
        if (n->end < IDX_OPEN_END)
            total += (static_cast<std::int64_t>(n->end) - n->start) / n->step + 1;
    freeIdxList(chain);
    return total <= (1 << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int what = in.take() % 7;
    const std::string arg = in.text();
    switch (what) {
        case 0: {
            int jobNumber = 0;
            idxRangeNode *chain = nullptr;
            if (parseJobIdArg(arg.c_str(), &jobNumber, &chain) == 0)
                freeIdxList(chain);
            break;
        }
        case 1:
            freeIdxList(parseJobArrayIndex(arg.c_str()));
            break;
        case 2: {
            int error = 0, limit = 0;
            freeIdxRangeList(parseJobArrayIndex(arg.c_str(), &error, &limit, 1000));
            break;
        }
        case 3: {
            idxRangeNode *list = nullptr;
            int limit = 0;
            lexSetInput(arg.c_str());
            if (parseIdxExpr(&list, &limit) == 0)
                freeChain(list);
            break;
        }
        case 4: {
            const char *msg = nullptr;
            checkCalendarName(arg.c_str(), &msg);
            break;
        }
        case 5: {
            int *idxs = nullptr;
            if (smallList(arg)) {
                const int n = getSpecIdxs(arg.c_str(), &idxs);
                if ((n == 0) != (idxs == nullptr))
                    __builtin_trap();
            }
            std::free(idxs);
            break;
        }
        case 6: {
            std::int64_t *ids = nullptr;
            if (smallList(arg) && expandJobArg(arg.c_str(), &ids) < 0 && ids != nullptr)
                __builtin_trap();
            std::free(ids);
            break;
        }
    }
    return 0;
}
