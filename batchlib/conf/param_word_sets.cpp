/*
 * Turns Parameters keywords made of words into members of the section's record, either as a bit
 * mask or as heap text. Most handlers walk the value with nextParamWord, which yields views into
 * the value without copying or changing it; the mask handlers then look each word up with
 * paramWordBit. A refused word is logged and sets zjqerrno to 98, and the handler still returns
 * PARAM_STEP_NEXT, while running out of memory goes through paramMemFail. The handlers differ in
 * what a bad word costs: some skip just that word, others give up the whole value.
 */
#include "batchlib/conf/param_word_sets.h"

#include <strings.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// One accepted word of one keyword. The key is part of the match, so the same bit value can serve
// several keywords without conflict.
struct paramWordBitRow {
    ParamKeyIndex key;
    const char *word;
    int bit;
};

// A new word needs a row here with a nonzero bit, because 0 is what paramWordBit returns for an
// unknown word.
const paramWordBitRow kParamWordBits[] = {
    {PK_PREEMPT_FOR, "GROUP_MAX", PREEMPT_FOR_GROUP_MAX},
    {PK_PREEMPT_FOR, "GROUP_JLP", PREEMPT_FOR_GROUP_JLP},
    {PK_PREEMPT_FOR, "USER_JLP", PREEMPT_FOR_USER_JLP},
    {PK_PREEMPT_FOR, "HOST_JLU", PREEMPT_FOR_HOST_JLU},
    {PK_PREEMPT_FOR, "MINI_JOB", PREEMPT_FOR_MINI_JOB},
    {PK_PREEMPT_FOR, "LEAST_RUN_TIME", PREEMPT_FOR_LEAST_RUN_TIME},
    {PK_PREEMPT_FOR, "OPTIMAL_MINI_JOB", PREEMPT_FOR_OPTIMAL_MINI_JOB},
    {PK_PREEMPT_FOR, "BUSY", PREEMPT_FOR_BUSY},
    {PK_QLK_PLUGIN_SCHEDULE_ENHANCE, "RESOURCE_ONLY", QLK_SCHED_RESOURCE_ONLY},
    {PK_QLK_PLUGIN_SCHEDULE_ENHANCE, "COUNT_PREEMPTABLE", QLK_SCHED_COUNT_PREEMPTABLE},
    {PK_QLK_PLUGIN_SCHEDULE_ENHANCE, "HIGH_QUEUE_PRIORITY", QLK_SCHED_HIGH_QUEUE_PRIORITY},
    {PK_QLK_PLUGIN_SCHEDULE_ENHANCE, "PREEMPTABLE_QUEUE_PRIORITY",
     QLK_SCHED_PREEMPTABLE_QUEUE_PRIORITY},
    {PK_QLK_PLUGIN_SCHEDULE_ENHANCE, "PENDING_WHEN_NOSLOTS", QLK_SCHED_PENDING_WHEN_NOSLOTS},
    {PK_QLK_PLUGIN_SCHEDULE_ENHANCE, "DYN_CLUSTER_WEIGHTING", QLK_SCHED_DYN_CLUSTER_WEIGHTING},
    {PK_ENABLE_JOB_INFO_BY_ADMIN_ROLE, "cluster", JOB_INFO_ADMIN_CLUSTER},
    {PK_ENABLE_JOB_INFO_BY_ADMIN_ROLE, "queue", JOB_INFO_ADMIN_QUEUE},
    {PK_ENABLE_JOB_INFO_BY_ADMIN_ROLE, "usergroup", JOB_INFO_ADMIN_USERGROUP},
};

bool paramWordIsBlank(char c) {
    // The range covers the codes 9 to 13: tab, newline, vertical tab, form feed and carriage
    // return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool paramWordEqualNoCase(std::string_view a, const char *b) {
    // The lengths are compared first because a view has no terminator: strncasecmp stays within
    // the word, and a mere prefix such as "BUS" does not match "BUSY".
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Replaces *member with a heap copy of text; the memory failure otherwise.
ParamStep paramStoreText(char **member, const std::string &text) {
    // The copy is made before the old text is freed, so a failed allocation leaves the member as
    // it was.
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        return paramMemFail("malloc", text.size() + 1);
    std::memcpy(copy, text.c_str(), text.size() + 1);
    std::free(*member);
    *member = copy;
    return PARAM_STEP_NEXT;
}

const char *const kExitRateTypes[] = {"JOBEXIT", "JOBINIT", "HPCINIT", "JOBEXIT_NONZQV"};

// Unlike the bit words, the exit-rate types are compared with case: "jobexit" is refused.
bool isExitRateType(std::string_view word) {
    for (const char *type : kExitRateTypes) {
        if (word == type)
            return true;
    }
    return false;
}

}  // namespace

int paramWordBit(ParamKeyIndex key, std::string_view word) {
    for (const paramWordBitRow &row : kParamWordBits) {
        if (row.key == key && paramWordEqualNoCase(word, row.word))
            return row.bit;
    }
    return 0;
}

bool nextParamWord(std::string_view *cursor, std::string_view *word) {
    // Leading blanks are skipped first, then the word runs to the next blank or the end. With only
    // blanks left both indices reach the end, the word is empty and the result is false. The word
    // points into the text behind the cursor and is valid only as long as that text.
    std::size_t at = 0;
    while (at < cursor->size() && paramWordIsBlank((*cursor)[at])) ++at;
    std::size_t end = at;
    while (end < cursor->size() && !paramWordIsBlank((*cursor)[end])) ++end;
    *word = cursor->substr(at, end - at);
    cursor->remove_prefix(end);
    return !word->empty();
}

ParamStep paramPreemptFor(char *value, ParamSection &s, ParamKeyIndex key) {
    std::string_view cursor(value), word;
    while (nextParamWord(&cursor, &word)) {
        const int bit = paramWordBit(key, word);
        if (bit == 0) {
            paramLog(s, LOG_ERR, "PREEMPT_FOR value <%.*s> unrecognizable; ignored",
                     static_cast<int>(word.size()), word.data());
            zjqerrno = 98;
            continue;
        }
        // The bits are added to those already in the record, and an unknown word costs only
        // itself.
        s.rec->PREEMPT_FOR |= bit;
    }
    const int both = PREEMPT_FOR_MINI_JOB | PREEMPT_FOR_OPTIMAL_MINI_JOB;
    // The two words exclude each other and OPTIMAL_MINI_JOB wins. With BUSY added the mask is 0x10
    // | 0x40 | 0x80 = 0xD0, and clearing MINI_JOB leaves 0xC0. The test reads the record, so it
    // also sees bits that were set before this value.
    if ((s.rec->PREEMPT_FOR & both) == both) {
        paramLog(s, LOG_ERR,
                 "PREEMPT_FOR value <%s>, MINI_JOB and OPTIMAL_MINI_JOB cannot be defined at the "
                 "same time; ignoring MINI_JOB",
                 value);
        zjqerrno = 98;
        s.rec->PREEMPT_FOR &= ~PREEMPT_FOR_MINI_JOB;
    }
    return PARAM_STEP_NEXT;
}

ParamStep paramQlkScheduleEnhance(char *value, ParamSection &s, ParamKeyIndex key) {
    // The bits are gathered in a local mask, so the record is not touched until the whole value
    // has been judged.
    int set = 0;
    bool ignored = false;
    std::string_view cursor(value), word;
    while (nextParamWord(&cursor, &word)) {
        const int bit = paramWordBit(key, word);
        if (bit == 0) {
            logMessage(LOG_ERR,
                       "%s: File %s ending at line %d: "
                       "QLK_PLUGIN_SCHEDULE_ENHANCE value <%.*s> is not valid; Line "
                       "ignored",
                       "do_Param", s.fileName, s.lineNum, static_cast<int>(word.size()),
                       word.data());
            zjqerrno = 98;
            // The loop goes on after a bad word so that each further one is logged too, but the
            // flag already bars the value from being stored.
            ignored = true;
            continue;
        }
        set |= bit;
    }
    if (set != 0) {
        const int raisesCount = QLK_SCHED_HIGH_QUEUE_PRIORITY |
                                QLK_SCHED_PREEMPTABLE_QUEUE_PRIORITY |
                                QLK_SCHED_PENDING_WHEN_NOSLOTS;
        // The mask has to equal the single bit, which means the word stood alone: RESOURCE_ONLY
        // with COUNT_PREEMPTABLE gives 0x3, not 0x1, and is refused.
        if ((set & QLK_SCHED_RESOURCE_ONLY) && set != QLK_SCHED_RESOURCE_ONLY) {
            logMessage(LOG_ERR,
                       "%s: File %s ending at line %d: "
                       "RESOURCE_ONLY cannot be used with other "
                       "QLK_PLUGIN_SCHEDULE_ENHANCE settings. Line ignored.",
                       "do_Param", s.fileName, s.lineNum);
            zjqerrno = 98;
            ignored = true;
        } else if ((set & QLK_SCHED_DYN_CLUSTER_WEIGHTING) &&
                   set != QLK_SCHED_DYN_CLUSTER_WEIGHTING) {
            logMessage(LOG_ERR,
                       "%s: File %s ending at line %d: "
                       "DYN_CLUSTER_WEIGHTING cannot be used with other "
                       "QLK_PLUGIN_SCHEDULE_ENHANCE settings. Line ignored.",
                       "do_Param", s.fileName, s.lineNum);
            zjqerrno = 98;
            ignored = true;
        } else if (!(set & QLK_SCHED_COUNT_PREEMPTABLE)) {
            logMessage(LOG_ERR,
                       "%s: File %s ending at line %d: "
                       "if any one of HIGH_QUEUE_PRIORITY, PREEMPTABLE_QUEUE_PRIORITY "
                       "or PENDING_WHEN_NOSLOTS is set, COUNT_PREEMPTABLE is "
                       "automatically set.",
                       "do_Param", s.fileName, s.lineNum);
            zjqerrno = 98;
        }
        // These three settings imply COUNT_PREEMPTABLE, so HIGH_QUEUE_PRIORITY alone is stored as
        // 0x4 | 0x2 = 0x6.
        if (set & raisesCount)
            set |= QLK_SCHED_COUNT_PREEMPTABLE;
    }
    // After any refusal the record keeps its earlier value. A value without words passes and
    // stores 0.
    if (!ignored)
        s.rec->QLK_SCHEDULING_ENHANCE = set;
    return PARAM_STEP_NEXT;
}

ParamStep paramJobInfoByAdminRole(char *value, ParamSection &s, ParamKeyIndex key) {
    // The security level is read again here: absent, or refused by its own
    // handler (which an empty value never reaches), it leaves this keyword
    // without effect.
    const char *level = paramValue(s, PK_SECURE_JOB_INFO_LEVEL);
    if (level == nullptr || (*level != '\0' && paramInt(level, -1, 6) == INT_MAX)) {
        logMessage(LOG_ERR,
                   "%s: File %s in section Parameters: ENABLE_JOB_INFO_BY_ADMIN_ROLE cannot be "
                   "defined without SECURE_JOB_INFO_LEVEL configuration in zjq.params; ignored "
                   "ENABLE_JOB_INFO_BY_ADMIN_ROLE.",
                   "do_Param", s.fileName);
        zjqerrno = 98;
        // Cleared explicitly, so that no earlier setting stays in force without the security
        // level.
        s.rec->ENABLE_JOB_INFO_BY_ADMIN_ROLE = 0;
        return PARAM_STEP_NEXT;
    }
    int bits = 0;
    std::string_view cursor(value), word;
    while (nextParamWord(&cursor, &word)) {
        const int bit = paramWordBit(key, word);
        if (bit == 0) {
            paramLog(s, LOG_ERR,
                     "Value <%.*s> of ENABLE_JOB_INFO_BY_ADMIN_ROLE must be usergroup, queue, "
                     "cluster or a combination of; Ignored.",
                     static_cast<int>(word.size()), word.data());
            zjqerrno = 98;
            continue;
        }
        bits |= bit;
    }
    // Replaces the earlier mask instead of adding to it. An unknown word is left out and the rest
    // counts: "queue other usergroup" stores 0x2 | 0x4 = 0x6.
    s.rec->ENABLE_JOB_INFO_BY_ADMIN_ROLE = bits;
    return PARAM_STEP_NEXT;
}

ParamStep paramExitRateType(char *value, ParamSection &s, ParamKeyIndex key) {
    const char *name = kParamKeyNames[key];
    std::string collected;
    // The views point into value, which stays unchanged until the result has been built.
    std::vector<std::string_view> kept;
    bool nonZqvSeen = false;
    std::string_view cursor(value), word;
    while (nextParamWord(&cursor, &word)) {
        if (!isExitRateType(word)) {
            paramLog(s, LOG_ERR, "unrecognizable value <%.*s> for the keyword %s ; ignored.",
                     static_cast<int>(word.size()), word.data(), name);
            zjqerrno = 98;
            continue;
        }
        if (word == "JOBEXIT_NONZQV")
            nonZqvSeen = true;
        // This is a substring search, and JOBEXIT is a prefix of JOBEXIT_NONZQV. Once the longer
        // word has been collected, a later JOBEXIT counts as found, is not kept and is reported in
        // the branch below. In the opposite order both words are kept, and the loop that builds
        // the result drops JOBEXIT.
        if (collected.find(word) == std::string::npos) {
            collected.append(word).append(" ");
            kept.push_back(word);
        } else if (word == "JOBEXIT" && nonZqvSeen) {
            paramLog(s, LOG_ERR,
                     "Both <JOBEXIT> and <JOBEXIT_NONZQV> are defined for the keyword %s ; "
                     "ignoring <JOBEXIT>.",
                     name);
            zjqerrno = 98;
        }
    }
    std::string result;
    // Reached when no word was recognized, which includes a value without words; the default is
    // then stored.
    if (kept.empty()) {
        logMessage(LOG_ERR,
                   "%s: File %s: No valid exit rate type defined. Using the default type "
                   "<JOBEXIT_NONZQV>",
                   "do_Param", s.fileName);
        zjqerrno = 98;
        result = "JOBEXIT_NONZQV";
    } else {
        for (std::string_view type : kept) {
            if (nonZqvSeen && type == "JOBEXIT") {
                paramLog(s, LOG_ERR,
                         "Both <JOBEXIT> and <JOBEXIT_NONZQV> are defined for the keyword %s ; "
                         "ignoring <JOBEXIT>.",
                         name);
                zjqerrno = 98;
                continue;
            }
            // Each kept type is followed by a blank, so the text ends in one: "JOBINIT HPCINIT "
            // for two types. The default above has no such blank.
            result.append(type).append(" ");
        }
    }
    return paramStoreText(&s.rec->EXIT_RATE_TYPE, result);
}

ParamStep paramDbSelectLoad(char *value, ParamSection &s, ParamKeyIndex key) {
    // One extra byte is for the blank after the last word and one for the terminator: the value
    // "ut" becomes "ut " and needs 4 bytes.
    const std::size_t size = std::strlen(value) + 2;
    char *kept = static_cast<char *>(std::malloc(size));
    if (kept == nullptr)
        return paramMemFail("malloc", size);
    kept[0] = '\0';
    std::free(s.rec->DB_SELECT_LOAD);
    // The record takes the buffer over before it is filled; kept still points to it, and the loop
    // below writes through it.
    s.rec->DB_SELECT_LOAD = kept;

    std::string_view cursor(value), word;
    int wanted = 4;
    // The first word is read through a second cursor, so that a word which is not a count is still
    // there to be read as the first load index.
    std::string_view rest = cursor;
    // A leading digit marks an optional count: "2 r1m ut mem" asks for two indices, stores "r1m ut
    // " and reports the surplus. Without a count the limit is 4.
    if (nextParamWord(&rest, &word) && word[0] >= '0' && word[0] <= '9') {
        long long number = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
        (void)end;
        // A number too large for an int is clamped to INT_MAX, which in effect sets no limit.
        wanted = ec == std::errc() && number <= INT_MAX ? static_cast<int>(number) : INT_MAX;
        cursor = rest;
    }
    // Every word appended with its blank fits: the words and the blanks
    // between them come from the value itself.
    std::size_t used = 0;
    int taken = 0;
    while (taken < wanted && nextParamWord(&cursor, &word)) {
        std::memcpy(kept + used, word.data(), word.size());
        used += word.size();
        kept[used++] = ' ';
        kept[used] = '\0';
        ++taken;
    }
    // The loop stopped at the limit or at the end of the value; one more word shows that it was
    // the limit.
    if (nextParamWord(&cursor, &word)) {
        paramLog(s, LOG_ERR,
                 "Value <%s> of %s has more than <%d> load indices; the first <%d> <%s> is used",
                 value, kParamKeyNames[key], wanted, wanted, kept);
        zjqerrno = 98;
    }
    return PARAM_STEP_NEXT;
}

ParamStep paramCpuList(char *value, ParamSection &s, ParamKeyIndex key) {
    const char *name = kParamKeyNames[key];
    // One handler serves both keywords; any key other than PK_QHB_QUERY_CPUS selects
    // ESTIMATOR_CPUS.
    char **member = key == PK_QHB_QUERY_CPUS ? &s.rec->QHB_QUERY_CPUS : &s.rec->ESTIMATOR_CPUS;
    // The longest accepted value has 1024 characters. A longer one leaves the member as it is,
    // whereas a bad number further down clears it.
    if (std::strlen(value) >= 1025) {
        paramLog(s, LOG_WARNING,
                 "Value <%s> of %s is too long, the length of string must be fewer than <%d> "
                 "characters. Ignored...",
                 value, name, 1024);
        zjqerrno = 98;
        return PARAM_STEP_NEXT;
    }
    static const char kCpuSeparators[] = " \t;,";
    const std::string_view list(value);
    bool valid = true;
    for (std::size_t at = list.find_first_not_of(kCpuSeparators); at != std::string_view::npos;
         at = list.find_first_not_of(kCpuSeparators, at)) {
        std::size_t end = list.find_first_of(kCpuSeparators, at);
        if (end == std::string_view::npos)
            end = list.size();
        // paramInt takes a C string, and a piece of the view has no terminator of its own, hence
        // the copy.
        const std::string piece(list.substr(at, end - at));
        at = end;
        const int cpu = paramInt(piece.c_str(), -1);
        if (cpu == INT_MAX) {
            paramLog(s, LOG_WARNING,
                     "Value <%s> of %s must be a list of positive integers between 0 and %d. "
                     "Ignored...",
                     value, name, 2147483646);
            zjqerrno = 98;
            valid = false;
            break;
        }
        // CPU 0 is only warned about; the list stays valid and is stored with it.
        if (cpu == 0) {
            paramLog(s, LOG_WARNING,
                     "Value <%s> of %s; you should not include CPU #0 in the CPU list", value,
                     name);
            zjqerrno = 98;
        }
    }
    if (valid)
        return paramText(member, value);
    std::free(*member);
    *member = nullptr;
    return PARAM_STEP_NEXT;
}

ParamStep paramArAvailableStatus(char *value, ParamSection &s, ParamKeyIndex) {
    // The rewritten text is never longer than the value.
    std::string words;
    words.reserve(std::strlen(value));
    bool inWord = false;
    // Runs of blanks and quotes shrink to one blank, and those before the first word vanish. A
    // closing quote leaves a blank at the end: 'ok' 'closed' becomes "ok closed ". Tabs are not
    // separators here and are copied.
    for (const char *p = value; *p; ++p) {
        const bool separator = *p == ' ' || *p == '\'' || *p == '"';
        if (!separator) {
            words += *p;
            inWord = true;
        } else if (inWord) {
            words += ' ';
            inWord = false;
        }
    }
    return paramStoreText(&s.rec->AR_AVAILABLE_STATUS, words);
}

ParamStep paramResReqDisplay(char *value, ParamSection &s, ParamKeyIndex) {
    static const char *const kChoices[] = {"none", "brief", "full"};
    std::string_view choice(value);
    // Only one enclosing pair of double quotes is taken off. The size test keeps a lone quote from
    // counting as both ends.
    if (choice.size() >= 2 && choice.front() == '"' && choice.back() == '"')
        choice = choice.substr(1, choice.size() - 2);
    // What is stored is the spelling of the table, not that of the value, so "FULL" is recorded as
    // full.
    for (const char *known : kChoices) {
        if (paramWordEqualNoCase(choice, known))
            return paramText(&s.rec->VQSHOW_RES_REQ_DISPLAY, known);
    }
    paramLog(s, LOG_WARNING,
             "Value for VQSHOW_RES_REQ_DISPLAY <%s> is not valid. Default value <brief> used "
             "instead",
             value);
    zjqerrno = 98;
    return paramText(&s.rec->VQSHOW_RES_REQ_DISPLAY, "brief");
}
