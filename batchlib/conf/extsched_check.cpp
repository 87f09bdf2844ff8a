// The front end of the external scheduler option checks.
#include "batchlib/conf/extsched_check.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/params.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/extsched_cpuset.h"
#include "batchlib/conf/extsched_pset.h"
#include "batchlib/conf/extsched_rms.h"
#include "batchlib/conf/extsched_section.h"
#include "batchlib/conf/extsched_slurm.h"

namespace {

// The front end's messages and the texts extOptHandle prints.
enum ExtFrontMessage {
    EF_TOO_LONG,
    EF_NO_CONF,
    EF_NOT_ENABLED,
    EF_BRACKETS,
    EF_CALL_FAILED,
    EF_BOTH_DEFINED,
    EF_MORE_THAN_ONCE,
    EF_MISSING_VALUE,
    EF_SYNTAX_ERROR,
};

// The last four texts are handed to fprintf as arguments of "%s", so they hold no conversions of
// their own. The others are formats whose first %s is the reporting function.
const ExtMessageRow extFrontMessages[] = {
    {EF_TOO_LONG, "%s: extsched option is too long."},
    {EF_NO_CONF, "%s: Unable to open file zqv.conf."},
    {EF_NOT_ENABLED, "     %s: ZQV_ENABLE_EXTSCHEDULER not enabled in zqv.conf."},
    {EF_BRACKETS, "%s: \"%c\" and \"%c\" are not properly matched in \"%s\"."},
    {EF_CALL_FAILED, "%s: %s() failed."},
    {EF_BOTH_DEFINED,
     "\"-extsched\" options are defined both in command line and script file. \"-extsched\" "
     "options in the script file will be ignored"},
    {EF_MORE_THAN_ONCE, "The -extsched/-ext option was used more than once. Job not submitted"},
    {EF_MISSING_VALUE,
     "-extsched/-ext: Missing external scheduling definition. Job not submitted."},
    {EF_SYNTAX_ERROR, "Extsched option syntax error"},
};

const char *extFrontText(ExtFrontMessage which) {
    return extMessageFormat(extFrontMessages, which);
}

// Written by extSyntaxChk, runExtCheckers and chkBrackets. extSyntaxChk empties it on entry, but
// chkBrackets called alone does not, so after its success the text of an earlier failure can still
// stand here.
char extMsgBuf[EXT_MSG_SIZE];
// Kept apart from extMsgBuf so that fetching a section does not overwrite the message of the last
// failed check.
char extSectionBuf[EXT_MSG_SIZE];

// The parameters of one check, read afresh each time.
enum ExtCheckParam {
    // These values index ExtCheckParams::rows, so a parameter added here needs its row at the same
    // position there.
    EP_ENABLE_EXTSCHEDULER,
    EP_RMS_MAXNUMRAILS,
    EP_RMS_MAXPTILE,
    EP_RMS_MAXNUMNODES,
    EP_PSET_MAXPTILE,
    EP_COUNT,
};

// The parameter table of a check; its values are freed with it.
struct ExtCheckParams {
    // The table is passed on as a bare pointer without a count; the row with the null name marks
    // its end.
    confParamEnt rows[EP_COUNT + 1] = {
        {"ZQV_ENABLE_EXTSCHEDULER", nullptr}, {"ZJQ_RMS_MAXNUMRAILS", nullptr},
        {"ZJQ_RMS_MAXPTILE", nullptr},        {"ZJQ_RMS_MAXNUMNODES", nullptr},
        {"ZJQ_PSET_MAXPTILE", nullptr},       {nullptr, nullptr},
    };
    ExtCheckParams() = default;
    // A copy would hold the same value pointers, and the second destructor would free them again.
    ExtCheckParams(const ExtCheckParams &) = delete;
    ExtCheckParams &operator=(const ExtCheckParams &) = delete;
    // Runs on each return of extSyntaxChk once the table exists, so the values are valid only
    // during that check. A parameter left null is harmless to free.
    ~ExtCheckParams() {
        for (confParamEnt &row : rows) std::free(row.value);
    }
};

// Only "y" and "yes" in any letter case switch the checks on; an unset parameter counts as off,
// and so does a value such as "1".
bool isExtSchedEnabled(const char *value) {
    return value != nullptr && (strcasecmp(value, "y") == 0 || strcasecmp(value, "yes") == 0);
}

// 1 when the two characters pair up in text.
bool extBracketsBalanced(const char *text, char open, char close) {
    long depth = 0;
    for (const char *p = text; p != nullptr && *p != '\0'; ++p) {
        // A closing character that takes the depth below 0 fails at once, so "]a[" is refused
        // although the counts agree. "[a" is refused at the end with depth 1, and a null text
        // leaves the depth at 0 and passes.
        if (*p == open)
            ++depth;
        else if (*p == close && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Runs the integrations' checkers in their order; 1, or 0 with the first
// failure's message.
int runExtCheckers(const char *text, const confParamEnt *table) {
    // The checker needs an object to fill, but only the verdict matters here, so the object is
    // freed before the result is looked at. The message lives in a static buffer, not in the
    // object, and is still there afterwards.
    cpusetExtSchedOpt *cpuset = createCpusetExtSchedOptObj();
    if (cpuset == nullptr) {
        logMessage(LOG_ERR, extFrontText(EF_CALL_FAILED), "extSyntaxChk",
                   "createCpusetExtSchedOptObj()");
        return 0;
    }
    const int cpusetRc = cpusetSyntaxCheck(text, cpuset);
    freeCpusetExtSchedOptObj(cpuset);
    if (cpusetRc < 0) {
        copyExtMessage(extMsgBuf, getCpusetErrMsg());
        return 0;
    }
    if (rmsSyntaxCheck(text, table) < 0) {
        copyExtMessage(extMsgBuf, getRmsErrMsg());
        return 0;
    }
    if (const int rc = psetSyntaxCheck(text, nullptr, table); rc < 0) {
        copyExtMessage(extMsgBuf, psetErrMsg(rc));
        return 0;
    }
    if (const int rc = slurmSyntaxCheck(text, nullptr); rc < 0) {
        copyExtMessage(extMsgBuf, slurmErrMsg(rc));
        return 0;
    }
    if (const int rc = x1SyntaxCheck(text, nullptr, table); rc < 0) {
        copyExtMessage(extMsgBuf, x1ErrMsg(rc));
        return 0;
    }
    if (const int rc = craylinuxSyntaxCheck(text, nullptr, table); rc < 0) {
        copyExtMessage(extMsgBuf, craylinuxErrMsg(rc));
        return 0;
    }
    return 1;
}

bool extStartsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int extSyntaxChk(char *options) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s, Entering this routine ...", "extSyntaxChk");
    extMsgBuf[0] = '\0';
    const char *text = options != nullptr ? options : "";
    // strnlen stops one character past the limit, so an overlong string is not walked to its end.
    // A string of exactly 1048576 characters passes.
    if (strnlen(text, EXTSCHED_OPTION_MAX + 1) > EXTSCHED_OPTION_MAX) {
        setExtMessage(extMsgBuf, extFrontText(EF_TOO_LONG), "extSyntaxChk");
        return 0;
    }
    ExtCheckParams params;
    if (initenv_(params.rows, std::getenv("ZQV_ENVDIR")) < 0) {
        setExtMessage(extMsgBuf, extFrontText(EF_NO_CONF), "extSyntaxChk");
        return 0;
    }
    if (!isExtSchedEnabled(params.rows[EP_ENABLE_EXTSCHEDULER].value)) {
        setExtMessage(extMsgBuf, extFrontText(EF_NOT_ENABLED), "extSyntaxChk");
        return 0;
    }
    // chkBrackets has already stored its own message when it returns 0, so nothing is added here.
    if (!chkBrackets(text, '[', ']'))
        return 0;
    // text and options are the same characters, so the checkers see the string without its quotes.
    // For null options text is a literal, and removeQuotes gets the null instead and returns.
    removeQuotes(options);
    return runExtCheckers(text, params.rows);
}

const char *getExtSyntaxErrMsg() {
    return extMsgBuf;
}

int chkBrackets(const char *text, char open, char close) {
    if (extBracketsBalanced(text, open, close))
        return 1;
    setExtMessage(extMsgBuf, extFrontText(EF_BRACKETS), "chkBrackets", open, close, text);
    return 0;
}

void removeQuotes(char *text) {
    if (text == nullptr)
        return;
    char *first = std::strchr(text, '"');
    if (first == nullptr)
        return;
    // Anything but blanks before the first quote means the quotes do not enclose the whole text,
    // which is then left alone.
    for (const char *p = text; p < first; ++p)
        if (!isExtBlank(*p))
            return;
    char *last = std::strrchr(text, '"');
    // With "RMS[a]" in quotes and a blank behind, the last quote becomes the terminator and RMS[a]
    // remains. When other text follows the last quote, that quote stays and only the first one
    // goes.
    if (last != first) {
        const char *p = last + 1;
        while (isExtBlank(*p)) ++p;
        if (*p == '\0')
            *last = '\0';
    }
    // The ranges overlap, hence memmove; the added 1 carries the terminator along.
    std::memmove(text, first + 1, std::strlen(first + 1) + 1);
}

int extOptHandle(int *argc, char **argv, char **optText, void * /*unused*/) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s, Entering this routine ...", "extOptHandle");
    if (*optText != nullptr) {
        for (int i = 1; i <= *argc - 2; ++i) {
            if (extStartsWith(argv[i], "-ext")) {
                std::fprintf(stderr, "%s.\n", extFrontText(EF_BOTH_DEFINED));
                break;
            }
        }
        return 0;
    }
    // A value taken earlier in this call; every call starts afresh, so that
    // a long-lived process can take one value per job.
    char *taken = nullptr;
    // The bound leaves out the last argument, so argv[i + 1] below is always a real argument.
    // After a removal i stays put, because the next argument has moved into its place.
    for (int i = 1; i <= *argc - 2;) {
        if (!extStartsWith(argv[i], "-ext")) {
            ++i;
            continue;
        }
        if (taken != nullptr) {
            std::fprintf(stderr, ". %s.\n", extFrontText(EF_MORE_THAN_ONCE));
            return -1;
        }
        // "-ext" is also a prefix of "-extsched", so the longer word is tested first. In
        // "-extRMS[x]" the value is glued on and starts at offset 4; a bare word takes the next
        // argument.
        const std::size_t wordLen = extStartsWith(argv[i], "-extsched") ? 9 : 4;
        char *value = nullptr;
        int consumed = 1;
        if (std::strlen(argv[i]) > wordLen) {
            value = argv[i] + wordLen;
        } else {
            value = argv[i + 1];
            if (value[0] == '-') {
                std::fprintf(stderr, ". %s.\n", extFrontText(EF_MISSING_VALUE));
                return -1;
            }
            consumed = 2;
        }
        if (!extSyntaxChk(value)) {
            std::fprintf(stderr, "%s\n", getExtSyntaxErrMsg());
            std::fprintf(stderr, "%s", extFrontText(EF_SYNTAX_ERROR));
            return -1;
        }
        // The pointer stays good after the shift below, since only the vector's pointers move and
        // not the strings. *optText receives it only when the whole vector has been walked without
        // an error.
        taken = value;
        // With *argc 5, i 1 and consumed 2, argv[3] and argv[4] move to argv[1] and argv[2], *argc
        // becomes 3 and argv[3] is set to null.
        for (int j = i; j + consumed < *argc; ++j) argv[j] = argv[j + consumed];
        *argc -= consumed;
        argv[*argc] = nullptr;
    }
    *optText = taken;
    return 0;
}

const char *getExtSchedOptions(const char *options, const char *name) {
    const char *fn = "getExtSchedOptions";
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s:Entering ...", fn);
    if (options == nullptr || name == nullptr || options[0] == '\0' || name[0] == '\0')
        return nullptr;
    const std::size_t nameLen = std::strlen(name);
    // The shortest section is the name with "[]", two characters more than the name.
    if (std::strlen(options) < nameLen + 2)
        return nullptr;
    if (!extBracketsBalanced(options, '[', ']')) {
        if (logClassMask & LC_TRACE)
            logMessage(LOG_DEBUG, "%s: square brackets do not match.", fn);
        return nullptr;
    }
    const char *at = options;
    // Skips places where the name is not directly followed by '['. Reading at[nameLen] stays
    // inside the string, as strstr matched the whole name and at worst the terminator follows.
    for (; (at = std::strstr(at, name)) != nullptr; ++at)
        if (at[nameLen] == '[')
            break;
    // The section ends at the first ']' after its bracket. For "RMS[ptile=2]" and the name RMS,
    // the text starts at offset 4, the ']' is at 11, and the 7 characters "ptile=2" are returned.
    // "RMS[]" gives an empty text, not null.
    const char *close = at != nullptr ? std::strchr(at + nameLen + 1, ']') : nullptr;
    if (at == nullptr || !extSectionMayStart(options, at) || close == nullptr) {
        if (logClassMask & LC_TRACE)
            logMessage(LOG_DEBUG, "%s: No option string for integration %s  was found", fn, name);
        return nullptr;
    }
    const char *open = at + nameLen + 1;
    std::snprintf(extSectionBuf, sizeof extSectionBuf, "%.*s", static_cast<int>(close - open),
                  open);
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s:The integration %s option string is %s", fn, name, extSectionBuf);
    return extSectionBuf;
}
