// Parses the input as a calendar expression (and evaluates the tree over a
// year), as a day:hour:minute text, or as a time-of-day list.  First byte:
// the parser.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "baselib/runtime/expr_scan.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/cal_eval.h"
#include "batchlib/rsv/cal_expr.h"
#include "fuzz/fuzz_input.h"

namespace {

// An explicit date range far from the window makes the evaluation walk every
// month and week between: correct but slow, so such trees are not evaluated.
bool calFuzzQuick(const calExprNode *n) {
    if (n == nullptr)
        return true;
    switch (n->kind) {
        case CAL_NODE_PATTERN: {
            const auto *p = static_cast<const calPattern *>(n->first);
            for (const calYearItem *y = p->years; y; y = y->next)
                if (y->kind == CAL_YEAR_DATES && y->range && y->range->start < 19000001)
                    return false;
            return true;
        }
        case CAL_NODE_NOT:
            return calFuzzQuick(static_cast<const calExprNode *>(n->first));
        case CAL_NODE_AND:
        case CAL_NODE_OR:
            return calFuzzQuick(static_cast<const calExprNode *>(n->first)) &&
                   calFuzzQuick(static_cast<const calExprNode *>(n->second));
        default:
            return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int what = in.take() % 3;
    const std::string text = in.text();
    switch (what) {
        case 0: {
            calExprNode *tree = calParse(text.c_str(), "user1");
            if (tree != nullptr && calFuzzQuick(tree)) {
                int *days = nullptr;
                const int n = calEvalDates(tree, 20250001, 20251131, &days);
                for (int i = 1; i < n; ++i)
                    if (days[i - 1] >= days[i])
                        __builtin_trap();
                std::free(days);
            }
            calExprFree(tree);
            break;
        }
        case 1: {
            std::string copy = text.c_str();
            float minute = 0, hour = 0;
            int day = 0;
            if (parseDayHourMin(copy.data(), &minute, &hour, &day) == 0 &&
                (minute < 0 || minute > 59 || hour < 0 || hour > 23 || day < 0 || day > 7))
                __builtin_trap();
            break;
        }
        case 2: {
            char *name = nullptr;
            int *hours = nullptr, *minutes = nullptr, duration = 0;
            if (parseTimeOfDayList(text.c_str(), &name, &hours, &minutes, &duration) == 0) {
                for (int i = 1; i < hours[0]; ++i)
                    if (hours[i] > hours[i + 1])
                        __builtin_trap();
                std::free(name);
                std::free(hours);
                std::free(minutes);
            }
            break;
        }
    }
    return 0;
}
