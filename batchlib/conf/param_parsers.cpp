// Parsers of the Parameters keyword values with a grammar of their own.
#include "batchlib/conf/param_parsers.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/proc_state.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/exit_ranges.h"
#include "batchlib/conf/exit_values.h"
#include "batchlib/conf/relax_dispatch.h"
#include "batchlib/conf/value_texts.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

// Parses Parameters values that have a grammar of their own and gives back numbers, record members
// or corrected text. The parsers are independent of each other but share the helpers for trimming,
// caseless comparison, whole numbers and framed messages. Most of them work on a copy or on views,
// while checkPerClusSlotFactor, cutUnitSuffix and stripMsUnit change the caller's buffer. Return
// codes differ from parser to parser, so 0 or 1 has to be read per function. Two things outlive a
// call: the four hung-job variables, and the event name that checkEventTypes returns.
int hungJobsRunlimitOn = 0;
int hungJobsRunlimitWait = 0;
int hungJobsHostUnavailOn = 0;
int hungJobsHostUnavailWait = 0;

namespace {

constexpr const char *kPpFrame = "%s: File %s in section Parameters ending at line %d: ";
constexpr const char *kPpRelaxFrame = "%s: File %s in section Parameter ending at line %d: ";

// The blanks are listed here and not taken from isspace, so the result doesn't depend on the
// locale and a negative char needs no cast.
bool ppIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view ppTrimmed(std::string_view text) {
    while (!text.empty() && ppIsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && ppIsWhite(text.back())) text.remove_suffix(1);
    // The result points into the caller's text and is not terminated at its end, so it must not
    // outlive that text or go to a function that expects a C string. A text of blanks gives an
    // empty view.
    return text;
}

bool ppEqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, hence the casts. The views
        // needn't be terminated, which rules out strcasecmp.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A complete decimal 32-bit integer (isIntStr) and its value.
bool ppWholeNumber(std::string_view text, long long *value) {
    // The view may end in the middle of a longer text, so it is copied to get the terminating null
    // that isIntStr and strtoll need. On false, *value keeps what it held.
    std::string copy(text);
    if (!isIntStr(copy.c_str()))
        return false;
    *value = std::strtoll(copy.c_str(), nullptr, 10);
    return true;
}

// Declared apart from the definition to carry the format attribute, which GCC doesn't accept in
// this place on a definition. With it the compiler checks the arguments of tailFmt, the sixth
// parameter.
void ppLogFramed(const char *frame, int level, const char *caller, const char *fileName,
                 int lineNum, const char *tailFmt, ...) __attribute__((format(printf, 6, 7)));

// Logs frame + tail, the frame's three conversions taking the caller, the
// file name and the line.
void ppLogFramed(const char *frame, int level, const char *caller, const char *fileName,
                 int lineNum, const char *tailFmt, ...) {
    std::string head = textPrintf(frame, caller ? caller : "", fileName ? fileName : "", lineNum);
    std::string fmt;
    // The finished head becomes part of a new format, so each percent sign in it is doubled.
    // Otherwise a file name such as "a%sb" would use up an argument meant for the tail.
    for (char c : head) {
        fmt += c;
        if (c == '%')
            fmt += '%';
    }
    fmt += tailFmt;
    va_list ap;
    va_start(ap, tailFmt);
    vlogMessage(level, fmt.c_str(), ap);
    va_end(ap);
}

}  // namespace

// ---- PLAN ----

int parsePlanValue(const char *value, int *delay, int *maxJobs, int *rschedTime) {
    // Returns 0 for n or no, 1 for y, yes or a well-formed list, and -1 for null or a malformed
    // list. Callers may pass null for results they don't want, and these locals then take the
    // writes. After -1, items read before the bad one may already have been stored.
    int unusedDelay, unusedMax, unusedRsched;
    delay = delay ? delay : &unusedDelay;
    maxJobs = maxJobs ? maxJobs : &unusedMax;
    rschedTime = rschedTime ? rschedTime : &unusedRsched;
    *delay = -1;
    *maxJobs = -1;
    *rschedTime = INT_MAX;
    if (value == nullptr)
        return -1;
    if (strcasecmp(value, "n") == 0 || strcasecmp(value, "no") == 0)
        return 0;
    // A plain yes leaves the results at -1, -1 and INT_MAX, which stand for not given.
    if (strcasecmp(value, "y") == 0 || strcasecmp(value, "yes") == 0)
        return 1;

    const std::size_t fullLength = std::strlen(value);
    // At most 511 characters are looked at. The flag below remembers that the limit was reached,
    // because an unclosed bracket is then judged differently.
    const std::string_view text(value, fullLength < 511 ? fullLength : 511);
    const bool cut = fullLength >= 511;
    std::size_t pos = 0;
    // Each round reads one name[number] item. "DELAY[10] MAX_JOBS[20]" gives the name DELAY with
    // 10, then goes on behind the bracket to MAX_JOBS with 20. When a name comes twice the later
    // number stands, and a text of spaces alone yields no item and returns 1.
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos == text.size())
            break;
        // The name: leading '[' skipped, then up to the next '['.
        while (pos < text.size() && text[pos] == '[') ++pos;
        std::size_t open = text.find('[', pos);
        std::string_view name =
            ppTrimmed(text.substr(pos, open == text.npos ? text.npos : open - pos));
        // A name needs an opening bracket with at least one character behind it, so "delay" and
        // "delay[" are both malformed.
        if (name.empty() || open == text.npos || open + 1 == text.size())
            return -1;
        pos = open + 1;
        std::size_t close = text.find(']', pos);
        if (close == text.npos && cut)
            return -1;  // the copy ends inside the brackets
        std::string_view number =
            ppTrimmed(text.substr(pos, close == text.npos ? text.npos : close - pos));
        // A missing closing bracket is accepted at the end of a value that wasn't cut, so
        // "delay[5" reads as 5 and ends the loop.
        pos = close == text.npos ? text.size() : close + 1;
        long long n = 0;
        if (number.empty() || !ppWholeNumber(number, &n))
            return -1;
        if (ppEqualsNoCase(name, "delay")) {
            if (n < 0 || n > 525600)
                return -1;
            *delay = static_cast<int>(n);
        } else if (ppEqualsNoCase(name, "max_jobs")) {
            // The lower limits differ: max_jobs starts at 1, while delay and rsched_time accept 0.
            if (n <= 0)
                return -1;
            *maxJobs = static_cast<int>(n);
        } else if (ppEqualsNoCase(name, "rsched_time")) {
            if (n < 0)
                return -1;
            *rschedTime = static_cast<int>(n);
        } else {
            return -1;
        }
    }
    return 1;
}

// ---- ESTIMATED_RUNTIME ----

int parseTimeLimit(const char *value, const char *keyName, const char *caller, const char *fileName,
                   int lineNum, int *seconds, char **hostSpec) {
    // Reads [hours:]minutes[/hostspec] into seconds. hostSpec itself must be given, but *hostSpec
    // may be null. Otherwise it holds a string from an earlier keyword that is released here with
    // free when it is replaced.
    if (!value || !keyName || !caller || !fileName || !seconds || !hostSpec)
        return -1;
    *seconds = -1;
    // The copy is cut in place at '/' and ':', while the messages go on quoting the untouched
    // value.
    char *copy = putstr_(value);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "zjq.conf:parseTimeLimit", "putstr_");
        return -1;
    }
    std::unique_ptr<char, decltype(&std::free)> hold(copy, &std::free);

    // The host part is split off first, so the search for a colon further down sees the time
    // alone.
    if (char *slash = std::strchr(copy, '/')) {
        *slash = '\0';
        char *cursor = slash + 1;
        char *word = getNextWord(&cursor);
        if (word == nullptr) {
            ppLogFramed(
                kPpFrame, LOG_ERR, caller, fileName, lineNum,
                "You specified <%s> for the keyword %s, no hostspec follows the '/'. Ignoring "
                "this parameter.",
                value, keyName);
            return -1;
        }
        std::string spec = word;
        // A hostspec equal to the earlier one passes, and a different one refuses the whole value.
        // The comparison is case-sensitive.
        if (*hostSpec != nullptr && std::strcmp(*hostSpec, spec.c_str()) != 0) {
            ppLogFramed(kPpFrame, LOG_ERR, caller, fileName, lineNum,
                        "You specified <%s> for the keyword %s, hostspec %s conflicts with the "
                        "previous hostspec %s. Ignoring this hostspec.",
                        value, keyName, spec.c_str(), *hostSpec);
            return -1;
        }
        while (ppIsWhite(*cursor)) ++cursor;
        if (*cursor != '\0') {
            ppLogFramed(kPpFrame, LOG_ERR, caller, fileName, lineNum,
                        "You specified <%s> for the keyword %s, has extra parameters: %s. Ignoring "
                        "this parameter.",
                        value, keyName, cursor);
            return -1;
        }
        char *newSpec = putstr_(spec.c_str());
        if (newSpec == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", "zjq.conf:parseTimeLimit", "putstr_");
            return -1;
        }
        // The old string is released once the new copy exists, so a failed allocation leaves the
        // caller's string as it was.
        std::free(*hostSpec);
        *hostSpec = newSpec;
    }

    char *minutesPart = copy;
    char *hoursPart = nullptr;
    // Without a colon the whole text is minutes. With one, "1:30" becomes (1 * 60 + 30) * 60 =
    // 5400 seconds. The minutes aren't held below 60, so "1:90" is 9000 seconds.
    if (char *colon = std::strchr(copy, ':')) {
        *colon = '\0';
        hoursPart = copy;
        minutesPart = colon + 1;
    }
    long long hours = 0, minutes = 0;
    const auto refuse = [&]() {
        // Shared by the three range tests. The limit 35791394 is INT_MAX / 60 rounded down, the
        // most minutes whose seconds still fit in an int.
        ppLogFramed(kPpFrame, LOG_ERR, caller, fileName, lineNum,
                    "You specified <%s> for the keyword %s, must be a positive integer between 0 "
                    "and %d. Ignoring this parameter.",
                    value, keyName, 35791394);
        *seconds = -1;
        return -1;
    };
    if (hoursPart && (!ppWholeNumber(hoursPart, &hours) || hours < 0 || hours > 35791394))
        return refuse();
    if (!ppWholeNumber(minutesPart, &minutes) || minutes < 0 || minutes > 35791394)
        return refuse();
    // Computed in 64 bits: hours and minutes near their bound overflow an int.
    const std::int64_t total = (static_cast<std::int64_t>(hours) * 60 + minutes) * 60;
    // Hours can pass their own limit and still be too many: 600000:0 comes to 2160000000 seconds,
    // which is above INT_MAX and is refused here.
    if (total > INT_MAX)
        return refuse();
    *seconds = static_cast<int>(total);
    return 0;
}

// ---- KILL_JOBS_OVER_RUNLIMIT ----

int parseKillJobsOverRunlimit(const char *value, batchParamRec *rec, const char *fileName,
                              int lineNum) {
    static const char *const kFn = "parseKillJobsOverRunlimit";
    if (value == nullptr || rec == nullptr) {
        logMessage(LOG_ERR, "%s: Input parameter is NULL. ", kFn);
        return -1;
    }
    const std::string_view text(value);
    // Without a colon the position is npos, and substr(0, npos) then takes the whole text as the
    // interval.
    const std::size_t colon = text.find(':');
    long long interval = 0;
    // A bad interval refuses the value before anything is stored, so both record members keep what
    // they held.
    if (!ppWholeNumber(ppTrimmed(text.substr(0, colon)), &interval) || interval < 30) {
        ppLogFramed(
            kPpFrame, LOG_ERR, kFn, fileName, lineNum,
            "The interval set in KILL_JOBS_OVER_RUNLIMIT must be a positive integer greater "
            "than or equal to %d; Ignored.",
            30);
        zjqerrno = ZJQE_ERROR_98;
        return -1;
    }
    // A bad wait time isn't fatal. "60:abc" logs a warning, sets zjqerrno and still returns 0 with
    // 60 and 10 stored, and a plain "60" stores the same pair without a message. A caller that
    // looks at the return code alone won't notice the difference.
    long long wait = 10;
    if (colon != text.npos) {
        long long n = 0;
        if (ppWholeNumber(ppTrimmed(text.substr(colon + 1)), &n) && n >= 1) {
            wait = n;
        } else {
            ppLogFramed(
                kPpFrame, LOG_WARNING, kFn, fileName, lineNum,
                "The wait time set in KILL_JOBS_OVER_RUNLIMIT must be a positive integer. Set "
                "to the default value (%d).",
                10);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    // The casts lose nothing, because ppWholeNumber accepts just numbers that fit in 32 bits.
    rec->KILL_JOBS_OVER_RUNLIMIT_INTERVAL = static_cast<int>(interval);
    rec->KILL_JOBS_OVER_RUNLIMIT_WAITTIME = static_cast<int>(wait);
    return 0;
}

// ---- REMOVE_HUNG_JOBS_FOR ----

namespace {

constexpr int kHungValid = 0;
constexpr int kHungInvalid = 98;
// These codes leave the file as results of parseRemoveHungJobsFor, so changing them affects its
// callers. This one covers a null or empty value, a failed copy, and a text of 512 characters or
// more without a colon.
constexpr int kHungEmpty = 35;

// Gathers the outcome of one value. A wait has meaning just while its flag is true, and the
// default of 0 is what the bare word runlimit leaves in place.
struct HungRemovals {
    bool runlimit = false;
    int runlimitWait = 0;
    bool hostUnavail = false;
    int hostUnavailWait = 0;
};

// "wait_time=N" with N above 0.
bool readHungWaitOption(std::string_view option, int *wait) {
    const std::size_t eq = option.find('=');
    // Blanks around the name and the number are allowed, so "wait_time = 5" reads as 5. *wait is
    // written on success alone.
    if (eq == option.npos || !ppEqualsNoCase(ppTrimmed(option.substr(0, eq)), "wait_time"))
        return false;
    const std::string number(ppTrimmed(option.substr(eq + 1)));
    const int n = parseIntOrUnset(number.c_str());
    if (n == INT_UNSET || n <= 0)
        return false;
    *wait = n;
    return true;
}

// Reads entries split by colons. "runlimit,wait_time=5:host_unavail" sets the first wait to 5 and
// gives the second the default of 10. The first bad entry ends the reading, so *out may be half
// filled when the result is kHungInvalid.
int readHungList(std::string_view text, HungRemovals *out) {
    bool seenRunlimit = false, seenHostUnavail = false;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t colon = text.find(':', pos);
        std::string_view entry = text.substr(pos, colon == text.npos ? text.npos : colon - pos);
        // The 511-character limit holds for each entry and not for the list, so a long list of
        // short entries passes.
        entry = ppTrimmed(entry.substr(0, 511));
        // An empty entry is refused, which covers a leading, doubled or trailing colon such as in
        // "runlimit:".
        if (entry.empty())
            return kHungInvalid;
        int wait = 10;
        const std::size_t comma = entry.find(',');
        if (comma != entry.npos && !readHungWaitOption(entry.substr(comma + 1), &wait))
            return kHungInvalid;
        const std::string_view name = ppTrimmed(entry.substr(0, comma));
        // A name that was seen before fails this test and falls through to the last branch, where
        // a repeat is refused like an unknown name.
        if (ppEqualsNoCase(name, "runlimit") && !seenRunlimit) {
            seenRunlimit = true;
            out->runlimit = true;
            out->runlimitWait = wait;
        } else if (ppEqualsNoCase(name, "host_unavail") && !seenHostUnavail) {
            seenHostUnavail = true;
            out->hostUnavail = true;
            out->hostUnavailWait = wait;
        } else {
            return kHungInvalid;
        }
        if (colon == text.npos)
            break;
        pos = colon + 1;
    }
    return seenRunlimit || seenHostUnavail ? kHungValid : kHungInvalid;
}

int judgeHungValue(std::string_view text, HungRemovals *out) {
    // The bare word is settled before anything else and keeps the wait at 0. Inside a list the
    // same word gets 10.
    if (ppEqualsNoCase(text, "runlimit")) {
        out->runlimit = true;
        return kHungValid;
    }
    // Lists leave here before the length test, as readHungList limits each entry by itself. The
    // word "all" isn't a name it knows, so "all:runlimit" is refused.
    if (text.find(':') != text.npos)
        return readHungList(text, out);
    if (text.size() >= 512)
        return kHungEmpty;
    text = ppTrimmed(text);
    if (text.empty())
        return kHungInvalid;
    const std::size_t comma = text.find(',');
    if (comma != text.npos) {
        const std::string_view head = ppTrimmed(text.substr(0, comma));
        if (head.empty())
            return kHungInvalid;
        // A comma behind a name other than "all" is a list of one entry. For "all" the option sets
        // both waits, so "all,wait_time=20" switches on both removals with 20 each.
        if (!ppEqualsNoCase(head, "all"))
            return readHungList(text, out);
        int wait = 0;
        if (!readHungWaitOption(text.substr(comma + 1), &wait))
            return kHungInvalid;
        *out = HungRemovals{true, wait, true, wait};
        return kHungValid;
    }
    if (ppEqualsNoCase(text, "all")) {
        *out = HungRemovals{true, 10, true, 10};
        return kHungValid;
    }
    return readHungList(text, out);
}

}  // namespace

// With apply at 0 the value is judged and its code returned, but the process-wide variables stay
// as they are.
int parseRemoveHungJobsFor(const char *value, int apply) {
    if (value == nullptr || *value == '\0')
        return kHungEmpty;
    char *copy = nullptr;
    stripQuotesDup(value, &copy);
    if (copy == nullptr)
        return kHungEmpty;
    HungRemovals removals;
    const int rc = judgeHungValue(copy, &removals);
    // Can be released before the results are used, since HungRemovals holds numbers and flags and
    // no view into the text.
    std::free(copy);
    // The values change only for a valid text, so that a list refused half
    // way leaves what an earlier value set.
    if (rc == kHungValid && apply) {
        // A valid value replaces all four variables, so a removal it doesn't name is switched off:
        // "host_unavail" alone sets the runlimit flag and its wait back to 0.
        hungJobsRunlimitOn = removals.runlimit ? 1 : 0;
        hungJobsRunlimitWait = removals.runlimitWait;
        hungJobsHostUnavailOn = removals.hostUnavail ? 1 : 0;
        hungJobsHostUnavailWait = removals.hostUnavailWait;
    }
    return rc;
}

// ---- RELAX_JOB_DISPATCH_ORDER ----

void setRelaxJobDispatchOrder(const char *value, batchParamRec *rec, const char *caller,
                              const char *fileName, int lineNum) {
    // A null or empty value leaves the record untouched, while any other value first clears the
    // share bits and is then judged.
    if (value == nullptr || *value == '\0' || rec == nullptr)
        return;
    static const char *const kKey = "RELAX_JOB_DISPATCH_ORDER";
    rec->RELAX_JOB_DISPATCH_ORDER_SHARE = 0;
    // Sets the three members together, so that times from an earlier value don't stay beside a new
    // order. The orders used below are 0 for refused or not applicable, 1 for N, 2 for Y and 3 for
    // a value with times.
    const auto set = [rec](int order, int minimum, int maximum) {
        rec->RELAX_JOB_DISPATCH_ORDER = order;
        rec->MIN_ALLOC_REUSE_TIME = minimum;
        rec->MAX_ALLOC_REUSE_TIME = maximum;
    };
    char duration[512] = "";
    char share[512] = "";
    // The split runs before the Y and N tests, but its failure isn't looked at until those two
    // words have been ruled out.
    const bool splitFailed = parseRelaxDispatchOrder(value, duration, share) < 0;
    // In a process whose run mode isn't 0 the order becomes 0 whatever the value says, without a
    // message.
    if (getProcRunMode() != 0) {
        set(0, -1, -1);
        return;
    }
    if (strcasecmp(value, "N") == 0) {
        set(1, -1, -1);
        return;
    }
    if (strcasecmp(value, "Y") == 0) {
        set(2, -1, -1);
        return;
    }
    if (splitFailed || (duration[0] == '\0' && share[0] == '\0')) {
        set(0, -1, -1);
        ppLogFramed(kPpRelaxFrame, LOG_ERR, caller, fileName, lineNum,
                    "%s value <%s> is not valid; ignored", kKey, value);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    if (duration[0] != '\0') {
        char *cursor = duration;
        int numbers[2] = {0, 0};
        int count = 0;
        bool bad = false;
        for (char *word; (word = getNextWord(&cursor)) != nullptr;) {
            // A third word makes the whole duration invalid, and the test stops the write before
            // it would pass the end of numbers.
            if (count == 2) {
                bad = true;
                break;
            }
            // INT_MAX marks a refused word and so can't be a time itself. The lower bound passed
            // for the first number is one less than that for the second.
            const int n = strToIntInRange(word, INT_MAX, count == 0 ? -1 : 0);
            if (n == INT_MAX) {
                bad = true;
                break;
            }
            numbers[count++] = n;
        }
        if (bad || count == 0) {
            set(0, -1, -1);
            ppLogFramed(
                kPpRelaxFrame, LOG_ERR, caller, fileName, lineNum,
                "Value <%s> of %s does not consist of 1 or 2 positive integers between 0 and "
                "%d; ignored",
                value, kKey, 2147483646);
            zjqerrno = ZJQE_ERROR_98;
        } else if (count == 2 && numbers[1] < numbers[0]) {
            set(0, -1, -1);
            ppLogFramed(kPpRelaxFrame, LOG_ERR, caller, fileName, lineNum,
                        "Value <%s> of %s minimum is greater than maximum; ignored", value, kKey);
            zjqerrno = ZJQE_ERROR_98;
        } else if (count == 1) {
            set(3, -1, numbers[0]);
        } else {
            set(3, numbers[0], numbers[1]);
        }
    }
    if (share[0] == '\0')
        return;
    // All the words are checked before a bit is set, so the loop below needs no branch for an
    // unknown word. A bad share also withdraws a duration accepted above.
    if (checkReuseShareWords(share) != 0) {
        set(0, -1, -1);
        ppLogFramed(kPpRelaxFrame, LOG_ERR, caller, fileName, lineNum,
                    "SHARE[%s] of %s is not valid. Valid values are user, project, and group, with "
                    "multiple values separated by a space; Ignoring...",
                    share, kKey);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    // Share words without a duration give the order 2, the same as a plain Y.
    if (duration[0] == '\0') {
        rec->RELAX_JOB_DISPATCH_ORDER = 2;
        rec->MIN_ALLOC_REUSE_TIME = -1;
    }
    static const struct {
        const char *word;
        int bit;
    } kShareBits[] = {{"user", 1}, {"project", 2}, {"group", 4}};
    char *cursor = share;
    for (char *word; (word = getNextWord(&cursor)) != nullptr;) {
        for (const auto &row : kShareBits) {
            // Bits are added up, so "user group" gives 1 | 4 = 5 and a repeated word changes
            // nothing.
            if (strcasecmp(word, row.word) == 0)
                rec->RELAX_JOB_DISPATCH_ORDER_SHARE |= row.bit;
        }
    }
}

// ---- QKW_RES_RATIO ----

int checkPerClusSlotFactor(char *value) {
    // Checks "factor factor/cluster ..." and rewrites value without repeated clusters: "2 3/a 4/b
    // 5/a" becomes "2 3/a 4/b". Returns 0 when accepted, -1 for a factor below 1.0, -2 for a text
    // that isn't a number, and -3 for an empty value, a misplaced part or no memory. The caller's
    // text changes on 0 alone.
    static const char *const kFn = "checkPerClusSlotFactor";
    if (value == nullptr || *value == '\0')
        return -3;
    const std::size_t length = std::strlen(value);
    char *rewritten = static_cast<char *>(std::malloc(length + 1));
    if (rewritten == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", kFn, "malloc", static_cast<int>(length + 1));
        zjqerrno = ZJQE_NO_MEM;
        return -3;
    }
    std::unique_ptr<char, decltype(&std::free)> hold(rewritten, &std::free);
    std::size_t used = 0;
    // The clusters kept so far, by the part after their last '/', pointing
    // at the whole cluster text in the rewritten value.
    std::unordered_map<std::string, std::vector<std::string>> kept;
    // A cluster counts as kept when it equals a kept one or is the tail of one behind a slash.
    // With "a/b" kept, "b" is a repeat, but with "b" kept, "a/b" is new. Both forms share the part
    // behind the last slash, so looking under that part finds each candidate.
    const auto alreadyKept = [&kept](const std::string &cluster) {
        const std::size_t slash = cluster.rfind('/');
        const std::string last = slash == cluster.npos ? cluster : cluster.substr(slash + 1);
        auto it = kept.find(last);
        if (it == kept.end())
            return false;
        // The rewritten text holds "/<cluster>" before a blank or its end.
        for (const std::string &held : it->second) {
            if (held.size() == cluster.size() && held == cluster)
                return true;
            if (held.size() > cluster.size() &&
                held.compare(held.size() - cluster.size(), cluster.size(), cluster) == 0 &&
                held[held.size() - cluster.size() - 1] == '/')
                return true;
        }
        return false;
    };

    char *cursor = value;
    bool first = true;
    for (char *word; (word = getNextWord(&cursor)) != nullptr; first = false) {
        char *slash = std::strchr(word, '/');
        if (slash == nullptr) {
            // A word without a slash is the default factor, and that is allowed in first place
            // alone.
            if (!first || !isSignedDecimalText(word))
                return -2;
            const float factor = static_cast<float>(std::atof(word));
            if (factor < 1.0f) {
                logMessage(LOG_WARNING,
                           "%s:  the default forward slot factor <%f> configured in QKW_RES_RATIO "
                           "must not be less than 1.0.",
                           kFn, factor);
                return -1;
            }
            std::memcpy(rewritten, word, std::strlen(word));
            used = std::strlen(word);
            continue;
        }
        // The default factor must come first, and neither side of the slash may be empty. The
        // split is at the first slash, so the cluster part may contain more of them.
        if (first || slash == word || slash[1] == '\0')
            return -3;
        const std::string factorText(word, slash);
        const std::string cluster(slash + 1);
        if (!isSignedDecimalText(factorText.c_str()))
            return -2;
        const float factor = static_cast<float>(std::atof(factorText.c_str()));
        if (factor < 1.0f) {
            logMessage(LOG_WARNING,
                       "%s: forward slot factor <%f> configured for cluster <%s> in QKW_RES_RATIO "
                       "must not be less than 1.0.",
                       kFn, factor, cluster.c_str());
            return -1;
        }
        // The first factor for a cluster wins. A repeat is left out of the rewritten text and sets
        // zjqerrno, but it doesn't refuse the value.
        if (alreadyKept(cluster)) {
            logMessage(LOG_WARNING,
                       "%s: forward slot factor <%f> configured for cluster <%s> in QKW_RES_RATIO "
                       "is duplicate. Ignored.",
                       kFn, factor, cluster.c_str());
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        const std::size_t slashAt = cluster.rfind('/');
        kept[slashAt == cluster.npos ? cluster : cluster.substr(slashAt + 1)].push_back(cluster);
        const std::size_t wordLength = std::strlen(word);
        rewritten[used++] = ' ';
        std::memcpy(rewritten + used, word, wordLength);
        used += wordLength;
    }
    // Every kept word came from the value with a separator before it, so the
    // rewritten text is never longer.
    rewritten[used] = '\0';
    // The caller's buffer is written here for the first time, after all the words have passed. A
    // value of blanks alone has no words, so it becomes empty and is accepted.
    std::memcpy(value, rewritten, used + 1);
    return 0;
}

// ---- ALLOW_EVENT_TYPE ----

namespace {
// Owns the name that checkEventTypes returned last. The next call frees it, so callers must
// neither free it nor keep the pointer past that call. Nothing guards it between threads.
char *keptEventName = nullptr;
}

// Returns the first name that is not an event type, or null when there is none. Null also comes
// back for a null value and after a failed allocation, so it doesn't prove that the names were
// checked.
char *checkEventTypes(const char *value, const char *fileName, int lineNum) {
    static const char *const kFn = "checkEventTypes";
    std::free(keptEventName);
    keptEventName = nullptr;
    if (value == nullptr)
        return nullptr;
    char *copy = putstr_(value);
    if (copy == nullptr)
        return nullptr;
    std::unique_ptr<char, decltype(&std::free)> holdCopy(copy, &std::free);
    char *text = copy;
    while (*text == ' ') ++text;
    if (*text == '"') {
        ++text;
        // The search starts behind the opening quote, so it can't find that one. The text ends at
        // the last quote, and whatever follows it is dropped.
        if (char *last = std::strrchr(text, '"'))
            *last = '\0';
    }
    const std::size_t size = std::strlen(value) + 1;
    char *repeated = static_cast<char *>(std::calloc(size, 1));
    if (repeated == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", kFn, "calloc", static_cast<int>(size));
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::unique_ptr<char, decltype(&std::free)> holdRepeated(repeated, &std::free);
    int repeats = 0;
    // Indexed by event code. The range test in the loop keeps codes from 1 to 89, so element 0
    // stays unused.
    bool seen[90] = {};
    char *cursor = text;
    for (char *name; (name = getNextWord(&cursor)) != nullptr;) {
        int isJob = 0;
        const int code = getEventTypeByName(name, &isJob);
        // An unknown name ends the loop, but repeats found before it are still reported below.
        // Names behind it are not looked at.
        if (code < 0) {
            keptEventName = putstr_(name);
            break;
        }
        if (code < 1 || code > 89)
            continue;
        // Repeats are found by code and not by spelling, so two names that give the same code
        // count as one event.
        if (seen[code]) {
            // A repeat stood in the value after a separator, so the list of
            // repeats never outgrows it.
            strCatBounded(repeated, size, " ");
            strCatBounded(repeated, size, name);
            ++repeats;
        } else {
            seen[code] = true;
        }
    }
    if (repeats == 1) {
        ppLogFramed(
            kPpFrame, LOG_ERR, kFn, fileName, lineNum,
            "Value <%s> of ALLOW_EVENT_TYPE contains duplicate event <%s>. Ignoring duplicate "
            "event.",
            value, repeated);
        zjqerrno = ZJQE_ERROR_98;
    } else if (repeats > 1) {
        ppLogFramed(kPpFrame, LOG_ERR, kFn, fileName, lineNum,
                    "Value <%s> of ALLOW_EVENT_TYPE contains duplicate events <%s>. Ignoring "
                    "duplicate events.",
                    value, repeated);
        zjqerrno = ZJQE_ERROR_98;
    }
    return keptEventName;
}

// ---- Units ----

int cutUnitSuffix(char *value, int kind) {
    if (value == nullptr)
        return -1;
    const char *unit = kind == UNIT_SUFFIX_MS ? "ms" : kind == UNIT_SUFFIX_M ? "m" : nullptr;
    if (unit == nullptr)
        return -1;
    // Finds the first occurrence, case-sensitively, and the text from there on is dropped together
    // with the blanks before it: "500 ms" becomes "500".
    char *at = std::strstr(value, unit);
    if (at == nullptr)
        return -1;
    char *cut = at;
    while (cut > value && ppIsWhite(cut[-1])) --cut;
    // For " ms" the blanks reach back to the start of the value, so one blank is kept and the
    // result is " ".
    if (cut == value && cut != at)
        ++cut;  // a run that begins the value keeps its first character
    *cut = '\0';
    return 0;
}

// Returns 1 when a unit was cut, 2 when the value has none and -1 for null. The unit is looked for
// before the cut, so the cut always finds one and its result needn't be read.
int stripMsUnit(char *value) {
    if (value == nullptr)
        return -1;
    if (std::strstr(value, "ms") == nullptr)
        return 2;
    cutUnitSuffix(value, UNIT_SUFFIX_MS);
    return 1;
}

int checkJobPriorityMapping(const char *value) {
    if (value == nullptr)
        return 0;
    // getNextWord moves a cursor of type char *, so it works on a writable copy and not on the
    // const value.
    std::string copy(value);
    char *cursor = copy.data();
    while (getNextWord(&cursor) != nullptr) {
    }
    return 0;
}

// ---- Pre-execution exit values ----

int parsePreCmdExclExitValues(batchParamRec *rec, const char *value, const char *fileName,
                              int lineNum) {
    if (rec == nullptr)
        return 0;
    char *normal = nullptr;
    const int rc =
        requeueEValuesCheck(&normal, value, fileName, nullptr, lineNum, EXIT_CALLER_PARAMS);
    // The previous text is freed and replaced even when the check reports -1, with whatever the
    // check left in normal, which may be null. The record owns the new text from here on.
    std::free(rec->PREEXEC_EXCLUDE_HOST_EXIT_VALUES);
    rec->PREEXEC_EXCLUDE_HOST_EXIT_VALUES = normal;
    // Here 1 means accepted and 0 refused, unlike most parsers in this file. A null record also
    // gives 0.
    return rc == -1 ? 0 : 1;
}

// ---- RESCHED_UPON_QHX_SETUP_ERROR ----

namespace {

// Owns the tables of one check, so that each early return releases them. The copy is a separate
// allocation: its contents are released first and the table itself after that.
struct RangeTables {
    hTab requeue{};
    hTab excluded{};
    hTab *copy = nullptr;
    RangeTables() {
        h_initTab(&requeue, 5);
        h_initTab(&excluded, 5);
    }
    ~RangeTables() {
        h_releaseTab_(&requeue);
        h_releaseTab_(&excluded);
        if (copy) {
            h_releaseTab_(copy);
            std::free(copy);
        }
    }
    // A copied object would release the same tables a second time, so copying is ruled out.
    RangeTables(const RangeTables &) = delete;
    RangeTables &operator=(const RangeTables &) = delete;
};

// Appends "<prefix><start> " or "<prefix><start>-<end> "; false when the
// area is full.
bool appendExitRangeText(char *area, std::size_t size, const char *prefix, const exitRange *range) {
    // A range of one number is written as "5 ", a wider one as "5-9 ". The trailing blank
    // separates it from the next range.
    if (range->start == range->end)
        return appendFormatBounded(area, size, "%s%d ", prefix, range->start) == 0;
    return appendFormatBounded(area, size, "%s%d-%d ", prefix, range->start, range->end) == 0;
}

}  // namespace

// Returns 0 when at least one requeue range stays effective, 1 when the excluded ranges hide all
// of them, and -1 on an error. text may be null. Otherwise it is cleared first and may then
// receive a new string that belongs to the caller.
int checkRequeueSetupQhxApiError(const char *value, char **text) {
    static const char *const kFn = "checkRequeueSetupQhxApiError";
    if (text)
        *text = nullptr;
    if (value == nullptr)
        return -1;
    RangeTables tables;
    // The constructor has no return value to report a failed allocation with, so the tables are
    // tested here before use.
    if (!h_tabReady_(&tables.requeue) || !h_tabReady_(&tables.excluded)) {
        logMessage(LOG_ERR, "%s: %s() failed.", kFn, "calloc");
        return -1;
    }
    const bool trace = (logClassMask & LC_TRACE) != 0;
    std::string work(value);
    char *cursor = work.data();
    char buf[512];
    for (char *word; (word = getNextWordBuf(&cursor, buf, sizeof buf)) != nullptr;) {
        int exclude = 0, start = 0, end = 0;
        const char *reason = nullptr;
        if (parseExitRangeWord(word, &exclude, &start, &end, &reason) != 0) {
            if (text) {
                *text = putstr_(reason ? textPrintf("Error parsing <%s> %s;", word, reason).c_str()
                                       : textPrintf("Error parsing <%s>;", word).c_str());
            }
            return -1;
        }
        hTab *tab = word[0] == '~' ? &tables.excluded : &tables.requeue;
        int isNew = 0;
        // The key is the text of the word, so the same word twice is a duplicate, while "5" and
        // "5-5" are two entries and are left to the merge.
        hEnt *ent = h_addEnt_(tab, word, &isNew);
        if (ent == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", kFn, "h_addEnt_");
            return -1;
        }
        if (!isNew) {
            if (trace)
                logMessage(LOG_DEBUG, "%s: word=<%s> is a duplicate", kFn, word);
            continue;
        }
        auto *range = static_cast<exitRange *>(std::calloc(1, sizeof(exitRange)));
        if (range == nullptr) {
            // Takes the entry out again, so that no entry without a range stays behind in the
            // table.
            h_removeEnt_(tab, ent);
            logMessage(LOG_ERR, "%s: %s() failed.", kFn, "calloc");
            return -1;
        }
        range->start = start;
        range->end = end;
        ent->data = range;
        if (trace) {
            const char *what = word[0] == '~' ? "exclude" : "requeue on";
            if (start == end)
                logMessage(LOG_DEBUG, "%s: word=<%s> %s %d", kFn, word, what, start);
            else
                logMessage(LOG_DEBUG, "%s: word=<%s> %s %d-%d", kFn, word, what, start, end);
        }
    }
    // The masking below looks at one excluded range at a time, so overlapping ranges must be
    // joined first. Without this, a requeue range 3-8 under ~1-5 and ~4-9 would lie within neither
    // of them, although 1-9 covers it.
    mergeExitRanges(&tables.requeue);
    mergeExitRanges(&tables.excluded);

    // Masked ranges are removed from a copy, because the text built at the end lists the requeue
    // ranges in full. The comparison of the counts catches a copy that stopped half way.
    h_dupTab_(&tables.copy, &tables.requeue, myDupData);
    if (tables.copy == nullptr || tables.copy->count != tables.requeue.count) {
        logMessage(LOG_ERR, "%s: %s() failed.", kFn, "h_dupTab_");
        return -1;
    }
    // The excluded ranges are disjoint once merged: sorted by start, the one
    // that can hold a requeue range is the last that starts at or before it.
    std::vector<const hEnt *> covers;
    hWalk exWalk;
    for (hEnt *ex = h_iterFirst_(&tables.excluded, &exWalk); ex; ex = h_iterNext_(&exWalk)) {
        if (ex->data)
            covers.push_back(ex);
    }
    const auto startOf = [](const hEnt *e) {
        return static_cast<const exitRange *>(e->data)->start;
    };
    // A hash table gives its entries in no useful order, and the binary search below needs them
    // sorted by start.
    std::sort(covers.begin(), covers.end(),
              [&](const hEnt *a, const hEnt *b) { return startOf(a) < startOf(b); });
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(tables.copy, &walk); ent; ent = h_iterNext_(&walk)) {
        const auto *range = static_cast<const exitRange *>(ent->data);
        if (range == nullptr)
            continue;
        // With excluded 1-10 and 20-30, a requeue range 5-8 finds 20-30 as the first that starts
        // later and steps back to 1-10, which ends at or behind 8, so it is masked. For 25-35 the
        // candidate is 20-30, which ends too early, so the range stays.
        auto after = std::upper_bound(covers.begin(), covers.end(), range->start,
                                      [&](int start, const hEnt *e) { return start < startOf(e); });
        // No excluded range starts at or before this one, which is also the case when there are
        // none at all. Stepping back from here would leave the vector.
        if (after == covers.begin())
            continue;
        const hEnt *ex = *(after - 1);
        if (static_cast<const exitRange *>(ex->data)->end < range->end)
            continue;
        if (trace)
            logMessage(LOG_DEBUG, "%s: requeue <%s> masked by excluded <%s>", kFn, ent->key,
                       ex->key);
        // Removes the entry the walk stands on, so this relies on the walk being able to go on
        // after that.
        h_removeEnt_(tables.copy, ent);
    }

    // A requeue range that is covered in part stays in the copy and counts as effective. The
    // result is 1 just when each range was covered whole, or there were none.
    if (h_tabEmpty_(tables.copy)) {
        if (text)
            *text = putstr_("There are no effective requeue values configured;");
        return 1;
    }
    if (text) {
        char area[512] = "";
        bool fits = true;
        hWalk w;
        // Lists the requeue ranges, masked ones included, and then the excluded ones with a tilde,
        // for example "5-8 25-35 ~1-10 ".
        for (hEnt *ent = h_iterFirst_(&tables.requeue, &w); ent && fits; ent = h_iterNext_(&w))
            fits = appendExitRangeText(area, sizeof area, "",
                                       static_cast<const exitRange *>(ent->data));
        for (hEnt *ent = h_iterFirst_(&tables.excluded, &w); ent && fits; ent = h_iterNext_(&w))
            fits = appendExitRangeText(area, sizeof area, "~",
                                       static_cast<const exitRange *>(ent->data));
        // A list too long for the area is logged and *text stays null, but the result is still 0.
        // A caller must therefore be ready for a null text after success.
        if (!fits)
            logMessage(LOG_ERR, "%s: %s() failed.", kFn, "snprintf");
        else
            *text = putstr_(area);
    }
    return 0;
}
