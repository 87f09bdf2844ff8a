// Section readers of the shared file: Cluster, HostType, HostModel, Resource
// and newindex.
#include "baselib/conf/shared_sections.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"

// Characters refused in the names of host types, host models, resources and indices. The same text
// is printed in the messages, so a change here alters both the check and what the user is told.
// Cluster names are not checked against it.
const char *const SPECIAL_NAME_CHARS = ",.!-=+*/[]@:&|{}'`\"";

namespace {

// How the first line of a section body turned out.
enum class First { Eof, End, Horizontal, Keys };

// The names a reader prints in its messages and passes to the skip call.
struct SectionNames {
    const char *reader;    // function named first in messages
    const char *firstEof;  // end of file on the first body line
    const char *laterEof;  // end of file after the keyword line
    // Section name for the message that refuses the horizontal format.
    const char *horizontal;
    // Section name handed to doSkipSection, and also to isSectionEnd and readHvalues.
    const char *skip;
    const char *word;       // the section as named in keyword and value line messages
    const char *formatSep;  // punctuation before "ignoring section" on a bad keyword line
    const char *badSep;     // punctuation before "ignoring line" on a bad value line
    bool echoKeywordLine;   // a bad keyword line is logged again as read
};

// Reads the first body line and classifies it; *line receives it.
First readFirst(FILE *fp, int *lineNum, const char *fname, int included, const SectionNames &n,
                char **line) {
    int warning = 0;
    *line = getNextLineFilterInclude(fp, lineNum, fname, included, &warning);
    // Leaves *line null, so a caller may use the line only after Horizontal or Keys.
    if (*line == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", n.reader, fname, *lineNum,
                   n.firstEof);
        return First::Eof;
    }
    // Tested before the search for '=', so that an end line is not taken for data.
    if (isSectionEnd(*line, fname, lineNum, n.skip))
        return First::End;
    // One '=' anywhere in the line marks the horizontal form, in which keys and values share a
    // line. A vertical keyword line holds key names only.
    if (std::strchr(*line, '=') != nullptr)
        return First::Horizontal;
    return First::Keys;
}

void logHorizontal(const SectionNames &n, const char *fname, int lineNum) {
    logMessage(LOG_ERR,
               "%s: File %s at line %d: Horizontal %s section not implemented yet; use vertical "
               "format; section ignored",
               n.reader, fname, lineNum, n.horizontal);
}

// The outcome of reading the next data line of a vertical section.
enum class Next { Eof, End, Values };

// Reads data lines until one carries values for the keys; lines whose values
// do not match the keys are logged and passed over.
Next readNext(FILE *fp, int *lineNum, const char *fname, int included, const SectionNames &n,
              sectKey *keys) {
    // The loop ends only at end of file, at the section end or on a line that fits the keys, so
    // one bad line costs just itself. On Values the texts sit in keys, and the caller has to free
    // them before the next call.
    for (;;) {
        int warning = 0;
        char *line = getNextLineFilterInclude(fp, lineNum, fname, included, &warning);
        if (line == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", n.reader, fname,
                       *lineNum, n.laterEof);
            return Next::Eof;
        }
        if (isSectionEnd(line, fname, lineNum, n.skip))
            return Next::End;
        // A negative result means the line does not fit the columns that the keyword line set up.
        if (readSectionValues(keys, line) >= 0)
            return Next::Values;
        logMessage(LOG_ERR, "%s: %s(%d): values do not match keys for section %s%s ignoring line",
                   n.reader, fname, *lineNum, n.word, n.badSep);
    }
}

// Maps the keyword line onto the keys; false (logged, section skipped) when
// it does not fit.
bool mapKeywordLine(FILE *fp, int *lineNum, const char *fname, const SectionNames &n, sectKey *keys,
                    char *line, int requireAll) {
    // After success the column of each key found is 0 or more, and a key that is absent keeps -1.
    // With requireAll set, a line that lacks one of the keys does not fit.
    if (mapSectionKeys(keys, line, requireAll))
        return true;
    logMessage(LOG_ERR, "%s: %s(%d): keyword line format error for section %s%s ignoring section",
               n.reader, fname, *lineNum, n.word, n.formatSep);
    // Logged before the skip below, which reads further lines from the file.
    if (n.echoKeywordLine)
        logMessage(LOG_ERR, "%s: %s", n.reader, line);
    doSkipSection(fp, lineNum, fname, n.skip);
    return false;
}

// Reads the first body line of a vertical section and maps its keywords;
// false when there are no data lines to read. A horizontal section is
// refused (and skipped when skipHorizontal). When requireFirstKey, the
// section is skipped unless the first key has a column.
bool startVertical(FILE *fp, int *lineNum, const char *fname, int included, const SectionNames &n,
                   sectKey *keys, int requireAll, bool skipHorizontal, bool requireFirstKey) {
    // Set by readFirst in every case, but used below only after Keys, when it holds the keyword
    // line.
    char *line;
    switch (readFirst(fp, lineNum, fname, included, n, &line)) {
        case First::Eof:
        case First::End:
            return false;
        case First::Horizontal:
            logHorizontal(n, fname, *lineNum);
            // Without the skip the file stays just after the first body line, and the remaining
            // lines are left to the caller's search for the next section.
            if (skipHorizontal)
                doSkipSection(fp, lineNum, fname, n.skip);
            return false;
        case First::Keys:
            break;
    }
    if (!mapKeywordLine(fp, lineNum, fname, n, keys, line, requireAll))
        return false;
    // Needed where requireAll is 0: the keyword line may then leave out keys, yet the section
    // readers take the name from keys[0] on every line. A section with no column for it could not
    // yield one usable record.
    if (requireFirstKey && keys[0].column < 0) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): keyword line: key %s is missing in section %s; ignoring section",
                   n.reader, fname, *lineNum, keys[0].key, n.word);
        doSkipSection(fp, lineNum, fname, n.skip);
        return false;
    }
    return true;
}

// A value that is present and not empty.
bool given(const sectKey &k) {
    return k.value != nullptr && k.value[0] != '\0';
}

bool hasSpecial(const char *name) {
    return strHasAnyChar(name, SPECIAL_NAME_CHARS) != 0;
}

// Frees every value of the table (used where a reader gives up).
void freeAllValues(sectKey *keys) {
    // Unlike freeMappedKeyValues this ignores the columns, so it also clears values that were set
    // without a keyword line, as in the horizontal form.
    for (sectKey *k = keys; k->key != nullptr; ++k) {
        std::free(k->value);
        k->value = nullptr;
    }
}

// ---- Cluster ----

const SectionNames clusterNames = {"do_Clusters", "cluster", "cluster", "cluster", "cluster",
                                   "cluster",     ";",       ",",       false};

// Appends a cluster and its servers text; false (logged) when memory runs out.
bool addCluster(const char *name, const char *servers) {
    // Zeroed memory gives a count of 0 and null arrays, so the first cluster takes the same
    // reallocation path as later ones.
    if (sharedConfRec == nullptr)
        sharedConfRec = static_cast<sharedConf *>(std::calloc(1, sizeof(sharedConf)));
    sharedConf *conf = sharedConfRec;
    if (conf == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Clusters", "malloc");
        return false;
    }
    conf->qwzinfo = &qwzInfoRec;
    // Both arrays grow by one slot per cluster. With numClusters at 2, n is 3 and the new texts go
    // to index 2.
    size_t n = static_cast<size_t>(conf->numClusters) + 1;
    auto **names = static_cast<char **>(myrealloc(conf->clusterNames, n * sizeof(char *)));
    if (names == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Clusters", "myrealloc");
        return false;
    }
    // Stored at once, because the old array may be gone after the reallocation. If growing servers
    // then fails, the record still points at a live array, merely one slot longer than the count.
    conf->clusterNames = names;
    auto **srv = static_cast<char **>(myrealloc(conf->servers, n * sizeof(char *)));
    if (srv == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Clusters", "myrealloc");
        return false;
    }
    conf->servers = srv;
    char *nameCopy = putstr_(name);
    char *srvCopy = putstr_(servers);
    // Either copy may have failed alone, so both are released; free ignores the null one.
    if (nameCopy == nullptr || srvCopy == nullptr) {
        std::free(nameCopy);
        std::free(srvCopy);
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Clusters", "malloc");
        return false;
    }
    names[conf->numClusters] = nameCopy;
    srv[conf->numClusters] = srvCopy;
    // Raised only after both slots are filled, so each failure above leaves the record with its
    // earlier clusters and no half-written entry.
    ++conf->numClusters;
    return true;
}

}  // namespace

// Called after each data line, so that a value from one line cannot show up in the next. The
// columns are kept, since the keyword line's mapping serves the whole section. Values of keys
// without a column are not touched.
void freeMappedKeyValues(sectKey *keys) {
    for (sectKey *k = keys; k != nullptr && k->key != nullptr; ++k) {
        if (k->column >= 0) {
            std::free(k->value);
            k->value = nullptr;
        }
    }
}

// The three type words match in any case, so "numeric" and "NUMERIC" both give RES_NUMERIC, while
// "!" must match exactly. Anything else, null included, gives -1, which applyResourceColumns takes
// as a reason to refuse the resource.
int resourceTypeCode(const char *text) {
    if (text == nullptr)
        return -1;
    if (strcasecmp(text, "Boolean") == 0)
        return RES_BOOLEAN;
    if (strcasecmp(text, "Numeric") == 0)
        return RES_NUMERIC;
    if (strcasecmp(text, "String") == 0)
        return RES_STRING;
    if (std::strcmp(text, "!") == 0)
        return RES_EXCLAIM;
    return -1;
}

// Returns 1 only when the section end was reached. End of file in mid-section or lack of memory
// gives 0, but clusters added up to then stay in sharedConfRec. A duplicate name is logged and
// passed over without failing the section.
unsigned char do_Clusters(FILE *fp, int *lineNum, const char *fname, int included) {
    const SectionNames &n = clusterNames;
    sectKey keys[] = {
        {"CLUSTERNAME", nullptr, -1}, {"SERVERS", nullptr, -1}, {nullptr, nullptr, -1}};
    if (!startVertical(fp, lineNum, fname, included, n, keys, 0, true, true))
        return 0;
    for (;;) {
        switch (readNext(fp, lineNum, fname, included, n, keys)) {
            case Next::Eof:
                return 0;
            case Next::End:
                return 1;
            case Next::Values:
                break;
        }
        const char *name = keys[0].value;
        sharedConf *conf = sharedConfRec;
        // The first definition wins: the servers of a repeated cluster are dropped and not merged.
        // Before the first cluster is added there may be no record yet, hence the null test.
        if (conf != nullptr && isInStrArray(conf->clusterNames, name, conf->numClusters)) {
            logMessage(LOG_ERR, "%s: %s around line %d: Ignoring duplicate cluster %s", n.reader,
                       fname, *lineNum, name);
        } else if (!addCluster(name, keys[1].value ? keys[1].value : "")) {
            freeMappedKeyValues(keys);
            return 0;
        }
        freeMappedKeyValues(keys);
    }
}

// ---- HostType ----

namespace {
const SectionNames typeNames = {"do_HostTypes", "hostType", "hostType", "HostType", "HostType",
                                "HostType",     ",",        ",",        false};
}

// Appends a type to qwzInfoRec and returns 1, or returns 0 and leaves the table as it was. Names
// are compared with case, so "Abc" and "ABC" are two types.
unsigned char addHostType(const char *name, const char *fname, int lineNum) {
    const char *fn = typeNames.reader;
    if (name == nullptr || name[0] == '\0')
        return 0;
    // Checked before the search for duplicates, so once 128 types are stored even a repeated name
    // is reported as one too many.
    if (qwzInfoRec.nTypes >= MAX_HOST_TYPES) {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: Too many host types defined in section HostType. You "
                   "can only define up to %d host types; host type %s ignored",
                   fn, fname, lineNum, MAX_HOST_TYPES, name);
        return 0;
    }
    for (int i = 0; i < qwzInfoRec.nTypes; ++i) {
        if (std::strcmp(qwzInfoRec.hostTypes[i], name) == 0) {
            logMessage(LOG_ERR, "%s: %s around line %d: host type %s multiply defined", fn, fname,
                       lineNum, name);
            return 0;
        }
    }
    // The terminating null needs a place too: 39 characters fit and 40 are refused. Refusing here
    // keeps copyBounded_ from having to shorten a name, which could make two names equal.
    if (std::strlen(name) >= MAX_TYPE_NAME_LEN) {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: host type name %s is longer than %d characters; "
                   "ignored",
                   fn, fname, lineNum, name, MAX_TYPE_NAME_LEN - 1);
        return 0;
    }
    copyBounded_(qwzInfoRec.hostTypes[qwzInfoRec.nTypes], name, MAX_TYPE_NAME_LEN);
    ++qwzInfoRec.nTypes;
    return 1;
}

// The only key is required by the mapping itself, so no separate test for the first key is asked
// for. End of file after the keyword line counts as success here, unlike in do_Clusters, and so do
// lines that were refused one by one.
unsigned char do_HostTypes(FILE *fp, int *lineNum, const char *fname, int included) {
    const SectionNames &n = typeNames;
    sectKey keys[] = {{"TYPENAME", nullptr, -1}, {nullptr, nullptr, -1}};
    if (!startVertical(fp, lineNum, fname, included, n, keys, 1, true, false))
        return 0;
    for (;;) {
        if (readNext(fp, lineNum, fname, included, n, keys) != Next::Values)
            return 1;
        const char *name = keys[0].value;
        if (hasSpecial(name))
            logMessage(LOG_ERR, "%s: %s(%d): illegal character (one of %s), ignoring type %s",
                       n.reader, fname, *lineNum, SPECIAL_NAME_CHARS, name);
        else
            addHostType(name, fname, *lineNum);
        freeMappedKeyValues(keys);
    }
}

// ---- HostModel ----

namespace {
const SectionNames modelNames = {
    "do_HostModels", "hostModel", "HostModel", "HostModel", "HostModel",
    "hostmodel",     ",",         ",",         false};
}

// Stores one row per model and architecture, at the same index in hostModels, hostArchs and
// cpuFactor. The architecture has to be unique but the model name does not, which lets a model
// with several architectures take several rows.
unsigned char addHostModel(const char *name, const char *arch, float factor, const char *fname,
                           int lineNum) {
    const char *fn = modelNames.reader;
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (qwzInfoRec.nModels >= MAX_HOST_MODELS) {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: Too many host models defined in section HostModel. You "
                   "can only define up to %d host models; host model %s ignored",
                   fn, fname, lineNum, MAX_HOST_MODELS_SHOWN, name);
        return 0;
    }
    // A model without an architecture is stored with an empty text and skips the uniqueness check,
    // so any number of such models can stand side by side.
    bool hasArch = arch != nullptr && arch[0] != '\0';
    if (hasArch) {
        for (int i = 0; i < qwzInfoRec.nModels; ++i) {
            if (std::strcmp(qwzInfoRec.hostArchs[i], arch) == 0) {
                logMessage(LOG_ERR,
                           "%s: %s around line %d: Duplicate host architecture type found in "
                           "section HostModel. Architecture type must be unique; host model %s "
                           "ignored",
                           fn, fname, lineNum, name);
                return 0;
            }
        }
    }
    // Each text must leave room for its terminating null: at most 39 characters for the name and
    // 127 for the architecture.
    if (std::strlen(name) >= MAX_TYPE_NAME_LEN || (hasArch && std::strlen(arch) >= MAX_ARCH_LEN)) {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: host model %s or its architecture is too long (at most "
                   "%d and %d characters); ignored",
                   fn, fname, lineNum, name, MAX_TYPE_NAME_LEN - 1, MAX_ARCH_LEN - 1);
        return 0;
    }
    int i = qwzInfoRec.nModels;
    copyBounded_(qwzInfoRec.hostModels[i], name, MAX_TYPE_NAME_LEN);
    copyBounded_(qwzInfoRec.hostArchs[i], hasArch ? arch : "", MAX_ARCH_LEN);
    qwzInfoRec.cpuFactor[i] = factor;
    // Raised last, after all the columns at index i are filled, since the count is what makes the
    // row part of the table.
    ++qwzInfoRec.nModels;
    return 1;
}

unsigned char do_HostModels(FILE *fp, int *lineNum, const char *fname, int included) {
    const SectionNames &n = modelNames;
    enum { MODELNAME, CPUFACTOR, ARCHITECTURE };
    sectKey keys[] = {{"MODELNAME", nullptr, -1},
                      {"CPUFACTOR", nullptr, -1},
                      {"ARCHITECTURE", nullptr, -1},
                      {nullptr, nullptr, -1}};
    if (!startVertical(fp, lineNum, fname, included, n, keys, 0, true, true))
        return 0;
    for (;;) {
        if (readNext(fp, lineNum, fname, included, n, keys) != Next::Values)
            return 1;
        const char *name = keys[MODELNAME].value;
        const char *factorText = keys[CPUFACTOR].value;
        // Stays 0 when the factor is missing or is not a number, so one test below refuses these
        // cases together with zero and negative factors.
        float factor = 0;
        if (factorText != nullptr && isFloatStr(factorText))
            factor = static_cast<float>(std::atof(factorText));
        // Written as a negation so that a value which compares false with everything, such as NaN,
        // is refused as well.
        if (!(factor > 0)) {
            logMessage(LOG_ERR, "%s: %s(%d): Bad cpuFactor for host model %s, ignoring line",
                       n.reader, fname, *lineNum, name);
        } else if (hasSpecial(name)) {
            logMessage(LOG_ERR, "%s: %s(%d): illegal character (one of %s), ignoring model %s",
                       n.reader, fname, *lineNum, SPECIAL_NAME_CHARS, name);
        } else if (given(keys[ARCHITECTURE])) {
            // The splitter gets a writable copy and its size with the terminating null. The copy
            // has to outlive the loop below, which still uses the words.
            std::string archs(keys[ARCHITECTURE].value);
            char **words = nullptr;
            int count = 0;
            splitBlankWords(archs.data(), &count, &words, static_cast<int>(archs.size()) + 1);
            // A line with model M, factor 2.5 and architectures "a1 a2" gives the rows (M, a1,
            // 2.5) and (M, a2, 2.5). If a1 is already taken, only that row is refused and a2 is
            // still added.
            for (int w = 0; w < count; ++w) addHostModel(name, words[w], factor, fname, *lineNum);
            // Only the array is released; the words are not freed one by one.
            std::free(words);
        } else {
            addHostModel(name, nullptr, factor, fname, *lineNum);
        }
        freeMappedKeyValues(keys);
    }
}

// ---- Resource ----

namespace {

const SectionNames resNames = {"do_Resources", "resource", "resource", "resource", "resource",
                               "resource",     ",",        ",",        true};

// The values index the key table in do_Resources, so the order here and there must stay the same.
enum { R_NAME, R_TYPE, R_INTERVAL, R_INCREASING, R_RELEASE, R_CONSUMABLE, R_DESCRIPTION };

// Checks a resource name; false after logging why it is refused.
bool acceptResourceName(const char *name, const char *fname, int lineNum) {
    const char *fn = resNames.reader;
    static const char *const aliases[] = {"login", "swap", "idle", "cpu"};
    if (name == nullptr || name[0] == '\0') {
        logMessage(LOG_ERR, "%s: %s(%d): Resource name missing in section resource, ignoring line",
                   fn, fname, lineNum);
        return false;
    }
    // The longest name accepted has 38 characters, one less than a host type or an index may have.
    if (std::strlen(name) >= 39) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): Resource name %s too long in section resource. Should be less than "
                   "%d characters,  ignoring line",
                   fn, fname, lineNum, name, 39);
        return false;
    }
    if (isPredefinedExtRes(name)) {
        logMessage(LOG_WARNING,
                   "%s: %s(%d): Predefined external resource <%s> cannot be overridden. Ignoring "
                   "line",
                   "do_Resource", fname, lineNum, name);
        return false;
    }
    if (std::strcmp(name, "slots") == 0 || std::strcmp(name, "maxslots") == 0) {
        logMessage(LOG_WARNING,
                   "%s: %s(%d): Batch built-in resource <%s> cannot be defined. Ignoring line",
                   "do_Resource", fname, lineNum, name);
        return false;
    }
    // findResource covers the built-in names and those read earlier, so the first definition of a
    // name wins. The four aliases are listed separately to be refused even though the table search
    // may not find them.
    bool reserved = findResource(name) >= 0;
    for (const char *alias : aliases) reserved = reserved || std::strcmp(name, alias) == 0;
    if (reserved) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): Resource name %s reserved or previously defined. Ignoring line", fn,
                   fname, lineNum, name);
        return false;
    }
    if (hasSpecial(name)) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): illegal character (one of %s): in resource name:%s, section "
                   "resource, ignoring line",
                   fn, fname, lineNum, SPECIAL_NAME_CHARS, name);
        return false;
    }
    if (name[0] >= '0' && name[0] <= '9') {
        logMessage(LOG_ERR, "%s: %s(%d): Resource name <%s> begun with a digit is illegal; ignored",
                   fn, fname, lineNum, name);
        return false;
    }
    return true;
}

// Applies the columns of a line to a prepared row; false after logging why
// the resource is refused.
bool applyResourceColumns(resourceEntry *row, sectKey *keys, const char *fname, int lineNum) {
    const char *fn = resNames.reader;
    const char *name = row->name;
    // The type is settled first because the rules for INCREASING, RELEASE and CONSUMABLE depend on
    // whether the resource is numeric. Without a TYPE value the Boolean set by do_Resources stays.
    if (given(keys[R_TYPE])) {
        int type = resourceTypeCode(keys[R_TYPE].value);
        if (type < 0) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): resource type <%s> for resource <%s> is not valid; ignoring "
                       "resource <%s> in section resource",
                       fn, fname, lineNum, keys[R_TYPE].value, name, name);
            return false;
        }
        row->valueType = type;
    }
    if (given(keys[R_INTERVAL])) {
        // atoi gives 0 for text that does not start with a number, so such text is refused along
        // with 0 and negative values. A valid interval is also what makes the resource dynamic.
        int interval = std::atoi(keys[R_INTERVAL].value);
        if (interval < 1) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): INTERVAL <%s> for resource <%s> should be a integer greater "
                       "than 0; ignoring resource <%s> in section resource",
                       fn, fname, lineNum, keys[R_INTERVAL].value, name, name);
            return false;
        }
        row->interval = interval;
        row->flags |= RESF_DYNAMIC;
    }
    bool numeric = row->valueType == RES_NUMERIC;
    if (given(keys[R_INCREASING])) {
        const char *v = keys[R_INCREASING].value;
        // On a resource that is not numeric this column is only logged and ignored, while RELEASE
        // and CONSUMABLE in the same place refuse the whole resource.
        if (!numeric) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): INCREASING <%s> is not used by the resource <%s> with type "
                       "<%s>; ignoring INCREASING",
                       fn, fname, lineNum, v, name,
                       row->valueType == RES_BOOLEAN ? "BOOLEAN" : "STRING");
        } else if (isYes(v)) {
            row->orderType = RES_INCR;
        } else if (isNo(v)) {
            row->orderType = RES_DECR;
        } else {
            logMessage(LOG_ERR,
                       "%s: %s(%d): INCREASING <%s> for resource <%s> is not valid; ignoring "
                       "resource <%s> in section resource",
                       fn, fname, lineNum, v, name, name);
            return false;
        }
    } else if (numeric) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): No INCREASING specified for a numeric resource <%s>; ignoring "
                   "resource <%s> in section resource",
                   fn, fname, lineNum, name, name);
        return false;
    }
    if (given(keys[R_RELEASE])) {
        const char *v = keys[R_RELEASE].value;
        if (!numeric) {
            logMessage(LOG_ERR,
                       "doresources:%s(%d): RELEASE cannot be defined for resource <%s> which "
                       "isn't a numeric resource; ignoring resource <%s> in section resource",
                       fname, lineNum, name, name);
            return false;
        }
        if (isYes(v)) {
            row->flags |= RESF_RELEASE;
        } else if (!isNo(v)) {
            // An explicit N ends up in neither branch and leaves RESF_RELEASE clear.
            logMessage(LOG_ERR,
                       "doresources:%s(%d): RELEASE defined for resource <%s> should be 'Y', 'y', "
                       "'N' or 'n' not <%s>; ignoring resource <%s> in section resource",
                       fname, lineNum, name, v, name);
            return false;
        }
    } else if (numeric) {
        // Numeric resources are released unless the line says otherwise.
        row->flags |= RESF_RELEASE;
    }
    if (given(keys[R_CONSUMABLE])) {
        const char *v = keys[R_CONSUMABLE].value;
        if (!numeric) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): CONSUMABLE cannot be defined for resource <%s>. CONSUMABLE "
                       "must be a numeric resource; ignoring resource <%s> in section Resource",
                       "doresources", fname, lineNum, name, name);
            return false;
        }
        if (isNo(v)) {
            // The flag records the exception: it is set for an explicit N and, further down, for
            // every resource that is not numeric. A numeric resource without the column stays
            // consumable.
            row->flags |= RESF_NOT_CONSUMABLE;
        } else if (!isYes(v)) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): CONSUMABLE defined for resource <%s> should be 'Y', 'y', 'N' "
                       "or 'n' not <%s>; ignoring resource <%s> in section Resource",
                       "doresources", fname, lineNum, name, v, name);
            return false;
        }
    } else if (!numeric) {
        row->flags |= RESF_NOT_CONSUMABLE;
    }
    // Written after the last check that can refuse the line, so a refused row is not left with a
    // description that a later resource could inherit. Longer text is cut to the field.
    if (keys[R_DESCRIPTION].column >= 0 && keys[R_DESCRIPTION].value != nullptr)
        copyBounded_(row->description, keys[R_DESCRIPTION].value, sizeof row->description);
    return true;
}

}  // namespace

// Each line is first judged by its name, then built in the next row of the table, and counted only
// if all its columns are accepted. A refused line does not fail the section; only lack of memory
// in mid-section returns 0.
unsigned char do_Resources(FILE *fp, int *lineNum, const char *fname, int included) {
    const SectionNames &n = resNames;
    sectKey keys[] = {{"RESOURCENAME", nullptr, -1}, {"TYPE", nullptr, -1},
                      {"INTERVAL", nullptr, -1},     {"INCREASING", nullptr, -1},
                      {"RELEASE", nullptr, -1},      {"CONSUMABLE", nullptr, -1},
                      {"DESCRIPTION", nullptr, -1},  {nullptr, nullptr, -1}};
    // A horizontal section is not skipped: its lines are passed over by the
    // search for the next Begin line.
    if (!startVertical(fp, lineNum, fname, included, n, keys, 0, false, true))
        return 0;
    for (;;) {
        if (readNext(fp, lineNum, fname, included, n, keys) != Next::Values)
            return 1;
        const char *name = keys[R_NAME].value;
        if (acceptResourceName(name, fname, *lineNum)) {
            resourceEntry *row = nextResourceRow(&qwzInfoRec);
            if (row == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed, %m.", n.reader, "realloc");
                freeMappedKeyValues(keys);
                return 0;
            }
            copyBounded_(row->name, name, sizeof row->name);
            // Defaults for the columns a line leaves out. They are set anew for each line because
            // the row may still hold what a refused line wrote into it.
            row->valueType = RES_BOOLEAN;
            row->orderType = RES_NA;
            row->flags = RESF_GLOBAL;
            row->interval = 0;
            if (applyResourceColumns(row, keys, fname, *lineNum)) {
                // Only a numeric resource with an interval counts as a load index. A Boolean with
                // INTERVAL 60 becomes dynamic but leaves both counters alone.
                if (row->interval > 0 && row->valueType == RES_NUMERIC) {
                    ++qwzInfoRec.numIndx;
                    ++qwzInfoRec.numUsrIndx;
                }
                // The step that makes the row part of the table. A refused line never gets here,
                // so its row stays outside the rows in use.
                ++qwzInfoRec.nRes;
            }
        }
        freeMappedKeyValues(keys);
    }
}

// ---- newindex ----

namespace {

const SectionNames indexNames = {"do_Index", "index", "newindex", "newindex", "newindex",
                                 "newindex", ";",     ";",        false};

// The order matches the key table in do_Index. NAME comes last, so keys[0] is not the name here as
// it is in the other sections.
enum { I_INTERVAL, I_INCREASING, I_DESCRIPTION, I_NAME };

}  // namespace

// Defines a numeric dynamic resource, or redefines one that exists. Only names of dynamic
// resources may be reused; this differs from the Resource section, where any known name is
// refused. Returns 1 when a row was written, otherwise 0 with the table unchanged.
unsigned char setIndex(sectKey *keys, const char *fname, int lineNum) {
    const char *fn = indexNames.reader;
    const char *name = keys[I_NAME].value;
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (std::strlen(name) >= MAX_TYPE_NAME_LEN) {
        logMessage(LOG_ERR, "%s: %s(%d): Name %s is too long (maximum is %d chars); ignoring index",
                   fn, fname, lineNum, name, MAX_TYPE_NAME_LEN - 1);
        return 0;
    }
    if (hasSpecial(name)) {
        logMessage(LOG_ERR, "%s: %s(%d): illegal character (one of %s), ignoring index %s", fn,
                   fname, lineNum, SPECIAL_NAME_CHARS, name);
        return 0;
    }
    resourceEntry *row;
    bool isNew = false;
    int found = findResource(name);
    if (found >= 0) {
        row = &qwzInfoRec.resTable[found];
        // A static resource keeps its definition, as turning it into an index would change its
        // type for everything that already relies on it.
        if (!(row->flags & RESF_DYNAMIC)) {
            logMessage(LOG_ERR, "%s: %s(%d): Name %s is not a dynamic resource; ignored", fn, fname,
                       lineNum, name);
            return 0;
        }
        logMessage(LOG_ERR,
                   "%s: %s(%d): Name %s reserved or previously defined; overriding previous index "
                   "definition",
                   fn, fname, lineNum, name);
    } else {
        // A new row lies outside the rows in use until nRes is raised at the end.
        row = nextResourceRow(&qwzInfoRec);
        if (row == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "realloc");
            return 0;
        }
        isNew = true;
    }
    // The name may be the row's own text; copy it before the row is rewritten.
    std::string nameCopy(name);
    const char *incr = keys[I_INCREASING].value;
    row->interval = keys[I_INTERVAL].value ? std::atoi(keys[I_INTERVAL].value) : 0;
    // Only a yes gives the increasing order; a missing value or any other text gives the
    // decreasing one.
    row->orderType = incr != nullptr && isYes(incr) ? RES_INCR : RES_DECR;
    copyBounded_(row->description, keys[I_DESCRIPTION].value ? keys[I_DESCRIPTION].value : "",
                 sizeof row->description);
    copyBounded_(row->name, nameCopy.c_str(), sizeof row->name);
    row->valueType = RES_NUMERIC;
    // Assigned, not added: a redefined resource loses any other flags it had, such as
    // RESF_RELEASE.
    row->flags = RESF_DYNAMIC | RESF_GLOBAL;
    // A redefined index keeps its row and was counted when it was first made, so only a new one
    // raises the counts.
    if (isNew) {
        ++qwzInfoRec.numIndx;
        ++qwzInfoRec.numUsrIndx;
        ++qwzInfoRec.nRes;
    }
    return 1;
}

// The one section here that also accepts the horizontal form, which describes a single index. In
// the vertical form each line defines one, and all four keys must appear in the keyword line.
unsigned char do_Index(FILE *fp, int *lineNum, const char *fname, int included) {
    const SectionNames &n = indexNames;
    sectKey keys[] = {{"INTERVAL", nullptr, -1},
                      {"INCREASING", nullptr, -1},
                      {"DESCRIPTION", nullptr, -1},
                      {"NAME", nullptr, -1},
                      {nullptr, nullptr, -1}};
    char *line;
    switch (readFirst(fp, lineNum, fname, included, n, &line)) {
        case First::Eof:
            return 0;
        case First::End:
            logMessage(LOG_WARNING, "%s: %s(%d): empty section", n.reader, fname, *lineNum);
            return 0;
        case First::Horizontal: {
            // Starts from the line already read, which holds the first key and value. After a
            // failure some values may be set, so they are all freed before giving up.
            if (readHvalues(keys, &line, fp, fname, lineNum, 1, n.skip) < 0) {
                freeAllValues(keys);
                return 0;
            }
            // The result is not used: a refused index is logged by setIndex, and the section still
            // counts as read.
            setIndex(keys, fname, *lineNum);
            freeAllValues(keys);
            return 1;
        }
        case First::Keys:
            break;
    }
    if (!mapKeywordLine(fp, lineNum, fname, n, keys, line, 1))
        return 0;
    for (;;) {
        if (readNext(fp, lineNum, fname, included, n, keys) != Next::Values)
            return 1;
        setIndex(keys, fname, *lineNum);
        freeMappedKeyValues(keys);
    }
}

// ---- Dispatch ----

namespace {

// The out-flag a section kind sets.
enum class Flag { None, HostModels, Resources, Clusters, HostTypes };

struct SharedSectionRow {
    const char *name;                                           // compared ignoring case
    unsigned char (*reader)(FILE *, int *, const char *, int);  // null: obsolete section
    Flag flag;
};

// A new section kind needs a row here and, if callers should learn that it was read, a Flag value
// with its case in dispatchSharedSection. Flag::None means that success is reported to nobody.
const SharedSectionRow sharedSectionTable[] = {
    {"host", nullptr, Flag::None},
    {"hosttype", do_HostTypes, Flag::HostTypes},
    {"hostmodel", do_HostModels, Flag::HostModels},
    {"resource", do_Resources, Flag::Resources},
    {"cluster", do_Clusters, Flag::Clusters},
    {"newindex", do_Index, Flag::None},
};

const SharedSectionRow *findSharedSection(const char *name) {
    for (const SharedSectionRow &row : sharedSectionTable)
        if (strcasecmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

}  // namespace

// Leaves the file where the reader stopped, ready for the caller's search for the next Begin line.
// The section name is matched ignoring case, so "HostType" and "HOSTTYPE" reach the same reader.
void dispatchSharedSection(FILE *fp, int *lineNum, const char *path, int included,
                           const char *section, const char *fn, int *hostModels, int *resources,
                           int *clusters, int *hostTypes) {
    const SharedSectionRow *row = findSharedSection(section);
    if (row == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d): Invalid section name %s; ignoring section", fn, path,
                   *lineNum, section);
        // The body of an unknown section is consumed here, so the caller does not have to deal
        // with its lines.
        doSkipSection(fp, lineNum, path, section);
        return;
    }
    if (row->reader == nullptr) {
        // Its lines are passed over by the search for the next Begin line.
        logMessage(LOG_INFO, "%s: %s(%d): section %s no longer needed in this version, ignored", fn,
                   path, *lineNum, section);
        return;
    }
    // A reader that returns 0 leaves the out-flag alone. A flag set by an earlier section of the
    // same kind, perhaps in another file, therefore stays set.
    if (!row->reader(fp, lineNum, path, included))
        return;
    int *flag = nullptr;
    switch (row->flag) {
        case Flag::HostModels:
            flag = hostModels;
            break;
        case Flag::Resources:
            flag = resources;
            break;
        case Flag::Clusters:
            flag = clusters;
            break;
        case Flag::HostTypes:
            flag = hostTypes;
            break;
        case Flag::None:
            break;
    }
    // Null for the kinds without a flag, and also when the caller passed no pointer because it
    // does not want that answer.
    if (flag != nullptr)
        *flag = 1;
}
