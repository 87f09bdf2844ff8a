// Per-object checks of live change requests: the values that make sense
// only for one object type, read from the request's key table by key name.
#include "batchlib/liveconf/object_checks.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/share_lists.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/live_msg.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

// One below the largest int, so 2147483646 passes an integer check against this limit and
// 2147483647 does not.
constexpr int LIC_INT_MAX = 2147483646;
// One below the largest long long, the same margin as the int limit above. A text that overflows
// strtoll is caught through errno, not by this bound.
constexpr long long LIC_INT64_MAX = 9223372036854775806LL;

// The value of a key (by name, without regard to case), or null when the
// key is missing or holds nothing.
const char *objKeyValue(sectKey *keyTable, const char *name) {
    if (keyTable == nullptr)
        return nullptr;
    // findKeyIndex gives a negative row for a missing key. That, a null value and an empty string
    // all come back as null, so callers need one test for "nothing to check". The returned pointer
    // still belongs to the table and must not be freed by the caller.
    const int row = findKeyIndex(keyTable, name);
    if (row < 0 || keyTable[row].value == nullptr || keyTable[row].value[0] == '\0')
        return nullptr;
    return keyTable[row].value;
}

// Several checks use this as their verdict: they append a message for each bad value and then ask
// whether the reply holds text. A message that was there before the call therefore counts as a
// refusal too, and a null replyText can never show one.
bool replyHasMessage(char **replyText) {
    return replyText != nullptr && *replyText != nullptr && **replyText != '\0';
}

// A whole text that is a decimal integer from low to high.
bool objIntIn(const char *text, long long low, long long high) {
    // strtoll would skip leading blanks, so the first character must already be a sign or a digit.
    // This makes " 5" fail, while "+5" and "-5" go on to the range test.
    if (text == nullptr || *text == '\0' ||
        !(*text == '-' || *text == '+' || (*text >= '0' && *text <= '9')))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // The end pointer must have moved and must stand on the terminator: "12x" stops at 'x' and a
    // lone "-" converts nothing, so both are refused.
    return errno == 0 && end != text && *end == '\0' && v >= low && v <= high;
}

// A whole text that is a number above low and below high.
bool objNumberBetween(const char *text, double low, double high) {
    // The empty text has to be ruled out first, because strchr also finds the terminating zero.
    // The blank test stops strtod from skipping leading white space.
    if (text == nullptr || *text == '\0' || std::strchr(" \t\n", *text) != nullptr)
        return false;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // Both bounds are exclusive, unlike those of objIntIn. strtod also accepts "inf" and "nan",
    // which isfinite turns away.
    return end != text && *end == '\0' && std::isfinite(v) && v > low && v < high;
}

// An integer from 0 to 100 followed by '%': 1; a number followed by '%'
// above 100: -1 with *number its text; anything else 0.
int objPercentage(const char *text, std::string *number) {
    // The text must not be null. "40%" gives 1, "150%" gives -1 with "150" in *number, and "%",
    // "-5%" and "40" give 0. The -1 case lets the caller say that the value exceeds 100% instead
    // of calling it malformed.
    const std::size_t n = std::strlen(text);
    if (n < 2 || text[n - 1] != '%')
        return 0;
    *number = std::string(text, n - 1);
    if (objIntIn(number->c_str(), 0, 100))
        return 1;
    return objIntIn(number->c_str(), 0, LIC_INT64_MAX) ? -1 : 0;
}

// Runs the share parser and moves the lines of messages it collected into
// the reply text.  With checkShares every share that is not from 1 to
// 2147483646 is refused, naming its owner, and the result is -1; else the
// count the parser returned.  The arrays are released.
int objParseShares(const char *text, const char *routine, char **replyText, int options,
                   bool checkShares) {
    char **names = nullptr;
    int *shares = nullptr;
    char *messages = nullptr;
    const int line = 0;
    // The parser is asked to collect messages only when there is a reply to move them to. The
    // names and shares arrays it hands back are released at the end of this function.
    int count = zjq_parseShares(text, routine, &line, &names, &shares, " in Live Config",
                                replyText != nullptr ? &messages : nullptr, options);
    if (messages != nullptr) {
        char *cursor = messages;
        // Each newline is overwritten with a terminator so that every line becomes a message of
        // its own. For "a\n\nb" the loop appends "a" and skips the empty line, and the test after
        // the loop appends "b", which has no newline behind it.
        for (char *nl; (nl = std::strchr(cursor, '\n')) != nullptr; cursor = nl + 1) {
            *nl = '\0';
            if (*cursor != '\0')
                LiC_appendMsg(LOG_ERR, routine, replyText, "%s", cursor);
        }
        if (*cursor != '\0')
            LiC_appendMsg(LOG_ERR, routine, replyText, "%s", cursor);
        std::free(messages);
    }
    bool badShare = false;
    // The loop goes on after a bad share, so that each bad owner is reported and each name is
    // freed. A negative count skips it entirely.
    for (int i = 0; i < count; i++) {
        if (checkShares && (shares[i] < 1 || shares[i] > LIC_INT_MAX)) {
            LiC_appendMsg(LOG_ERR, routine, replyText,
                          " <%s>: Share value of user <%s> isn't a positive integer between 1 and "
                          "%d",
                          "FAIRSHARE", names[i], LIC_INT_MAX);
            badShare = true;
        }
        std::free(names[i]);
    }
    std::free(names);
    std::free(shares);
    return badShare ? -1 : count;
}

bool isMemberAction(const liveConfReq *req) {
    return req->actions == LIC_ACT_ADDMEMBER || req->actions == LIC_ACT_RMMEMBER;
}

}  // namespace

// Checks the numeric limits that user and user group requests share. Missing and empty keys are
// accepted, and checking continues after a bad value so that one reply lists them all. The verdict
// is read from the reply text, so the caller has to pass a replyText to learn of a refusal.
int LiC_checkULimits(sectKey *keyTable, char **replyText) {
    static const char *const FN = "LiC_checkULimits";
    for (const char *key : {"MAX_JOBS", "MAX_PEND_JOBS", "MAX_PEND_SLOTS"}) {
        const char *v = objKeyValue(keyTable, key);
        if (v != nullptr && !objIntIn(v, 0, LIC_INT_MAX))
            LiC_appendMsg(LOG_ERR, FN, replyText,
                          "<%s> for keyword <%s> must be a valid value between 0 and %d", v, key,
                          LIC_INT_MAX);
    }
    if (const char *v = objKeyValue(keyTable, "JL/P");
        v != nullptr && !objNumberBetween(v, -1.0, 2147483648.0))
        LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> is not a valid value for keyword <%s>", v,
                      "JL/P");
    if (const char *v = objKeyValue(keyTable, "PRIORITY");
        v != nullptr && !objIntIn(v, 0, LIC_INT_MAX))
        LiC_appendMsg(LOG_ERR, FN, replyText,
                      "<%s> for keyword <%s> must be an greater between 0 and %d", v, "PRIORITY",
                      LIC_INT_MAX);
    return replyHasMessage(replyText) ? -1 : 0;
}

int LiC_parseCheckKeyValues4User(liveConfReq *, sectKey *keyTable, char **replyText, int) {
    return LiC_checkULimits(keyTable, replyText);
}

// Checks the limits first and then USER_SHARES, without stopping at the first refusal. The parser
// options depend on the action: member changes use another base set than the remaining actions,
// and removing members adds SHARES_UNKNOWN_QUIET.
int LiC_parseCheckKeyValues4UserGrp(liveConfReq *req, sectKey *keyTable, char **replyText,
                                    int clientFlag) {
    static const char *const FN = "LiC_parseCheckKeyValues4UserGrp";
    if (req == nullptr)
        return -1;
    int options = isMemberAction(req) ? 421 : 549;
    if (clientFlag)
        options |= SHARES_CHECK_ONLY;
    if (req->actions == LIC_ACT_RMMEMBER)
        options |= SHARES_UNKNOWN_QUIET;
    int result = LiC_checkULimits(keyTable, replyText);
    const char *shares = objKeyValue(keyTable, "USER_SHARES");
    if (shares != nullptr) {
        // The '@' refusal does not end the check: the shares are still parsed, so syntax messages
        // can join it in the same reply.
        if (std::strchr(shares, '@') != nullptr) {
            LiC_appendMsg(LOG_ERR, FN, replyText, "%s",
                          req->actions == LIC_ACT_CREATE
                              ? "Cannot specify user shares for a user or usergroup with the "
                                "suffix \"@\""
                              : "Cannot change user shares for a user or usergroup with the "
                                "suffix \"@\"");
            result = -1;
        }
        const int count = objParseShares(shares, FN, replyText, options, false);
        // With clientFlag the parser ran with SHARES_CHECK_ONLY, and a count of 0 is accepted.
        // Without it at least one share must have been parsed.
        if (clientFlag ? count < 0 : count <= 0) {
            // The general syntax message is only a fallback for when nothing more exact has
            // reached the reply yet.
            if (!replyHasMessage(replyText))
                LiC_appendMsg(LOG_ERR, FN, replyText, "USER_SHARES syntax not valid");
            result = -1;
        }
    }
    // Any text in the reply refuses the request, even when the parser returned a good count along
    // with its message.
    return result == 0 && !replyHasMessage(replyText) ? 0 : -1;
}

// Returns the number of refusals, not 0 or -1, so that the host check can add it to its own total.
// A type or model of 39 characters passes and one of 40 is refused.
int LiC_checkHostBaseParams(sectKey *keyTable, char **replyText) {
    static const char *const FN = "LiC_checkHostBaseParams";
    int refusals = 0;
    if (const char *v = objKeyValue(keyTable, "type"); v != nullptr && std::strlen(v) >= 40) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "Host type longer than the maximum allowed length %d",
                      39);
        refusals++;
    }
    if (const char *v = objKeyValue(keyTable, "model"); v != nullptr && std::strlen(v) >= 40) {
        LiC_appendMsg(LOG_ERR, FN, replyText,
                      "Host model longer than the maximum allowed length %d", 39);
        refusals++;
    }
    return refusals;
}

// Checks one threshold of the form loadSched or loadSched/loadStop, where each number must be at
// least low and below high. Returns the number of refusals: 0 for an empty value, and up to 2 when
// both halves are out of range. The row must come from this same table, since its key name goes
// into the messages.
int LiC_checkLoadThreshold(sectKey *keyTable, int row, double low, double high, char **replyText) {
    static const char *const FN = "LiC_checkLoadThreshold";
    if (keyTable == nullptr || row < 0 || keyTable[row].value == nullptr ||
        keyTable[row].value[0] == '\0')
        return 0;
    const char *key = keyTable[row].key;
    // The text is cut at the slash and trimmed in place, so the work is done on a copy and the
    // value in the table stays whole.
    char *copy = strdup(keyTable[row].value);
    if (copy == nullptr) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "Out of memory");
        return 1;
    }
    // Moves the start past leading blanks and cuts trailing ones by writing a terminator. The
    // result points into the copy, so the copy is freed only after the last message that uses
    // sched or stop.
    auto trim = [](char *s) {
        while (*s == ' ' || *s == '\t') s++;
        std::size_t n = std::strlen(s);
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = '\0';
        return s;
    };
    // The length has to be taken before the slash is overwritten, because the blank test below
    // compares against it.
    const std::size_t whole = std::strlen(copy);
    char *slash = std::strchr(copy, '/');
    if (slash != nullptr)
        *slash = '\0';
    const char *sched = trim(copy);
    const char *stop = slash != nullptr ? trim(slash + 1) : "";
    int refusals = 0;
    // Trimming shortens a half only if it had blanks, so a smaller sum means blanks in a value
    // with a slash. "0.5/0.8" gives 3 + 3 + 1 = 7 of 7 and passes; "0.5 / 0.8" gives 7 of 9 and is
    // refused. A value without a slash may have blanks at its ends.
    if (slash != nullptr && std::strlen(sched) + std::strlen(stop) + 1 < whole) {
        LiC_appendMsg(LOG_ERR, FN, replyText,
                      "You must specify \"loadSched[/loadStop]\" for load threshold");
        refusals = 1;
    } else {
        // A second slash is caught here: "1/2/3" leaves "2/3" as the stop part, where strtod halts
        // at the slash. A NaN fails too, since its comparisons are false.
        auto inRange = [&](const char *text) {
            char *end = nullptr;
            const double v = std::strtod(text, &end);
            return *text != '\0' && *end == '\0' && end != text && v >= low && v < high;
        };
        if (!inRange(sched)) {
            LiC_appendMsg(LOG_ERR, FN, replyText,
                          "Value <%s> of loadSched <%s> is not a float number between %1.1f and "
                          "%1.1f",
                          sched, key, low, high);
            refusals++;
        }
        // The stop part is optional, so "5/" passes with only its first number checked. The first
        // part is required, and "/5" is refused.
        if (*stop != '\0' && !inRange(stop)) {
            LiC_appendMsg(LOG_ERR, FN, replyText,
                          "Value <%s> of loadStop <%s> is not a float number between %1.1f and "
                          "%1.1f",
                          stop, key, low, high);
            refusals++;
        }
    }
    std::free(copy);
    return refusals;
}

int LiC_checkHLimits(sectKey *keyTable, char **replyText) {
    static const char *const FN = "LiC_checkHLimits";
    int refusals = 0;
    for (const char *key : {"MXJ", "JL/U"}) {
        const char *v = objKeyValue(keyTable, key);
        // "!" is accepted for MXJ alone. For JL/U it falls through to the integer test and is
        // refused.
        if (v == nullptr || (std::strcmp(key, "MXJ") == 0 && std::strcmp(v, "!") == 0))
            continue;
        if (!objIntIn(v, 0, LIC_INT_MAX)) {
            LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> is not a valid value for the key <%s>", v,
                          key);
            refusals++;
        }
    }
    return refusals;
}

int LiC_checkHostBatchParams(sectKey *keyTable, char **replyText) {
    static const char *const FN = "LiC_checkHostBatchParams";
    int refusals = 0;
    // The lower bound is exclusive, so an EXIT_RATE of 0 is refused while 0.5 passes.
    if (const char *v = objKeyValue(keyTable, "EXIT_RATE");
        v != nullptr && !objNumberBetween(v, 0.0, 2147483648.0)) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> is not a valid value for the key <%s>", v,
                      "EXIT_RATE");
        refusals++;
    }
    struct thresholdRange {
        const char *key;
        double high;
    };
    // Each high value is exclusive. For ut this means that 0.9 passes and 1.0 is refused.
    static const thresholdRange thresholds[] = {
        {"io", 2147483648.0},
        {"it", 2147483648.0},
        {"ls", 2147483648.0},
        {"mem", 9223372036854775808.0},
        {"pg", 2147483648.0},
        {"r15s", 2147483648.0},
        {"r1m", 2147483648.0},
        {"r15m", 2147483648.0},
        {"swp", 9223372036854775808.0},
        {"tmp", 9223372036854775808.0},
        {"ut", 1.0},
    };
    if (keyTable != nullptr)
        for (const thresholdRange &t : thresholds) {
            // The row is needed here rather than the value, because the threshold check takes the
            // key name from it. That check also skips a row with an empty value.
            const int row = findKeyIndex(keyTable, t.key);
            if (row >= 0)
                refusals += LiC_checkLoadThreshold(keyTable, row, 0.0, t.high, replyText);
        }
    return refusals + LiC_checkHLimits(keyTable, replyText);
}

// Adds up the refusals of the host name, the base parameters and the batch parameters, so one
// reply covers all three. The verdict rests on this count and not on the reply text, so an older
// message in the reply does not fail the request.
int LiC_parseCheckKeyValues4Host(liveConfReq *req, sectKey *keyTable, char **replyText, int) {
    static const char *const FN = "LiC_parseCheckKeyValues4Host";
    int refusals = 0;
    if (req != nullptr && req->identity != nullptr && std::strlen(req->identity) >= 64) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "Host name longer than the maximum allowed length %d",
                      63);
        refusals++;
    }
    refusals += LiC_checkHostBaseParams(keyTable, replyText);
    refusals += LiC_checkHostBatchParams(keyTable, replyText);
    return refusals > 0 ? -1 : 0;
}

// Splits GROUP_MEMBER at blanks, tabs and newlines and checks each word. What a word may hold
// depends on the action: member changes refuse host patterns and '@', an update refuses only '@',
// and other actions are checked just for duplicates.
int LiC_checkHostGroupMember(liveConfReq *req, sectKey *keyTable, char **replyText) {
    static const char *const FN = "LiC_checkHostGroupMember";
    const char *members = objKeyValue(keyTable, "GROUP_MEMBER");
    if (req != nullptr && members != nullptr) {
        const bool member = isMemberAction(req);
        std::set<std::string> seen;
        const char *p = members;
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == '\n') p++;
            if (*p == '\0')
                break;
            const char *start = p;
            while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') p++;
            const std::string word(start, p);
            // insert reports false for a word already in the set. With "a b a" the third word is
            // named in the message and the scan ends there, so words after the first duplicate are
            // not looked at.
            if (!seen.insert(word).second) {
                LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> contains duplicate items <%s>",
                              req->identity != nullptr ? req->identity : "", word.c_str());
                break;
            }
            if (member && isHostPattern(word.c_str()))
                LiC_appendMsg(LOG_ERR, FN, replyText,
                              "Cannot specify a group member with special character \"[\", "
                              "\"]\", \"*\" or \"@\"");
            else if ((member || req->actions == LIC_ACT_UPDATE) &&
                     word.find('@') != std::string::npos)
                LiC_appendMsg(LOG_ERR, FN, replyText,
                              "Cannot specify a group member with special character \"@\"");
        }
    }
    return replyHasMessage(replyText) ? -1 : 0;
}

int LiC_parseCheckKeyValues4HostGrp(liveConfReq *req, sectKey *keyTable, char **replyText, int) {
    return LiC_checkHostGroupMember(req, keyTable, replyText);
}

// Works like LiC_checkULimits, for the job limits of a queue: each bad value adds a message, and
// the reply text decides the result.
int LiC_checkQLimits(sectKey *keyTable, char **replyText) {
    static const char *const FN = "LiC_checkQLimits";
    for (const char *key : {"UJOB_LIMIT", "QJOB_LIMIT", "HJOB_LIMIT"}) {
        const char *v = objKeyValue(keyTable, key);
        if (v != nullptr && !objIntIn(v, 0, LIC_INT_MAX))
            LiC_appendMsg(LOG_ERR, FN, replyText,
                          "%s value <%s> is not a non-negative integer between 0 and %d", key, v,
                          LIC_INT_MAX);
    }
    if (const char *v = objKeyValue(keyTable, "PJOB_LIMIT");
        v != nullptr && !objNumberBetween(v, -1.0, 2147483648.0))
        LiC_appendMsg(LOG_ERR, FN, replyText,
                      "PJOB_LIMIT value <%s> is not a non-negative float number between 0.00 and "
                      "%.2f",
                      v, 2147483648.00);
    return replyHasMessage(replyText) ? -1 : 0;
}

// Checks the queue limits and then the FAIRSHARE value. Unlike the user group check, it asks
// objParseShares to hold each share to 1 to 2147483646, and it accepts a count of 0 with or
// without clientFlag.
int LiC_parseCheckKeyValues4Queue(liveConfReq *req, sectKey *keyTable, char **replyText,
                                  int clientFlag) {
    static const char *const FN = "LiC_parseCheckKeyValues4Queue";
    if (req == nullptr)
        return -1;
    int options = req->actions == LIC_ACT_UPDATE ? 677 : 421;
    if (clientFlag)
        options |= SHARES_CHECK_ONLY;
    if (req->actions == LIC_ACT_RMMEMBER)
        options |= SHARES_UNKNOWN_QUIET;
    int result = LiC_checkQLimits(keyTable, replyText);
    const char *fairshare = objKeyValue(keyTable, "FAIRSHARE");
    if (fairshare != nullptr) {
        // The brackets are stripped from a copy, so the original text remains for the error
        // message. A null pointer here stands for either a value with the wrong beginning or a
        // failed strdup, and both are reported as not valid.
        char *stripped =
            std::strncmp(fairshare, "USER_SHARES", 10) == 0 ? strdup(fairshare) : nullptr;
        if (stripped == nullptr || stripUserSharesBrackets(&stripped) == 0) {
            LiC_appendMsg(LOG_ERR, FN, replyText, "FAIRSHARE key-value <%s> not valid", fairshare);
            result = -1;
        } else {
            const int count = objParseShares(stripped, FN, replyText, options, true);
            if (count < 0) {
                // A bad share has already been named by objParseShares, so this general message
                // appears only when the reply is still empty.
                if (!replyHasMessage(replyText))
                    LiC_appendMsg(LOG_ERR, FN, replyText, "FAIRSHARE syntax not valid");
                result = -1;
            }
        }
        std::free(stripped);
    }
    return result;
}

// Prepares the key table as well as checking it: empty values may be dropped and NAME is set from
// the request's identity. Callers must expect the table to be changed. Single values are judged
// through the reply text, while a bad NAME or a key conflict also sets a flag.
int LiC_parseCheckKeyValues4Limit(liveConfReq *req, sectKey *keyTable, char **replyText, int) {
    static const char *const FN = "LiC_parseCheckKeyValues4Limit";
    if (req == nullptr || keyTable == nullptr)
        return -1;
    // Empty values of these keys mean "no limit" only for an update.
    static const char *const droppable[] = {"SLOTS",     "SLOTS_PER_PROCESSOR",
                                            "MEM",       "MEM_PERCENTAGE",
                                            "TMP",       "TMP_PERCENTAGE",
                                            "SWP",       "SWP_PERCENTAGE",
                                            "JOBS",      "FWD_SLOTS",
                                            "FWD_TASKS", "ELIGIBLE_PEND_JOBS",
                                            "LICENSE",   "RESOURCE"};
    if (req->actions != LIC_ACT_UPDATE)
        for (const char *key : droppable) {
            const int row = findKeyIndex(keyTable, key);
            if (row >= 0 && keyTable[row].value != nullptr && keyTable[row].value[0] == '\0') {
                // The pointer is cleared with the release, so the row reads as a key without a
                // value and nothing can use or free the old text again.
                std::free(keyTable[row].value);
                keyTable[row].value = nullptr;
            }
        }
    // Holds the refusals that must count even when no message could be stored in the reply. The
    // value checks further down do not set it.
    bool refused = false;
    if (req->identity == nullptr || setKeyValueByName(keyTable, "NAME", req->identity) != 0) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "Bad keyword <%s> in limit Live Reconfig", "NAME");
        refused = true;
    }
    if (objKeyValue(keyTable, "ELIGIBLE_PEND_JOBS") != nullptr &&
        objKeyValue(keyTable, "JOBS_PER_SCHED_CYCLE") != nullptr) {
        LiC_appendMsg(LOG_ERR, FN, replyText,
                      "%s cannot be defined at the same time as %s: ignored", "ELIGIBLE_PEND_JOBS",
                      "JOBS_PER_SCHED_CYCLE");
        refused = true;
    }
    auto notInteger = [&](const char *key, const char *v) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "%s value <%s> is not an integer between %d and %d",
                      key, v, 0, LIC_INT_MAX);
    };
    if (const char *v = objKeyValue(keyTable, "SLOTS")) {
        // "!" would fail the integer test as well, but it gets its own message here. For
        // SLOTS_PER_PROCESSOR the same "!" is accepted.
        if (std::strcmp(v, "!") == 0)
            LiC_appendMsg(LOG_ERR, FN, replyText,
                          "<%s> is not a valid value for the keyword <%s> in limit Live Reconfig",
                          v, "SLOTS");
        else if (!objIntIn(v, 0, LIC_INT_MAX))
            notInteger("SLOTS", v);
    }
    if (const char *v = objKeyValue(keyTable, "SLOTS_PER_PROCESSOR");
        v != nullptr && std::strcmp(v, "!") != 0 && !objNumberBetween(v, -1.0, 2147483648.0))
        LiC_appendMsg(LOG_ERR, FN, replyText, "%s value <%s> is not a float between %.2f and %.2f",
                      "SLOTS_PER_PROCESSOR", v, 0.00, 2147483647.00);
    for (const char *key : {"MEM", "TMP", "SWP"}) {
        const char *v = objKeyValue(keyTable, key);
        // A plain integer is done at this point, so only the other texts are tried as a
        // percentage. "512" stops here, "50%" passes below without a message, "150%" is reported
        // as over 100% and "abc" as not an integer.
        if (v == nullptr || objIntIn(v, 0, LIC_INT64_MAX))
            continue;
        std::string number;
        const int percent = objPercentage(v, &number);
        if (percent < 0)
            LiC_appendMsg(LOG_ERR, FN, replyText, "%s value <%s%%> exceeds 100%%", key,
                          number.c_str());
        else if (percent == 0)
            LiC_appendMsg(LOG_ERR, FN, replyText,
                          "%s value <%s> is not an integer between %d and %lld", key, v, 0,
                          LIC_INT64_MAX);
    }
    for (const char *key : {"MEM_PERCENTAGE", "TMP_PERCENTAGE", "SWP_PERCENTAGE"}) {
        const char *v = objKeyValue(keyTable, key);
        if (v != nullptr && !objIntIn(v, 0, 100))
            LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> value exceeds 100%%", key);
    }
    for (const char *key : {"JOBS", "FWD_SLOTS", "FWD_TASKS", "ELIGIBLE_PEND_JOBS"}) {
        const char *v = objKeyValue(keyTable, key);
        if (v == nullptr || objIntIn(v, 0, LIC_INT_MAX))
            continue;
        // Of these four keys only FWD_SLOTS and FWD_TASKS begin with 'F', and only they may be
        // percentages: "25%" passes for FWD_SLOTS and is refused for JOBS. A key added to this
        // list has to fit that first-letter test.
        const bool forwarded = key[0] == 'F';
        std::string number;
        const int percent = forwarded ? objPercentage(v, &number) : 0;
        if (percent < 0)
            LiC_appendMsg(LOG_ERR, FN, replyText, "%s value <%s%%> exceeds 100%%", key,
                          number.c_str());
        else if (percent == 0)
            notInteger(key, v);
    }
    return refused || replyHasMessage(replyText) ? -1 : 0;
}

// Frees the pool names and then the array. count must be the number of entries completed, which
// lets the parser below also release a list it had to abandon halfway. A null array is accepted.
void LiC_freeGuarPoolShares(LiC_guarPoolShare *shares, int count) {
    if (shares == nullptr)
        return;
    for (int i = 0; i < count; i++) std::free(shares[i].poolName);
    std::free(shares);
}

// Parses DISTRIBUTION into an array that the caller owns and releases with LiC_freeGuarPoolShares.
// Any failure returns null with *count at 0, and no partial list is handed out. Bad input is
// explained in the reply, whereas running out of memory goes only to the log.
LiC_guarPoolShare *LiC_checkGuarPoolDistribution(sectKey *keyTable, char **replyText, int *count) {
    static const char *const FN = "LiC_checkGuarPoolDistribution";
    static const char *const KEY = "DISTRIBUTION";
    if (count != nullptr)
        *count = 0;
    const char *value = objKeyValue(keyTable, KEY);
    if (value == nullptr) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "Key-value string <%s> cannot be empty", KEY);
        return nullptr;
    }
    // The entries, blanks removed; a group without its ']' is a bracket fault.
    std::vector<std::string> entries;
    try {
        // getNextEnclosedWord moves a writable cursor through the text, so it is given a copy. The
        // value in the table is still needed unchanged for the bracket message.
        std::string work(value);
        char *cursor = work.data();
        while (char *entry = getNextEnclosedWord(&cursor, '[', ']')) entries.emplace_back(entry);
        // A null word ends the loop both at the end of the text and on an error, so qwzerrno has
        // to tell them apart and must be read before other calls can change it.
        if (qwzerrno == QWZE_MALLOC) {
            logMessage(LOG_ERR, "%s: %s", FN, "Out of memory");
            return nullptr;
        }
        // Dropping the words read so far sends a bracket error down the same path as a value
        // without any entry.
        if (qwzerrno != QWZE_NO_ERR)
            entries.clear();
    } catch (const std::bad_alloc &) {
        logMessage(LOG_ERR, "%s: %s", FN, "Out of memory");
        return nullptr;
    }
    if (entries.empty()) {
        LiC_appendMsg(LOG_ERR, FN, replyText,
                      "<%s> in <%s> has missing or mismatched square brackets", value, KEY);
        return nullptr;
    }
    auto *shares =
        static_cast<LiC_guarPoolShare *>(std::calloc(entries.size(), sizeof(LiC_guarPoolShare)));
    if (shares == nullptr) {
        logMessage(LOG_ERR, "%s: %s", FN, "Out of memory");
        return nullptr;
    }
    // Counts the entries that are fully filled in. Every early exit passes it to the release
    // function, so only names already stored are freed.
    int made = 0;
    for (const std::string &entry : entries) {
        // The first comma divides pool name and share. With "[p,a,5]" the share would be "a,5",
        // which the integer test then refuses.
        const std::size_t comma = entry.find(',');
        if (comma == std::string::npos) {
            LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> in <%s> is missing a comma", entry.c_str(),
                          KEY);
            LiC_freeGuarPoolShares(shares, made);
            return nullptr;
        }
        std::string share = entry.substr(comma + 1);
        int kind = LIC_SHARE_ABSOLUTE;
        // The '%' is removed before the number is tested, and the kind remembers it: "30%" becomes
        // 30 as LIC_SHARE_PERCENTAGE, and "30" stays 30 as LIC_SHARE_ABSOLUTE.
        if (!share.empty() && share.back() == '%') {
            kind = LIC_SHARE_PERCENTAGE;
            share.pop_back();
        }
        if (!objIntIn(share.c_str(), 0, LIC_INT_MAX)) {
            LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> is not a valid value for <%s>",
                          share.c_str(), KEY);
            LiC_freeGuarPoolShares(shares, made);
            return nullptr;
        }
        // atoi reports no errors and cannot signal overflow, so it depends on objIntIn having
        // already limited the text to a whole number up to 2147483646.
        const int number = std::atoi(share.c_str());
        if (kind == LIC_SHARE_PERCENTAGE && number > 100) {
            LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> in <%s> cannot exceed 100%%", entry.c_str(),
                          KEY);
            LiC_freeGuarPoolShares(shares, made);
            return nullptr;
        }
        shares[made].poolName = strndup(entry.c_str(), comma);
        if (shares[made].poolName == nullptr) {
            logMessage(LOG_ERR, "%s: %s", FN, "Out of memory");
            LiC_freeGuarPoolShares(shares, made);
            return nullptr;
        }
        shares[made].share = number;
        shares[made].shareKind = kind;
        made++;
    }
    if (count != nullptr)
        *count = made;
    return shares;
}

// Parses the distribution only to validate it and releases the result at once. Success needs at
// least one entry, and a failed parse leaves count at 0, which gives -1.
int LiC_parseCheckKeyValues4GuarPool(liveConfReq *req, sectKey *keyTable, char **replyText, int) {
    static const char *const FN = "LiC_parseCheckKeyValues4GuarPool";
    if (req == nullptr || req->identity == nullptr || req->identity[0] == '\0') {
        const char *name = objKeyValue(keyTable, "NAME");
        LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> is not a valid guaranteed resource pool name",
                      name != nullptr ? name : "NULL");
        return -1;
    }
    int count = 0;
    LiC_guarPoolShare *shares = LiC_checkGuarPoolDistribution(keyTable, replyText, &count);
    LiC_freeGuarPoolShares(shares, count);
    return count > 0 ? 0 : -1;
}

// Accepts every request without looking at its keys and leaves the reply untouched.
int LiC_parseCheckKeyValues4ServiceClass(liveConfReq *, sectKey *, char **, int) {
    return 0;
}

// Returns 1 for a usable name and 0 for a refused one, the reverse of the checks above, where 0
// means success. A null name gives 0 without a message.
int LiC_checkUGnameValid(const char *name, char **replyText) {
    static const char *const FN = "LiC_checkUGnameValid";
    if (name == nullptr)
        return 0;
    if (std::strcmp(name, "default") == 0 || std::strcmp(name, "others") == 0) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "Group name <%s> conflicts with reserved word", name);
        return 0;
    }
    const std::size_t n = std::strlen(name);
    // '*' is refused anywhere in the name, but '@' only as the last character: "grp@" fails here
    // and "g@rp" does not.
    if ((n > 0 && name[n - 1] == '@') || std::strchr(name, '*') != nullptr) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "User group name <%s> is not valid", name);
        return 0;
    }
    // For a good group name the user lookup is expected to find nothing. Restoring qwzerrno keeps
    // that miss from looking like an error to the caller.
    const int saved = qwzerrno;
    const bool isUser = getpwzqvuserEnh(name) != nullptr;
    qwzerrno = saved;
    if (isUser) {
        LiC_appendMsg(LOG_ERR, FN, replyText, "Group name <%s> conflicts with user login name",
                      name);
        return 0;
    }
    return 1;
}
