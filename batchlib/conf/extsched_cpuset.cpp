// The CPUSET external scheduler options.
#include "batchlib/conf/extsched_cpuset.h"

#include <strings.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/conf/extsched_section.h"

namespace {

// What a check found, and its message.  The first %s is the function, the
// second the word the message names.
enum CpusetFault {
    // The values are the keys of cpusetMessages, so a new fault needs a row there.
    CF_CALLOC_FAILED,
    CF_CALL_FAILED,
    CF_BRACKETS,
    CF_STATIC_NO_NAME,
    CF_STATIC_COEXIST,
    CF_DYNAMIC_NAME,
    CF_NONE_COEXIST,
    CF_NAME_COEXIST,
    CF_MAXCPU_MANDATORY,
    CF_NODEEX_MANDATORY,
    CF_NODEEX_MAXCPU,
    CF_POLICY_MANDATORY,
    CF_NOT_KEY_VALUE,
    CF_DEFINED_BEFORE,
    CF_UNKNOWN_KEYWORD,
    CF_UNKNOWN_TYPE,
    CF_CPU_ID,
    CF_CPU_ID_AFTER,
    CF_MEM_ID,
    CF_MEM_ID_AFTER,
    CF_EMPTY_OPTION,
    CF_BAD_OPTION,
    CF_NOT_POSITIVE,
    CF_NOT_POSITIVE_OR_ZERO,
    CF_UNKNOWN_RESUME,
    CF_UNKNOWN_NODE_EX,
    CF_NULL_OBJECT,
};

const ExtMessageRow cpusetMessages[] = {
    {CF_CALLOC_FAILED, "%s: %s() failed, %m."},
    {CF_CALL_FAILED, "%s: %s() failed."},
    {CF_BRACKETS, "%s: syntax error, [] are not matched in cpuset external scheduling option."},
    {CF_STATIC_NO_NAME, "%s: CPUSET_NAME parameter must be defined, if CPUSET_TYPE=static."},
    {CF_STATIC_COEXIST,
     "%s: CPUSET_TYPE=static cannot coexist with CPU_LIST, CPUSET_OPTIONS, MAX_RADIUS, "
     "RESUME_OPTION, NODE_EX, MEM_LIST, and MAX_CPU_PER_NODE."},
    {CF_DYNAMIC_NAME, "%s: CPUSET_NAME parameter cannot coexist with CPUSET_TYPE=dynamic."},
    {CF_NONE_COEXIST, "%s: CPUSET_TYPE=none cannot coexist with other parameters."},
    {CF_NAME_COEXIST,
     "%s: CPUSET_NAME cannot coexist with CPU_LIST, CPUSET_OPTIONS, MAX_CPU_PER_NODE, "
     "MAX_RADIUS, MEM_LIST and RESUME_OPTION. "},
    {CF_MAXCPU_MANDATORY,
     "%s: MAX_CPU_PER_NODE and CPUSET_MEMORY_MANDATORY cannot be used together."},
    {CF_NODEEX_MANDATORY, "%s: NODE_EX must be y|Y if CPUSET_MEMORY_MANDATORY is specified."},
    {CF_NODEEX_MAXCPU, "%s: NODE_EX cannot coexist with MAX_CPU_PER_NODE."},
    {CF_POLICY_MANDATORY,
     "%s: CPUSET_POLICY_PAGE or CPUSET_POLICY_KILL require CPUSET_MEMORY_MANDATORY."},
    {CF_NOT_KEY_VALUE, "%s: syntax error, %s does not follow 'keyword = value' format."},
    {CF_DEFINED_BEFORE, "%s: syntax error, %s has been previously defined."},
    {CF_UNKNOWN_KEYWORD, "%s: syntax error, unknown keyword %s."},
    {CF_UNKNOWN_TYPE, "%s: unknown CPUSET_TYPE %s."},
    {CF_CPU_ID, "%s: The CPU ID must be a positive integer or 0"},
    {CF_CPU_ID_AFTER, "%s: The CPU ID after '-' must be a positive integer or 0"},
    {CF_MEM_ID, "%s: The MEM NODE ID must be a positive integer or 0"},
    {CF_MEM_ID_AFTER, "%s: The MEM NODE ID after '-' must be a positive integer or 0"},
    {CF_EMPTY_OPTION, "%s: empty option in front of '|'."},
    {CF_BAD_OPTION, "%s: %s is not a valid CPUSET option"},
    {CF_NOT_POSITIVE, "%s: syntax error, the value of %s should be a positive integer."},
    {CF_NOT_POSITIVE_OR_ZERO,
     "%s: syntax error, the value of %s should be a positive integer or 0."},
    {CF_UNKNOWN_RESUME, "%s: unknown RESUME_OPTION %s."},
    {CF_UNKNOWN_NODE_EX, "%s: unknown NODE_EX %s."},
    {CF_NULL_OBJECT, "%s: cpusetExtSchedOpt object is NULL. Syntax check cannot proceed."},
};

// The keywords, each allowed once across both forms.
enum CpusetKeyword {
    // These index both cpusetKeywordNames and CpusetCheckState::seen, so the name table must keep
    // the same order. CK_UNKNOWN equals CK_COUNT and lies outside both arrays; it must be filtered
    // out before either is indexed.
    CK_TYPE,
    CK_NAME,
    CK_CPU_LIST,
    CK_OPTIONS,
    CK_MAX_RADIUS,
    CK_RESUME_OPTION,
    CK_MAX_CPU_PER_NODE,
    CK_NODE_EX,
    CK_MEM_LIST,
    CK_COUNT,
    CK_UNKNOWN = CK_COUNT,
};

const char *const cpusetKeywordNames[CK_COUNT] = {
    "CPUSET_TYPE",   "CPUSET_NAME",      "CPU_LIST", "CPUSET_OPTIONS", "MAX_RADIUS",
    "RESUME_OPTION", "MAX_CPU_PER_NODE", "NODE_EX",  "MEM_LIST",
};

struct CpusetOptionName {
    const char *name;
    int bit;
};
// Used in both directions: checkCpusetOptions turns names into bits, and dumpCpusetExtSchedOptObj
// turns bits back into names in this order. A bit of 0 would be taken for an unknown name.
const CpusetOptionName cpusetOptionNames[] = {
    {"CPUSET_CPU_EXCLUSIVE", CPUSET_CPU_EXCLUSIVE},
    {"CPUSET_MEMORY_LOCAL", CPUSET_MEMORY_LOCAL},
    {"CPUSET_MEMORY_EXCLUSIVE", CPUSET_MEMORY_EXCLUSIVE},
    {"CPUSET_MEMORY_KERNEL_AVOID", CPUSET_MEMORY_KERNEL_AVOID},
    {"CPUSET_MEMORY_MANDATORY", CPUSET_MEMORY_MANDATORY},
    {"CPUSET_POLICY_PAGE", CPUSET_POLICY_PAGE},
    {"CPUSET_POLICY_KILL", CPUSET_POLICY_KILL},
};

// The check state, reset at the start of each check.
struct CpusetCheckState {
    bool seen[CK_COUNT];
    bool memoryMandatory;  // CPUSET_MEMORY_MANDATORY stands in CPUSET_OPTIONS
};
// Process-wide, because the check functions called from outside this namespace have no parameter
// for it. checkCpusetText resets it; without that, the keywords of one job's string would count as
// already defined in the next.
CpusetCheckState cpusetState;
char cpusetMsgBuf[EXT_MSG_SIZE];

// Stores the message and gives back -1, so a check can report and fail in one return statement.
// Messages that name no word ignore the last argument.
int cpusetFault(CpusetFault what, const char *function, const char *word = "") {
    setExtMessage(cpusetMsgBuf, extMessageFormat(cpusetMessages, what), function, word);
    return -1;
}

// The view points into value and must not outlive it; null is treated as an empty value.
std::string_view cpusetTrimmedWord(const char *value) {
    return trimExtBlanks(value != nullptr ? value : "");
}

bool cpusetEqualsNoCase(std::string_view text, const char *word) {
    // The view need not be terminated, so the length is compared first and strncasecmp reads only
    // that many characters. It also keeps "CPU" from matching "CPU_LIST".
    return text.size() == std::strlen(word) && strncasecmp(text.data(), word, text.size()) == 0;
}

CpusetKeyword cpusetKeywordOf(std::string_view word) {
    for (int k = 0; k < CK_COUNT; ++k)
        if (cpusetEqualsNoCase(word, cpusetKeywordNames[k]))
            return static_cast<CpusetKeyword>(k);
    return CK_UNKNOWN;
}

// Optional blanks, decimal digits fitting 32 bits, optional blanks.
bool isCpusetDigitString(std::string_view text, int *value) {
    return parseExtDigits(trimExtBlanks(text), value);
}

// Replaces a string field by a copy of text.
bool refillCpusetText(char **field, std::string_view text) {
    // The old string is freed before the copy is made, so text must not point into *field. If the
    // copy fails the field is null, which the owner can still free.
    std::free(*field);
    *field = putstr_(std::string(text).c_str());
    return *field != nullptr;
}

// Items n or n-m separated by commas, blank items skipped; only the first
// 511 characters are checked.  The field gets the value without trailing
// blanks and commas.
int checkCpusetIdList(const char *value, char **field, const char *function, CpusetFault first,
                      CpusetFault after) {
    // For "0-3, 5," the items are "0-3", " 5" and an empty one. The first is split at its dash
    // into 0 and 3, the second is a single number, the last is skipped, and the field gets "0-3,
    // 5".
    std::string_view list = std::string_view(value).substr(0, EXT_MSG_SIZE - 1);
    for (;;) {
        const auto comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (!trimExtBlanks(item).empty()) {
            const auto dash = item.find('-');
            // Only whether the digits parse matters; the number itself is not kept, since the
            // field stores the list as text.
            int id = 0;
            if (!isCpusetDigitString(item.substr(0, dash), &id))
                return cpusetFault(first, function);
            // Without a dash the first test has covered the whole item, and the comparison with
            // npos keeps substr from being called with a meaningless offset. In "1-2-3" the part
            // after the first dash is "2-3", which is no digit string, so the item is refused.
            if (dash != std::string_view::npos && !isCpusetDigitString(item.substr(dash + 1), &id))
                return cpusetFault(after, function);
        }
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    // Starts again from the full value, because the walk above has consumed its view. A value of
    // blanks and commas only leaves an empty string in the field, not null.
    std::string_view kept(value);
    while (!kept.empty() && (isExtBlank(kept.back()) || kept.back() == ',')) kept.remove_suffix(1);
    if (!refillCpusetText(field, kept))
        return cpusetFault(CF_CALL_FAILED, function, "putstr_()");
    return 0;
}

// MAX_CPU_PER_NODE and MAX_RADIUS of the key=value form: empty (the field
// unchanged) or a digit string of at least the minimum.
int checkCpusetCount(const char *keyword, const char *value, int minimum, int *field) {
    // An empty value is accepted and leaves the field at the -1 set on creation, although the
    // caller has already marked the parameter as given.
    if (cpusetTrimmedWord(value).empty())
        return 0;
    int n = 0;
    // The minimum also picks the wording: MAX_CPU_PER_NODE=0 fails against 1 with "positive
    // integer", while MAX_RADIUS=0 passes against 0.
    if (!isCpusetDigitString(value, &n) || n < minimum)
        return cpusetFault(minimum > 0 ? CF_NOT_POSITIVE : CF_NOT_POSITIVE_OR_ZERO,
                           "checkNewSyntax()", keyword);
    *field = n;
    return 0;
}

// One keyword=value of either form, with the once-only rule.
int checkCpusetKeyword(CpusetKeyword kw, const std::string &keyword, const char *value,
                       cpusetExtSchedOpt *obj, const char *function) {
    // kw must be a real keyword, as it indexes seen; both callers sort out CK_UNKNOWN beforehand.
    // The marks are shared by the two forms, so a CPU_LIST inside the section and another outside
    // it fail as defined twice.
    if (cpusetState.seen[kw])
        return cpusetFault(CF_DEFINED_BEFORE, function, keyword.c_str());
    cpusetState.seen[kw] = true;
    // CPUSET_NAME, MAX_RADIUS and MAX_CPU_PER_NODE get their given bit here; the other keywords'
    // check functions set their own. checkCpusetCombinations works from these bits, so a new
    // keyword must set one to take part in its rules.
    switch (kw) {
        case CK_TYPE:
            return checkCpusetType(value, obj);
        case CK_NAME:
            obj->given |= CPUSET_GIVEN_NAME;
            // The name is stored exactly as it stands after the '=', blanks included.
            return refillCpusetText(&obj->name, value)
                       ? 0
                       : cpusetFault(CF_CALL_FAILED, function, "putstr_()");
        case CK_CPU_LIST:
            return checkCpuList(value, obj);
        case CK_OPTIONS:
            return checkCpusetOptions(value, obj);
        case CK_MAX_RADIUS:
            obj->given |= CPUSET_GIVEN_MAX_RADIUS;
            return checkCpusetCount(keyword.c_str(), value, 0, &obj->maxRadius);
        case CK_RESUME_OPTION:
            return checkResumeOption(value, obj);
        case CK_MAX_CPU_PER_NODE:
            obj->given |= CPUSET_GIVEN_MAX_CPU_PER_NODE;
            return checkCpusetCount(keyword.c_str(), value, 1, &obj->maxCpuPerNode);
        case CK_NODE_EX:
            return checkNodeexOption(value, obj);
        case CK_MEM_LIST:
            return checkMemList(value, obj);
        case CK_UNKNOWN:
            break;
    }
    return cpusetFault(CF_UNKNOWN_KEYWORD, function, keyword.c_str());
}

// Calls fn(piece) for each piece of text split at ';'; the first failure
// ends the walk.
template <typename Fn>
int forEachCpusetPiece(const std::string &text, Fn fn) {
    // "a;b;" yields "a", "b" and an empty piece, and an empty text yields one empty piece, so fn
    // must accept empty input. After the last ';' the length npos - from is simply cut to what is
    // left.
    std::size_t from = 0;
    for (;;) {
        const std::size_t semi = text.find(';', from);
        const std::string piece = text.substr(from, semi - from);
        if (fn(piece) < 0)
            return -1;
        if (semi == std::string::npos)
            return 0;
        from = semi + 1;
    }
}

// The key=value form of the section text.
int checkNewSyntax(const std::string &section, cpusetExtSchedOpt *obj) {
    return forEachCpusetPiece(section, [obj](const std::string &piece) {
        // The first '=' separates keyword and value; later ones belong to the value.
        const auto eq = piece.find('=');
        if (eq == std::string::npos) {
            // Blank pieces come from a trailing or doubled ';' and are no error. Any other text
            // without '=' is refused in this form.
            if (trimExtBlanks(piece).empty())
                return 0;
            return cpusetFault(CF_NOT_KEY_VALUE, "checkNewSyntax()", piece.c_str());
        }
        const std::string keyword(trimExtBlanks(std::string_view(piece).substr(0, eq)));
        const CpusetKeyword kw = cpusetKeywordOf(keyword);
        if (kw == CK_UNKNOWN)
            return cpusetFault(CF_UNKNOWN_KEYWORD, "checkNewSyntax()", keyword.c_str());
        // The value points into piece, which lives until this call returns; what is kept of it has
        // to be copied, as refillCpusetText does.
        return checkCpusetKeyword(kw, keyword, piece.c_str() + eq + 1, obj, "checkNewSyntax()");
    });
}

// The older form: CPU_LIST, CPUSET_OPTIONS and MAX_CPU_PER_NODE outside any
// section; every other piece is ignored.
int checkOldSyntax(const std::string &outside, cpusetExtSchedOpt *obj) {
    return forEachCpusetPiece(outside, [obj](const std::string &piece) {
        const auto eq = piece.find('=');
        if (eq == std::string::npos)
            return 0;
        const std::string keyword(trimExtBlanks(std::string_view(piece).substr(0, eq)));
        const char *value = piece.c_str() + eq + 1;
        const CpusetKeyword kw = cpusetKeywordOf(keyword);
        // The text outside also holds the sections of other integrations, cut at their own ';'.
        // "RMS[ptile=2" gives the keyword "RMS[ptile", which is not one of the three and is passed
        // over without an error.
        if (kw != CK_CPU_LIST && kw != CK_OPTIONS && kw != CK_MAX_CPU_PER_NODE)
            return 0;
        if (kw != CK_MAX_CPU_PER_NODE)
            return checkCpusetKeyword(kw, keyword, value, obj, "checkOldSyntax()");
        // MAX_CPU_PER_NODE is handled apart from the other two: 0 is allowed, and only the seen
        // mark is set. Neither the given bit nor maxCpuPerNode changes, so the combination rules
        // do not see a value from this form.
        if (cpusetState.seen[kw])
            return cpusetFault(CF_DEFINED_BEFORE, "checkOldSyntax()", keyword.c_str());
        cpusetState.seen[kw] = true;
        int n = 0;
        return isCpusetDigitString(value, &n)
                   ? 0
                   : cpusetFault(CF_NOT_POSITIVE_OR_ZERO, "checkOldSyntax()", keyword.c_str());
    });
}

// Holds each given bit except those of the name and the type, for the rules that forbid a mix with
// other parameters.
constexpr int CPUSET_ANY_BUT_NAME = CPUSET_GIVEN_CPU_LIST | CPUSET_GIVEN_OPTIONS |
                                    CPUSET_GIVEN_MAX_RADIUS | CPUSET_GIVEN_RESUME_OPTION |
                                    CPUSET_GIVEN_NODE_EX | CPUSET_GIVEN_MEM_LIST |
                                    CPUSET_GIVEN_MAX_CPU_PER_NODE;

// The combinations of parameters, by the type and then for every type.
int checkCpusetCombinations(cpusetExtSchedOpt *obj) {
    const char *fn = "cpusetSyntaxCheck()";
    // A copy taken before the default case below adds the type bit to obj->given; the rules that
    // follow test the parameters as the user wrote them.
    const int given = obj->given;
    switch (obj->type) {
        case CPUSET_TYPE_STATIC:
            // An explicit static type needs the name and allows nothing beside it, not even
            // NODE_EX.
            if (!(given & CPUSET_GIVEN_NAME))
                return cpusetFault(CF_STATIC_NO_NAME, fn);
            if (given & CPUSET_ANY_BUT_NAME)
                return cpusetFault(CF_STATIC_COEXIST, fn);
            break;
        case CPUSET_TYPE_DYNAMIC:
            if (given & CPUSET_GIVEN_NAME)
                return cpusetFault(CF_DYNAMIC_NAME, fn);
            break;
        case CPUSET_TYPE_NONE:
            if (given & (CPUSET_GIVEN_NAME | CPUSET_ANY_BUT_NAME))
                return cpusetFault(CF_NONE_COEXIST, fn);
            break;
        default:
            // Reached when the type is none of the three above, as after an empty CPUSET_TYPE. A
            // name then implies static: CPUSET_NAME=abc alone comes out as type static with the
            // type marked as given. NODE_EX is tolerated beside the name here, unlike with an
            // explicit static.
            if (given & CPUSET_GIVEN_NAME) {
                if (given & (CPUSET_ANY_BUT_NAME & ~CPUSET_GIVEN_NODE_EX))
                    return cpusetFault(CF_NAME_COEXIST, fn);
                obj->type = CPUSET_TYPE_STATIC;
                obj->given |= CPUSET_GIVEN_TYPE;
            }
            break;
    }
    // These rules hold for every type, and run second so that a conflict with the type is reported
    // first.
    const bool maxCpu = (given & CPUSET_GIVEN_MAX_CPU_PER_NODE) != 0;
    if (maxCpu && cpusetState.memoryMandatory)
        return cpusetFault(CF_MAXCPU_MANDATORY, fn);
    // nodeEx is 1 for y, 0 for n and -1 when not given. Leaving NODE_EX out is therefore fine with
    // mandatory memory, while NODE_EX=n is refused.
    if (cpusetState.memoryMandatory && (given & CPUSET_GIVEN_NODE_EX) && obj->nodeEx != 1)
        return cpusetFault(CF_NODEEX_MANDATORY, fn);
    if (obj->nodeEx == 1 && maxCpu)
        return cpusetFault(CF_NODEEX_MAXCPU, fn);
    // CPUSET_OPTIONS=CPUSET_POLICY_KILL alone fails here; together with CPUSET_MEMORY_MANDATORY it
    // passes.
    if ((obj->options & (CPUSET_POLICY_PAGE | CPUSET_POLICY_KILL)) && !cpusetState.memoryMandatory)
        return cpusetFault(CF_POLICY_MANDATORY, fn);
    return 0;
}

// Splits the copy of the option string into the section text (when a
// section may start) and the text outside it.  0, or -1 with the message.
int splitCpusetSection(std::string *outside, std::string *section, bool *found) {
    *found = false;
    // The longer name is looked for first, because "CPUSET[" also matches inside "SGI_CPUSET["
    // four characters later, and "SGI_" would then be left outside. The lengths 11 and 7 include
    // the bracket.
    std::size_t at = outside->find("SGI_CPUSET[");
    std::size_t nameLen = 11;
    if (at == std::string::npos) {
        at = outside->find("CPUSET[");
        nameLen = 7;
    }
    // With no section to take, *found stays false and the whole string goes to the older form.
    if (at == std::string::npos || !extSectionMayStart(outside->c_str(), outside->c_str() + at))
        return 0;
    const std::size_t open = at + nameLen;
    const std::size_t close = outside->find(']', open);
    // A section without a closing bracket and an empty "CPUSET[]" get the same message.
    if (close == std::string::npos || close == open)
        return cpusetFault(CF_BRACKETS, "cpusetSyntaxCheck()");
    *section = outside->substr(open, close - open);
    // In "RMS[a];CPUSET[CPUSET_NAME=x];CPU_LIST=1" the name is at 7, the text runs from 14 to the
    // ']' at 27, and 21 characters are erased. "RMS[a];;CPU_LIST=1" remains, whose empty piece
    // checkOldSyntax ignores. Erasing keeps the section's keywords from being read a second time
    // as the older form.
    outside->erase(at, close + 1 - at);
    *found = true;
    return 0;
}

const char *cpusetTypeName(int type) {
    switch (type) {
        case CPUSET_TYPE_STATIC:
            return "static";
        case CPUSET_TYPE_DYNAMIC:
            return "dynamic";
        case CPUSET_TYPE_NONE:
            return "none";
        case CPUSET_TYPE_NOT_GIVEN:
            return "NO_TYPE";
        default:
            return "UNKNOWN";
    }
}

const char *cpusetResumeName(int option) {
    switch (option) {
        case CPUSET_RESUME_ANY_CPUS:
            return "ANY_CPUS";
        case CPUSET_RESUME_ORIG_CPUS:
            return "ORIG_CPUS";
        case 0:
            return "NULL";
        default:
            return "UNKNOWN";
    }
}

}  // namespace

cpusetExtSchedOpt *createCpusetExtSchedOptObj() {
    // Zeroed memory gives null strings and empty bit masks. It comes from calloc, so
    // freeCpusetExtSchedOptObj must release it, not delete.
    auto *obj = static_cast<cpusetExtSchedOpt *>(std::calloc(1, sizeof(cpusetExtSchedOpt)));
    if (obj == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "createCpusetExtSchedOptObj()", "calloc()");
        return nullptr;
    }
    // -1 stands for "not set" in these three, as 0 is a valid MAX_RADIUS and means n for NODE_EX.
    obj->maxRadius = -1;
    obj->maxCpuPerNode = -1;
    obj->nodeEx = -1;
    return obj;
}

void freeCpusetExtSchedOptObj(cpusetExtSchedOpt *obj) {
    if (obj == nullptr)
        return;
    // The object owns its three strings; those never filled are null, which free accepts.
    std::free(obj->name);
    std::free(obj->cpuList);
    std::free(obj->memList);
    std::free(obj);
}

int dupCpusetExtSchedOptObj(cpusetExtSchedOpt *dst, const cpusetExtSchedOpt *src) {
    if (dst == nullptr || src == nullptr) {
        logMessage(LOG_ERR, extMessageFormat(cpusetMessages, CF_NULL_OBJECT),
                   "dupCpusetExtSchedOptObj()");
        return -1;
    }
    // The struct assignment would overwrite these pointers with those of src. Saving and restoring
    // them keeps dst's strings from leaking and keeps the two objects from sharing strings that
    // both would free.
    char *name = dst->name;
    char *cpuList = dst->cpuList;
    char *memList = dst->memList;
    *dst = *src;
    dst->name = name;
    dst->cpuList = cpuList;
    dst->memList = memList;
    // Null strings of src become empty strings in dst. When a copy fails, dst already holds src's
    // numbers and perhaps some of its strings; it is incomplete but can still be freed.
    if (!refillCpusetText(&dst->name, src->name != nullptr ? src->name : "") ||
        !refillCpusetText(&dst->cpuList, src->cpuList != nullptr ? src->cpuList : "") ||
        !refillCpusetText(&dst->memList, src->memList != nullptr ? src->memList : "")) {
        cpusetFault(CF_CALL_FAILED, "dupCpusetExtSchedOptObj()", "putstr_()");
        return -1;
    }
    return 0;
}

void dumpCpusetExtSchedOptObj(const cpusetExtSchedOpt *obj) {
    if (obj == nullptr) {
        logMessage(LOG_DEBUG, "NULL cpuset ext sched opt");
        return;
    }
    // The given bits, not the values, decide what is printed, so an untouched -1 or null is
    // reported as not specified.
    auto given = [obj](int bit) { return (obj->given & bit) != 0; };
    logMessage(LOG_DEBUG, "The CPUSET external scheduling options are:");
    if (given(CPUSET_GIVEN_TYPE))
        logMessage(LOG_DEBUG, "CPUSET_TYPE=%s", cpusetTypeName(obj->type));
    else
        logMessage(LOG_DEBUG, "CPUSET_TYPE is not specified");
    if (given(CPUSET_GIVEN_NAME))
        logMessage(LOG_DEBUG, "CPUSET_NAME=%s", obj->name != nullptr ? obj->name : "");
    else
        logMessage(LOG_DEBUG, "CPUSET_NAME is not specified");
    if (given(CPUSET_GIVEN_MAX_RADIUS))
        logMessage(LOG_DEBUG, "MAX_RADIUS=%d", obj->maxRadius);
    else
        logMessage(LOG_DEBUG, "MAXRADIUS is not specified");
    if (given(CPUSET_GIVEN_RESUME_OPTION))
        logMessage(LOG_DEBUG, "RESUME_OPTION=%s", cpusetResumeName(obj->resumeOption));
    else
        logMessage(LOG_DEBUG, "RESUME_OPTION is not specified");
    if (given(CPUSET_GIVEN_CPU_LIST))
        logMessage(LOG_DEBUG, "CPULIST=%s", obj->cpuList != nullptr ? obj->cpuList : "");
    else
        logMessage(LOG_DEBUG, "CPULIST is not specified");
    if (given(CPUSET_GIVEN_MEM_LIST))
        logMessage(LOG_DEBUG, "MEMLIST=%s", obj->memList != nullptr ? obj->memList : "");
    else
        logMessage(LOG_DEBUG, "MEMLIST is not specified");
    if (given(CPUSET_GIVEN_OPTIONS)) {
        // Joins the names with '|', the same separator checkCpusetOptions reads.
        std::string names;
        for (const CpusetOptionName &o : cpusetOptionNames) {
            if (obj->options & o.bit) {
                if (!names.empty())
                    names += "|";
                names += o.name;
            }
        }
        logMessage(LOG_DEBUG, "CPUSET_OPTIONS=%s",
                   names.empty() ? "CPUSET_NO_OPTION" : names.c_str());
    } else {
        logMessage(LOG_DEBUG, "CPUSET_OPTIONS is not specified");
    }
    if (given(CPUSET_GIVEN_MAX_CPU_PER_NODE))
        logMessage(LOG_DEBUG, "MAX_CPU_PER_NODE=%d", obj->maxCpuPerNode);
    else
        logMessage(LOG_DEBUG, "MAX_CPU_PER_NODE is not specified");
    if (given(CPUSET_GIVEN_NODE_EX))
        logMessage(LOG_DEBUG, "NODE_EX=%s",
                   obj->nodeEx >= 1   ? "y"
                   : obj->nodeEx == 0 ? "n"
                                      : "NULL");
    else
        logMessage(LOG_DEBUG, "NODE_EX is not specified");
}

int checkCpuList(const char *value, cpusetExtSchedOpt *obj) {
    // Marked before the value is checked, so an empty CPU_LIST= also counts as given for the
    // combination rules.
    obj->given |= CPUSET_GIVEN_CPU_LIST;
    return checkCpusetIdList(value, &obj->cpuList, "checkCpuList()", CF_CPU_ID, CF_CPU_ID_AFTER);
}

int checkMemList(const char *value, cpusetExtSchedOpt *obj) {
    if (logClassMask & LC_HPC)
        logMessage(LOG_DEBUG, "%s: input memory = %s", "checkMemList()", value);
    obj->given |= CPUSET_GIVEN_MEM_LIST;
    return checkCpusetIdList(value, &obj->memList, "checkMemList()", CF_MEM_ID, CF_MEM_ID_AFTER);
}

int checkCpusetOptions(const char *value, cpusetExtSchedOpt *obj) {
    obj->given |= CPUSET_GIVEN_OPTIONS;
    // Recorded in the shared state as well as in the option bits, because checkCpusetCombinations
    // takes it from there. It is cleared only at the start of the next cpusetSyntaxCheck.
    if (std::strstr(value, "CPUSET_MEMORY_MANDATORY") != nullptr)
        cpusetState.memoryMandatory = true;
    std::string_view rest(value);
    for (;;) {
        const auto bar = rest.find('|');
        const std::string_view name = trimExtBlanks(rest.substr(0, bar));
        // Catches an empty value, a doubled '|' and a trailing one, since each leaves a blank
        // name.
        if (name.empty())
            return cpusetFault(CF_EMPTY_OPTION, "checkCpusetOptions()");
        int bit = 0;
        for (const CpusetOptionName &o : cpusetOptionNames)
            if (cpusetEqualsNoCase(name, o.name))
                bit = o.bit;
        if (bit == 0)
            return cpusetFault(CF_BAD_OPTION, "checkCpusetOptions()", std::string(name).c_str());
        // Bits add up over the names, so repeating a name changes nothing. After a failure the
        // bits found so far stay in obj; checkCpusetText avoids passing them on by working on its
        // own object.
        obj->options |= bit;
        if (bar == std::string_view::npos)
            return 0;
        rest.remove_prefix(bar + 1);
    }
}

int checkCpusetType(const char *value, cpusetExtSchedOpt *obj) {
    const std::string_view word = cpusetTrimmedWord(value);
    // The bit is set for an empty value too. The type is then CPUSET_TYPE_NOT_GIVEN, which the
    // combination check treats like a missing type.
    obj->given |= CPUSET_GIVEN_TYPE;
    if (word.empty())
        obj->type = CPUSET_TYPE_NOT_GIVEN;
    else if (cpusetEqualsNoCase(word, "static"))
        obj->type = CPUSET_TYPE_STATIC;
    else if (cpusetEqualsNoCase(word, "dynamic"))
        obj->type = CPUSET_TYPE_DYNAMIC;
    else if (cpusetEqualsNoCase(word, "none"))
        obj->type = CPUSET_TYPE_NONE;
    else
        return cpusetFault(CF_UNKNOWN_TYPE, "checkCpusetType()", std::string(word).c_str());
    return 0;
}

int checkResumeOption(const char *value, cpusetExtSchedOpt *obj) {
    const std::string_view word = cpusetTrimmedWord(value);
    obj->given |= CPUSET_GIVEN_RESUME_OPTION;
    // An empty value selects ANY_CPUS, so RESUME_OPTION= is accepted and sets the default.
    if (word.empty() || cpusetEqualsNoCase(word, "ANY_CPUS"))
        obj->resumeOption = CPUSET_RESUME_ANY_CPUS;
    else if (cpusetEqualsNoCase(word, "ORIG_CPUS"))
        obj->resumeOption = CPUSET_RESUME_ORIG_CPUS;
    else
        return cpusetFault(CF_UNKNOWN_RESUME, "checkResumeOption()", std::string(word).c_str());
    return 0;
}

int checkNodeexOption(const char *value, cpusetExtSchedOpt *obj) {
    const std::string_view word = cpusetTrimmedWord(value);
    obj->given |= CPUSET_GIVEN_NODE_EX;
    if (cpusetEqualsNoCase(word, "y"))
        obj->nodeEx = 1;
    else if (word.empty() || cpusetEqualsNoCase(word, "n"))
        obj->nodeEx = 0;
    else
        return cpusetFault(CF_UNKNOWN_NODE_EX, "checkNodeexOption()", std::string(word).c_str());
    return 0;
}

namespace {

int checkCpusetText(const char *options, cpusetExtSchedOpt *obj) {
    if (logClassMask & LC_HPC)
        logMessage(LOG_DEBUG, "%s, Entering this routine ...", "cpusetSyntaxCheck()");
    cpusetState = CpusetCheckState{};
    cpusetMsgBuf[0] = '\0';
    if (obj == nullptr) {
        logMessage(LOG_ERR, extMessageFormat(cpusetMessages, CF_NULL_OBJECT),
                   "cpusetSyntaxCheck()");
        return -1;
    }
    // A copy, as splitCpusetSection cuts the section out of it and the caller's string is const.
    std::string outside = options != nullptr ? options : "";
    // The checks fill this private object, and obj is written only after all of them have passed.
    // The unique_ptr frees it on each early return and also when a string operation throws.
    std::unique_ptr<cpusetExtSchedOpt, void (*)(cpusetExtSchedOpt *)> work(
        createCpusetExtSchedOptObj(), freeCpusetExtSchedOptObj);
    if (work == nullptr)
        return cpusetFault(CF_CALL_FAILED, "cpusetSyntaxCheck()", "createCpusetExtSchedOptObj()");

    std::string section;
    bool found = false;
    if (splitCpusetSection(&outside, &section, &found) < 0)
        return -1;
    // The section goes first, so a keyword given in both forms is reported as defined before by
    // checkOldSyntax. The combinations come after both forms because either can add parameters.
    if (found && checkNewSyntax(section, work.get()) < 0)
        return -1;
    if (checkOldSyntax(outside, work.get()) < 0)
        return -1;
    if (checkCpusetCombinations(work.get()) < 0)
        return -1;
    // Copies the strings too, since work and its strings are freed on return. The message set here
    // replaces the one from the copy function.
    if (dupCpusetExtSchedOptObj(obj, work.get()) < 0)
        return cpusetFault(CF_CALL_FAILED, "cpusetSyntaxCheck()", "dupCpusetExtSchedOpt()");
    if (logClassMask & LC_TRACE)
        dumpCpusetExtSchedOptObj(obj);
    return 0;
}

}  // namespace

int cpusetSyntaxCheck(const char *options, cpusetExtSchedOpt *obj) {
    // The std::string work inside can throw bad_alloc; it is turned into the usual -1 here, so
    // callers need only test the result.
    try {
        return checkCpusetText(options, obj);
    } catch (const std::bad_alloc &) {
        // The calloc message ends in %m, which prints the text for errno, so errno is set before
        // the message is built.
        errno = ENOMEM;
        return cpusetFault(CF_CALLOC_FAILED, "cpusetSyntaxCheck()", "calloc");
    }
}

const char *getCpusetErrMsg() {
    return cpusetMsgBuf;
}

bool checkCpusetBooleanRsrc(const hostInfo *host) {
    if (host == nullptr) {
        logMessage(LOG_DEBUG, "%s: function called with NULL pointer", "checkCpusetBooleanRsrc");
        return false;
    }
    // Stays false for a null list, whatever resCount says. Null entries are skipped, the
    // comparison is case-sensitive, and the loop ends at the first match.
    bool offered = false;
    for (int i = 0; i < host->resCount && host->resList != nullptr && !offered; ++i)
        offered = host->resList[i] != nullptr && std::strcmp(host->resList[i], "cpuset") == 0;
    if (logClassMask & LC_HPC)
        logMessage(LOG_DEBUG, "%s: This host %s configured with cpuset resource",
                   "checkCpusetBooleanRsrc", offered ? "is" : "is not");
    return offered;
}
