// Absolute priority factors of a queue.
#include "batchlib/conf/aps_priority.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/or_empty.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/zjq_errno.h"

namespace apsprio {

// Turns the text of APS_PRIORITY into the factor array of one queue. parseAbsPriority takes the
// text group by group, readGroupPairs walks the bracketed pairs of a group, convertFactorValue
// checks each number and storeFactorValue merges it into a hash table that lives for a single
// parse. After the last group sanityCheck4Factors drops the entries without a weight and copies
// the others into an array, which replaces the queue's old one. A syntax error or lack of memory
// while reading gives up the whole value and leaves the queue as it was, while a refused factor or
// number is logged and costs only itself.
constexpr float kNoWeight = 2147483648.0f;
constexpr double kNearZero = 1e-8;

// The values index kGroupNames here and seen in parseAbsPriority, so the order of both must stay
// the same.
enum Group { WEIGHT = 0, LIMIT = 1, GRACE_PERIOD = 2 };
const char *const kGroupNames[] = {"WEIGHT", "LIMIT", "GRACE_PERIOD"};

// The factor names; FS needs a fairshare queue, JPRIORITY MAX_USER_PRIORITY.
const char *const kFactorNames[] = {"FS",   "RSRC", "WORK", "QPRIORITY", "MEM",      "SWAP",
                                    "PROC", "APP",  "USER", "UG",        "JPRIORITY"};

bool isFactorName(const std::string &name) {
    for (const char *f : kFactorNames)
        if (name == f)
            return true;
    return false;
}

// The upper bound of weights and limits: the parameters' apsFactorLimit.
float factorLimit() {
    if (readerParamsConf != nullptr && readerParamsConf->param != nullptr)
        return readerParamsConf->param->apsFactorLimit;
    // Used when no parameters are loaded.
    return 1000000.0f;
}

// Parameters that are not loaded count like a MAX_USER_PRIORITY of zero: JPRIORITY is then
// refused.
bool userPriorityDefined() {
    return readerParamsConf != nullptr && readerParamsConf->param != nullptr &&
           readerParamsConf->param->MAX_USER_PRIORITY > 0;
}

// Moves the caller's own cursor. The cast matters because isspace is undefined for negative char
// values.
void skipWhite(char **p) {
    while (**p != '\0' && std::isspace(static_cast<unsigned char>(**p))) (*p)++;
}

// One parse: the text, the working table and where messages point.
struct ApsParse {
    const char *fileName;
    int line;
    const char *sectionText;
    // Maps a factor name to its apsFactorEnt. The three groups share the entry, so the weight and
    // the limit of MEM end up in one place. The entries belong to the table until parseAbsPriority
    // releases it with freeApsFactor.
    hTab table{};

    // The syntax messages "<fn>: File <file> <section> at line <n>: ...",
    // left out without a file name.
    template <class... A>
    int syntaxError(const char *fmt, A... args) {
        if (fileName != nullptr)
            logMessage(LOG_ERR, fmt, "parseAbsPriority", fileName, sectionText, line, args...);
        // The result is the same with or without a message, so callers can return this call
        // directly.
        return -1;
    }
};

// Reads the value of one factor of a group.  True with *out set; false
// (logged, zjqerrno 98) for a value the group refuses.
bool convertFactorValue(ApsParse &ps, Group group, const std::string &factor,
                        const std::string &value, float *weightOrLimit, int *grace) {
    const float limit = factorLimit();
    char reason[256] = "";
    bool good = true;
    if (group == GRACE_PERIOD) {
        // INT_MAX is the refusal of parseApsGracePeriod. Zero must be refused as well, because
        // storeFactorValue reads a gracePeriod of 0 as not given yet.
        int seconds = parseApsGracePeriod(value.c_str());
        good = seconds != INT_MAX && seconds != 0;
        if (good)
            *grace = seconds;
        else
            std::snprintf(reason, sizeof reason,
                          "The GRACE_PERIOD of an APS factor must be a positive integer, possibly "
                          "followed by s/m/h.");
    } else {
        float v = strToFloatInRange(value.c_str(), 2147483648.0f, -2147483648.0f);
        if (group == WEIGHT) {
            // Both ends are excluded: with a bound of 1000000, a weight of -999999 passes and
            // 1000000 does not. Weights may be negative, limits may not.
            good = v != kNoWeight && v != 0.0f && v > -limit && v < limit;
            if (!good)
                std::snprintf(reason, sizeof reason,
                              "The WEIGHT of an APS factor must be non-zero and within the range "
                              "%.2f to %.2f",
                              -limit, limit);
        } else {
            // Staying strictly below the bound also keeps a stored limit apart from the default,
            // which is the bound itself and means not given yet.
            good = v != kNoWeight && v > 0.0f && v < limit;
            if (!good)
                std::snprintf(reason, sizeof reason,
                              "The LIMIT of an APS factor must be a positive value less than %.2f",
                              limit);
        }
        // A value such as 1e-9 passes the tests for zero above but is too small to use. It has its
        // own message, hence the direct return.
        if (good && std::fabs(v) < kNearZero) {
            logMessage(LOG_ERR,
                       "%s: The WEIGHT and LIMIT of an APS factor may not be within %.2e of zero.  "
                       "Ignoring value <%s> given for WEIGHT or LIMIT of factor <%s>.",
                       orEmpty(ps.fileName), kNearZero, value.c_str(), factor.c_str());
            zjqerrno = ZJQE_ERROR_98;
            return false;
        }
        if (good)
            *weightOrLimit = v;
    }
    if (!good) {
        zjqerrno = ZJQE_ERROR_98;
        // One message serves all three groups; reason was filled in by the branch that refused the
        // value.
        logMessage(LOG_ERR,
                   "%s: %s. Incorrect value <%s> given for %s of factor <%s>. Ignoring %s for "
                   "this factor.",
                   orEmpty(ps.fileName), reason, value.c_str(), kGroupNames[group], factor.c_str(),
                   kGroupNames[group]);
    }
    return good;
}

// Stores one factor value in its entry, creating the entry.  0 stored or
// skipped (logged), -1 when memory ran out.
int storeFactorValue(ApsParse &ps, Group group, const std::string &factor, float number,
                     int grace) {
    // This is both the default limit of a new entry and the test for a limit already given, so the
    // bound must not change during a parse.
    const float limit = factorLimit();
    int isNew = 0;
    hEnt *ent = h_addEnt_(&ps.table, factor.c_str(), &isNew);
    if (ent == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseAbsPriority", "malloc",
                   static_cast<int>(sizeof(hEnt)));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    if (isNew) {
        auto *f = static_cast<apsFactorEnt *>(std::calloc(1, sizeof(apsFactorEnt)));
        char *name = f ? strdup(factor.c_str()) : nullptr;
        // This covers both allocations: without f no name is copied, and free accepts the null
        // pointer.
        if (name == nullptr) {
            std::free(f);
            // Takes the bare entry out again, so that no name stays in the table without its
            // apsFactorEnt.
            h_removeEnt_(&ps.table, ent);
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseAbsPriority", "malloc",
                       static_cast<int>(sizeof(apsFactorEnt)));
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        *f = apsFactorEnt{name, kNoWeight, limit, 0};
        ent->data = f;
    }
    auto *f = static_cast<apsFactorEnt *>(ent->data);
    // The defaults double as marks for a value not given yet. In WEIGHT[[MEM,5] [MEM,7]] the first
    // pair finds kNoWeight and stores 5; the second finds 5, is logged and skipped, and MEM keeps
    // 5. The same factor in another group is no repeat, since each group tests its own member.
    const bool already = group == WEIGHT  ? f->weight != kNoWeight
                         : group == LIMIT ? f->limit != limit
                                          : f->gracePeriod != 0;
    if (already) {
        zjqerrno = ZJQE_ERROR_98;
        logMessage(LOG_ERR,
                   "%s: Factor <%s> cannot be specified more than once in each of "
                   "WEIGHT/LIMIT/GRACE_PERIOD. Only the first %s definition for this factor is "
                   "used.",
                   orEmpty(ps.fileName), factor.c_str(), kGroupNames[group]);
        // A repeat is no failure, so the parse goes on with the next pair.
        return 0;
    }
    if (group == WEIGHT)
        f->weight = number;
    else if (group == LIMIT)
        f->limit = number;
    else
        f->gracePeriod = grace;
    return 0;
}

// Reads the pairs of one group after its '['.  0 at the group's ']', -1
// for a syntax error or memory (zjqerrno 55).
int readGroupPairs(ApsParse &ps, queueInfoEnt *q, Group group, char **cursor) {
    // A reference to the caller's cursor, so parseAbsPriority resumes right behind the group.
    char *&p = *cursor;
    while (true) {
        // The ']' of a pair is consumed with its value further down, so one met here closes the
        // group. A group without pairs, as in LIMIT[], is therefore accepted.
        if (*p == ']') {
            p++;
            skipWhite(&p);
            return 0;
        }
        if (*p != '[')
            return ps.syntaxError(
                "%s: File %s %s at line %d: '[' or ']' is missing. Ignoring "
                "APS_PRIORITY");
        p++;
        skipWhite(&p);
        // The name ends at a comma, white space or the end of the text. "[MEM 5]" thus yields MEM
        // and then fails on the missing comma.
        char *nameStart = p;
        while (*p != '\0' && *p != ',' && !std::isspace(static_cast<unsigned char>(*p))) p++;
        std::string factor(nameStart, p);
        if (factor.empty())
            return ps.syntaxError("%s: File %s %s at line %d: No factor name specified");
        skipWhite(&p);
        if (*p != ',')
            return ps.syntaxError("%s: File %s %s at line %d: ','is missing");
        p++;
        skipWhite(&p);
        char *close = std::strchr(p, ']');
        if (close == nullptr)
            return ps.syntaxError("%s: File %s %s at line %d: ']' is missing");
        // The value is everything up to the ']', with any blanks before it; judging the text is
        // left to convertFactorValue.
        std::string value(p, static_cast<std::size_t>(close - p));
        p = close + 1;

        // The cursor is already past the pair, so each refusal below can log and let the loop go
        // on. The FS test reads queueAttributes, so the queue's fairshare attribute must be set
        // before its APS_PRIORITY is parsed.
        if (!isFactorName(factor)) {
            logMessage(LOG_ERR, "%s: File %s %s at line %d: Invalid factor value <%s>, ignored",
                       "parseAbsPriority", orEmpty(ps.fileName), ps.sectionText, ps.line,
                       factor.c_str());
            zjqerrno = ZJQE_ERROR_98;
        } else if (factor == "JPRIORITY" && !userPriorityDefined()) {
            logMessage(LOG_ERR,
                       "%s: File %s %s at line %d: APS factor JPRIORITY not permitted unless "
                       "MAX_USER_PRIORITY is defined in zjq.params.",
                       "parseAbsPriority", orEmpty(ps.fileName), ps.sectionText, ps.line);
            zjqerrno = ZJQE_ERROR_98;
        } else if (factor == "FS" && (q->queueAttributes & Q_ATTRIB_FAIRSHARE) == 0) {
            logMessage(LOG_ERR,
                       "%s: File %s %s at line %d: FAIRSHARE must be defined for this queue in "
                       "order to use the FS factor in its APS_PRIORITY string. Ignoring FS "
                       "factor.",
                       "parseAbsPriority", orEmpty(ps.fileName), ps.sectionText, ps.line);
            zjqerrno = ZJQE_ERROR_98;
        } else {
            // A refused number skips the store and is dropped, while a failed store means memory
            // ran out and ends the parse.
            float number = 0.0f;
            int grace = 0;
            if (convertFactorValue(ps, group, factor, value, &number, &grace) &&
                storeFactorValue(ps, group, factor, number, grace) != 0)
                return -1;
        }
        skipWhite(&p);
    }
}

// The queue owns the array and the name in each element, so the names go first. The null pointer
// and zero count left behind make a second call harmless.
void releaseFactors(queueInfoEnt *q) {
    for (int i = 0; q->apsFactors != nullptr && i < q->numApsFactors; i++)
        std::free(q->apsFactors[i].name);
    std::free(q->apsFactors);
    q->apsFactors = nullptr;
    q->numApsFactors = 0;
}

}  // namespace apsprio

void freeApsFactor(void *entry) {
    auto *f = static_cast<apsFactorEnt *>(entry);
    if (f == nullptr)
        return;
    std::free(f->name);
    std::free(f);
}

int parseApsGracePeriod(const char *text) {
    if (text == nullptr)
        return INT_MAX;
    const char *p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) p++;
    const char *digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) p++;
    std::string number(digits, p);
    char unit = '\0';
    // The unit must touch the digits. In "5 m" no unit is taken, the blank is skipped and the 'm'
    // left over makes the text invalid, as does the sign in "-5".
    if (*p == 's' || *p == 'm' || *p == 'h')
        unit = *p++;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) p++;
    if (*p != '\0')
        return INT_MAX;
    int n = strToIntInRange(number.c_str(), INT_MAX, 0);
    if (n == INT_MAX)
        return INT_MAX;
    switch (unit) {
        case 's':
            return n;
        case 'm':
            // The tests come before the products so that neither can overflow an int: 35791393
            // minutes give 2147483580 seconds, and 596522 hours give 2147479200.
            return n < 35791394 ? n * 60 : INT_MAX;
        // Reached for 'h' and for no unit, so "2" and "2h" both give 7200.
        default:
            return n <= 596522 ? n * 3600 : INT_MAX;
    }
}

apsFactorEnt *sanityCheck4Factors(hTab *table, int *count, const char *fname, const char *fileName,
                                  int *lineNum, const char *sectionText) {
    *count = 0;
    if (table == nullptr)
        return nullptr;
    hWalk walk;
    // Entries are removed during this walk, so it depends on h_iterNext_ still working after the
    // current entry has gone.
    for (hEnt *ent = h_iterFirst_(table, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        auto *f = static_cast<apsFactorEnt *>(ent->data);
        if (f->weight == apsprio::kNoWeight) {
            logMessage(LOG_WARNING,
                       "%s: File %s %s at line %d: There is no WEIGHT Factor defined for the "
                       "resource %s; Ignoring.",
                       fname, orEmpty(fileName), orEmpty(sectionText), lineNum ? *lineNum : 0,
                       f->name);
            // The data is kept by the removal because freeApsFactor has to free the name inside it
            // too.
            h_removeEntKeepData_(table, ent);
            freeApsFactor(f);
        }
    }
    if (table->count == 0)
        return nullptr;
    // Sized by the count left after the removals above, which is what the second walk visits.
    auto *array = static_cast<apsFactorEnt *>(
        std::calloc(static_cast<std::size_t>(table->count), sizeof(apsFactorEnt)));
    if (array == nullptr)
        return nullptr;
    int n = 0;
    for (hEnt *ent = h_iterFirst_(table, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        const auto *f = static_cast<const apsFactorEnt *>(ent->data);
        array[n] = *f;
        // The struct copy above brought along the table's name pointer. The array needs a name of
        // its own, because the caller releases the table and its names while the array lives on.
        array[n].name = strdup(f->name);
        if (array[n].name == nullptr) {
            // Only the elements before n own a name at this point. *count is still 0 from the
            // start.
            for (int i = 0; i < n; i++) std::free(array[i].name);
            std::free(array);
            return nullptr;
        }
        n++;
    }
    *count = n;
    return array;
}

int parseAbsPriority(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum,
                     const char *sectionText) {
    using namespace apsprio;
    ApsParse ps{fileName, lineNum ? *lineNum : 0, orEmpty(sectionText)};
    h_initTab(&ps.table, 37);
    if (!h_tabReady_(&ps.table)) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseAbsPriority", "malloc", 48);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // A private copy, because the cursor has to be a pointer to writable text.
    std::string text(orEmpty(value));
    char *p = text.data();
    bool seen[3] = {false, false, false};
    int result = 0;
    skipWhite(&p);
    // In "WEIGHT[[MEM,10] [SWAP,2]] LIMIT[[MEM,100]]" the first round reads WEIGHT, steps over its
    // '[' and lets readGroupPairs consume everything up to LIMIT. The second round adds 100 to the
    // MEM entry already there. Two factors result: MEM with weight 10 and limit 100, and SWAP with
    // weight 2 and the default limit.
    while (result == 0 && *p != '\0') {
        char *word = getNextListWord(&p);
        if (word == nullptr) {
            result = ps.syntaxError(
                "%s:File %s %s at line %d: WEIGHT, LIMIT or GRACE_PERIOD is "
                "missing");
            break;
        }
        int group = -1;
        // The comparison is exact, so a keyword in lower case is a wrong keyword.
        for (int g = 0; g < 3; g++)
            if (std::strcmp(word, kGroupNames[g]) == 0)
                group = g;
        if (group < 0) {
            result = ps.syntaxError("%s:File %s %s at line %d: wrong KEYWORD");
            break;
        }
        // A repeated group refuses the whole value, unlike a repeated factor within a group, where
        // the first one counts.
        if (seen[group]) {
            logMessage(LOG_WARNING,
                       "%s: Only one instance of WEIGHT/LIMIT/GRACE_PERIOD is allowed in "
                       "APS_PRIORITY line. Ignoring APS_PRIORITY line.",
                       orEmpty(fileName));
            result = -1;
            break;
        }
        seen[group] = true;
        skipWhite(&p);
        if (*p != '[') {
            result = ps.syntaxError("%s: File %s %s at line %d: '[' is missing");
            break;
        }
        p++;
        skipWhite(&p);
        result = readGroupPairs(ps, q, static_cast<Group>(group), &p);
    }
    // The queue is not touched before this point. An empty text gets here too, without any entry,
    // and ends as having no valid factor.
    if (result == 0) {
        int count = 0;
        apsFactorEnt *factors = sanityCheck4Factors(&ps.table, &count, "sanityCheck4Factors",
                                                    fileName, lineNum, ps.sectionText);
        // The old factors go even when nothing replaces them, so a value that was read to its end
        // without a usable weight leaves the queue with none.
        releaseFactors(q);
        if (factors == nullptr) {
            logMessage(LOG_ERR,
                       "%s: File %s %s at line %d: No valid APS factor is defined. Ignored",
                       "parseAbsPriority", orEmpty(fileName), ps.sectionText, ps.line);
            result = -1;
        } else {
            q->apsFactors = factors;
            q->numApsFactors = count;
        }
    }
    // Errors in the loop break out instead of returning so that they pass here. The queue's array
    // is unaffected, as it holds its own names.
    h_releaseTabWith_(&ps.table, freeApsFactor);
    return result;
}
