// The configuration file model: cutting texts into tokens, the item table
// and its keys, writing a file back, value comparison, text helpers and the
// free routines.
#include "batchlib/liveconf/conf_model.h"

#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/model_log.h"
#include "batchlib/liveconf/persist_state.h"

namespace {

// The shared state of one cut: the whole text with, for every position,
// the position of the matching bracket (-1 when none) and of the next
// carriage return and newline at or after it.  Computed once per top-level
// cut, so nested bracket runs are not rescanned level after level.
struct LiC_cutText {
    const char *text = nullptr;
    int length = 0;
    std::vector<int> match;
    std::vector<int> nextCR;
    std::vector<int> nextNL;

    void prepare(const char *t) {
        text = t;
        length = static_cast<int>(std::strlen(t));
        match.assign(length, -1);
        nextCR.assign(length + 1, length);
        nextNL.assign(length + 1, length);
        std::vector<int> parens, squares;
        for (int i = 0; i < length; ++i) {
            const char c = t[i];
            if (c == '(')
                parens.push_back(i);
            else if (c == '[')
                squares.push_back(i);
            else if (c == ')' && !parens.empty()) {
                match[parens.back()] = i;
                parens.pop_back();
            } else if (c == ']' && !squares.empty()) {
                match[squares.back()] = i;
                squares.pop_back();
            }
        }
        for (int i = length - 1; i >= 0; --i) {
            nextCR[i] = t[i] == '\r' ? i : nextCR[i + 1];
            nextNL[i] = t[i] == '\n' ? i : nextNL[i + 1];
        }
    }

    // The class at pos of the range [pos, hi), as LiC_charClass gives it for
    // the text that ends at hi.
    int classAt(int pos, int hi, int *run, char format) const {
        *run = 1;
        const char c = text[pos];
        switch (c) {
            case '\t':
                return LIC_TOK_TABS;
            case '\n':
                return LIC_TOK_NEWLINE;
            case ' ':
                return LIC_TOK_BLANKS;
            case '#': {
                int end = pos + 1 < hi ? nextCR[pos + 1] : hi;
                if (end >= hi)
                    end = pos + 1 < hi ? nextNL[pos + 1] : hi;
                if (end >= hi)
                    return LIC_TOK_NONE;
                *run = end - pos;
                return LIC_TOK_COMMENT;
            }
            case '(':
            case '[': {
                const int m = match[pos];
                if (m < 0 || m >= hi)
                    return LIC_TOK_NONE;
                *run = m - pos + 1;
                return LIC_TOK_BRACKET;
            }
            case '=':
                return format == 'V' ? LIC_TOK_WORD : LIC_TOK_EQUAL;
            case '\\': {
                const char n = pos + 1 < hi ? text[pos + 1] : '\0';
                if (n == '\0' || n == '\b' || n == '\t' || n == '\n' || n == '\f' || n == ' ')
                    return LIC_TOK_CONTINUATION;
                return LIC_TOK_WORD;
            }
            default:
                return LIC_TOK_WORD;
        }
    }
};

// Where a cut keeps its name: the caller's buffer, the column (vertical)
// or the key state (horizontal) that holds it.
struct LiC_nameCapture {
    char *buf = nullptr;
    int nameColumn = -1;    // vertical: the column whose title holds NAME
    bool keySeen = false;   // horizontal: the first NAME key was met
    bool afterKey = false;  // horizontal: the value after it is the name
    bool done = false;
    bool tooLong = false;
};

LiC_itemInfoEntry *modelNewToken(int type, const char *text, int length) {
    auto *e = static_cast<LiC_itemInfoEntry *>(std::calloc(1, sizeof(LiC_itemInfoEntry)));
    if (e == nullptr)
        return nullptr;
    e->type = type;
    e->data = std::malloc(static_cast<std::size_t>(length) + 1);
    if (e->data == nullptr) {
        std::free(e);
        return nullptr;
    }
    std::memcpy(e->data, text, static_cast<std::size_t>(length));
    static_cast<char *>(e->data)[length] = '\0';
    return e;
}

// Stores the name of a token into the capture buffer.
void modelCaptureName(LiC_nameCapture &cap, const char *text, int length) {
    std::string token(text, static_cast<std::size_t>(length));
    int len = 0;
    const char *start = LiC_trimName(token.c_str(), &len);
    cap.done = true;
    if (cap.buf == nullptr)
        return;
    if (start == nullptr) {
        cap.buf[0] = '\0';
        return;
    }
    if (len >= LIC_NAME_SIZE) {
        LiC_logDebug("%s: name<%s> max than <%d>", "LiC_fillListWithOneItem", token.c_str(),
                     LIC_NAME_SIZE);
        cap.tooLong = true;
        return;
    }
    std::memcpy(cap.buf, start, static_cast<std::size_t>(len));
    cap.buf[len] = '\0';
}

int modelCutRange(const LiC_cutText &ct, int lo, int hi, linkedList *list,
                  LiC_sectionEntry *section, int listMode, LiC_nameCapture *cap);

// Cuts the bracket run [lo, hi) in list mode into a new sub-list held by e.
int modelCutSubList(const LiC_cutText &ct, int lo, int hi, LiC_itemInfoEntry *e,
                    LiC_sectionEntry *section) {
    linkedList *sub = listCreate("multiValueList");
    if (sub == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", "LiC_fillListWithOneItem", "listCreate");
        return -1;
    }
    std::free(e->data);
    e->data = sub;
    e->isList = 1;
    return modelCutRange(ct, lo, hi, sub, section, 1, nullptr);
}

int modelCutRange(const LiC_cutText &ct, int lo, int hi, linkedList *list,
                  LiC_sectionEntry *section, int listMode, LiC_nameCapture *cap) {
    static const char fn[] = "LiC_fillListWithOneItem";
    const char format = section != nullptr ? section->format : 'H';
    const char *text = ct.text;
    char closing = '\0';
    if (listMode && lo < hi && (text[lo] == '(' || text[lo] == '[')) {
        LiC_itemInfoEntry *open = modelNewToken(LIC_TOK_BRACKET, text + lo, 1);
        if (open == nullptr) {
            LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            return -1;
        }
        listInsertEntryAtBack(list, LiC_link(open));
        closing = text[lo] == '(' ? ')' : ']';
        ++lo;
        --hi;
    }
    // Column cursor of a vertical row.
    LiC_itemInfoEntry *title =
        section != nullptr ? LiC_first<LiC_itemInfoEntry>(section->titleList) : nullptr;
    while (title != nullptr && title->type != LIC_TOK_WORD)
        title = LiC_next(section->titleList, title);
    int column = 0;
    bool lineStart = true;   // horizontal: the next word or bracket is a key
    bool continued = false;  // a continuation stood on this physical line
    bool badColumns = false;
    for (int pos = lo; pos < hi;) {
        int run = 1;
        int cls = ct.classAt(pos, hi, &run, format);
        if (cls == LIC_TOK_NONE) {
            if (pos + 1 < hi) {
                LiC_logDebug("%s: Unless isLastChar is 1, curCharType cannot be 0.", fn);
                return -1;
            }
            cls = LIC_TOK_WORD;
        }
        int end = pos + run;
        if (cls != LIC_TOK_COMMENT && cls != LIC_TOK_BRACKET) {
            // Consecutive characters of one class form one token.
            while (end < hi) {
                int r2 = 1;
                const int c2 = ct.classAt(end, hi, &r2, format);
                if (c2 != cls || c2 == LIC_TOK_CONTINUATION)
                    break;
                ++end;
            }
        }
        LiC_itemInfoEntry *e = modelNewToken(cls, text + pos, end - pos);
        if (e == nullptr) {
            LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            return -1;
        }
        listInsertEntryAtBack(list, LiC_link(e));
        const bool valueToken = cls == LIC_TOK_WORD || cls == LIC_TOK_BRACKET;
        if (listMode) {
            if (cls == LIC_TOK_BRACKET) {
                e->type = LIC_TOK_WORD;
                if (modelCutSubList(ct, pos, end, e, section) != 0)
                    return -1;
            }
        } else if (format == 'T') {
            // Title words stay words.
        } else if (format == 'V') {
            if (valueToken) {
                if (title == nullptr) {
                    badColumns = true;
                } else {
                    e->type = LIC_TOK_VALUE;
                    e->title = putstr_(static_cast<char *>(title->data));
                    if (e->title == nullptr) {
                        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
                        return -1;
                    }
                    if (cap != nullptr && !cap->done && column == cap->nameColumn)
                        modelCaptureName(*cap, text + pos, end - pos);
                    title = LiC_next(section->titleList, title);
                    while (title != nullptr && title->type != LIC_TOK_WORD)
                        title = LiC_next(section->titleList, title);
                    ++column;
                    if (cls == LIC_TOK_BRACKET && modelCutSubList(ct, pos, end, e, section) != 0)
                        return -1;
                }
            }
        } else {
            if (valueToken) {
                if (lineStart) {
                    e->type = LIC_TOK_KEY;
                    lineStart = false;
                    if (cap != nullptr && !cap->keySeen) {
                        std::string key(text + pos, static_cast<std::size_t>(end - pos));
                        for (char &c : key)
                            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                        if (key.find("NAME") != std::string::npos) {
                            cap->keySeen = true;
                            cap->afterKey = true;
                        }
                    }
                } else {
                    e->type = LIC_TOK_VALUE;
                    if (cap != nullptr && cap->afterKey && !cap->done) {
                        cap->afterKey = false;
                        modelCaptureName(*cap, text + pos, end - pos);
                    }
                }
                if (cls == LIC_TOK_BRACKET && modelCutSubList(ct, pos, end, e, section) != 0)
                    return -1;
            } else if (cls == LIC_TOK_CONTINUATION) {
                continued = true;
            } else if (cls == LIC_TOK_NEWLINE) {
                if (!continued)
                    lineStart = true;
                continued = false;
            }
        }
        if (cap != nullptr && cap->tooLong)
            return -1;
        pos = end;
    }
    if (closing != '\0') {
        const char close[2] = {closing, '\0'};
        LiC_itemInfoEntry *c = modelNewToken(LIC_TOK_BRACKET, close, 1);
        if (c == nullptr) {
            LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            return -1;
        }
        listInsertEntryAtBack(list, LiC_link(c));
    }
    if (!listMode && format == 'V' && section != nullptr &&
        (badColumns || column != section->titleCount)) {
        LiC_logDebug("%s: format error: <%s>", fn, ct.text);
        return 1;
    }
    return 0;
}

// The item table, the lists of the attribute comparisons.
linkedList *attrCmpFuncList = nullptr;

hTab *modelItemTable() {
    LiC_confMapping *root = LiC_getConfMapping();
    return root != nullptr ? root->itemTable : nullptr;
}

int modelWriteText(const char *text, FILE *fp) {
    if (text == nullptr || fp == nullptr)
        return 0;
    const std::size_t n = std::strlen(text);
    return std::fwrite(text, 1, n, fp) == n ? 0 : -1;
}

}  // namespace

int LiC_charClass(const char *text, int position, int *runLength, char format) {
    int dummy = 1;
    if (runLength == nullptr)
        runLength = &dummy;
    *runLength = 1;
    if (text == nullptr)
        return LIC_TOK_NONE;
    const char c = text[position];
    switch (c) {
        case '\t':
            return LIC_TOK_TABS;
        case '\n':
            return LIC_TOK_NEWLINE;
        case ' ':
            return LIC_TOK_BLANKS;
        case '#': {
            const char *cr = std::strchr(text + position + 1, '\r');
            const char *end = cr != nullptr ? cr : std::strchr(text + position + 1, '\n');
            if (end == nullptr)
                return LIC_TOK_NONE;
            *runLength = static_cast<int>(end - (text + position));
            return LIC_TOK_COMMENT;
        }
        case '(':
        case '[': {
            const char open = c;
            const char close = c == '(' ? ')' : ']';
            int depth = 0;
            for (int i = position; text[i] != '\0'; ++i) {
                if (text[i] == open) {
                    ++depth;
                } else if (text[i] == close && --depth == 0) {
                    *runLength = i - position + 1;
                    return LIC_TOK_BRACKET;
                }
            }
            return LIC_TOK_NONE;
        }
        case '=':
            return format == 'V' ? LIC_TOK_WORD : LIC_TOK_EQUAL;
        case '\\': {
            const char n = text[position + 1];
            if (n == '\0' || n == '\b' || n == '\t' || n == '\n' || n == '\f' || n == ' ')
                return LIC_TOK_CONTINUATION;
            return LIC_TOK_WORD;
        }
        default:
            return LIC_TOK_WORD;
    }
}

const char *LiC_getTitleByIndex(linkedList *titleList, int index) {
    int i = 0;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(titleList); e != nullptr;
         e = LiC_next(titleList, e)) {
        if (e->type != LIC_TOK_WORD)
            continue;
        if (i++ == index)
            return static_cast<const char *>(e->data);
    }
    return nullptr;
}

int LiC_fillListWithOneItem(const char *text, linkedList *list, LiC_sectionEntry *section,
                            int listMode, char *nameBuf) {
    if (text == nullptr || list == nullptr)
        return -1;
    LiC_cutText ct;
    ct.prepare(text);
    LiC_nameCapture cap;
    LiC_nameCapture *capPtr = nullptr;
    if (nameBuf != nullptr) {
        nameBuf[0] = '\0';
        cap.buf = nameBuf;
        capPtr = &cap;
        if (section != nullptr && section->format == 'V') {
            int i = 0;
            for (auto *t = LiC_first<LiC_itemInfoEntry>(section->titleList); t != nullptr;
                 t = LiC_next(section->titleList, t)) {
                if (t->type != LIC_TOK_WORD)
                    continue;
                std::string title = static_cast<char *>(t->data);
                for (char &c : title)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (title.find("NAME") != std::string::npos) {
                    cap.nameColumn = i;
                    break;
                }
                ++i;
            }
        }
    }
    const int rc = modelCutRange(ct, 0, ct.length, list, section, listMode, capPtr);
    if (cap.tooLong)
        LiC_setInternalFailure();
    return rc;
}

int LiC_getKeyID4Section(const char *name, const char *sectionName, char *outBuf) {
    if (name == nullptr || sectionName == nullptr || outBuf == nullptr)
        return -1;
    if (std::strcmp(sectionName, "Host") == 0) {
        char official[LIC_NAME_SIZE];
        if (ns_getHostNameByName_(name, official, sizeof official) != nullptr) {
            copyBounded_(outBuf, official, LIC_NAME_SIZE);
            return 0;
        }
        LiC_logDebug("%s: can not get official name for host <%s>", "LiC_getKeyID4Section", name);
    }
    copyBounded_(outBuf, name, LIC_NAME_SIZE);
    return 0;
}

char *LiC_putItemToTable(const char *name, const char *sectionName, LiC_itemEntry *item,
                         int fileIdentity) {
    static const char fn[] = "LiC_putItemToTable";
    hTab *tab = modelItemTable();
    if (name == nullptr || sectionName == nullptr || item == nullptr || tab == nullptr)
        return nullptr;
    char stored[LIC_NAME_SIZE];
    LiC_getKeyID4Section(name, sectionName, stored);
    if (std::strlen(sectionName) + std::strlen(stored) + 72 > LIC_NAME_SIZE) {
        LiC_logError(LOG_ERR, "%s: name <%s@%s> too long", fn, stored, sectionName);
        LiC_setInternalFailure();
        return nullptr;
    }
    const int type = LiC_getObjectType4Section(sectionName);
    const LiC_objectConf *conf = type >= 0 ? LiC_getObjectConf(type) : nullptr;
    const int registered = conf != nullptr ? conf->fileIdentity : 0;
    std::string storedName = stored;
    if (fileIdentity != registered)
        storedName += "_";
    std::string key = storedName + "@" + sectionName;
    if (hEnt *old = h_getEnt_(tab, key.c_str()); old != nullptr) {
        if (type != 0 && type != 2) {
            key =
                textPrintf("%s_%p@%s", storedName.c_str(), static_cast<void *>(item), sectionName);
        } else {
            // The earlier user or host moves to its address key; the new
            // definition takes the plain key.
            auto *oldItem = static_cast<LiC_itemEntry *>(old->data);
            const std::string oldKey = textPrintf("%s_%p@%s", storedName.c_str(),
                                                  static_cast<void *>(oldItem), sectionName);
            char *text = putstr_(oldKey.c_str());
            hEnt *moved = text != nullptr ? h_addEnt_(tab, oldKey.c_str(), nullptr) : nullptr;
            if (moved == nullptr) {
                std::free(text);
                LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "h_addEnt");
                return nullptr;
            }
            moved->data = oldItem;
            if (oldItem != nullptr && oldItem->line != nullptr) {
                std::free(oldItem->line->data);
                oldItem->line->data = text;
            } else {
                std::free(text);
            }
            LiC_logTrace("%s: Item key=<%s> with address <%p> reinserted into item table.", fn,
                         oldKey.c_str(), static_cast<void *>(oldItem));
            old = h_getEnt_(tab, key.c_str());
            h_removeEntKeepData_(tab, old);
        }
    }
    char *result = putstr_(key.c_str());
    hEnt *ent = result != nullptr ? h_addEnt_(tab, key.c_str(), nullptr) : nullptr;
    if (ent == nullptr) {
        std::free(result);
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "h_addEnt");
        return nullptr;
    }
    ent->data = item;
    LiC_logTrace("%s: Item key=<%s> with address <%p> inserted into item table.", fn, key.c_str(),
                 static_cast<void *>(item));
    return result;
}

hEnt *LiC_findEntryFromHashTbl(int objectType, const char *name) {
    hTab *tab = modelItemTable();
    const LiC_objectConf *conf = LiC_getObjectConf(objectType);
    if (tab == nullptr || name == nullptr || conf == nullptr || conf->sectionName == nullptr)
        return nullptr;
    std::string stored = name;
    if (objectType == 2) {
        char official[LIC_NAME_SIZE];
        if (ns_getHostNameByName_(name, official, sizeof official) != nullptr)
            stored = official;
        else
            LiC_logDebug("%s: can not get official name for host <%s>", "LiC_findEntryFromHashTbl",
                         name);
    }
    const std::string key = stored + "@" + conf->sectionName;
    return h_getEnt_(tab, key.c_str());
}

LiC_itemEntry *LiC_findItemByName(int objectType, const char *name) {
    hEnt *ent = LiC_findEntryFromHashTbl(objectType, name);
    return ent != nullptr ? static_cast<LiC_itemEntry *>(ent->data) : nullptr;
}

char *LiC_getItemKey(int objectType, const char *name) {
    static char keyBuf[LIC_NAME_SIZE];
    if (name == nullptr)
        return nullptr;
    const char *section = "";
    if (objectType < 15) {
        const LiC_objectConf *conf = LiC_getObjectConf(objectType);
        if (conf != nullptr && conf->sectionName != nullptr)
            section = conf->sectionName;
    }
    if (std::strlen(name) + std::strlen(section) + 1 >= LIC_NAME_SIZE)
        return nullptr;
    std::snprintf(keyBuf, sizeof keyBuf, "%s@%s", name, section);
    return keyBuf;
}

int LiC_getObjectType4Section(const char *sectionName) {
    LiC_confMapping *root = LiC_getConfMapping();
    if (root == nullptr || sectionName == nullptr)
        return -1;
    for (auto *c = LiC_first<LiC_objectConf>(root->listOfOperationTable); c != nullptr;
         c = LiC_next(root->listOfOperationTable, c))
        if (c->sectionName != nullptr && std::strcmp(c->sectionName, sectionName) == 0)
            return c->objectType;
    return -1;
}

const char *LiC_getSectionName4Type(int objectType) {
    const LiC_objectConf *conf = LiC_getObjectConf(objectType);
    return conf != nullptr ? conf->sectionName : nullptr;
}

int LiC_writeValueList(linkedList *list, FILE *fp) {
    int rc = 0;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
        if (e->isList) {
            if (LiC_writeValueList(static_cast<linkedList *>(e->data), fp) != 0)
                rc = -1;
        } else if (modelWriteText(static_cast<char *>(e->data), fp) != 0) {
            rc = -1;
        }
    }
    return rc;
}

int LiC_writeCommentLine(LiC_lineEntry *line, FILE *fp) {
    return modelWriteText(static_cast<char *>(line->data), fp);
}

int LiC_writeEmptyLine(LiC_lineEntry *line, FILE *fp) {
    return modelWriteText(static_cast<char *>(line->data), fp);
}

int LiC_writeCommonLine(LiC_lineEntry *line, FILE *fp) {
    return modelWriteText(static_cast<char *>(line->data), fp);
}

int LiC_writeSectionLine(LiC_lineEntry *line, FILE *fp) {
    auto *section = static_cast<LiC_sectionEntry *>(line->data);
    if (section == nullptr)
        return 0;
    int rc = 0;
    for (auto *l = LiC_first<LiC_lineEntry>(section->lineList); l != nullptr;
         l = LiC_next(section->lineList, l))
        if (LiC_writeLineEntry(l, fp) != 0)
            rc = -1;
    return rc;
}

int LiC_writeItemLine(LiC_lineEntry *line, FILE *fp) {
    hTab *tab = modelItemTable();
    hEnt *ent = tab != nullptr && line->data != nullptr
                    ? h_getEnt_(tab, static_cast<char *>(line->data))
                    : nullptr;
    if (ent == nullptr || ent->data == nullptr)
        return 0;
    return LiC_writeValueList(static_cast<LiC_itemEntry *>(ent->data)->valueList, fp);
}

int LiC_writeLineEntry(LiC_lineEntry *line, FILE *fp) {
    if (line == nullptr)
        return 0;
    switch (line->kind) {
        case LIC_LINE_COMMENT:
            return LiC_writeCommentLine(line, fp);
        case LIC_LINE_EMPTY:
            return LiC_writeEmptyLine(line, fp);
        case LIC_LINE_SECTION:
            return LiC_writeSectionLine(line, fp);
        case LIC_LINE_ITEM:
            return LiC_writeItemLine(line, fp);
        default:
            return LiC_writeCommonLine(line, fp);
    }
}

int LiC_writeLineList(const char *path, linkedList *lineList) {
    if (path == nullptr)
        return -1;
    FILE *fp = std::fopen(path, "w");
    if (fp == nullptr)
        return -1;
    int rc = 0;
    for (auto *l = LiC_first<LiC_lineEntry>(lineList); l != nullptr; l = LiC_next(lineList, l))
        if (LiC_writeLineEntry(l, fp) != 0)
            rc = -1;
    if (std::fclose(fp) != 0)
        rc = -1;
    return rc;
}

linkedList *LiC_getAttrCmpFuncList() {
    return attrCmpFuncList;
}

// The list is made by initialisation and freed by the teardown.
void LiC_setAttrCmpFuncList(linkedList *list) {
    attrCmpFuncList = list;
}

LiC_attrCmpFn LiC_getAttrCmpFunc(const char *key) {
    if (key != nullptr) {
        for (auto *e = LiC_first<LiC_attrCmpFuncEnt>(attrCmpFuncList); e != nullptr;
             e = LiC_next(attrCmpFuncList, e)) {
            if (e->keyPrefix != nullptr &&
                std::strncmp(e->keyPrefix, key, std::strlen(e->keyPrefix)) == 0) {
                if (e->compare != nullptr)
                    return e->compare;
                break;
            }
        }
    }
    return LiC_strEqual;
}

int LiC_cmpAttrValue(const char *key, const char *a, const char *b) {
    return LiC_getAttrCmpFunc(key)(a, b) == 1 ? 0 : -1;
}

int LiC_strEqual(const char *a, const char *b) {
    if (a == nullptr || b == nullptr)
        return a == b ? 1 : 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

int LiC_toUpper(char *text) {
    for (char *p = text; p != nullptr && *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return 0;
}

namespace {
bool modelTrimmable(char c) {
    return c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '\\';
}
}  // namespace

char *LiC_trimBlank(char *text) {
    if (text == nullptr)
        return nullptr;
    while (*text != '\0' && modelTrimmable(*text)) ++text;
    std::size_t n = std::strlen(text);
    while (n > 0 && modelTrimmable(text[n - 1])) text[--n] = '\0';
    return text;
}

void LiC_cutComment(char *text) {
    if (text == nullptr)
        return;
    if (char *hash = std::strchr(text, '#'); hash != nullptr)
        *hash = '\0';
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || (text[n - 1] >= '\t' && text[n - 1] <= '\r')))
        text[--n] = '\0';
}

const char *LiC_trimName(const char *text, int *length) {
    if (text == nullptr)
        return nullptr;
    auto lead = [](char c) { return c == '\b' || c == '\t' || c == '\f' || c == ' ' || c == '('; };
    auto trail = [](char c) { return c == '\b' || c == '\t' || c == '\f' || c == ' ' || c == ')'; };
    while (*text != '\0' && lead(*text)) ++text;
    std::size_t n = std::strlen(text);
    while (n > 0 && trail(text[n - 1])) --n;
    if (n == 0)
        return nullptr;
    if (length != nullptr)
        *length = static_cast<int>(n);
    return text;
}

int LiC_isSpace(int c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

void LiC_replaceChar(char *text, char c) {
    for (char *p = text; p != nullptr && *p != '\0'; ++p)
        if (*p == c)
            *p = ' ';
}

void LiC_sleep(double seconds) {
    if (seconds >= 1.0)
        ::sleep(static_cast<unsigned>(seconds));
}

void LiC_noop() {}

void LiC_noop2() {}

void LiC_destroyValueList(linkedList *list) {
    if (list != nullptr)
        listDestroy(list, LiC_freeItemInfoEntry);
}

void LiC_freeItemInfoEntry(listEntry *entry) {
    auto *e = reinterpret_cast<LiC_itemInfoEntry *>(entry);
    if (e == nullptr)
        return;
    std::free(e->title);
    if (e->isList)
        LiC_destroyValueList(static_cast<linkedList *>(e->data));
    else
        std::free(e->data);
    std::free(e);
}

void LiC_freeItemEntry(LiC_itemEntry *item) {
    if (item == nullptr)
        return;
    LiC_destroyValueList(item->valueList);
    std::free(item);
}

void LiC_freeSectionEntry(LiC_sectionEntry *section) {
    if (section == nullptr)
        return;
    LiC_destroyValueList(section->titleList);
    if (section->lineList != nullptr)
        listDestroy(section->lineList, LiC_freeSectionLine);
    std::free(section->name);
    std::free(section);
}

void LiC_freeSectionOfLine(LiC_lineEntry *line) {
    if (line == nullptr)
        return;
    LiC_freeSectionEntry(static_cast<LiC_sectionEntry *>(line->data));
    line->data = nullptr;
}

void LiC_freeLineText(LiC_lineEntry *line) {
    if (line == nullptr)
        return;
    std::free(line->data);
    line->data = nullptr;
}

void LiC_freeSectionLine(listEntry *entry) {
    auto *line = reinterpret_cast<LiC_lineEntry *>(entry);
    if (line == nullptr)
        return;
    LiC_freeLineText(line);
    std::free(line);
}

void LiC_freeLineEntry(listEntry *entry) {
    auto *line = reinterpret_cast<LiC_lineEntry *>(entry);
    if (line == nullptr)
        return;
    if (line->kind == LIC_LINE_SECTION)
        LiC_freeSectionOfLine(line);
    else
        LiC_freeLineText(line);
    std::free(line);
}

void LiC_freeLineListRec(listEntry *entry) {
    auto *rec = reinterpret_cast<LiC_lineListRec *>(entry);
    if (rec == nullptr)
        return;
    if (rec->lineList != nullptr)
        listDestroy(rec->lineList, LiC_freeLineEntry);
    std::free(rec);
}

void LiC_freeObjectConf(listEntry *entry) {
    auto *conf = reinterpret_cast<LiC_objectConf *>(entry);
    if (conf == nullptr)
        return;
    std::free(conf->sectionName);
    std::free(conf->fileName);
    std::free(conf);
}

void LiC_freeAttrCmpFuncEnt(listEntry *entry) {
    auto *e = reinterpret_cast<LiC_attrCmpFuncEnt *>(entry);
    if (e == nullptr)
        return;
    std::free(e->keyPrefix);
    std::free(e);
}

void LiC_clearItemTable() {
    hTab *tab = modelItemTable();
    if (tab == nullptr)
        return;
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(tab, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        LiC_freeItemEntry(static_cast<LiC_itemEntry *>(ent->data));
        ent->data = nullptr;
    }
    h_releaseTabKeepData_(tab);
}
