// Member edits of the configuration model: adding members to and removing
// them from list values, keeping the value's layout.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/group_order.h"
#include "batchlib/liveconf/model_edits.h"
#include "batchlib/liveconf/model_log.h"
#include "batchlib/liveconf/value_layout.h"

namespace {

bool memberIsGroupKey(const char *key) {
    return std::strcmp(key, "GROUP_MEMBER") == 0 || std::strcmp(key, "GROUP_ADMIN") == 0 ||
           std::strcmp(key, "ADMIN") == 0;
}

// The member range of a key: the list holding the members and its
// [first, stop) range.  An unbracketed vertical value is wrapped first.
struct LiC_memberRange {
    linkedList *list = nullptr;
    LiC_itemInfoEntry *first = nullptr;
    LiC_itemInfoEntry *stop = nullptr;  // null: the list's end
    bool horizontalPlain = false;
};

int memberRangeOf(LiC_itemEntry *item, const char *key, LiC_itemInfoEntry *begin,
                  LiC_itemInfoEntry *end, LiC_memberRange &range) {
    if (begin == end && LiC_isBracketValue(key, begin) == 0) {
        range.list = static_cast<linkedList *>(begin->data);
        LiC_removeDashValues(range.list);
        range.first = LiC_first<LiC_itemInfoEntry>(range.list);
        range.stop = nullptr;
        return 0;
    }
    if (item->section->format == 'V') {
        LiC_itemInfoEntry *wrapped = LiC_createMuliValueList(item->valueList, begin, end);
        if (wrapped == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", "LiC_addMember", "LiC_contructMultiValueEntry");
            return -1;
        }
        range.list = static_cast<linkedList *>(wrapped->data);
        for (auto *e = LiC_first<LiC_itemInfoEntry>(range.list); e != nullptr;) {
            auto *next = LiC_next(range.list, e);
            if (LiC_isValueEntry(e) && LiC_isEmptyValue(e) == 0) {
                listRemoveEntry(range.list, LiC_link(e));
                LiC_freeItemInfoEntry(LiC_link(e));
            }
            e = next;
        }
        range.first = LiC_first<LiC_itemInfoEntry>(range.list);
        range.stop = nullptr;
        return 0;
    }
    range.list = item->valueList;
    range.first = LiC_prev(item->valueList, begin);
    range.stop = LiC_next(item->valueList, end);
    range.horizontalPlain = true;
    return 0;
}

// The key entry of a horizontal value, searching back from its first value.
LiC_itemInfoEntry *memberKeyBefore(linkedList *list, LiC_itemInfoEntry *value) {
    for (auto *e = LiC_prev(list, value); e != nullptr; e = LiC_prev(list, e)) {
        if (e->type == LIC_TOK_KEY)
            return e;
        if (LiC_isValueEntry(e) && e->type != LIC_TOK_VALUE)
            return nullptr;
    }
    return nullptr;
}

}  // namespace

int LiC_memberEquals(const char *cmpKey, LiC_itemInfoEntry *member, LiC_itemInfoEntry *entry,
                     linkedList *list) {
    if (member == nullptr || entry == nullptr)
        return -1;
    if (member->isList != entry->isList)
        return -1;
    if (member->isList)
        return LiC_cmpItemInfoText(static_cast<linkedList *>(member->data),
                                   static_cast<linkedList *>(entry->data));
    if (cmpKey != nullptr && std::strcmp(cmpKey, "GROUP_MEMBER@HostGroup") == 0 &&
        list != nullptr) {
        auto *next = LiC_next(list, member);
        auto *prev = LiC_prev(list, member);
        if ((next != nullptr && next->isList) || (prev != nullptr && prev->isList))
            return -1;
    }
    return LiC_getAttrCmpFunc(cmpKey)(static_cast<char *>(member->data),
                                      static_cast<char *>(entry->data)) == 1
               ? 0
               : -1;
}

LiC_itemInfoEntry *LiC_itemInfoListExist(const char *cmpKey, linkedList *list,
                                         LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                                         LiC_itemInfoEntry *entry) {
    if (list == nullptr || first == nullptr || entry == nullptr) {
        logMessage(LOG_ERR, "%s: null begin, end or existItemInfoEntry", "LiC_itemInfoListExist");
        return nullptr;
    }
    if (!LiC_isValueEntry(entry))
        return nullptr;
    for (auto *e = first; e != nullptr && e != stop; e = LiC_next(list, e))
        if (LiC_isValueEntry(e) && LiC_memberEquals(cmpKey, e, entry, list) == 0)
            return e;
    LiC_logDebug("%s: item not found", "LiC_itemInfoListExist");
    return nullptr;
}

int LiC_insertMember(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                     int perLine, int width, LiC_itemInfoEntry *entry) {
    if (list == nullptr || entry == nullptr)
        return -1;
    if (first == nullptr) {
        first = LiC_first<LiC_itemInfoEntry>(list);
        stop = nullptr;
    }
    LiC_itemInfoEntry *last =
        stop != nullptr ? LiC_prev(list, stop) : LiC_last<LiC_itemInfoEntry>(list);
    bool passedClose = false;
    LiC_itemInfoEntry *lastMember = nullptr, *anchor = nullptr;
    int onLine = 0;
    for (auto *e = last; e != nullptr; e = LiC_prev(list, e)) {
        if (!passedClose && e->type == LIC_TOK_BRACKET && e->data != nullptr &&
            (std::strcmp(static_cast<char *>(e->data), ")") == 0 ||
             std::strcmp(static_cast<char *>(e->data), "]") == 0)) {
            passedClose = true;
        } else if (LiC_isValueEntry(e)) {
            if (lastMember == nullptr)
                lastMember = e;
            ++onLine;
        } else if (e->type == LIC_TOK_NEWLINE && lastMember != nullptr) {
            break;
        } else if (e->type == LIC_TOK_BRACKET && lastMember == nullptr) {
            anchor = e;
            break;
        }
        if (e == first)
            break;
    }
    if (lastMember != nullptr)
        anchor = lastMember;
    if (anchor == nullptr)
        anchor = first;
    if (lastMember != nullptr && perLine > 0 && onLine >= perLine) {
        LiC_itemInfoEntry *brk = LiC_insertLineBreak(list, lastMember, width);
        if (brk == nullptr)
            return -1;
        listInsertEntryAfter(list, LiC_link(brk), LiC_link(entry));
        return 0;
    }
    LiC_itemInfoEntry *blank = LiC_putTempItemEntry(LIC_TOK_BLANKS, " ", nullptr);
    if (blank == nullptr)
        return -1;
    listInsertEntryAfter(list, LiC_link(anchor), LiC_link(blank));
    listInsertEntryAfter(list, LiC_link(blank), LiC_link(entry));
    return 0;
}

int LiC_addMember(sectKey *keyList, liveConfReq *req) {
    static const char fn[] = "LiC_addMember";
    if (keyList == nullptr || req == nullptr) {
        logMessage(LOG_ERR, "%s: null keyList or liveReq", fn);
        return -1;
    }
    LiC_itemEntry *item = LiC_findItemByName(req->object_type, req->identity);
    if (item == nullptr) {
        logMessage(LOG_ERR, "%s: invalid hEntPtr", fn);
        return -1;
    }
    for (int i = 0; keyList[i].key != nullptr; ++i) {
        const char *key = keyList[i].key;
        const char *value = keyList[i].value;
        if (LiC_isNameKey(key) == 0 || value == nullptr)
            continue;
        if (memberIsGroupKey(key) &&
            LiC_orderGroup(req->identity, value, req->object_type, 0) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_orderGroup");
            return -1;
        }
        LiC_itemInfoEntry *begin = nullptr, *end = nullptr;
        if (LiC_findEntryFromItem(item, key, &begin, &end) != 0) {
            if (LiC_addNewKeyToSection(item, key, value) != 0) {
                logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_addNewKeyToSection");
                return -1;
            }
            continue;
        }
        if (item->section->format == 'H' && memberKeyBefore(item->valueList, begin) == nullptr) {
            logMessage(LOG_ERR, "%s: can't find the key:<%s>", fn, key);
            return -1;
        }
        const std::string cmpKey = LiC_getItemKey(req->object_type, key) != nullptr
                                       ? LiC_getItemKey(req->object_type, key)
                                       : key;
        LiC_memberRange range;
        if (memberRangeOf(item, key, begin, end, range) != 0)
            return -1;
        const int perLine = LiC_calcPopularNumber(range.list, range.first, range.stop);
        const int width = LiC_calcIndentWidth(range.list, range.first, range.stop);
        linkedList *cut = LiC_createBracketValue(item->section, value);
        if (cut == nullptr)
            return -1;
        for (auto *e = LiC_first<LiC_itemInfoEntry>(cut); e != nullptr;) {
            auto *next = LiC_next(cut, e);
            if (!LiC_isValueEntry(e)) {
                e = next;
                continue;
            }
            listRemoveEntry(cut, LiC_link(e));
            LiC_itemInfoEntry *old =
                LiC_itemInfoListExist(cmpKey.c_str(), range.list, range.first, range.stop, e);
            if (old != nullptr) {
                e->type = old->type;
                std::free(e->title);
                e->title = old->title;
                old->title = nullptr;
                listInsertEntryAfter(range.list, LiC_link(old), LiC_link(e));
                if (range.first == old)
                    range.first = e;
                listRemoveEntry(range.list, LiC_link(old));
                LiC_freeItemInfoEntry(LiC_link(old));
            } else {
                if (item->section->format == 'H')
                    e->type = LIC_TOK_VALUE;
                if (LiC_insertMember(range.list, range.first, range.stop, perLine, width, e) != 0)
                    LiC_freeItemInfoEntry(LiC_link(e));
            }
            e = next;
        }
        LiC_destroyValueList(cut);
    }
    return 0;
}

void LiC_tidySeparators(linkedList *list, LiC_itemInfoEntry *before, LiC_itemInfoEntry *start) {
    if (list == nullptr)
        return;
    auto afterBlanksIsContinuation = [&](LiC_itemInfoEntry *newline) {
        auto *p = LiC_prev(list, newline);
        while (p != nullptr && (p->type == LIC_TOK_BLANKS || p->type == LIC_TOK_TABS))
            p = LiC_prev(list, p);
        return p != nullptr && p->type == LIC_TOK_CONTINUATION;
    };
    // Where the run of separators begins: walking back from the place.
    LiC_itemInfoEntry *runStart = nullptr;
    bool afterOpen = false;
    for (LiC_itemInfoEntry *e = before;; e = LiC_prev(list, e)) {
        if (e == nullptr) {
            runStart = LiC_first<LiC_itemInfoEntry>(list);
            break;
        }
        if (e == start) {
            runStart = LiC_next(list, e);
            afterOpen = e->type == LIC_TOK_EQUAL || e->type == LIC_TOK_BRACKET;
            break;
        }
        if (LiC_isValueEntry(e))
            return;
        if (e->type == LIC_TOK_EQUAL || e->type == LIC_TOK_BRACKET) {
            runStart = LiC_next(list, e);
            afterOpen = true;
            break;
        }
        if (e->type == LIC_TOK_NEWLINE) {
            runStart = afterBlanksIsContinuation(e) ? LiC_next(list, e) : e;
            break;
        }
    }
    // Where it ends: walking forward from the place.
    bool noted = false;
    LiC_itemInfoEntry *runEnd = nullptr;  // exclusive; null is the list's end
    for (auto *f = before != nullptr ? LiC_next(list, before) : LiC_first<LiC_itemInfoEntry>(list);;
         f = LiC_next(list, f)) {
        if (f == nullptr)
            break;
        if (LiC_isValueEntry(f))
            return;
        if (f->type == LIC_TOK_CONTINUATION)
            noted = true;
        if (f->type == LIC_TOK_BRACKET) {
            runEnd = f;
            break;
        }
        if (f->type == LIC_TOK_NEWLINE) {
            if (afterBlanksIsContinuation(f)) {
                runEnd = LiC_next(list, f);
                noted = true;
            } else {
                runEnd = f;
            }
            break;
        }
    }
    if (afterOpen) {
        auto *g = runEnd;
        while (g != nullptr && !LiC_isValueEntry(g) && g->type != LIC_TOK_BRACKET &&
               g->type != LIC_TOK_KEY)
            g = LiC_next(list, g);
        if (g != nullptr && LiC_isValueEntry(g))
            runEnd = g;
    }
    if (!noted && runStart != nullptr) {
        // A continuation before the run joins the lines around the place.
        for (auto *g = LiC_prev(list, runStart);
             g != nullptr && g != start && !LiC_isValueEntry(g) && g->type != LIC_TOK_EQUAL &&
             g->type != LIC_TOK_BRACKET;
             g = LiC_prev(list, g))
            if (g->type == LIC_TOK_CONTINUATION) {
                runStart = g;
                break;
            }
    }
    if (runStart != nullptr && runStart != runEnd)
        LiC_removeEntries(list, runStart, runEnd, nullptr);
}

int LiC_rmOneKeyInItem(LiC_itemEntry *item, const char *cmpKey, const char *key,
                       const char *members) {
    static const char fn[] = "LiC_rmOneKeyInItem";
    LiC_itemInfoEntry *begin = nullptr, *end = nullptr;
    if (item == nullptr || key == nullptr || members == nullptr)
        return -1;
    if (LiC_findEntryFromItem(item, key, &begin, &end) != 0) {
        LiC_logDebug("%s: can't find the key:<%s>", fn, key);
        return 0;
    }
    const bool horizontal = item->section->format == 'H';
    if (horizontal) {
        // The key's logical line must end with a newline before the next key.
        bool newline = false, continued = false;
        for (auto *e = LiC_next(item->valueList, end); e != nullptr && e->type != LIC_TOK_KEY;
             e = LiC_next(item->valueList, e)) {
            if (e->type == LIC_TOK_CONTINUATION)
                continued = true;
            else if (e->type == LIC_TOK_NEWLINE && !continued) {
                newline = true;
                break;
            } else if (e->type == LIC_TOK_NEWLINE) {
                continued = false;
            }
        }
        auto *prev = LiC_prev(item->valueList, begin);
        if (!newline || (prev != nullptr && prev->type == LIC_TOK_KEY)) {
            logMessage(LOG_ERR, "%s: the value of the key <%s> doesn't contain the line feed", fn,
                       key);
            return -1;
        }
        if (memberKeyBefore(item->valueList, begin) == nullptr) {
            logMessage(LOG_ERR, "%s: can't find the key:<%s>", fn, key);
            return -1;
        }
    }
    LiC_memberRange range;
    if (memberRangeOf(item, key, begin, end, range) != 0)
        return -1;
    if (range.horizontalPlain)
        while (range.stop != nullptr && range.stop->type != LIC_TOK_BRACKET &&
               range.stop->type != LIC_TOK_NEWLINE)
            range.stop = LiC_next(range.list, range.stop);
    linkedList *cut = LiC_createBracketValue(item->section, members);
    if (cut == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createBracketValue");
        return -1;
    }
    const bool fairshare = std::strcmp(key, "FAIRSHARE") == 0;
    for (auto *r = LiC_first<LiC_itemInfoEntry>(cut); r != nullptr; r = LiC_next(cut, r)) {
        if (!LiC_isValueEntry(r))
            continue;
        LiC_itemInfoEntry *found;
        while ((found = LiC_itemInfoListExist(cmpKey, range.list, range.first, range.stop, r)) !=
               nullptr) {
            int members = 0;
            for (auto *e = range.first; e != nullptr && e != range.stop;
                 e = LiC_next(range.list, e))
                if (LiC_isValueEntry(e))
                    ++members;
            if (members <= 1) {
                if (!horizontal) {
                    // The vertical value becomes the placeholder.
                    LiC_itemInfoEntry *holder =
                        LiC_findEntryFromItem(item, key, &begin, &end) == 0 ? begin : nullptr;
                    if (holder != nullptr) {
                        if (holder->isList)
                            LiC_destroyValueList(static_cast<linkedList *>(holder->data));
                        else
                            std::free(holder->data);
                        holder->isList = 0;
                        holder->data = putstr_("-");
                    }
                } else if (fairshare) {
                    listRemoveEntry(range.list, LiC_link(found));
                    LiC_freeItemInfoEntry(LiC_link(found));
                    for (auto *e = range.first; e != nullptr && e != range.stop;) {
                        auto *next = LiC_next(range.list, e);
                        if (e->type == LIC_TOK_BLANKS || e->type == LIC_TOK_TABS) {
                            listRemoveEntry(range.list, LiC_link(e));
                            LiC_freeItemInfoEntry(LiC_link(e));
                        }
                        e = next;
                    }
                } else {
                    LiC_removeKeyLine(item->valueList, key);
                }
                LiC_destroyValueList(cut);
                return 0;
            }
            LiC_itemInfoEntry *before = LiC_prev(range.list, found);
            auto *after = LiC_next(range.list, found);
            if (range.first == found)
                range.first = after;
            listRemoveEntry(range.list, LiC_link(found));
            LiC_freeItemInfoEntry(LiC_link(found));
            if ((std::strcmp(key, "GROUP_ADMIN") == 0 || std::strcmp(key, "ADMIN") == 0) &&
                after != nullptr && after != range.stop && after->isList) {
                auto *next = LiC_next(range.list, after);
                listRemoveEntry(range.list, LiC_link(after));
                LiC_freeItemInfoEntry(LiC_link(after));
                after = next;
            }
            while (after != nullptr && after != range.stop &&
                   (after->type == LIC_TOK_BLANKS || after->type == LIC_TOK_TABS)) {
                auto *next = LiC_next(range.list, after);
                if (range.first == after)
                    range.first = next;
                listRemoveEntry(range.list, LiC_link(after));
                LiC_freeItemInfoEntry(LiC_link(after));
                after = next;
            }
            LiC_tidySeparators(range.list, before, range.first);
            if (range.first == nullptr)
                break;
        }
    }
    LiC_destroyValueList(cut);
    return 0;
}

int LiC_RmMember(sectKey *keyList, liveConfReq *req) {
    static const char fn[] = "LiC_RmMember";
    if (keyList == nullptr || req == nullptr) {
        logMessage(LOG_ERR, "%s: null keyList or liveReq", fn);
        return -1;
    }
    LiC_itemEntry *item = LiC_findItemByName(req->object_type, req->identity);
    if (item == nullptr) {
        logMessage(LOG_ERR, "%s: invalid hEntPtr", fn);
        return -1;
    }
    for (int i = 0; keyList[i].key != nullptr; ++i) {
        if (LiC_isNameKey(keyList[i].key) == 0 || keyList[i].value == nullptr)
            continue;
        const char *cmp = LiC_getItemKey(req->object_type, keyList[i].key);
        const std::string cmpKey = cmp != nullptr ? cmp : keyList[i].key;
        if (LiC_rmOneKeyInItem(item, cmpKey.c_str(), keyList[i].key, keyList[i].value) != 0)
            return -1;
    }
    return 0;
}
