// Queue limit values: CPU, run and task limits, default and maximum pairs,
// the extendable run limit.
#include "batchlib/conf/queue_limits.h"

#include <strings.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/conf/queue_keywords_first.h"
#include "batchlib/conf/queue_lists.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/section_messages.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Each of these goes between the file name and the line number of a message, so the leading blank
// and the trailing "line " are part of the text.
constexpr const char *kLimAt = " in section Queue at line ";
constexpr const char *kLimEnding = " in section Queue ending at line ";
constexpr const char *kLimEnd = " in section Queue end at line ";
// The largest number of minutes whose seconds fit a 32-bit integer.
constexpr int kLimMaxMinutes = 35791394;

// Declared apart from the definition because GCC does not accept the attribute on a definition. 6
// and 7 are the 1-based positions of tailFmt and of the first variable argument, and must move
// with any change to the parameter list.
void limLog(int level, const char *fname, const char *fileName, const char *between, int line,
            const char *tailFmt, ...) __attribute__((format(printf, 6, 7)));

void limLog(int level, const char *fname, const char *fileName, const char *between, int line,
            const char *tailFmt, ...) {
    // The frame text is merged with tailFmt into one format first, so ap has to supply the
    // conversions of tailFmt and nothing for the frame. The string must outlive the vlogMessage
    // call, which reads it through c_str().
    const std::string fmt = sectionFrameFormat(fname, fileName, between, line, tailFmt);
    va_list ap;
    va_start(ap, tailFmt);
    vlogMessage(level, fmt.c_str(), ap);
    va_end(ap);
}

// The fastest host of the hosts configuration, found once per read.
struct LimFastestHost {
    // Kept apart from found: a search that met no usable host is remembered too and is not
    // repeated for each queue.
    bool searched = false;
    bool found = false;
    std::string name;
    float factor = 0.0f;
};
// State shared by all queues between two calls of resetQueueFastestHost. A change in the host
// table is not noticed until that reset.
LimFastestHost limFastest;

// The range from '\t' to '\r' takes in tab, newline, vertical tab, form feed and carriage return.
// The test does not depend on the locale, and a char with a negative value is not a blank.
bool limIsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Splits off the first blank-separated word of *cursor; false at the end.
bool limNextWord(const char **cursor, std::string *word) {
    // The cursor ends just behind the word, so repeated calls walk the text: " 10 20" gives "10",
    // then "20", then false. The word keeps its earlier content when there is nothing left.
    const char *p = *cursor;
    while (*p != '\0' && limIsBlank(*p)) p++;
    if (*p == '\0') {
        *cursor = p;
        return false;
    }
    const char *start = p;
    while (*p != '\0' && !limIsBlank(*p)) p++;
    word->assign(start, static_cast<std::size_t>(p - start));
    *cursor = p;
    return true;
}

const char *limSkipBlanks(const char *p) {
    while (*p != '\0' && limIsBlank(*p)) p++;
    return p;
}

// Scales one limit slot by the CPU factor; an overflowing product makes the
// slot undefined.  What names the slot in the message.
void limScaleSlot(std::int64_t *slot, float factor, const char *what, bool intMinutes,
                  const char *fileName, int lineNum, const char *fname) {
    // Zero and negative values stay as they are, and INT64_MAX is the mark for an undefined limit,
    // which must not be multiplied.
    if (*slot <= 0 || *slot == INT64_MAX)
        return;
    // Adding 0.5 before the cast rounds to the nearest second, and the floor of 1 keeps a positive
    // limit from turning into 0. With factor 1.5, 600 becomes 900.5 and then 900; with factor
    // 0.01, 30 gives 0.3 and is stored as 1.
    float v = static_cast<float>(*slot) * factor;
    v = v < 1.0f ? 1.0f : v + 0.5f;
    // The bound is 2 to the power 31, which a float holds exactly; INT_MAX itself has no exact
    // float form.
    if (v > 2147483648.0f) {
        // The slot holds seconds, while the message and its upper bound speak of minutes.
        const std::int64_t minutes = *slot / 60;
        // intMinutes selects just the conversion used in the message, %d or %lld; the limit is
        // treated the same either way.
        if (intMinutes)
            limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
                   "The %s(%d) multiplied by CPUFACTOR(%.1f) cannot exceed %d; ignored", what,
                   static_cast<int>(minutes), factor, kLimMaxMinutes);
        else
            limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
                   "The %s(%lld) multiplied by CPUFACTOR(%.1f) cannot exceed %d; ignored", what,
                   static_cast<long long>(minutes), factor, kLimMaxMinutes);
        *slot = INT64_MAX;
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    *slot = static_cast<std::int64_t>(v);
}

// Keeps the first host specification met across the limit values: a new
// one replaces nothing.
void limKeepSpec(char **kept, char *found) {
    // The caller gives found away here: it is either kept in *kept or freed, so the caller must
    // not free or reuse it afterwards.
    if (found == nullptr)
        return;
    if (*kept == nullptr)
        *kept = found;
    else
        std::free(found);
}

// One CPULIMIT or RUNLIMIT value: "[default] max" into the slot.
void limDefaultMaxTime(const char *value, const char *keyword, int slot, queueInfoEnt *q,
                       char **spec, const char *fileName, int lineNum, const char *fname) {
    // An absent keyword leaves both slots of the queue as they were.
    if (value == nullptr)
        return;
    const char *cursor = value;
    std::string first;
    std::string second;
    if (!limNextWord(&cursor, &first))
        return;
    // A single word is the maximum and leaves the default slot alone. "60" stores 3600 as the
    // maximum; "30 60" stores 1800 as the default and 3600 as the maximum.
    const bool two = limNextWord(&cursor, &second);
    const std::string &maxWord = two ? second : first;
    std::int64_t seconds = -1;
    char *found = nullptr;
    if (two) {
        // parseLimitTime returns 0 for a refused number as well, so the test for seconds >= 0 is
        // what keeps a bad value out of the slot. *spec goes in as the specification that later
        // ones must match.
        if (parseLimitTime(first.c_str(), &seconds, &found, *spec, keyword, q, fileName, lineNum,
                           fname) == 0 &&
            seconds >= 0)
            q->defaultLimits64[slot] = seconds;
        limKeepSpec(spec, found);
        // Needed before the next call: parseLimitTime frees whatever *hostSpec holds on entry, and
        // this text may now be the one kept in *spec.
        found = nullptr;
    }
    if (parseLimitTime(maxWord.c_str(), &seconds, &found, *spec, keyword, q, fileName, lineNum,
                       fname) == 0 &&
        seconds >= 0)
        q->maxLimits64[slot] = seconds;
    limKeepSpec(spec, found);
    const char *rest = limSkipBlanks(cursor);
    // The first two words have been stored by now and stay in force. For "10 20 30" the default is
    // 10 minutes, the maximum 20, and "30" is reported.
    if (*rest != '\0') {
        limLog(LOG_ERR, fname, fileName, kLimEnding, lineNum,
               "%s for queue has extra parameters: %s; These parameters will be ignored.", keyword,
               rest);
        zjqerrno = ZJQE_ERROR_98;
    }
}

void limCheckDefaultAboveMax(queueInfoEnt *q, int slot, const char *keyword, const char *fileName,
                             int lineNum, const char *fname) {
    // A reference, so the assignment at the end changes the queue itself.
    std::int64_t &def = q->defaultLimits64[slot];
    const std::int64_t max = q->maxLimits64[slot];
    // An undefined limit on either side makes the comparison meaningless. Otherwise a default
    // above the maximum is lowered to it: 7200 with a maximum of 3600 becomes 3600.
    if (def == INT64_MAX || max == INT64_MAX || def <= max)
        return;
    limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
           "The default %s %lld should not be greater than the max %s %lld; ignoring the default "
           "%s and using max %s also as default %s",
           keyword, static_cast<long long>(def), keyword, static_cast<long long>(max), keyword,
           keyword, keyword);
    def = max;
    zjqerrno = ZJQE_ERROR_98;
}

// The fastest configured host (the first of equals), searched once per read.
const LimFastestHost &limFastestHost() {
    if (limFastest.searched)
        return limFastest;
    // Set before the loop, so that an empty or unusable host table also counts as searched.
    limFastest.searched = true;
    for (int i = 0; i < hostTableCount(); i++) {
        const hostInfoEnt *host = hostTableRecord(i);
        // A host whose factor is undefined has no speed to compare.
        if (host == nullptr || host->host == nullptr || host->cpuFactor >= 2147483648.0f)
            continue;
        // The first usable host is taken whatever its factor, and the strict comparison then keeps
        // the earlier of two equals. Factors 2.0, 4.0 and 4.0 select the second host.
        if (!limFastest.found || host->cpuFactor > limFastest.factor) {
            limFastest.found = true;
            limFastest.factor = host->cpuFactor;
            limFastest.name = host->host;
        }
    }
    return limFastest;
}

// Uses malloc because these texts are released with std::free, some of them through the queue and
// parameter records. The caller owns the copy and must handle null; text itself must not be null.
char *limCopy(const char *text) {
    const std::size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

void resetQueueFastestHost() {
    // The fresh value clears searched as well, which makes the next limFastestHost call scan the
    // host table again.
    limFastest = LimFastestHost{};
}

int parseLimitTime(const char *text, std::int64_t *seconds, char **hostSpec, const char *current,
                   const char *keyword, queueInfoEnt *, const char *fileName, int lineNum,
                   const char *fname) {
    *seconds = -1;
    // On entry *hostSpec must therefore be null or a heap text that nobody else still uses.
    std::free(*hostSpec);
    *hostSpec = nullptr;
    if (text == nullptr)
        return -1;
    std::string time(text);
    // Cuts the host specification off before the numbers are read: "1:30/hostA" leaves "1:30" in
    // time and puts "hostA" in *hostSpec.
    if (const char *slash = mbStrChr(text, '/'); slash != nullptr) {
        time.resize(static_cast<std::size_t>(slash - text));
        *hostSpec = limCopy(slash + 1);
        if (*hostSpec == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "malloc",
                       static_cast<int>(std::strlen(slash + 1) + 1));
            // Returns with *seconds still at -1, so callers drop the value, and zjqerrno tells
            // this case from a refused number.
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
        // A null current means no specification has been kept yet, so this one is accepted. A
        // mismatch discards just the specification; the time in front of it is still read and
        // used.
        if (current != nullptr && std::strcmp(*hostSpec, current) != 0) {
            limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
                   "host_spec for %s is multiply defined; ignoring <%s> and retaining last "
                   "host_spec <%s>",
                   keyword, *hostSpec, current);
            zjqerrno = ZJQE_ERROR_98;
            std::free(*hostSpec);
            *hostSpec = nullptr;
        }
    }
    // The number checks read the part before the ':' and the part after it.
    const std::size_t colon = time.find(':');
    // Without a ':' find gives npos, and substr(0, npos) is the whole text.
    const std::string firstText = time.substr(0, colon);
    // Returns 0 and not -1 because a text was given; the -1 in *seconds marks the refusal.
    // *hostSpec is left alone, so a value with a bad number can still hand its host specification
    // to the caller.
    auto refuse = [&](const std::string &shown) {
        limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
               "Value <%s> of %s is not an integer between 0 and %d; ignored.", shown.c_str(),
               keyword, kLimMaxMinutes);
        zjqerrno = ZJQE_ERROR_98;
        *seconds = -1;
        return 0;
    };
    // The bounds passed lie one outside the accepted range of 0 to kLimMaxMinutes, and INT_MAX
    // comes back for a refused text. The largest minute count gives 2147483640 seconds, which
    // still fits an int.
    const int first = strToIntInRange(firstText.c_str(), kLimMaxMinutes + 1, -1);
    if (first == INT_MAX)
        return refuse(firstText);
    if (colon == std::string::npos) {
        *seconds = static_cast<std::int64_t>(first) * 60;
        return 0;
    }
    const std::string secondText = time.substr(colon + 1);
    // The minutes part is not held to 59: "1:90" is 60 + 90 minutes, so 9000 seconds.
    const int second = strToIntInRange(secondText.c_str(), kLimMaxMinutes + 1, -1);
    if (second == INT_MAX)
        return refuse(secondText);
    // Hours and minutes: computed in 64 bits, and a total that a 32-bit
    // number of seconds cannot hold is refused like any bad value.
    const std::int64_t total = (static_cast<std::int64_t>(first) * 60 + second) * 60;
    // Each part can be in range while the sum is not: "596523:14" gives 2147483640 and passes,
    // "596523:15" gives 2147483700 and is refused.
    if (total > INT_MAX)
        return refuse(text);
    *seconds = total;
    return 0;
}

void resolveLimitHostSpec(char **hostSpec, float **cpuFactor, int fromParams, const char *fileName,
                          int lineNum, const char *fname, qwzInfo *info, int options) {
    if (*hostSpec == nullptr || *cpuFactor != nullptr || options == 0)
        return;
    float *factor = getModelFactor(*hostSpec, info);
    if (factor == nullptr)
        factor = getHostFactor(*hostSpec);
    if (factor != nullptr) {
        *cpuFactor = factor;
        return;
    }
    if (fromParams != 0) {
        batchParamRec *param = paramRecord();
        limLog(LOG_ERR, fname, fileName, kLimEnd, lineNum,
               "Invalid DEFAULT_HOST_SPEC <%s>; ignored",
               param != nullptr && param->DEFAULT_HOST_SPEC != nullptr ? param->DEFAULT_HOST_SPEC
                                                                       : *hostSpec);
        // Clearing the shared parameter record keeps later queues from trying the same unknown
        // name and logging it again. It must come after the message, which prints this text.
        if (param != nullptr) {
            std::free(param->DEFAULT_HOST_SPEC);
            param->DEFAULT_HOST_SPEC = nullptr;
        }
    } else {
        limLog(LOG_ERR, fname, fileName, kLimEnd, lineNum, "Invalid host_spec <%s>; ignored",
               *hostSpec);
    }
    zjqerrno = ZJQE_ERROR_98;
    // The null tells parseCpuAndRunLimit that this source failed, and lets it go on to the next
    // one, down to the fastest host.
    std::free(*hostSpec);
    *hostSpec = nullptr;
}

int parseCpuAndRunLimit(sectKey *keys, queueInfoEnt *q, const char *fileName, int lineNum,
                        const char *fname, qwzInfo *info, int options) {
    const int base = info != nullptr ? info->numIndx : 0;
    // One specification serves all three keywords, and the first one met wins. With CPULIMIT
    // 10/hostA and RUNLIMIT 20/hostB, hostB is refused but the 20 minutes stay, to be scaled by
    // the factor of hostA.
    char *spec = nullptr;
    limDefaultMaxTime(keys[base + QK_CPULIMIT].value, "CPULIMIT", QUEUE_LIMIT_CPU, q, &spec,
                      fileName, lineNum, fname);
    limDefaultMaxTime(keys[base + QK_RUNLIMIT].value, "RUNLIMIT", QUEUE_LIMIT_RUN, q, &spec,
                      fileName, lineNum, fname);
    if (const char *estimated = keys[base + QK_ESTIMATED_RUNTIME].value; estimated != nullptr) {
        const char *cursor = estimated;
        std::string word;
        if (limNextWord(&cursor, &word)) {
            std::int64_t seconds = -1;
            char *found = nullptr;
            // The cast below loses nothing, since parseLimitTime accepts no total above INT_MAX.
            if (parseLimitTime(word.c_str(), &seconds, &found, spec, "ESTIMATED_RUNTIME", q,
                               fileName, lineNum, fname) == 0 &&
                seconds >= 0)
                q->estimatedRuntime = static_cast<int>(seconds);
            limKeepSpec(&spec, found);
            const char *rest = limSkipBlanks(cursor);
            if (*rest != '\0') {
                limLog(LOG_ERR, fname, fileName, kLimEnding, lineNum,
                       "ESTIMATED_RUNTIME for queue has extra parameters: %s; These parameters "
                       "will be ignored.",
                       rest);
                zjqerrno = ZJQE_ERROR_98;
            }
        }
    }
    // Done before scaling, so the comparison and its message use the seconds as configured, and a
    // limit that overflows later cannot hide a bad pair.
    limCheckDefaultAboveMax(q, QUEUE_LIMIT_CPU, "CPULIMIT", fileName, lineNum, fname);
    limCheckDefaultAboveMax(q, QUEUE_LIMIT_RUN, "RUNLIMIT", fileName, lineNum, fname);

    // The CPU factor: the values' own host specification, then the queue's
    // and the parameters' DEFAULT_HOST_SPEC, then the fastest host.
    float *factor = nullptr;
    // factor may point at this variable, so it has to live as long as factor is read.
    float fastestFactor = 0.0f;
    resolveLimitHostSpec(&spec, &factor, 0, fileName, lineNum, fname, info, options);
    // Reached with a null factor when the values named no host or an unknown one. This source and
    // the next need option bit 0x4.
    if (factor == nullptr && (options & 0x4) != 0 && q->defaultHostSpec != nullptr &&
        *q->defaultHostSpec != '\0') {
        std::free(spec);
        spec = limCopy(q->defaultHostSpec);
        resolveLimitHostSpec(&spec, &factor, 0, fileName, lineNum, fname, info, options);
    }
    const batchParamRec *param = paramRecord();
    if (factor == nullptr && (options & 0x4) != 0 && param != nullptr &&
        param->DEFAULT_HOST_SPEC != nullptr && *param->DEFAULT_HOST_SPEC != '\0') {
        std::free(spec);
        // A separate copy is needed: on an unknown name resolveLimitHostSpec frees both spec and
        // the parameter record's own text, which would otherwise be the same memory.
        spec = limCopy(param->DEFAULT_HOST_SPEC);
        resolveLimitHostSpec(&spec, &factor, 1, fileName, lineNum, fname, info, options);
    }
    // Both bits 0x1 and 0x4 are required for this last fallback.
    if (factor == nullptr && (options & 0x5) == 0x5 && spec == nullptr) {
        // Without a configured host there is no fastest host, and no factor.
        const LimFastestHost &fastest = limFastestHost();
        if (fastest.found) {
            fastestFactor = fastest.factor;
            factor = &fastestFactor;
            spec = limCopy(fastest.name.c_str());
        }
    }
    // Copied at once, because the pointer from a host or model lookup is valid just until the next
    // lookup.
    float factorValue = factor != nullptr ? *factor : 0.0f;
    if (spec != nullptr) {
        // The queue records the specification that was settled on, in its own copy; spec is freed
        // separately below.
        std::free(q->hostSpec);
        q->hostSpec = limCopy(spec);
        if (q->hostSpec == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseCpuAndRunLimit", "malloc",
                       static_cast<int>(std::strlen(spec) + 1));
            zjqerrno = ZJQE_NO_MEM;
            // Dropping the factor sends the code into the branch below that marks the limits
            // undefined, unless option bit 0x8 returns first.
            factor = nullptr;
        }
    }
    std::free(spec);

    // Bit 0x8 leaves the limits in plain seconds, whether or not a factor was found.
    if ((options & 0x8) != 0)
        return 1;
    // Maximum before default, CPU before run: the scaling calls below pair their message texts
    // with these positions.
    std::int64_t *const slots[] = {
        &q->maxLimits64[QUEUE_LIMIT_CPU], &q->defaultLimits64[QUEUE_LIMIT_CPU],
        &q->maxLimits64[QUEUE_LIMIT_RUN], &q->defaultLimits64[QUEUE_LIMIT_RUN]};
    // Times cannot be normalised without a factor, so all four limits become undefined and the
    // estimate is unset. This includes options 0, for which no lookup is made.
    if (factor == nullptr) {
        for (std::int64_t *slot : slots) *slot = INT64_MAX;
        q->estimatedRuntime = -1;
        return 1;
    }
    // Without bit 0x4 a factor that was found is not applied, and the limits stay as configured.
    if ((options & 0x4) == 0)
        return 1;
    limScaleSlot(slots[0], factorValue, "max CPULIMIT", true, fileName, lineNum, fname);
    limScaleSlot(slots[1], factorValue, "default CPULIMIT", false, fileName, lineNum, fname);
    limScaleSlot(slots[2], factorValue, "max RUNLIMIT", false, fileName, lineNum, fname);
    limScaleSlot(slots[3], factorValue, "default RUNLIMIT", false, fileName, lineNum, fname);
    if (q->estimatedRuntime > 0 && q->estimatedRuntime != INT_MAX) {
        float v = static_cast<float>(q->estimatedRuntime) * factorValue;
        v = v < 1.0f ? 1.0f : v + 0.5f;
        if (v > 2147483648.0f) {
            limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
                   "The ESTIMATED_RUNTIME(%d) multiplied by CPUFACTOR(%.1f) cannot exceed %d. "
                   "Ignoring.",
                   q->estimatedRuntime / 60, factorValue, kLimMaxMinutes);
            q->estimatedRuntime = -1;
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    return 1;
}

int parseDefaultMaxLimit(sectKey *entry, std::int64_t *defaultLimit, std::int64_t *maxLimit,
                         const char *fileName, int lineNum, const char *fname) {
    if (entry == nullptr || entry->value == nullptr)
        return 0;
    const char *keyword = entry->key != nullptr ? entry->key : "";
    const char *cursor = entry->value;
    std::string first;
    std::string second;
    // A value made up of blanks counts as absent and leaves both limits untouched.
    if (!limNextWord(&cursor, &first))
        return 0;
    const bool two = limNextWord(&cursor, &second);
    // The refusal mark INT64_MAX is also the mark for an undefined limit, so the callers below
    // store the result without a test, and a bad word makes that limit undefined.
    auto read = [&](const std::string &word, const char *kind) {
        const std::int64_t v = strToInt64InRange(word.c_str(), INT64_MAX, 0);
        if (v == INT64_MAX) {
            limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
                   "%s value <%s> of %s is not an integer between 0 and %lld; ignored.", kind,
                   word.c_str(), keyword, static_cast<long long>(INT64_MAX));
            zjqerrno = ZJQE_ERROR_98;
        }
        return v;
    };
    // With one word the default is not written at all and keeps what the caller had there.
    if (two)
        *defaultLimit = read(first, "Default");
    *maxLimit = read(two ? second : first, "Maximum");
    // Compared only when both were read properly. "500 300" logs the conflict and ends with 300 in
    // both limits.
    if (two && *defaultLimit != INT64_MAX && *maxLimit != INT64_MAX && *defaultLimit > *maxLimit) {
        limLog(LOG_ERR, fname, fileName, kLimAt, lineNum,
               "The default %s %lld should not be greater than the max %lld; ignoring the default "
               "and using max value also as default %s",
               keyword, static_cast<long long>(*defaultLimit), static_cast<long long>(*maxLimit),
               keyword);
        *defaultLimit = *maxLimit;
        zjqerrno = ZJQE_ERROR_98;
    }
    return 0;
}

int parseTaskLimit(const char *text, queueInfoEnt *q, const char *fileName, int lineNum,
                   const char *fname) {
    if (text == nullptr)
        return -1;
    std::string value(text);
    // Everything from '#' on is a remark: "2 4 # note" is read as "2 4".
    if (const std::size_t hash = value.find('#'); hash != std::string::npos)
        value.resize(hash);
    // Points into value, which must not be changed while the loop runs.
    const char *cursor = value.c_str();
    std::string word;
    int numbers[3];
    int count = 0;
    while (limNextWord(&cursor, &word)) {
        // Checked before the store, so a fourth word is refused and cannot be written past the
        // array. The queue is not touched until all words have passed, which lets a refused text
        // leave its earlier limits intact.
        if (count == 3) {
            limLog(LOG_ERR, fname, fileName, kLimEnding, lineNum,
                   "TASKLIMIT has too many parameters; ignored. TASKLIMIT=[minimum [default]] "
                   "maximum");
            return 0;
        }
        const int n = strToIntInRange(word.c_str(), INT_MAX, 0);
        if (n == INT_MAX) {
            limLog(LOG_ERR, fname, fileName, kLimEnding, lineNum,
                   "TASKLIMIT value <%s> is not a positive integer; ignored", word.c_str());
            return 0;
        }
        numbers[count++] = n;
    }
    // "8" gives minimum 1, default 1, maximum 8; "2 8" gives 2, 2, 8; "2 4 8" gives 2, 4, 8. A
    // text without words changes nothing and is accepted.
    switch (count) {
        case 1:
            q->procLimit = numbers[0];
            q->minProcLimit = q->defProcLimit = 1;
            break;
        case 2:
            if (numbers[1] < numbers[0]) {
                limLog(LOG_ERR, fname, fileName, kLimEnding, lineNum,
                       "TASKLIMIT values <%d %d> are not valid; ignored. TASKLIMIT values must "
                       "satisfy the following condition: 1 <= minimum <= maximum",
                       numbers[0], numbers[1]);
                return 0;
            }
            q->minProcLimit = q->defProcLimit = numbers[0];
            q->procLimit = numbers[1];
            break;
        case 3:
            if (numbers[0] > numbers[1] || numbers[1] > numbers[2]) {
                limLog(LOG_ERR, fname, fileName, kLimEnding, lineNum,
                       "TASKLIMIT value <%d %d %d> is not valid; ignored. TASKLIMIT values must "
                       "satisfy the following condition: 1 <= minimum <= default <= maximum",
                       numbers[0], numbers[1], numbers[2]);
                return 0;
            }
            q->minProcLimit = numbers[0];
            q->defProcLimit = numbers[1];
            q->procLimit = numbers[2];
            break;
        default:
            break;
    }
    return 1;
}

int parseExtendableRunLimit(sectKey *keys, queueInfoEnt *q, const char *fileName, int lineNum,
                            const char *fname, qwzInfo *info) {
    const int base = info != nullptr ? info->numIndx : 0;
    const char *value = keys[base + QK_EXTENDABLE_RUNLIMIT].value;
    if (value == nullptr)
        return 1;
    // Starts out zeroed because kvsFree is called on it even when parsing failed.
    kvsList pairs{};
    const char *error = nullptr;
    if (parseKeyBracketList(value, &pairs, &error) != 0) {
        limLog(LOG_WARNING, fname, fileName, kLimEnding, lineNum,
               "Failed to parse EXTENDABLE_RUNLIMIT paramter: %s. Ignoring EXTENDABLE_RUNLIMIT for "
               "this queue.",
               error != nullptr ? error : "");
        kvsFree(&pairs);
        return 0;
    }
    // -1 marks a required part that has not been seen. GRACE and REQUEUE are optional and fall
    // back to 0.
    int baseMinutes = -1;
    int increment = -1;
    int grace = 0;
    int requeue = 0;
    bool ok = true;
    // The loop stops at the first bad pair, so one message is logged and the whole setting is
    // dropped. If a keyword is repeated, its last value counts.
    for (int i = 0; ok && i < pairs.numkvs; i++) {
        const char *name = pairs.kvs[i].key;
        const char *v = pairs.kvs[i].value;
        if (strcasecmp(name, "BASE") == 0 || strcasecmp(name, "INCREMENT") == 0) {
            // The bounds are again one outside the accepted range, so 1 and 525600 pass while 0
            // and 525601 do not.
            const int n = strToIntInRange(v, 525601, 0);
            if (n == INT_MAX) {
                limLog(LOG_WARNING, fname, fileName, kLimEnding, lineNum,
                       "%s value <%s> must be an integer in the range %d to %d minutes. Ignoring "
                       "EXTENDABLE_RUNLIMIT for this queue.",
                       strcasecmp(name, "BASE") == 0 ? "BASE" : "INCREMENT", v, 1, 525600);
                ok = false;
            } else if (strcasecmp(name, "BASE") == 0) {
                baseMinutes = n;
            } else {
                increment = n;
            }
        } else if (strcasecmp(name, "GRACE") == 0) {
            const int n = strToIntInRange(v, 181, -1);
            if (n == INT_MAX) {
                limLog(LOG_WARNING, fname, fileName, kLimEnding, lineNum,
                       "GRACE value <%s> must be an integer in the range 0 to %d minutes. Ignoring "
                       "EXTENDABLE_RUNLIMIT for this queue.",
                       v, 180);
                ok = false;
            } else {
                grace = n;
            }
        } else if (strcasecmp(name, "REQUEUE") == 0) {
            if (strcasecmp(v, "Y") == 0) {
                requeue = 1;
            } else if (strcasecmp(v, "N") == 0) {
                requeue = 0;
            } else {
                limLog(LOG_WARNING, fname, fileName, kLimEnding, lineNum,
                       "REQUEUE value <%s> must be \"Y\" or \"N\". Ignoring EXTENDABLE_RUNLIMIT "
                       "for this queue.",
                       v);
                ok = false;
            }
        } else {
            limLog(LOG_WARNING, fname, fileName, kLimEnding, lineNum,
                   "Unrecognized keyword <%s>. Ignoring EXTENDABLE_RUNLIMIT for this queue.", name);
            ok = false;
        }
    }
    // Must wait until the loop is done, since name and v point into this list; the numbers have
    // been copied out by then.
    kvsFree(&pairs);
    if (!ok)
        return 0;
    if (baseMinutes < 0 || increment < 0) {
        limLog(LOG_WARNING, fname, fileName, kLimEnding, lineNum,
               "The EXTENDABLE_RUNLIMIT parameter requires the %s section to be specified. "
               "Ignoring EXTENDABLE_RUNLIMIT for this queue.",
               baseMinutes < 0 ? "BASE" : "INCREMENT");
        return 0;
    }
    char text[1024];
    // Writes the parts in a fixed order with defaults filled in: "increment[30] base[60]" becomes
    // "BASE[60] INCREMENT[30] GRACE[0] REQUEUE[0]". The checked ranges keep the text far below the
    // buffer size.
    std::snprintf(text, sizeof text, "BASE[%d] INCREMENT[%d] GRACE[%d] REQUEUE[%d]", baseMinutes,
                  increment, grace, requeue);
    if (appendKeyValue(&q->queueKvs.kvs, &q->queueKvs.numkvs, "EXTENDABLE_RUNLIMIT", text) != 0) {
        // The pair is the queue's setting: losing it is a memory failure of
        // the read, not a value to ignore.
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "appendKeyValue",
                   static_cast<int>(std::strlen(text) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    return 1;
}

bool queueCpuAndRunLimits(QueueSection &s) {
    parseCpuAndRunLimit(s.keys, s.q, s.fileName, *s.lineNum, "do_Queues", s.info, s.options);
    // parseCpuAndRunLimit returns 1 in every case, so the outcome is taken from zjqerrno. Refused
    // values leave ZJQE_ERROR_98 there and still count as success; running out of memory does not.
    return zjqerrno != ZJQE_NO_MEM;
}
