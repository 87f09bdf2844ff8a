// Requeue and success exit-value lists.
#include "batchlib/conf/exit_values.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"

namespace {

const char *orNull(const char *text) {
    return text != nullptr ? text : "(null)";
}

// The value of a complete integer from 0 to 255, else -1.
int exitValueOf(const char *text) {
    if (!isIntStr(text))
        return -1;
    const long value = std::strtol(text, nullptr, 10);
    return value >= 0 && value <= 255 ? static_cast<int>(value) : -1;
}

bool startsWithNoCase(const char *text, const char *prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// What the requeue checker found wrong with a word, and how each caller
// reports it: a log format for the configuration callers (none where the
// caller is told nothing) and an error number for the command line.
enum RequeueFinding { RQ_BAD_VALUE, RQ_REPEATED, RQ_WITH_ALL, RQ_WITHOUT_ALL, RQ_NONE_VALID };

struct RequeueFindingRow {
    RequeueFinding finding;
    const char *queue;  // "%s: File %s ... line %d: ... <%s> ... <%s>": word, queue
    const char *app;    // "%s: ... <%s> ... <%s> in <%s>": word, profile, file
    int cmdErrno;
    const char *params;  // "%s: File %s ... line %d: ... <%s>": word
};

const RequeueFindingRow requeueFindingRows[] = {
    {RQ_BAD_VALUE,
     "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> is "
     "not an integer between 0-255; ignoring",
     "%s: REQUEUE_EXIT_VALUES <%s> of application profile <%s> in <%s> is not an integer "
     "between 0-255; ignoring",
     299,
     "%s: File %s in the Parameters section ending at line %d: Requeue exit value <%s> must be "
     "an integer between 1-98 or 100-255; ignoring"},
    {RQ_REPEATED,
     "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> is "
     "repeated; ignoring",
     "%s: REQUEUE_EXIT_VALUES <%s> of application profile <%s> in <%s> is repeated; ignoring", 300,
     "%s: File %s in the Parameters section ending at line %d: An exit value <%s> in "
     "PREEXEC_EXCLUDE_EXIT_VALUES/PREEXEC_EXCLUDE_HOST_EXIT_VALUES is specified more than once; "
     "ignoring redundant values"},
    {RQ_WITH_ALL,
     "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> "
     "with \"all\"; ignoring",
     "%s: REQUEUE_EXIT_VALUES <%s> for application profile <%s> in <%s> with \"all\"; ignoring",
     301,
     "%s: File %s in the Parameters section ending at line %d: The value \"all\" overrides the "
     "specific exit value <%s>; ignoring the specific value"},
    {RQ_WITHOUT_ALL,
     "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> "
     "without \"all\"; ignoring",
     "%s: REQUEUE_EXIT_VALUES <%s> for application profile <%s> in <%s> without \"all\"; "
     "ignoring",
     302,
     "%s: File %s in the Parameters section ending at line %d: The value <%s> can only be "
     "specified when using the keyword \"all\"; ignoring the value"},
    {RQ_NONE_VALID,
     "%s: File %s in section Queue ending at line %d: No valid requeue exit values <%s> for "
     "queue <%s>; ignoring",
     "%s: No valid requeue exit values <%s> for application profile <%s> in <%s>; ignoring", 303,
     nullptr},
};

const RequeueFindingRow &requeueFindingRow(RequeueFinding finding) {
    for (const RequeueFindingRow &row : requeueFindingRows)
        if (row.finding == finding)
            return row;
    return requeueFindingRows[0];
}

struct RequeueContext {
    const char *fileName;
    const char *name;
    int lineNum;
    int caller;
};

// Logs a queue finding (file, line, word, queue) or an application-profile
// finding (word, profile, file).
void logQueueOrApp(const RequeueContext &ctx, const char *fn, const char *queueFormat,
                   const char *appFormat, const char *word) {
    if (ctx.caller == EXIT_CALLER_QUEUE)
        logMessage(LOG_ERR, queueFormat, fn, orNull(ctx.fileName), ctx.lineNum, word,
                   orNull(ctx.name));
    else
        logMessage(LOG_ERR, appFormat, fn, word, orNull(ctx.name), orNull(ctx.fileName));
}

// Reports a finding the way the caller wants it; true when the check must
// stop (the command line).
bool reportRequeueFinding(const RequeueContext &ctx, RequeueFinding finding, const char *word) {
    static const char fn[] = "requeueEValuesCheck";
    const RequeueFindingRow &row = requeueFindingRow(finding);
    switch (ctx.caller) {
        case EXIT_CALLER_QUEUE:
        case EXIT_CALLER_APP:
            logQueueOrApp(ctx, fn, row.queue, row.app, word);
            return false;
        case EXIT_CALLER_CMDLINE:
            std::fprintf(stderr, "%s: ", word);
            zjqerrno = row.cmdErrno;
            return true;
        default:
            if (row.params != nullptr)
                logMessage(LOG_ERR, row.params, fn, orNull(ctx.fileName), ctx.lineNum, word);
            return false;
    }
}

// Where "all" stands: -1 nowhere, 0 outside EXCLUDE( ), 1 inside.  A second
// "all" is reported as repeated (the result becomes -1) and ends the walk;
// false when that stops the check.
bool findAllPart(const RequeueContext &ctx, const std::string &text, int *allPart, int *result) {
    std::string work = text;
    char *cursor = work.data();
    bool inside = false;
    *allPart = -1;
    for (char *word; (word = getNextExitValueWord(&cursor)) != nullptr;) {
        if (startsWithNoCase(word, "EXCLUDE(")) {
            inside = true;
        } else if (word[0] == ')') {
            inside = false;
        } else if (std::strcmp(word, "all") == 0) {
            if (*allPart < 0) {
                *allPart = inside ? 1 : 0;
                continue;
            }
            *result = -1;
            return !reportRequeueFinding(ctx, RQ_REPEATED, word);
        } else if (std::strncmp(word, "all", 3) == 0) {
            return true;
        }
    }
    return true;
}

// Gives the caller a heap copy of the normal form; a result of -1 is a
// warning (zjqerrno 98).  -1 with 55 when the copy cannot be made.
int handOutForm(const std::string &form, char **normal, const char *fn, int result) {
    char *copy = static_cast<char *>(std::malloc(form.size() + 1));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(form.size() + 1));
        zjqerrno = 55;
        return -1;
    }
    std::memcpy(copy, form.c_str(), form.size() + 1);
    if (normal != nullptr)
        *normal = copy;
    else
        std::free(copy);
    if (result < 0)
        zjqerrno = 98;
    return result;
}

bool isParamsRefused(int caller, int value) {
    return caller == EXIT_CALLER_PARAMS && (value == 0 || value == 99);
}

}  // namespace

char *getNextExitValueWord(char **cursor) {
    char *word = getNextWord(cursor);
    if (word == nullptr)
        return nullptr;
    char *start = *cursor - std::strlen(word);
    if (char *open = mbStrChr(word, '('); open != nullptr) {
        const std::size_t keep = static_cast<std::size_t>(open - word) + 1;
        word[keep] = '\0';
        *cursor = start + keep;
    } else if (char *close = mbStrChr(word, ')'); close != nullptr && close != word) {
        const std::size_t keep = static_cast<std::size_t>(close - word);
        word[keep] = '\0';
        *cursor = start + keep;
    }
    return word;
}

int requeueEValuesCheck(char **normal, const char *text, const char *fileName, const char *name,
                        int lineNum, int caller) {
    const RequeueContext ctx{fileName, name, lineNum, caller};
    if (normal != nullptr)
        *normal = nullptr;
    const std::string input = text != nullptr ? text : "";
    int result = 0;
    int allPart = -1;
    if (!findAllPart(ctx, input, &allPart, &result))
        return -1;

    std::string form;
    bool seen[256] = {};
    bool seenNot[256] = {};
    bool accepted = false;
    bool allFound = false;
    bool inside = false;
    std::string work = input;
    char *cursor = work.data();
    for (char *word; (word = getNextExitValueWord(&cursor)) != nullptr;) {
        const int part = inside ? 1 : 0;
        RequeueFinding finding;
        bool found = true;
        if (const int value = exitValueOf(word); value >= 0) {
            if (isParamsRefused(caller, value)) {
                finding = RQ_BAD_VALUE;
            } else if (allPart == part) {
                finding = RQ_WITH_ALL;
            } else if (value != 0 && seen[value]) {
                finding = RQ_REPEATED;
            } else {
                found = false;
                seen[value] = true;
                accepted = true;
                form += std::to_string(value) + " ";
            }
        } else if (word[0] == '~') {
            const int value = exitValueOf(word + 1);
            if (value < 0 || isParamsRefused(caller, value)) {
                finding = RQ_BAD_VALUE;
            } else if (allPart != part) {
                finding = RQ_WITHOUT_ALL;
            } else if (value != 0 && seenNot[value]) {
                finding = RQ_REPEATED;
            } else {
                found = false;
                seenNot[value] = true;
                form += "~" + std::to_string(value) + " ";
            }
        } else if (std::strcmp(word, "all") == 0) {
            found = false;
            if (!allFound)
                form += "all ";
            allFound = true;
        } else if (startsWithNoCase(word, "EXCLUDE") && caller != EXIT_CALLER_PARAMS) {
            if (caller == EXIT_CALLER_CMDLINE && word[7] != '(') {
                zjqerrno = 333;
                return -1;
            }
            found = false;
            form += std::string(word) + " ";
            inside = true;
        } else if (word[0] == ')' && inside && caller != EXIT_CALLER_PARAMS) {
            found = false;
            form += std::string(word) + " ";
            inside = false;
        } else {
            finding = RQ_BAD_VALUE;
        }
        if (found) {
            if (reportRequeueFinding(ctx, finding, word))
                return -1;
            result = -1;
        }
    }

    if (!accepted && !allFound) {
        if (reportRequeueFinding(ctx, RQ_NONE_VALID, input.c_str()))
            return -1;
        zjqerrno = 98;
        return -1;
    }
    if (!form.empty() && form.back() == ' ')
        form.pop_back();
    return handOutForm(form, normal, "requeueEValuesCheck", result);
}

int buildRequeueExitValues(requeueExitValue **values, const char *text, int *warning, int mode) {
    constexpr requeueExitValue endMark{REQUEUE_END_MARK, 0, 0};
    if (warning != nullptr)
        *warning = 0;
    int capacity = 16;
    auto *array = static_cast<requeueExitValue *>(std::malloc(capacity * sizeof(requeueExitValue)));
    if (array == nullptr) {
        zjqerrno = 55;
        return -1;
    }
    array[0] = endMark;
    const bool strict = mode == REQUEUE_BUILD_STRICT;
    // A refused word or value: the strict mode fails with the error number,
    // the others note it and go on.
    auto refuse = [&](int error) {
        if (strict) {
            std::free(array);
            zjqerrno = error;
            return true;
        }
        if (warning != nullptr)
            *warning = 1;
        return false;
    };
    std::string work = text != nullptr ? text : "";
    char *cursor = work.data();
    int count = 0;
    bool inside = false;
    for (char *word; (word = getNextExitValueWord(&cursor)) != nullptr;) {
        int value;
        if (isIntStr(word) || word[0] == '~') {
            const bool negated = word[0] == '~';
            const int number = exitValueOf(negated ? word + 1 : word);
            if (number < 0) {
                if (refuse(299))
                    return -1;
                continue;
            }
            value = !negated ? number : number == 0 ? REQUEUE_NOT_ZERO_VALUE : -number;
        } else if (std::strncmp(word, "all", 3) == 0) {
            value = REQUEUE_ALL_VALUE;
        } else {
            if (startsWithNoCase(word, "EXCLUDE("))
                inside = true;
            else if (word[0] == ')')
                inside = false;
            continue;
        }
        bool repeated = false;
        for (int i = 0; i < count && !repeated; i++) repeated = array[i].value2 == value;
        if (repeated) {
            if (refuse(300))
                return -1;
            continue;
        }
        if (count + 2 > capacity) {
            void *grown = std::realloc(array, 2 * capacity * sizeof(requeueExitValue));
            if (grown == nullptr) {
                if (refuse(55))
                    return -1;
                zjqerrno = 55;
                continue;
            }
            array = static_cast<requeueExitValue *>(grown);
            capacity *= 2;
        }
        const int exclusive = inside || mode == REQUEUE_BUILD_ALL_EXCLUSIVE ? 1 : 0;
        array[count++] = requeueExitValue{exclusive, value, 1};
    }
    array[count] = endMark;
    void *shrunk = std::realloc(array, (count + 1) * sizeof(requeueExitValue));
    if (shrunk == nullptr) {
        std::free(array);
        zjqerrno = 55;
        return -1;
    }
    *values = static_cast<requeueExitValue *>(shrunk);
    return count + 1;
}

int successEValueCheck(char **normal, const char *text, const char *fileName, const char *name,
                       int lineNum, int caller) {
    static const char fn[] = "successEValueCheck";
    if (text == nullptr)
        return -1;
    const RequeueContext ctx{fileName, name, lineNum, caller};
    std::string form;
    bool seen[256] = {};
    int result = 0;
    std::string work = text;
    char *cursor = work.data();
    for (char *word; (word = getNextWord(&cursor)) != nullptr;) {
        const int value = exitValueOf(word);
        if (value < 0) {
            logQueueOrApp(ctx, fn,
                          "%s: File %s in section Queue ending at line %d: Success exit value <%s> "
                          "for queue <%s> is not an integer between 0-255. Ignoring",
                          "%s: Success exit value <%s> for application profile <%s> in <%s> is not "
                          "an integer between 0-255; ignoring",
                          word);
            result = -1;
        } else if (seen[value]) {
            logQueueOrApp(ctx, fn,
                          "%s: File %s in section Queue ending at line %d: Success exit value <%s> "
                          "for queue <%s> is repeated. Ignoring",
                          "%s: Success exit value <%s> for application profile <%s> in <%s> is "
                          "repeated; ignoring",
                          word);
            result = -1;
        } else {
            seen[value] = true;
            form += std::to_string(value) + " ";
        }
    }
    if (form.empty()) {
        logQueueOrApp(
            ctx, fn,
            "%s: File %s in section Queue ending at line %d: SUCCESS_EXIT_VALUES <%s> for "
            "queue <%s> are not valid. Ignoring",
            "%s: SUCCESS_EXIT_VALUES <%s> are not valid for application profile <%s> in "
            "<%s>; ignoring",
            text);
        result = -1;
        form = " ";
    }
    return handOutForm(form, normal, fn, result);
}
