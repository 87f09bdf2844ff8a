// Object-level edits of the configuration model: create, update, delete
// and set.
#include "batchlib/liveconf/model_edits.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/group_order.h"
#include "batchlib/liveconf/model_log.h"
#include "batchlib/liveconf/persist_state.h"
#include "batchlib/liveconf/value_layout.h"

namespace {

// Set to true by LiC_applyAction just for the update half of action 7. While it is on, LiC_Update
// treats an unknown object as an expected case: it logs at debug level instead of error and raises
// editObjectMissing.
bool editSetMode = false;
// Tells LiC_applyAction why an update failed. LiC_Update raises it in set mode when the lookup
// finds no object, so a bad key list or a failed group check does not lead to a create. Both flags
// are file-wide state, so two edits must not run at the same time.
bool editObjectMissing = false;

// One row of the default table. A value of "()" is a marker that LiC_set2DefaultValue turns into
// an empty bracket list; other values are stored as plain text.
struct LiC_columnDefault {
    const char *column;
    const char *value;
};

// Searched without regard to case by editColumnDefault. A column that is not listed gets "-", so a
// new column needs a row here only when "-" is the wrong filler for it.
const LiC_columnDefault columnDefaults[] = {
    {"MXJ", "()"},         {"model", "!"},   {"type", "!"},    {"server", "1"},
    {"r1m", "()"},         {"mem", "()"},    {"swp", "()"},    {"RESOURCES", "()"},
    {"nd", "()"},          {"REXPRI", "()"}, {"CHKPNT", "()"}, {"DISPATCH_WINDOW", "()"},
    {"EXIT_RATE", "()"},   {"JL/U", "()"},   {"MIG", "()"},    {"io", "()"},
    {"it", "()"},          {"ls", "()"},     {"pg", "()"},     {"r15s", "()"},
    {"r15m", "()"},        {"tmp", "()"},    {"ut", "()"},     {"USER_SHARES", "()"},
    {"GROUP_ADMIN", "()"},
};

// Picks the filler for a cell that has no value of its own. The Host section has its own rule,
// applied before the table: a column xyz gives "()" there but "-" in another section. The section
// may be null, which counts as not Host; the column may not be null.
const char *editColumnDefault(const char *section, const char *column) {
    const bool host = section != nullptr && strcasecmp(section, "Host") == 0;
    // These three Host columns fall through to the table, which gives "!" for model and type and
    // "1" for server.
    if (host && strcasecmp(column, "model") != 0 && strcasecmp(column, "type") != 0 &&
        strcasecmp(column, "server") != 0)
        return "()";
    for (const LiC_columnDefault &row : columnDefaults)
        if (strcasecmp(row.column, column) == 0)
            return row.value;
    return "-";
}

// Keys whose new value must pass LiC_orderGroup before LiC_Update writes it. The match is exact
// and case-sensitive, unlike the column lookup above.
bool editIsGroupKey(const char *key) {
    return std::strcmp(key, "GROUP_MEMBER") == 0 || std::strcmp(key, "GROUP_ADMIN") == 0 ||
           std::strcmp(key, "ADMIN") == 0;
}

// Puts single blanks between touching values of the whole list.
int editSpaceValues(linkedList *list) {
    // The null stop lets the range run to the end of the list. The two zeros stand where
    // LiC_updateOneKeyInItem passes a measured count per line and indent width, since there is no
    // old layout to keep here.
    return LiC_reflowValues(list, LiC_first<LiC_itemInfoEntry>(list), nullptr, 0, 0);
}

// Stores a value into a vertical value entry: one word as plain text, any
// other value as the cut "(...)" list.
int editStoreVertical(LiC_itemInfoEntry *entry, LiC_sectionEntry *section, const char *value) {
    // The value is cut before the entry is touched, so a failure here leaves the old cell contents
    // in place.
    linkedList *cut = LiC_createBracketValue(section, value);
    if (cut == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_updateOneKeyInItem", "LiC_createBracketValue");
        return -1;
    }
    std::string copy = value;
    // A nonzero result selects the plain-text branch, although the name of the call may suggest
    // the opposite.
    const bool plain = LiC_needsParentheses(copy.c_str()) != 0;
    if (plain && LiC_first<LiC_itemInfoEntry>(cut) != nullptr) {
        // Moves the first value out of the cut into the entry. What stays behind in the cut is
        // destroyed below.
        const int rc = LiC_getFirstValidValue(entry, cut);
        if (rc != 0) {
            // An empty cut: the value is the placeholder.
            if (entry->isList)
                LiC_destroyValueList(static_cast<linkedList *>(entry->data));
            else
                std::free(entry->data);
            // isList decides how data is released, by LiC_destroyValueList or by free, so the flag
            // and the pointer must change together.
            entry->isList = 0;
            entry->data = putstr_("-");
        }
        LiC_destroyValueList(cut);
        return 0;
    }
    editSpaceValues(cut);
    if (entry->isList)
        LiC_destroyValueList(static_cast<linkedList *>(entry->data));
    else
        std::free(entry->data);
    // The entry takes over the cut list, which is why this path does not destroy it.
    entry->data = cut;
    entry->isList = 1;
    return 0;
}

}  // namespace

// Returns 0 for a match and -1 otherwise, so callers compare with 0. Any key that contains NAME in
// capitals counts, for example USER_NAME, and a null key does not.
int LiC_isNameKey(const char *key) {
    return key != nullptr && std::strstr(key, "NAME") != nullptr ? 0 : -1;
}

// Returns the first line that stands for a whole section, or null when the file has none.
// LiC_create uses it to put a new section of object type 1 ahead of the existing ones.
LiC_lineEntry *LiC_firstSectionLine(linkedList *lineList) {
    for (auto *l = LiC_first<LiC_lineEntry>(lineList); l != nullptr; l = LiC_next(lineList, l))
        if (l->kind == LIC_LINE_SECTION)
            return l;
    return nullptr;
}

// Replaces whatever the cell holds with the filler for its column. The entry must already be
// initialised, because its old data is released according to isList. A null section is allowed and
// skips the Host rule.
int LiC_set2DefaultValue(LiC_sectionEntry *section, LiC_itemInfoEntry *entry, const char *column) {
    if (entry == nullptr || column == nullptr)
        return -1;
    const char *value = editColumnDefault(section != nullptr ? section->name : nullptr, column);
    if (entry->isList)
        LiC_destroyValueList(static_cast<linkedList *>(entry->data));
    else
        std::free(entry->data);
    // The entry is reset before the new value is built, so an error return below leaves an empty
    // cell and not a pointer to released memory.
    entry->data = nullptr;
    entry->isList = 0;
    if (std::strcmp(value, "()") == 0) {
        // An empty list is stored as two bracket tokens, "(" and ")", and not as a list without
        // entries. The list is attached to the cell only once both tokens are in it.
        linkedList *sub = listCreate("multiValue");
        if (sub == nullptr || LiC_putTempItemEntry(LIC_TOK_BRACKET, "(", sub) == nullptr ||
            LiC_putTempItemEntry(LIC_TOK_BRACKET, ")", sub) == nullptr) {
            LiC_destroyValueList(sub);
            return -1;
        }
        entry->data = sub;
        entry->isList = 1;
        return 0;
    }
    entry->data = putstr_(value);
    return entry->data != nullptr ? 0 : -1;
}

// Tells whether text kept as a comment token, but not starting with #, mentions the key. With the
// key MXJ, the text "  MXJ = 5" gives 1 and "  # MXJ = 5" gives 0. The test is a plain substring
// search, so OLD_MXJ matches as well.
int LiC_keyInRawLine(linkedList *list, const char *key) {
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
        if (e->type != LIC_TOK_COMMENT || e->isList || e->data == nullptr)
            continue;
        const char *t = static_cast<char *>(e->data);
        while (*t == '\b' || *t == '\t' || *t == '\n' || *t == '\f' || *t == ' ' || *t == '\\') ++t;
        if (*t != '#' && std::strstr(t, key) != nullptr)
            return 1;
    }
    return 0;
}

// Finds the newline that ends the logical line holding the first key with NAME in it. A newline
// that follows a continuation token is passed over, because the line goes on after it. Returns
// null when there is no such key or no closing newline.
LiC_itemInfoEntry *LiC_findNameLineEnd(linkedList *list) {
    bool found = false;
    bool continued = false;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
        if (!found) {
            if (e->type == LIC_TOK_KEY && !e->isList &&
                std::strstr(static_cast<char *>(e->data), "NAME") != nullptr)
                found = true;
            continue;
        }
        if (e->type == LIC_TOK_CONTINUATION)
            continued = true;
        else if (e->type == LIC_TOK_NEWLINE) {
            if (!continued)
                return e;
            // The continuation covers just one newline, so the next newline ends the line unless
            // another continuation token comes first.
            continued = false;
        }
    }
    return nullptr;
}

// Removes each logical line whose first key equals the given key, ignoring case. A line that is
// continued over several physical lines goes as a whole. For tokens KEY, value, continuation,
// newline, value, newline, the first newline is skipped and the second one closes the range to
// remove.
void LiC_removeKeyLine(linkedList *list, const char *key) {
    if (list == nullptr || key == nullptr)
        return;
    // Logical lines: from the entry after a line-ending newline to the next
    // line-ending newline.
    LiC_itemInfoEntry *lineStart = LiC_first<LiC_itemInfoEntry>(list);
    bool continued = false;
    for (auto *e = lineStart; e != nullptr;) {
        // The successor is read before anything is removed, because the current entry may be gone
        // by the end of this pass.
        auto *next = LiC_next(list, e);
        if (e->type == LIC_TOK_CONTINUATION)
            continued = true;
        if (e->type == LIC_TOK_NEWLINE && continued) {
            // The last entry closes a line too, so a final line without a newline is still
            // checked.
            continued = false;
        } else if (e->type == LIC_TOK_NEWLINE || next == nullptr) {
            // The line [lineStart, e]: remove it when its key matches.
            bool match = false;
            for (auto *f = lineStart; f != nullptr; f = LiC_next(list, f)) {
                if (f->type == LIC_TOK_KEY) {
                    std::string t;
                    // The key is compared through LiC_entryText and not through the raw data, and
                    // the first key token alone decides for the whole line.
                    LiC_entryText(f, t);
                    match = strcasecmp(t.c_str(), key) == 0;
                    break;
                }
                if (f == e)
                    break;
            }
            // The range runs from lineStart up to but not including next, so next stays valid and
            // becomes the start of the following line.
            if (match)
                LiC_removeEntries(list, lineStart, next, nullptr);
            lineStart = next;
            continued = false;
        }
        e = next;
    }
}

// Adds a key that the item does not have yet. A horizontal section gets one parsed "key=value"
// line in this item. A vertical section gets a whole new column: the title list, the title line
// and every row are extended, with the value in this item's row and the column default in the
// others. An empty value adds nothing and returns 0.
int LiC_addNewKeyToSection(LiC_itemEntry *item, const char *key, const char *value) {
    static const char fn[] = "LiC_addNewKeyToSection";
    if (item == nullptr || key == nullptr || value == nullptr) {
        logMessage(LOG_ERR, "%s: null pItem, key or value", fn);
        return -1;
    }
    if (value[0] == '\0')
        return 0;
    LiC_sectionEntry *section = item->section;
    if (section->format == 'H') {
        linkedList *pair = listCreate("new key-value pair");
        // The pair is built as text and parsed, so the new line consists of the same kinds of
        // token as a line read from the configuration. The newline at the end is part of it.
        const std::string line = std::string(key) + "=" + value + "\n";
        if (pair == nullptr ||
            LiC_fillListWithOneItem(line.c_str(), pair, section, 0, nullptr) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_fillListWithOneItem");
            LiC_destroyValueList(pair);
            return -1;
        }
        LiC_itemInfoEntry *after = nullptr;
        // When raw text in the item mentions the key, the pair goes right behind the NAME line;
        // otherwise, or if no such line is found, it goes to the rear.
        if (LiC_keyInRawLine(item->valueList, key)) {
            after = LiC_findNameLineEnd(item->valueList);
            if (after == nullptr)
                LiC_logDebug(
                    "%s: Cannot find top position for new pair <%s> in this item. Put it in the "
                    "rear.",
                    fn, key);
        }
        if (after != nullptr)
            listInsertListAfter(item->valueList, LiC_link(after), pair);
        else {
            // The new line goes before the section's End line, which the
            // item's text does not hold: append it.
            listAppendList(item->valueList, pair);
        }
        // The entries now belong to the item's list, so just the list head is destroyed and no
        // function for freeing entries is passed.
        listDestroy(pair, nullptr);
        return 0;
    }
    if (section->format != 'V') {
        logMessage(LOG_ERR, "%s: wrong section type <%c>", fn, section->format);
        return -1;
    }
    // A new column: the title and every row.
    LiC_itemInfoEntry *lastTitle = nullptr;
    // The new title must follow the last word, not the last token, so that it stays ahead of the
    // newline that ends the title line.
    for (auto *t = LiC_first<LiC_itemInfoEntry>(section->titleList); t != nullptr;
         t = LiC_next(section->titleList, t))
        if (t->type == LIC_TOK_WORD)
            lastTitle = t;
    // Both tokens are created outside any list, so if one of them is missing the other can be
    // freed with the title list unchanged.
    LiC_itemInfoEntry *tab = LiC_putTempItemEntry(LIC_TOK_TABS, "\t", nullptr);
    LiC_itemInfoEntry *title = LiC_putTempItemEntry(LIC_TOK_WORD, key, nullptr);
    if (tab == nullptr || title == nullptr || lastTitle == nullptr) {
        LiC_freeItemInfoEntry(LiC_link(tab));
        LiC_freeItemInfoEntry(LiC_link(title));
        return -1;
    }
    listInsertEntryAfter(section->titleList, LiC_link(lastTitle), LiC_link(tab));
    listInsertEntryAfter(section->titleList, LiC_link(tab), LiC_link(title));
    ++section->titleCount;
    LiC_confMapping *root = LiC_getConfMapping();
    for (auto *l = LiC_first<LiC_lineEntry>(section->lineList); l != nullptr;
         l = LiC_next(section->lineList, l)) {
        if (l->kind == LIC_LINE_TITLE) {
            // The title line holds its own text copy of the titles. It is rebuilt from titleList,
            // which is why the list has to be extended before this loop runs.
            char *text = LiC_getStringFromItemInfoList(section->titleList);
            if (text == nullptr)
                return -1;
            std::free(l->data);
            l->data = text;
            continue;
        }
        if (l->kind != LIC_LINE_ITEM)
            continue;
        if (l->data == nullptr) {
            logMessage(LOG_ERR, "%s: lineEntry->data null", fn);
            return -1;
        }
        // An item line stores the item's key and not its row text; the row itself is reached
        // through itemTable. Each item line therefore needs a matching table entry, and a missing
        // one stops the edit.
        hEnt *ent = h_getEnt_(root->itemTable, static_cast<char *>(l->data));
        if (ent == nullptr) {
            logMessage(LOG_ERR, "%s: can't find the <%s>", fn, static_cast<char *>(l->data));
            return -1;
        }
        auto *row = static_cast<LiC_itemEntry *>(ent->data);
        if (row == nullptr) {
            logMessage(LOG_ERR, "%s: inValid hEntPtr", fn);
            return -1;
        }
        LiC_itemInfoEntry *lastValue = nullptr;
        // Cells line up with titles by position, so the new cell goes behind the last value of the
        // row and in front of its newline. A row without any value is an error.
        for (auto *e = LiC_first<LiC_itemInfoEntry>(row->valueList); e != nullptr;
             e = LiC_next(row->valueList, e))
            if (e->type == LIC_TOK_VALUE)
                lastValue = e;
        if (lastValue == nullptr) {
            logMessage(LOG_ERR, "%s: not valid value", fn);
            return -1;
        }
        LiC_itemInfoEntry *sep = LiC_putTempItemEntry(LIC_TOK_TABS, "\t", nullptr);
        LiC_itemInfoEntry *cell = LiC_putTempItemEntry(LIC_TOK_VALUE, nullptr, nullptr);
        // The cell keeps its own copy of the column name in title, next to the value in data.
        if (sep == nullptr || cell == nullptr || (cell->title = putstr_(key)) == nullptr) {
            LiC_freeItemInfoEntry(LiC_link(sep));
            LiC_freeItemInfoEntry(LiC_link(cell));
            return -1;
        }
        listInsertEntryAfter(row->valueList, LiC_link(lastValue), LiC_link(sep));
        listInsertEntryAfter(row->valueList, LiC_link(sep), LiC_link(cell));
        // Rows are compared by address, so this item must be the same object that the table holds,
        // as it is when it comes from a lookup.
        const int rc = row == item ? editStoreVertical(cell, section, value)
                                   : LiC_set2DefaultValue(section, cell, key);
        if (rc != 0)
            return -1;
    }
    return 0;
}

// Writes one key of one item. It normalises the value, then adds the key when the item lacks it,
// replaces the cell in a vertical section, or swaps the values in place in a horizontal one. Null
// arguments are ignored and return 0.
int LiC_updateOneKeyInItem(LiC_itemEntry *item, const char *key, const char *value) {
    static const char fn[] = "LiC_updateOneKeyInItem";
    if (item == nullptr || key == nullptr || value == nullptr)
        return 0;
    std::string v = value;
    LiC_sectionEntry *section = item->section;
    const bool fairshare = std::strcmp(key, "FAIRSHARE") == 0;
    // An empty value deletes the key's line in a horizontal section. Two cases differ: a section
    // named Limit stores "-" instead, and FAIRSHARE goes on with the empty text. A vertical cell
    // cannot be deleted, so it becomes "-".
    if (v.empty()) {
        if (section->format == 'H' && !fairshare) {
            if (section->name == nullptr || std::strcmp(section->name, "Limit") != 0) {
                LiC_removeKeyLine(item->valueList, key);
                return 0;
            }
            v = "-";
        } else if (section->format == 'V') {
            v = "-";
        }
    }
    // The brackets are added after the handling of empty values: abc becomes [abc], an empty value
    // becomes [] in a horizontal section and [-] in a vertical one.
    if (fairshare)
        v = "[" + v + "]";
    LiC_itemInfoEntry *begin = nullptr, *end = nullptr;
    if (LiC_findEntryFromItem(item, key, &begin, &end) != 0) {
        if (LiC_addNewKeyToSection(item, key, v.c_str()) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_addNewKeyToSection");
            return -1;
        }
        // Single blanks between touching values of the new key, inside its
        // list for FAIRSHARE and for a vertical list.
        if (LiC_findEntryFromItem(item, key, &begin, &end) == 0) {
            if ((fairshare || section->format == 'V') && begin->isList) {
                auto *sub = static_cast<linkedList *>(begin->data);
                return LiC_reflowValues(sub, LiC_first<LiC_itemInfoEntry>(sub), nullptr, 0, 0);
            }
            return LiC_reflowValues(item->valueList, begin, LiC_next(item->valueList, end), 0, 0);
        }
        return 0;
    }
    linkedList *list = item->valueList;
    if (section->format == 'V')
        return editStoreVertical(begin, section, v.c_str());
    // Horizontal: measure the old layout, cut the new value, put it where
    // the old values stood and re-flow it the same way.
    LiC_itemInfoEntry *stop = LiC_next(list, end);
    int perLine, width;
    // A single entry holding a bracket value has its layout inside its own list, so the count per
    // line and the indent are measured there. Otherwise they are measured over the entries of the
    // item itself. This must happen while the old values still exist.
    if (begin == end && LiC_isBracketValue(key, begin) == 0) {
        auto *sub = static_cast<linkedList *>(begin->data);
        perLine = LiC_calcPopularNumber(sub, LiC_first<LiC_itemInfoEntry>(sub), nullptr);
        width = LiC_calcIndentWidth(sub, LiC_first<LiC_itemInfoEntry>(sub), nullptr);
    } else {
        perLine = LiC_calcPopularNumber(list, begin, stop);
        width = LiC_calcIndentWidth(list, begin, stop);
    }
    // The new value is cut before the old one is removed, so a value that cannot be cut leaves the
    // item as it was.
    linkedList *cut = LiC_createBracketValue(section, v.c_str());
    if (cut == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createBracketValue");
        return -1;
    }
    // The entry before the old values marks where the new ones go. It is null when the values
    // stood at the very front, and the first new entry is then inserted at the front of the list.
    LiC_itemInfoEntry *anchor = LiC_prev(list, begin);
    LiC_removeEntries(list, begin, stop, nullptr);
    LiC_itemInfoEntry *firstNew = nullptr, *lastNew = nullptr;
    LiC_itemInfoEntry *pos = anchor;
    while (true) {
        LiC_itemInfoEntry *e = LiC_putTempItemEntry(LIC_TOK_VALUE, nullptr, nullptr);
        if (e == nullptr)
            break;
        // Each call takes the next value out of the cut, and a nonzero result means that none is
        // left. The entry prepared for it is then unused and is freed.
        if (LiC_getFirstValidValue(e, cut) != 0) {
            LiC_freeItemInfoEntry(LiC_link(e));
            break;
        }
        // Two words in a row, or two lists in a row, get a blank between them; a word next to a
        // list gets none. The values a, b and a list thus come out as a, blank, b, list.
        if (lastNew != nullptr && lastNew->isList == e->isList) {
            LiC_itemInfoEntry *b = LiC_putTempItemEntry(LIC_TOK_BLANKS, " ", nullptr);
            if (b != nullptr) {
                listInsertEntryAfter(list, LiC_link(pos), LiC_link(b));
                pos = b;
            }
        }
        if (pos != nullptr)
            listInsertEntryAfter(list, LiC_link(pos), LiC_link(e));
        else
            listInsertEntryAtFront(list, LiC_link(e));
        pos = e;
        if (firstNew == nullptr)
            firstNew = e;
        lastNew = e;
    }
    LiC_destroyValueList(cut);
    // A cut without any value ends here. The old values are already gone, and there is nothing to
    // lay out.
    if (firstNew == nullptr)
        return 0;
    if (strcasecmp(key, "FAIRSHARE") == 0 && firstNew->isList) {
        auto *sub = static_cast<linkedList *>(firstNew->data);
        return LiC_reflowValues(sub, LiC_first<LiC_itemInfoEntry>(sub),
                                LiC_last<LiC_itemInfoEntry>(sub), perLine, width);
    }
    return LiC_reflowValues(list, firstNew, LiC_next(list, lastNew), perLine, width);
}

// Applies a key list, ended by a null key, to an object that must already exist. Name keys and
// null values are skipped, while an empty value is passed on and handled as a removal or
// placeholder. An empty key list is an error.
int LiC_Update(sectKey *keyList, liveConfReq *req) {
    static const char fn[] = "LiC_Update";
    if (keyList == nullptr || req == nullptr) {
        logMessage(LOG_ERR, "%s: null keylist or liveReq", fn);
        return -1;
    }
    LiC_itemEntry *item = LiC_findItemByName(req->object_type, req->identity);
    if (item == nullptr) {
        if (editSetMode) {
            LiC_logDebug("%s: %s() failed.", fn, "LiC_findItem");
            editObjectMissing = true;
        } else {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_findItem");
        }
        return -1;
    }
    if (keyList[0].key == nullptr) {
        logMessage(LOG_ERR, "%s: nothing in keylist", fn);
        return -1;
    }
    for (int i = 0; keyList[i].key != nullptr; ++i) {
        const char *key = keyList[i].key;
        if (LiC_isNameKey(key) == 0 || keyList[i].value == nullptr)
            continue;
        // The group check runs before the write of the same key. If it fails, the update stops,
        // with the keys earlier in the list already applied.
        if (editIsGroupKey(key) &&
            LiC_orderGroup(req->identity, keyList[i].value, req->object_type, 0) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_orderGroup");
            return -1;
        }
        LiC_updateOneKeyInItem(item, key, keyList[i].value);
    }
    return 0;
}

// Chooses the vertical section that a new row should join, searching from last back to first, both
// included. An item already in the table decides it at once through its own section. Returns null
// when no section of that name lies in the range, and LiC_create then builds a new one.
LiC_sectionEntry *LiC_findSection4NewItem(const char *itemKey, LiC_lineEntry *first,
                                          LiC_lineEntry *last, linkedList *lineList,
                                          const char *sectionName, sectKey *keyList) {
    LiC_confMapping *root = LiC_getConfMapping();
    if (root == nullptr || sectionName == nullptr)
        return nullptr;
    if (itemKey != nullptr) {
        if (hEnt *ent = h_getEnt_(root->itemTable, itemKey); ent != nullptr && ent->data != nullptr)
            return static_cast<LiC_itemEntry *>(ent->data)->section;
    }
    LiC_sectionEntry *chosen = nullptr;
    // Starting below zero lets a section that matches none of the keys still be chosen when there
    // is nothing better.
    int best = -1;
    const bool userGroup = std::strcmp(sectionName, "UserGroup") == 0;
    for (LiC_lineEntry *l = last; l != nullptr; l = LiC_prev(lineList, l)) {
        auto *s = l->kind == LIC_LINE_SECTION ? static_cast<LiC_sectionEntry *>(l->data) : nullptr;
        if (s != nullptr && s->format == 'V' && s->name != nullptr &&
            std::strcmp(s->name, sectionName) == 0) {
            // For UserGroup the columns do not matter: the matching section nearest the end of the
            // range is taken.
            if (userGroup)
                return s;
            int score = 0;
            for (int i = 0; keyList != nullptr && keyList[i].key != nullptr; ++i) {
                if (keyList[i].value == nullptr || keyList[i].value[0] == '\0')
                    continue;
                // The score counts the keys with a value that have a column of exactly that name.
                // The break keeps a repeated title from counting twice.
                for (auto *t = LiC_first<LiC_itemInfoEntry>(s->titleList); t != nullptr;
                     t = LiC_next(s->titleList, t))
                    if (t->type == LIC_TOK_WORD &&
                        std::strcmp(static_cast<char *>(t->data), keyList[i].key) == 0) {
                        ++score;
                        break;
                    }
            }
            // A higher score wins, and on a tie the section with fewer columns. With scores of 2
            // and 2 and column counts of 5 and 3, the one with 3 is taken. On a full tie the
            // section nearer the end stays, because the walk meets it first.
            if (score > best ||
                (score == best && chosen != nullptr && s->titleCount < chosen->titleCount)) {
                best = score;
                chosen = s;
            }
        }
        if (l == first)
            break;
    }
    return chosen;
}

// Builds a row with one default cell for each title and registers it under itemKey. The caller
// fills in the real values afterwards. If the key already has an item, that item is replaced but
// its line is kept, so the row does not move and itemCount does not change.
LiC_itemEntry *LiC_CreateEmptyItemInSection(LiC_sectionEntry *section, const char *itemKey) {
    static const char fn[] = "LiC_CreateEmptyItemInSection";
    LiC_confMapping *root = LiC_getConfMapping();
    if (section == nullptr || section->format != 'V' || itemKey == nullptr || root == nullptr)
        return nullptr;
    LiC_lineEntry *after = nullptr;
    // Searching from the back finds the last comment, title or item line. Inserting behind it
    // keeps the new row ahead of the section's End line.
    for (auto *l = LiC_last<LiC_lineEntry>(section->lineList); l != nullptr;
         l = LiC_prev(section->lineList, l))
        if (l->kind == LIC_LINE_COMMENT || l->kind == LIC_LINE_TITLE || l->kind == LIC_LINE_ITEM) {
            after = l;
            break;
        }
    linkedList *values = listCreate("itemInfoList");
    if (values == nullptr)
        return nullptr;
    bool firstTitle = true;
    for (auto *t = LiC_first<LiC_itemInfoEntry>(section->titleList); t != nullptr;
         t = LiC_next(section->titleList, t)) {
        if (t->type != LIC_TOK_WORD)
            continue;
        if (!firstTitle && LiC_putTempItemEntry(LIC_TOK_BLANKS, "\t", values) == nullptr) {
            LiC_destroyValueList(values);
            return nullptr;
        }
        // The separator goes in front of each cell except the first, so the row does not end with
        // one.
        firstTitle = false;
        LiC_itemInfoEntry *cell = LiC_putTempItemEntry(LIC_TOK_VALUE, nullptr, values);
        if (cell == nullptr || (cell->title = putstr_(static_cast<char *>(t->data))) == nullptr ||
            LiC_set2DefaultValue(section, cell, static_cast<char *>(t->data)) != 0) {
            LiC_destroyValueList(values);
            return nullptr;
        }
    }
    if (LiC_putTempItemEntry(LIC_TOK_NEWLINE, "\n", values) == nullptr) {
        LiC_destroyValueList(values);
        return nullptr;
    }
    int isNew = 0;
    hEnt *ent = h_addEnt_(root->itemTable, itemKey, &isNew);
    if (ent == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "h_addEnt");
        LiC_destroyValueList(values);
        return nullptr;
    }
    LiC_lineEntry *line = nullptr;
    if (!isNew && ent->data != nullptr) {
        auto *old = static_cast<LiC_itemEntry *>(ent->data);
        // The line is saved before the old item is freed, and the new item takes it over.
        line = old->line;
        LiC_freeItemEntry(old);
    } else {
        line = LiC_putTempLineEntry(LIC_LINE_ITEM, itemKey, nullptr);
        if (line == nullptr) {
            // The table entry was created just above and has no item yet, so it is taken out
            // again. Left in place, it would look like an existing object to h_getEnt_.
            h_removeEntKeepData_(root->itemTable, ent);
            LiC_destroyValueList(values);
            return nullptr;
        }
        if (after != nullptr)
            listInsertEntryAfter(section->lineList, LiC_link(after), LiC_link(line));
        else
            listInsertEntryAtBack(section->lineList, LiC_link(line));
        ++section->itemCount;
    }
    LiC_itemEntry *item = LiC_createTempItem(section, line, values);
    if (item == nullptr) {
        LiC_destroyValueList(values);
        return nullptr;
    }
    ent->data = item;
    return item;
}

// Turns the key list into the values of the first item of a new section; keys with a null or empty
// value are left out. For a vertical section, A=1, B empty and C=3 give the title text "A", tab,
// "C" and a row with 1 and 3. The caller owns the returned list and frees *titleText, on failure
// too. A horizontal section leaves *titleText alone.
linkedList *LiC_createItemInfoFromKeyList(sectKey *keyList, LiC_sectionEntry *section,
                                          char **titleText) {
    static const char fn[] = "LiC_createItemInfoFromKeyList";
    if (keyList == nullptr || section == nullptr || titleText == nullptr) {
        logMessage(LOG_ERR, "%s: null input", fn);
        return nullptr;
    }
    linkedList *values = listCreate("itemInfoList");
    if (values == nullptr)
        return nullptr;
    if (section->format == 'H') {
        for (int i = 0; keyList[i].key != nullptr; ++i) {
            if (keyList[i].value == nullptr || keyList[i].value[0] == '\0')
                continue;
            const std::string line = std::string(keyList[i].key) + "=" + keyList[i].value + "\n";
            if (LiC_fillListWithOneItem(line.c_str(), values, section, 0, nullptr) != 0) {
                LiC_destroyValueList(values);
                return nullptr;
            }
        }
        return values;
    }
    std::string title;
    for (int i = 0; keyList[i].key != nullptr; ++i) {
        if (keyList[i].value == nullptr || keyList[i].value[0] == '\0')
            continue;
        title = title.empty() ? keyList[i].key : title + "\t" + keyList[i].key;
        LiC_itemInfoEntry *cell = LiC_putTempItemEntry(LIC_TOK_VALUE, nullptr, values);
        if (cell == nullptr || (cell->title = putstr_(keyList[i].key)) == nullptr ||
            editStoreVertical(cell, section, keyList[i].value) != 0 ||
            LiC_putTempItemEntry(LIC_TOK_TABS, "\t", values) == nullptr) {
            LiC_destroyValueList(values);
            return nullptr;
        }
    }
    // A vertical section cannot exist without columns, so a key list in which no key has a value
    // is refused. The horizontal branch has no such check.
    if (title.empty()) {
        logMessage(LOG_ERR, "%s: not key info", fn);
        LiC_destroyValueList(values);
        return nullptr;
    }
    // The last separator gives way to the row's newline.
    if (auto *last = LiC_last<LiC_itemInfoEntry>(values);
        last != nullptr && last->type == LIC_TOK_TABS) {
        listRemoveEntry(values, LiC_link(last));
        LiC_freeItemInfoEntry(LiC_link(last));
    }
    if (LiC_putTempItemEntry(LIC_TOK_NEWLINE, "\n", values) == nullptr) {
        LiC_destroyValueList(values);
        return nullptr;
    }
    title += "\n";
    *titleText = putstr_(title.c_str());
    section->titleList = listCreate("titleList");
    // The format is switched to T while the title text is parsed into titleList. Both ways out set
    // it back to V, which the other methods rely on.
    section->format = 'T';
    if (*titleText == nullptr || section->titleList == nullptr ||
        LiC_fillListWithOneItem(*titleText, section->titleList, section, 0, nullptr) != 0) {
        section->format = 'V';
        LiC_destroyValueList(values);
        return nullptr;
    }
    LiC_countTitles(section);
    section->format = 'V';
    return values;
}

// Builds the lines of a one-item section in file order: Begin, the title if there is one, the item
// and End. The item line holds the key and not the text of the row. *itemLine points into the
// returned list and is not a separate object to free.
linkedList *LiC_createEntireSectionLineList(const char *sectionName, const char *itemKey,
                                            const char *titleText, LiC_lineEntry **itemLine) {
    static const char fn[] = "LiC_createEntireSectionLineList";
    linkedList *lines = listCreate("sectionLineList");
    if (lines == nullptr)
        return nullptr;
    const std::string begin = std::string("Begin ") + sectionName + "\n";
    const std::string end = std::string("End ") + sectionName + "\n";
    bool ok = LiC_putTempLineEntry(LIC_LINE_BEGIN, begin.c_str(), lines) != nullptr;
    if (ok && titleText != nullptr)
        ok = LiC_putTempLineEntry(LIC_LINE_TITLE, titleText, lines) != nullptr;
    LiC_lineEntry *item = ok ? LiC_putTempLineEntry(LIC_LINE_ITEM, itemKey, lines) : nullptr;
    ok = item != nullptr && LiC_putTempLineEntry(LIC_LINE_END, end.c_str(), lines) != nullptr;
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_putTempLineEntry");
        listDestroy(lines, LiC_freeSectionLine);
        return nullptr;
    }
    if (itemLine != nullptr)
        *itemLine = item;
    return lines;
}

// Creates an object. A vertical one joins a fitting section when there is one, as a default row
// that is then updated key by key. Otherwise a new section with this single item is built,
// registered in itemTable, and placed in the file's line list as the last step.
int LiC_create(sectKey *keyList, liveConfReq *req, char format) {
    static const char fn[] = "LiC_create";
    if (keyList == nullptr || req == nullptr) {
        logMessage(LOG_ERR, "%s: null keyList or liveReq", fn);
        return -1;
    }
    LiC_objectConf *conf = LiC_getObjectConf(req->object_type);
    if (conf == nullptr || conf->sectionName == nullptr) {
        logMessage(LOG_ERR, "%s: object type <%d> of liveReq is wrong", fn, req->object_type);
        return -1;
    }
    const char *identity = req->identity != nullptr ? req->identity : "";
    // The combined length is checked before LiC_getKeyID4Section writes into the fixed-size
    // buffer. A request that is too long is refused without a log line.
    if (std::strlen(identity) + std::strlen(conf->sectionName) > 4350)
        return -1;
    char stored[LIC_NAME_SIZE];
    LiC_getKeyID4Section(identity, conf->sectionName, stored);
    // Table keys have the form name@section, so the same name can exist in sections of different
    // kinds.
    const std::string itemKey = std::string(stored) + "@" + conf->sectionName;
    // Anything other than V or H leaves the choice to the object type: types 0 to 3 and 12 become
    // vertical, the rest horizontal. Type 5 with format 0, for example, gives H.
    char fmt = format;
    if (fmt != 'V' && fmt != 'H')
        fmt =
            (req->object_type >= 0 && req->object_type <= 3) || req->object_type == 12 ? 'V' : 'H';
    LiC_lineListRec *file = LiC_getLineListRec(conf->fileIdentity);
    if (file == nullptr || file->lineList == nullptr) {
        logMessage(LOG_ERR, "%s: fileidentity <%d> is wrong", fn, conf->fileIdentity);
        return -1;
    }
    linkedList *fileLines = file->lineList;
    LiC_lineEntry *userSectionLine = nullptr;
    if (fmt == 'V') {
        LiC_lineEntry *first = LiC_first<LiC_lineEntry>(fileLines);
        LiC_lineEntry *last = LiC_last<LiC_lineEntry>(fileLines);
        // With action 3, an item of type 1 must stand before the section that holds an item of
        // type 0 with the same name, so the search ends just ahead of that section. If nothing
        // precedes it, last is null and a new section is built.
        if (req->actions == 3 && req->object_type == 1) {
            if (LiC_itemEntry *user = LiC_findItemByName(0, identity); user != nullptr) {
                userSectionLine = user->section->sectionLine;
                last = LiC_prev(fileLines, userSectionLine);
            }
        } else if (req->actions == 3 && req->object_type == 0) {
            // The mirror case: an item of type 0 may only join a section at or behind the one that
            // holds the type 1 item of the same name.
            if (LiC_itemEntry *group = LiC_findItemByName(1, identity); group != nullptr)
                first = group->section->sectionLine;
        }
        LiC_sectionEntry *section =
            last != nullptr ? LiC_findSection4NewItem(itemKey.c_str(), first, last, fileLines,
                                                      conf->sectionName, keyList)
                            : nullptr;
        if (section != nullptr) {
            LiC_itemEntry *item = LiC_CreateEmptyItemInSection(section, itemKey.c_str());
            if (item == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createEmptyItemInSection");
                return -1;
            }
            for (int i = 0; keyList[i].key != nullptr; ++i) {
                if (keyList[i].value == nullptr)
                    continue;
                if (LiC_updateOneKeyInItem(item, keyList[i].key, keyList[i].value) != 0) {
                    logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_updateOneKeyInItem");
                    return -1;
                }
            }
            return 0;
        }
    }
    LiC_confMapping *root = LiC_getConfMapping();
    LiC_sectionEntry *section =
        LiC_createTempSection(conf->sectionName, fmt, nullptr, nullptr, 1, fileLines, nullptr);
    if (section == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createTempSection");
        return -1;
    }
    // Clean-up for failures before the section is linked into the file. It returns -1, so callers
    // can return its result directly.
    auto dropSection = [&]() {
        LiC_freeSectionEntry(section);
        return -1;
    };
    // A key that is already registered is refused here. A vertical item that found its section
    // does not get this far; its row was rebuilt above.
    if (h_getEnt_(root->itemTable, itemKey.c_str()) != nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "h_addEnt");
        return dropSection();
    }
    char *titleText = nullptr;
    linkedList *values = LiC_createItemInfoFromKeyList(keyList, section, &titleText);
    if (values == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createItemInfoFromKeyList");
        std::free(titleText);
        return dropSection();
    }
    editSpaceValues(values);
    LiC_lineEntry *itemLine = nullptr;
    section->lineList = LiC_createEntireSectionLineList(
        conf->sectionName, itemKey.c_str(), fmt == 'V' ? titleText : nullptr, &itemLine);
    std::free(titleText);
    if (section->lineList == nullptr) {
        LiC_destroyValueList(values);
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createEntireSectionLineList");
        return dropSection();
    }
    LiC_itemEntry *item = LiC_createTempItem(section, itemLine, values);
    if (item == nullptr) {
        LiC_destroyValueList(values);
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createTempItem");
        return dropSection();
    }
    hEnt *ent = h_addEnt_(root->itemTable, itemKey.c_str(), nullptr);
    if (ent == nullptr) {
        LiC_freeItemEntry(item);
        return dropSection();
    }
    ent->data = item;
    // Both lines are created outside any list and are linked only when both exist, so a failure
    // here does not change the file's lines.
    LiC_lineEntry *sectionLine = LiC_putTempLineEntry(LIC_LINE_SECTION, nullptr, nullptr);
    LiC_lineEntry *empty = LiC_putTempLineEntry(LIC_LINE_EMPTY, "\n", nullptr);
    if (sectionLine == nullptr || empty == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_putTempLineEntry");
        std::free(sectionLine);
        LiC_freeSectionLine(LiC_link(empty));
        return -1;
    }
    sectionLine->data = section;
    section->sectionLine = sectionLine;
    if (req->object_type == 1) {
        // A new section of type 1 goes in front of the section found earlier for the same name, or
        // else in front of the first section. The empty line follows it as a separator. In a file
        // without sections both go to the end.
        LiC_lineEntry *before =
            userSectionLine != nullptr ? userSectionLine : LiC_firstSectionLine(fileLines);
        if (before != nullptr) {
            listInsertEntryBefore(fileLines, LiC_link(before), LiC_link(sectionLine));
            listInsertEntryAfter(fileLines, LiC_link(sectionLine), LiC_link(empty));
            return 0;
        }
        listInsertEntryAtBack(fileLines, LiC_link(sectionLine));
        listInsertEntryAtBack(fileLines, LiC_link(empty));
        return 0;
    }
    // Other types go to the end of the file, so here the empty line comes first and separates the
    // new section from what precedes it.
    listInsertEntryAtBack(fileLines, LiC_link(empty));
    listInsertEntryAtBack(fileLines, LiC_link(sectionLine));
    return 0;
}

// Deletes the object and its numbered companions. The key list is not used. Deleting an object
// that does not exist returns 0.
int LiC_Delete(sectKey *, liveConfReq *req) {
    static const char fn[] = "LiC_Delete";
    if (req == nullptr) {
        logMessage(LOG_ERR, "%s: null keyList or liveReq", fn);
        return -1;
    }
    LiC_objectConf *conf = LiC_getObjectConf(req->object_type);
    if (conf == nullptr || conf->sectionName == nullptr) {
        logMessage(LOG_ERR, "%s: object type <%d> of liveReq", fn, req->object_type);
        return -1;
    }
    LiC_confMapping *root = LiC_getConfMapping();
    const std::string base = req->identity != nullptr ? req->identity : "";
    for (int n = 0;; ++n) {
        // For the identity abc the names tried are abc, abc001, abc002 and so on. The first name
        // that is not found ends the loop, so numbers behind a gap are not reached.
        const std::string name = n == 0 ? base : base + textPrintf("%03d", n);
        hEnt *ent = LiC_findEntryFromHashTbl(req->object_type, name.c_str());
        if (ent == nullptr || ent->data == nullptr)
            return 0;
        auto *item = static_cast<LiC_itemEntry *>(ent->data);
        // The section is read from the item now because it is still needed after the item has been
        // freed.
        LiC_sectionEntry *section = item->section;
        if (item->line != nullptr) {
            // The line leaves the list before it is freed, and itemCount drops with it. That count
            // decides below whether the section still has rows.
            listRemoveEntry(section->lineList, LiC_link(item->line));
            LiC_freeSectionLine(LiC_link(item->line));
            if (section->itemCount > 0)
                --section->itemCount;
        }
        // The table entry is removed without its data, and the item is then freed separately.
        h_removeEntKeepData_(root->itemTable, ent);
        LiC_freeItemEntry(item);
        // Once its last item is gone, the section's line is taken out of the file, so no empty
        // Begin and End block remains.
        if (section->itemCount == 0 && section->sectionLine != nullptr &&
            section->fileLineList != nullptr) {
            listRemoveEntry(section->fileLineList, LiC_link(section->sectionLine));
            LiC_freeLineEntry(LiC_link(section->sectionLine));
        }
    }
}

// Entry point that maps the action code of a request to its edit. Both flags are cleared first, so
// nothing carries over from an earlier request. A null request or an unknown code gives -1.
int LiC_applyAction(sectKey *keyList, liveConfReq *req, char format) {
    editSetMode = false;
    editObjectMissing = false;
    if (req == nullptr)
        return -1;
    switch (req->actions) {
        case 0:
            return LiC_addMember(keyList, req);
        case 1:
            return LiC_RmMember(keyList, req);
        case 2:
            return LiC_Update(keyList, req);
        case 3:
            return LiC_create(keyList, req, format);
        case 4:
        case 5:
            // The second delete code that requests carry is a delete too.
            return LiC_Delete(keyList, req);
        case 7: {
            // Action 7 means update or create. The create runs only when the update failed because
            // the object was missing; any other failure is returned as it is.
            editSetMode = true;
            const int rc = LiC_Update(keyList, req);
            const bool missing = editObjectMissing;
            editSetMode = false;
            if (rc != 0 && missing)
                return LiC_create(keyList, req, format);
            return rc;
        }
        default:
            return -1;
    }
}
