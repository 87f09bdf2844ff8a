// Lookups over the configuration model, the search for references to a
// group, and the builders of new sections, items, lines and tokens.
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/str_util.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/conf_model.h"
#include "batchlib/liveconf/group_order.h"
#include "batchlib/liveconf/model_log.h"
#include "batchlib/liveconf/persist_state.h"
#include "batchlib/liveconf/result_sets.h"

LiC_objectConf *LiC_getObjectConf(int objectType) {
    LiC_confMapping *root = LiC_getConfMapping();
    if (root == nullptr)
        return nullptr;
    for (auto *c = LiC_first<LiC_objectConf>(root->listOfOperationTable); c != nullptr;
         c = LiC_next(root->listOfOperationTable, c))
        if (c->objectType == objectType)
            return c;
    return nullptr;
}

LiC_lineListRec *LiC_getLineListRec(int fileIdentity) {
    LiC_confMapping *root = LiC_getConfMapping();
    if (root == nullptr)
        return nullptr;
    for (auto *r = LiC_first<LiC_lineListRec>(root->listOfLineList); r != nullptr;
         r = LiC_next(root->listOfLineList, r))
        if (r->fileIdentity == fileIdentity)
            return r;
    return nullptr;
}

linkedList *LiC_getLineList(int fileIdentity) {
    LiC_lineListRec *rec = LiC_getLineListRec(fileIdentity);
    return rec != nullptr ? rec->lineList : nullptr;
}

int LiC_objectExists(liveConfReq *req) {
    if (req == nullptr)
        return -1;
    hEnt *ent = LiC_findEntryFromHashTbl(req->object_type, req->identity);
    return ent != nullptr && ent->data != nullptr ? 0 : -1;
}

char LiC_getItemSectionFormat(const char *name, int objectType) {
    LiC_itemEntry *item = LiC_findItemByName(objectType, name);
    return item != nullptr && item->section != nullptr ? item->section->format : 0;
}

int LiC_keyExistInItem(liveConfReq *req, const char *key) {
    if (req == nullptr || key == nullptr)
        return -1;
    LiC_itemEntry *item = LiC_findItemByName(req->object_type, req->identity);
    if (item == nullptr) {
        logMessage(LOG_ERR, "%s: invalid hEntPtr", "LiC_keyExistInItem");
        return -1;
    }
    const bool horizontal = item->section->format == 'H';
    for (auto *e = LiC_first<LiC_itemInfoEntry>(item->valueList); e != nullptr;
         e = LiC_next(item->valueList, e)) {
        if (horizontal && e->type == LIC_TOK_KEY && !e->isList &&
            std::strcmp(static_cast<char *>(e->data), key) == 0)
            return 0;
        if (!horizontal && e->type == LIC_TOK_VALUE && e->title != nullptr &&
            std::strcmp(e->title, key) == 0)
            return 0;
    }
    return -1;
}

namespace {

bool lookupAppendList(std::string &out, linkedList *list) {
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
        if (e->isList) {
            if (e->data == nullptr)
                return false;
            if (!lookupAppendList(out, static_cast<linkedList *>(e->data)))
                return false;
        } else if (e->data != nullptr) {
            out += static_cast<char *>(e->data);
        }
    }
    return true;
}

}  // namespace

char *LiC_getStringFromItemInfoList(linkedList *list) {
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: null list", "LiC_getStringFromItemInfoList");
        return nullptr;
    }
    std::string out;
    lookupAppendList(out, list);
    char *text = putstr_(out.c_str());
    if (text == nullptr)
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_getStringFromItemInfoList", "calloc");
    return text;
}

char *LiC_getStringFromItemInfoEntry(LiC_itemInfoEntry *begin, LiC_itemInfoEntry *end) {
    static const char fn[] = "LiC_getStringFromItemInfoEntry";
    if (begin == nullptr || end == nullptr) {
        logMessage(LOG_ERR, "%s: null begin or end", fn);
        return nullptr;
    }
    if (begin == end)
        return nullptr;
    std::string out;
    // The walk follows the links up to end (the list head ends it too, as
    // its links lead back to the first entry).
    for (listEntry *p = LiC_link(begin); p != LiC_link(end);) {
        auto *e = reinterpret_cast<LiC_itemInfoEntry *>(p);
        if (e->isList) {
            if (e->data == nullptr) {
                logMessage(LOG_ERR, "%s: null list", "LiC_getStringFromItemInfoList");
                return nullptr;
            }
            lookupAppendList(out, static_cast<linkedList *>(e->data));
        } else if (e->data != nullptr) {
            out += static_cast<char *>(e->data);
        }
        p = p->forw;
        if (p == nullptr)
            break;
    }
    char *text = putstr_(out.c_str());
    if (text == nullptr)
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
    return text;
}

char **LiC_getKeyList4LinesOfObjectSection(int objectType, int *count, int withEnd) {
    static const char fn[] = "LiC_getKeyList4LinesOfObjectSection";
    if (count != nullptr)
        *count = 0;
    LiC_objectConf *conf = LiC_getObjectConf(objectType);
    if (conf == nullptr || count == nullptr)
        return nullptr;
    linkedList *lines = LiC_getLineList(conf->fileIdentity);
    char **names = nullptr;
    for (auto *l = LiC_first<LiC_lineEntry>(lines); l != nullptr; l = LiC_next(lines, l)) {
        if (l->kind != LIC_LINE_SECTION)
            continue;
        auto *s = static_cast<LiC_sectionEntry *>(l->data);
        if (s == nullptr || s->name == nullptr || conf->sectionName == nullptr ||
            std::strcmp(s->name, conf->sectionName) != 0)
            continue;
        if (LiC_getKeys4LineOfSection(s, &names, count, withEnd) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_getKeys4LineOfSection");
            LiC_freeStringArray(names, *count);
            *count = 0;
            return nullptr;
        }
    }
    return names;
}

LiC_refInfoEntry *LiC_createTempRefInfoEntry(unsigned objectType, const char *name, const char *key,
                                             const char *reference, const char *keyValue) {
    static const char fn[] = "LiC_createTempRefInfoEntry";
    auto *e = static_cast<LiC_refInfoEntry *>(std::calloc(1, sizeof(LiC_refInfoEntry)));
    if (e == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        return nullptr;
    }
    e->objectType = objectType;
    const char *const texts[] = {name, key, reference, keyValue};
    char **const slots[] = {&e->name, &e->key, &e->reference, &e->keyValue};
    for (int i = 0; i < 4; ++i) {
        if (texts[i] == nullptr)
            continue;
        *slots[i] = putstr_(texts[i]);
        if (*slots[i] == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "putstr_");
            LiC_freeRefInfoEntry(LiC_link(e));
            return nullptr;
        }
    }
    LiC_toUpper(e->key);
    return e;
}

void LiC_freeRefInfoEntry(listEntry *entry) {
    auto *e = reinterpret_cast<LiC_refInfoEntry *>(entry);
    if (e == nullptr)
        return;
    std::free(e->name);
    std::free(e->key);
    std::free(e->reference);
    std::free(e->shareText);
    std::free(e->keyValue);
    std::free(e);
}

namespace {

// Examines the word and value entries of one key's range.
int lookupExamine(linkedList *refs, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                  LiC_refInfoEntry *templ, char **forms, int formCount) {
    return LiC_reGetRefInfo(refs, first, stop, templ, forms, formCount);
}

}  // namespace

linkedList *LiC_getReferenceInfo(const char *groupName) {
    static const char fn[] = "LiC_getReferenceInfo";
    if (groupName == nullptr) {
        logMessage(LOG_ERR, "%s: null groupName", fn);
        return nullptr;
    }
    LiC_confMapping *root = LiC_getConfMapping();
    char **forms = nullptr;
    int formCount = 0;
    if (root == nullptr || LiC_getRefNameForms(groupName, &forms, &formCount) != 0)
        return nullptr;
    linkedList *refs = listCreate("refList");
    if (refs == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "listCreate");
        LiC_freeStringArray(forms, formCount);
        return nullptr;
    }
    bool ok = true;
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(root->itemTable, &walk); ok && ent != nullptr;
         ent = h_iterNext_(&walk)) {
        auto *item = static_cast<LiC_itemEntry *>(ent->data);
        if (item == nullptr || item->section == nullptr)
            continue;
        const int type = LiC_getObjectType4Section(item->section->name);
        std::string name = ent->key;
        if (const auto at = name.rfind('@'); at != std::string::npos)
            name.resize(at);
        const char format = item->section->format;
        if (format != 'H' && format != 'V') {
            logMessage(LOG_ERR, "%s: section type<%c> is wrong", fn, format);
            ok = false;
            break;
        }
        linkedList *values = item->valueList;
        std::string currentKey;
        char *currentValue = nullptr;
        for (auto *e = LiC_first<LiC_itemInfoEntry>(values); ok && e != nullptr;
             e = LiC_next(values, e)) {
            if (format == 'H' && e->type == LIC_TOK_KEY && !e->isList) {
                currentKey = static_cast<char *>(e->data);
                std::free(currentValue);
                currentValue = LiC_getItemAttrValue(type, name.c_str(), currentKey.c_str());
                continue;
            }
            if (LiC_isWordOrValue(e) != 0)
                continue;
            if (format == 'V') {
                currentKey = e->title != nullptr ? e->title : "";
                std::free(currentValue);
                currentValue = LiC_getItemAttrValue(type, name.c_str(), currentKey.c_str());
            }
            LiC_refInfoEntry templ{};
            templ.objectType = static_cast<unsigned>(type);
            templ.name = name.data();
            templ.key = currentKey.data();
            templ.keyValue = currentValue;
            if (lookupExamine(refs, e,
                              LiC_next(values, e) != nullptr
                                  ? LiC_next(values, e)
                                  : reinterpret_cast<LiC_itemInfoEntry *>(values),
                              &templ, forms, formCount) != 0)
                ok = false;
        }
        std::free(currentValue);
    }
    LiC_freeStringArray(forms, formCount);
    if (!ok) {
        listDestroy(refs, LiC_freeRefInfoEntry);
        return nullptr;
    }
    return refs;
}

int LiC_registerAttrCmpFunc(int objectType, const char *key, LiC_attrCmpFn compare) {
    linkedList *list = LiC_getAttrCmpFuncList();
    const char *itemKey = LiC_getItemKey(objectType, key);
    if (list == nullptr || itemKey == nullptr)
        return -1;
    auto *e = static_cast<LiC_attrCmpFuncEnt *>(std::calloc(1, sizeof(LiC_attrCmpFuncEnt)));
    if (e == nullptr || (e->keyPrefix = putstr_(itemKey)) == nullptr) {
        std::free(e);
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_registerAttrCmpFunc", "calloc");
        return -1;
    }
    e->compare = compare;
    listInsertEntryAtBack(list, LiC_link(e));
    return 0;
}

int LiC_orderGroupBySection(void *, const char *group, char sectionLetter) {
    const int type = sectionLetter == 'U' ? 1 : sectionLetter == 'H' ? 3 : 0;
    return LiC_orderGroup(group, nullptr, type, 1);
}

LiC_itemInfoEntry *LiC_putTempItemEntry(int type, const char *text, linkedList *list) {
    auto *e = static_cast<LiC_itemInfoEntry *>(std::calloc(1, sizeof(LiC_itemInfoEntry)));
    if (e == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_putTempItemEntry", "calloc");
        return nullptr;
    }
    e->type = type;
    if (text != nullptr && (e->data = putstr_(text)) == nullptr) {
        std::free(e);
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_putTempItemEntry", "putstr_");
        return nullptr;
    }
    if (list != nullptr)
        listInsertEntryAtBack(list, LiC_link(e));
    return e;
}

LiC_lineEntry *LiC_putTempLineEntry(int kind, const char *text, linkedList *list) {
    auto *l = static_cast<LiC_lineEntry *>(std::calloc(1, sizeof(LiC_lineEntry)));
    if (l == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_putTempLineEntry", "calloc");
        return nullptr;
    }
    l->kind = kind;
    if (text != nullptr && (l->data = putstr_(text)) == nullptr) {
        std::free(l);
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_putTempLineEntry", "putstr_");
        return nullptr;
    }
    if (list != nullptr)
        listInsertEntryAtBack(list, LiC_link(l));
    return l;
}

LiC_sectionEntry *LiC_createTempSection(const char *name, char format, linkedList *titleList,
                                        linkedList *lineList, unsigned itemCount,
                                        linkedList *fileLineList, LiC_lineEntry *sectionLine) {
    auto *s = static_cast<LiC_sectionEntry *>(std::calloc(1, sizeof(LiC_sectionEntry)));
    if (s == nullptr || (s->name = putstr_(name)) == nullptr) {
        std::free(s);
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_createTempSection", "calloc");
        return nullptr;
    }
    s->format = format;
    s->titleList = titleList;
    s->lineList = lineList;
    s->itemCount = itemCount;
    s->fileLineList = fileLineList;
    s->sectionLine = sectionLine;
    s->titleCount = 0;
    return s;
}

LiC_itemEntry *LiC_createTempItem(LiC_sectionEntry *section, LiC_lineEntry *line,
                                  linkedList *valueList) {
    auto *item = static_cast<LiC_itemEntry *>(std::calloc(1, sizeof(LiC_itemEntry)));
    if (item == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_createTempItem", "calloc");
        return nullptr;
    }
    item->section = section;
    item->line = line;
    item->valueList = valueList;
    return item;
}

int LiC_countTitles(LiC_sectionEntry *section) {
    if (section == nullptr)
        return -1;
    int n = 0;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(section->titleList); e != nullptr;
         e = LiC_next(section->titleList, e))
        if (e->type == LIC_TOK_WORD)
            ++n;
    section->titleCount = n;
    return 0;
}

int LiC_isWordOrValue(const LiC_itemInfoEntry *entry) {
    return entry == nullptr || entry->type == LIC_TOK_WORD || entry->type == LIC_TOK_VALUE ? 0 : -1;
}

int LiC_countWordsBetween(linkedList *list, LiC_itemInfoEntry *begin, LiC_itemInfoEntry *end) {
    if (begin == nullptr || end == nullptr)
        return 0;
    int n = 0;
    for (auto *e = begin; e != nullptr; e = LiC_next(list, e)) {
        if (e->type == LIC_TOK_WORD || e->type == LIC_TOK_VALUE)
            ++n;
        if (e == end)
            break;
    }
    return n;
}

int LiC_needsParentheses(const char *text) {
    if (text == nullptr)
        return -1;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\b'; };
    std::size_t b = 0, e = std::strlen(text);
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    for (std::size_t i = b; i < e; ++i)
        if (blank(text[i]) || text[i] == '[')
            return 0;
    return -1;
}

void LiC_cutCommentsInArray(char **texts, int count) {
    for (int i = 0; texts != nullptr && i < count; ++i) {
        if (texts[i] == nullptr || texts[i][0] == '\0')
            continue;
        if (char *hash = std::strchr(texts[i], '#'); hash != nullptr)
            *hash = '\0';
        std::size_t n = std::strlen(texts[i]);
        while (n > 0 && LiC_isSpace(static_cast<unsigned char>(texts[i][n - 1])))
            texts[i][--n] = '\0';
    }
}
