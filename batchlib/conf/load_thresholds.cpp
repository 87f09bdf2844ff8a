// Load thresholds of queues and hosts.
#include "batchlib/conf/load_thresholds.h"

#include <string>

#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Turns the "sched/stop" texts of a section row into two float arrays indexed by load index. Both
// arrays are first filled with undefined values, whose size depends on the index and whose sign
// depends on the direction in which the resource is ordered. Each given text is then split,
// converted, range-checked and, for the utilisation index, scaled to a fraction, before the pair
// is put in order. Problems are logged and recorded in zjqerrno, but parsing goes on with the next
// index.
constexpr float UNDEF_INT = 2147483648.0f;
constexpr float UNDEF_INT64 = 9223372036854775808.0f;
// Built-in index of the CPU utilisation, a fraction.
constexpr int UT_INDEX = 3;

// Indexes 8 to 10 get the wider bound; it serves both as the range limit and as the undefined
// value.
float upperOf(int index) {
    return index >= 8 && index <= 10 ? UNDEF_INT64 : UNDEF_INT;
}

// An index without a resource table entry counts as increasing.
bool isDecreasing(const qwzInfo *info, int index) {
    return info->resTable != nullptr && index < info->nRes && info->resTable[index].orderType == 1;
}

// Leaves out -upper itself, which is the undefined value of a decreasing index and deserves no
// warning.
bool isNegative(float value, float upper) {
    return value > -upper && value < 0.0f;
}

}  // namespace

// The sign puts an undefined stop threshold beyond any valid schedule threshold: above it for an
// increasing index, below it for a decreasing one. A row that gives only the schedule part
// therefore stays in order.
float undefinedThreshold(const qwzInfo *info, int index) {
    const float upper = upperOf(index);
    return isDecreasing(info, index) ? -upper : upper;
}

// Either array may be null and is then skipped; a given one needs room for numIndx values.
void initLoadThresholds(const qwzInfo *info, float *loadSched, float *loadStop) {
    if (info == nullptr)
        return;
    for (int i = 0; i < info->numIndx; i++) {
        const float undef = undefinedThreshold(info, i);
        if (loadSched != nullptr)
            loadSched[i] = undef;
        if (loadStop != nullptr)
            loadStop[i] = undef;
    }
}

void getThresh(const qwzInfo *info, const sectKey *keys, float *loadSched, float *loadStop,
               const char *fileName, const int *lineNum, const char *sectionText) {
    static const char fn[] = "getThresh";
    // A null argument here leaves both arrays as they were, not even set to undefined.
    if (info == nullptr || keys == nullptr || loadSched == nullptr || loadStop == nullptr)
        return;
    initLoadThresholds(info, loadSched, loadStop);
    const char *file = fileName != nullptr ? fileName : "";
    const char *section = sectionText != nullptr ? sectionText : "";
    const int line = lineNum != nullptr ? *lineNum : 0;
    // Keys pair with load indexes by position, so keys[i] must describe index i; the first null
    // key ends the list.
    for (int i = 0; i < info->numIndx && keys[i].key != nullptr; i++) {
        const sectKey &key = keys[i];
        // A column absent from the section or an empty cell keeps the undefined values.
        if (key.column < 0 || key.value == nullptr || key.value[0] == '\0')
            continue;
        const float upper = upperOf(i);
        const bool decreasing = isDecreasing(info, i);
        std::string schedText = key.value;
        std::string stopText;
        // "0.7/0.9" gives 0.7 and 0.9; without a slash, or with nothing after it, the stop
        // threshold stays undefined.
        if (const char *slash = mbStrChr(key.value, '/'); slash != nullptr) {
            schedText.resize(static_cast<std::size_t>(slash - key.value));
            stopText = slash + 1;
        }
        if (!schedText.empty()) {
            loadSched[i] = strToFloatInRange(schedText.c_str(), upper, -upper);
            // A result of upper or more counts as refused. For a decreasing index it must be
            // turned into -upper, or it would read as a defined, extremely high threshold.
            if (loadSched[i] >= upper) {
                logMessage(LOG_ERR,
                           "%s: File %s%s at line %d: Value <%s> of loadSched <%s> is not a float "
                           "number between %1.1f and %1.1f; ignored",
                           fn, file, section, line, schedText.c_str(), key.key,
                           -static_cast<double>(upper), static_cast<double>(upper));
                zjqerrno = ZJQE_ERROR_98;
                if (decreasing)
                    loadSched[i] = -upper;
            } else if (isNegative(loadSched[i], upper)) {
                logMessage(LOG_WARNING,
                           "%s: File %s%s at line %d: Warning: Value <%s> of loadSched <%s> is not "
                           "a positive number",
                           fn, file, section, line, schedText.c_str(), key.key);
                // The negative value is kept although zjqerrno is set, so that code does not by
                // itself mean a value was dropped.
                zjqerrno = ZJQE_ERROR_98;
            }
        }
        // A utilisation above 1 is taken as a percentage: 80 becomes 0.8. The upper test keeps an
        // undefined value from being divided.
        if (i == UT_INDEX && loadSched[i] > 1.0f && loadSched[i] < UNDEF_INT) {
            logMessage(LOG_WARNING,
                       "%s: File %s %s at line %d: For load index <%s>, loadSched <%2.2f> is "
                       "greater than 1; assuming <%5.1f%%>",
                       fn, file, section, line, key.key, static_cast<double>(loadSched[i]),
                       static_cast<double>(loadSched[i]));
            zjqerrno = ZJQE_ERROR_98;
            loadSched[i] /= 100.0f;
        }
        if (stopText.empty())
            continue;
        loadStop[i] = strToFloatInRange(stopText.c_str(), upper, -upper);
        if (loadStop[i] == upper) {
            logMessage(
                LOG_ERR,
                "%s: File %s%s at line %d: Value <%s> of loadStop <%s> is not a float number "
                "between %1.1f and %1.1f; ignored",
                fn, file, section, line, stopText.c_str(), key.key, -static_cast<double>(upper),
                static_cast<double>(upper));
            zjqerrno = ZJQE_ERROR_98;
            if (decreasing)
                loadStop[i] = -upper;
            continue;
        }
        if (isNegative(loadStop[i], upper)) {
            logMessage(LOG_WARNING,
                       "%s: File %s%s at line %d: Warning: Value <%s> of loadStop <%s> is not a "
                       "positive number",
                       fn, file, section, line, stopText.c_str(), key.key);
            zjqerrno = ZJQE_ERROR_98;
        }
        // Scaled before the order test so that both sides are fractions: "0.8/90" compares 0.8
        // with 0.9 and is not swapped.
        if (i == UT_INDEX && loadStop[i] > 1.0f && loadStop[i] < UNDEF_INT) {
            logMessage(LOG_WARNING,
                       "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is greater "
                       "than 1; assuming <%5.1f%%>",
                       fn, file, section, line, key.key, static_cast<double>(loadStop[i]),
                       static_cast<double>(loadStop[i]));
            zjqerrno = ZJQE_ERROR_98;
            loadStop[i] /= 100.0f;
        }
        // An increasing index needs sched <= stop, a decreasing one sched >= stop; equal values
        // pass. "9/5" on an increasing index ends as sched 5 and stop 9.
        const bool misordered =
            decreasing ? loadStop[i] > loadSched[i] : loadSched[i] > loadStop[i];
        if (misordered) {
            logMessage(LOG_ERR,
                       decreasing ? "%s: File %s%s at line %d: For load index <%s>, loadStop "
                                    "<%2.2f> is higher than loadSched <%2.2f>; swapped"
                                  : "%s: File %s%s at line %d: For load index <%s>, loadStop "
                                    "<%2.2f> is lower than loadSched <%2.2f>; swapped",
                       fn, file, section, line, key.key, static_cast<double>(loadStop[i]),
                       static_cast<double>(loadSched[i]));
            zjqerrno = ZJQE_ERROR_98;
            const float held = loadSched[i];
            loadSched[i] = loadStop[i];
            loadStop[i] = held;
        }
    }
}
