// Section helpers of the sectioned configuration files.
#include "baselib/conf/section.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/conf_line.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

bool isWord(const char *word, const char *expected) {
    return word && strcasecmp(word, expected) == 0;
}

// Records that the configuration was read with warnings.
void setConfWarning() {
    putEnvVar("ZQV_CONF_WARNING", "y");
}

void clearValues(sectKey *keys) {
    for (sectKey *k = keys; k && k->key; ++k) {
        std::free(k->value);
        k->value = nullptr;
    }
}

// Grows the three arrays of the list; on failure the list is emptied and
// freed.
bool growAdminList(adminList *list, int capacity) {
    size_t n = static_cast<size_t>(capacity);
    int *uids = static_cast<int *>(std::realloc(list->uids, n * sizeof(int)));
    if (uids)
        list->uids = uids;
    int *gids = uids ? static_cast<int *>(std::realloc(list->gids, n * sizeof(int))) : nullptr;
    if (gids)
        list->gids = gids;
    char **names =
        gids ? static_cast<char **>(std::realloc(list->names, n * sizeof(char *))) : nullptr;
    if (names) {
        list->names = names;
        return true;
    }
    logMessage(LOG_ERR, "%s: %s() failed, %m.", "putInLists", "realloc");
    for (int i = 0; i < list->count; ++i) std::free(list->names[i]);
    std::free(list->uids);
    std::free(list->gids);
    std::free(list->names);
    list->uids = list->gids = nullptr;
    list->names = nullptr;
    list->count = 0;
    qwzerrno = QWZE_MALLOC;
    return false;
}

// Shared body of the two vertical-row readers.
int readValues(sectKey *keys, char *line, char *(*next)(char **, int, int)) {
    if (!keys)
        return -1;
    clearValues(keys);
    int mapped = 0;
    for (sectKey *k = keys; k->key; ++k) {
        if (k->column >= 0)
            ++mapped;
    }
    char *cursor = line;
    int n = 0;
    char *value;
    while ((value = next(&cursor, '(', ')')) != nullptr) {
        sectKey *key = nullptr;
        for (sectKey *k = keys; k->key && !key; ++k) {
            if (k->column == n)
                key = k;
        }
        if (!key) {
            clearValues(keys);
            return -1;
        }
        key->value = strdup(std::strcmp(value, "-") == 0 ? "" : value);
        if (!key->value) {
            clearValues(keys);
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        ++n;
    }
    // A group without its closing parenthesis refuses the line too.
    if (qwzerrno != QWZE_NO_ERR || n != mapped) {
        clearValues(keys);
        return -1;
    }
    return 0;
}

}  // namespace

// ---- Begin lines ----

char *getBeginLine(FILE *fp, int *lineNum) {
    char *line;
    while ((line = getNextNonBlankLine(fp, lineNum, 1)) != nullptr) {
        char *cursor = line;
        if (isWord(getNextWord(&cursor), "Begin"))
            return cursor;
    }
    return nullptr;
}

char *getBeginLineWarning(FILE *fp, int *lineNum, const char *fileName) {
    char *line;
    while ((line = getNextNonBlankLine(fp, lineNum, 1)) != nullptr) {
        char *cursor = line;
        char *word = getNextWord(&cursor);
        if (isWord(word, "Begin"))
            return cursor;
        if (word && word[0] != '#')
            logMessage(LOG_WARNING, "%s: line %d at file %s: section begin expected, ignore line.",
                       "getBeginLineWarning", lineNum ? *lineNum : 0, fileName);
    }
    return nullptr;
}

char *getBeginLineFilterInclude(FILE *fp, int *lineNum, int *sectionSeen, const char *fileName,
                                int included, int *warning) {
    const char *fn = "getBeginLineFilterInclude()";
    char *line;
    while ((line = getNextNonBlankLine(fp, lineNum, 0)) != nullptr) {
        char *cursor = line;
        if (!isWord(getNextWord(&cursor), "#include")) {
            char *joined = joinContinuationLines(line, fp, lineNum);
            if (!joined)
                return nullptr;
            cursor = joined;
            if (isWord(getNextWord(&cursor), "Begin")) {
                if (sectionSeen)
                    *sectionSeen = 1;
                return cursor;
            }
            continue;
        }
        if (included == 1) {
            logMessage(LOG_ERR,
                       "%s: %s around line %d: Cannot use #include syntax in a file that is "
                       "already included in configuration. #include line ignored.",
                       fn, fileName, lineNum ? *lineNum : 0);
        } else if (!sectionSeen || *sectionSeen != 1) {
            return line;
        } else {
            logMessage(LOG_ERR,
                       "%s: %s around line %d: All configuration #include lines must come before "
                       "any sections in the configuration file. #include line ignored.",
                       fn, fileName, lineNum ? *lineNum : 0);
        }
        if (warning)
            *warning = 1;
    }
    return nullptr;
}

char *skipToBeginLine(parsedConf *conf, int *lineNum, int *otherLines) {
    int localNum = 0;
    if (!lineNum)
        lineNum = &localNum;
    char *line;
    while ((line = getNextLineConf(conf, lineNum, 1)) != nullptr) {
        char *cursor = line;
        char *word = getNextWord(&cursor);
        if (!word)
            continue;
        if (isWord(word, "Begin"))
            return cursor;
        confLineStore *store = conf->confhandle;
        const char *fileName =
            store->curNode && store->curNode->fileName ? store->curNode->fileName : store->fileName;
        logMessage(LOG_ERR, "Line %d file %s <%s%s> is incorrect, expect 'Begin' keyword, ignored.",
                   *lineNum, fileName, word, cursor);
        if (otherLines)
            ++*otherLines;
    }
    return nullptr;
}

// ---- End lines ----

int isSectionEnd(char *line, const char *fileName, int *lineNum, const char *sectionName) {
    if (!line)
        return 0;
    char *cursor = line;
    if (!isWord(getNextWord(&cursor), "End"))
        return 0;
    // A copy: callers often pass a word reader's buffer, which reading reuses.
    const std::string sectCopy(sectionName ? sectionName : "");
    const char *sect = sectCopy.c_str();
    int num = lineNum ? *lineNum : 0;
    char *name = getNextWord(&cursor);
    if (!name) {
        logMessage(LOG_ERR,
                   "%s(%d): section %s ended without section name. Section should end with 'End "
                   "%s'. Missing section name ignored, creating %s",
                   fileName, num, sect, sect, sect);
        setConfWarning();
    } else if (strcasecmp(name, sect) != 0) {
        logMessage(LOG_ERR,
                   "%s(%d): section %s ended with wrong section name, %s. Section should end "
                   "with 'End %s'. Incorrect section name ignored, creating %s.",
                   fileName, num, sect, name, sect, sect);
        setConfWarning();
    }
    return 1;
}

namespace {

// Checks the name after an End word read by one of the skip readers.
void checkSkippedEnd(char *cursor, const char *fileName, int num, const char *sect) {
    char *name = getNextWord(&cursor);
    if (!name)
        logMessage(LOG_ERR, "%s(%d): Section ended without section name, ignored", fileName, num);
    else if (strcasecmp(name, sect) != 0)
        logMessage(LOG_ERR, "%s(%d): Section %s ended with wrong section name: %s, ignored",
                   fileName, num, sect, name);
}

}  // namespace

namespace {

// Reads lines from nextLine up to the section's End line; logs and fails at
// the end of input.
template <class NextLine>
int skipSectionWith(NextLine nextLine, int *lineNum, const char *fileName, const char *sectionName,
                    const char *func) {
    int localNum = 0;
    if (!lineNum)
        lineNum = &localNum;
    // A copy: callers often pass a word reader's buffer, which reading reuses.
    const std::string sectCopy(sectionName ? sectionName : "");
    const char *sect = sectCopy.c_str();
    char *line;
    while ((line = nextLine(lineNum)) != nullptr) {
        char *cursor = line;
        if (isWord(getNextWord(&cursor), "End")) {
            checkSkippedEnd(cursor, fileName, *lineNum, sect);
            return 0;
        }
    }
    logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", func, fileName, *lineNum, sect);
    return -1;
}

}  // namespace

int doSkipSection(FILE *fp, int *lineNum, const char *fileName, const char *sectionName) {
    return skipSectionWith([fp](int *n) { return getNextNonBlankLine(fp, n, 1); }, lineNum,
                           fileName, sectionName, "doSkipSection");
}

int doSkipSection_conf(parsedConf *conf, int *lineNum, const char *fileName,
                       const char *sectionName) {
    return skipSectionWith([conf](int *n) { return getNextLineConf(conf, n, 1); }, lineNum,
                           fileName, sectionName, "doSkipSection_conf");
}

// ---- Key tables ----

int findKeyIndex(sectKey *keys, const char *name) {
    if (!keys || !name)
        return -1;
    for (int i = 0; keys[i].key; ++i) {
        if (strcasecmp(keys[i].key, name) == 0)
            return i;
    }
    return -1;
}

int setKeyValueByName(sectKey *keys, const char *name, const char *value) {
    int i = findKeyIndex(keys, name);
    if (i < 0)
        return -1;
    char *copy = nullptr;
    if (value) {
        copy = strdup(std::strcmp(value, "-") == 0 ? "" : value);
        if (!copy) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
    }
    std::free(keys[i].value);
    keys[i].value = copy;
    return 0;
}

int mapSectionKeys(sectKey *keys, char *line, int requireAll) {
    if (!keys)
        return 0;
    for (sectKey *k = keys; k->key; ++k) k->column = -1;
    char *cursor = line;
    int position = 0;
    char *word;
    while ((word = getNextWord(&cursor)) != nullptr) {
        int i = findKeyIndex(keys, word);
        if (i < 0 || keys[i].column != -1)
            return 0;
        keys[i].column = position++;
    }
    if (requireAll) {
        for (sectKey *k = keys; k->key; ++k) {
            if (k->column < 0)
                return 0;
        }
    }
    return 1;
}

int readSectionValues(sectKey *keys, char *line) {
    return readValues(keys, line, getNextWordGroup);
}

int readSectionValuesKeepSpacing(sectKey *keys, char *line) {
    return readValues(keys, line, getNextGroupKeepSpacing);
}

char *getNextParenWord(char **cursor) {
    return getNextWordGroup(cursor, '(', ')');
}

// ---- Horizontal sections ----

int readHvalues(sectKey *keys, char **line, FILE *fp, const char *fileName, int *lineNum,
                int requireAll, const char *sectionName) {
    const char *fn = "readHvalues";
    int localNum = 0;
    if (!lineNum)
        lineNum = &localNum;
    // A copy: callers often pass a word reader's buffer, which reading reuses.
    const std::string sectCopy(sectionName ? sectionName : "");
    const char *sect = sectCopy.c_str();
    auto premature = [&]() {
        logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, fileName, *lineNum,
                   sect);
        if (line)
            *line = nullptr;
        return -1;
    };
    char *cur = line ? *line : nullptr;
    if (!cur && !(cur = getNextNonBlankLine(fp, lineNum, 1)))
        return premature();

    // An End line right after Begin is an empty section.
    while (!isSectionEnd(cur, fileName, lineNum, sect)) {
        std::string text(cur);
        char *cursor = text.data();
        char *word = getNextWord(&cursor);
        std::string key(word ? word : "");
        key = key.substr(0, key.find('='));
        size_t eq = text.find('=');
        if (eq == std::string::npos) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): missing '=' after keyword %s, section %s ignoring the line", fn,
                       fileName, *lineNum, key.c_str(), sect);
            setConfWarning();
        } else {
            size_t start = text.find_first_not_of(" \t", eq + 1);
            std::string value = start == std::string::npos ? "" : text.substr(start);
            if (value.empty()) {
                logMessage(LOG_ERR,
                           "%s: %s(%d): null value after keyword %s, section %s ignoring the line",
                           fn, fileName, *lineNum, key.c_str(), sect);
                setConfWarning();
            } else {
                if (value[0] == '(') {
                    size_t close = value.rfind(')');
                    value = close != std::string::npos && close > 0 ? value.substr(1, close - 1)
                                                                    : value.substr(1);
                }
                if (setKeyValueByName(keys, key.c_str(), value.c_str()) < 0) {
                    logMessage(LOG_ERR,
                               "%s: %s(%d): bad keyword %s in section %s, ignoring the line", fn,
                               fileName, *lineNum, key.c_str(), sect);
                    setConfWarning();
                }
            }
        }
        if (!(cur = getNextNonBlankLine(fp, lineNum, 1)))
            return premature();
        if (line)
            *line = cur;
    }
    if (!requireAll)
        return 0;
    bool missing = false;
    for (sectKey *k = keys; k && k->key; ++k) {
        if (!k->value) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): required keyword %s is missing in section %s, ignoring the "
                       "section",
                       fn, fileName, *lineNum, k->key, sect);
            missing = true;
        }
    }
    if (missing) {
        clearValues(keys);
        return -1;
    }
    return 0;
}

// ---- Balance check ----

int findUnbalancedSection(FILE *fp, int *lineNum, char **name) {
    if (!fp || !name)
        return 1;
    *name = nullptr;
    int localNum = 0;
    if (!lineNum)
        lineNum = &localNum;
    std::string open;
    bool isOpen = false;
    auto result = [&](const std::string &n) {
        *name = strdup(n.c_str());
        if (!*name)
            qwzerrno = QWZE_MALLOC;
        return 0;
    };
    char *line;
    while ((line = getNextNonBlankLine(fp, lineNum, 1)) != nullptr) {
        char *cursor = line;
        char *word = getNextWord(&cursor);
        bool begin = isWord(word, "Begin");
        if (!begin && !isWord(word, "End"))
            continue;
        char *sect = getNextWord(&cursor);
        if (!sect)
            continue;
        if (begin) {
            if (isOpen)
                return result(open);
            open = sect;
            isOpen = true;
        } else {
            if (!isOpen)
                return result(sect);
            if (strcasecmp(sect, open.c_str()) != 0)
                return result(open);
            isOpen = false;
        }
    }
    return isOpen ? result(open) : 1;
}

// ---- Administrator lists ----

int putInLists(const char *user, adminList *list, int *capacity, const char *context) {
    if (!user || !list || !capacity) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    int uid = -1, gid = -1;
    if (nt::passwd *pw = getpwnamRetry(user)) {
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    } else {
        if (logClassMask & LC_TRACE)
            logMessage(LOG_DEBUG, "%s: <%s> is not a valid user on this host", "putInLists", user);
    }
    for (int i = 0; i < list->count; ++i) {
        if (std::strcmp(list->names[i], user) == 0) {
            logMessage(LOG_WARNING, "%s: Duplicate user name <%s> %s; ignored", "putInLists", user,
                       context ? context : "");
            return 0;
        }
    }
    // A list without room (or without arrays) is made to hold one more.
    if (!list->uids || !list->gids || !list->names || list->count >= *capacity) {
        int want = *capacity > list->count ? *capacity : (list->count > 0 ? list->count * 2 : 4);
        if (!growAdminList(list, want))
            return -1;
        *capacity = want;
    }
    char *copy = strdup(user);
    if (!copy) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "putInLists", "malloc");
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    list->uids[list->count] = uid;
    list->gids[list->count] = gid;
    list->names[list->count] = copy;
    ++list->count;
    if (list->count >= *capacity) {
        if (!growAdminList(list, *capacity * 2))
            return -1;
        *capacity *= 2;
    }
    return 0;
}

int isInStrArray(char **array, const char *text, int count) {
    if (!array || !text)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (array[i] && std::strcmp(array[i], text) == 0)
            return 1;
    }
    return 0;
}
