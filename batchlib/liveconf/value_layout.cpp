// Value lists of the configuration model and their layout.
#include "batchlib/liveconf/value_layout.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/model_log.h"

namespace {

// The entry after e in list, or null at the end; stop is reached when it
// equals the next entry.
LiC_itemInfoEntry *layoutNext(linkedList *list, LiC_itemInfoEntry *e) {
    return LiC_next(list, e);
}

}  // namespace

// Null gives false, so the result of a list step past either end can be passed in without a test
// of its own.
bool LiC_isValueEntry(const LiC_itemInfoEntry *e) {
    return e != nullptr && (e->type == LIC_TOK_WORD || e->type == LIC_TOK_VALUE);
}

bool LiC_isPlainValue(const LiC_itemInfoEntry *e) {
    return LiC_isValueEntry(e) && !e->isList;
}

// Appends to out without clearing it, so a caller that passes the same string again gets the texts
// joined. A list entry is walked recursively and contributes the text of every token in its
// sub-list, brackets and blanks included; an entry without data adds nothing.
void LiC_entryText(const LiC_itemInfoEntry *e, std::string &out) {
    if (e == nullptr)
        return;
    if (!e->isList) {
        if (e->data != nullptr)
            out += static_cast<const char *>(e->data);
        return;
    }
    auto *sub = static_cast<linkedList *>(e->data);
    for (auto *s = LiC_first<LiC_itemInfoEntry>(sub); s != nullptr; s = LiC_next(sub, s))
        LiC_entryText(s, out);
}

// On 0, *begin and *end are the first and last value entries of the key, both inclusive, unlike
// the half-open ranges used by the layout functions. When the key has no value, both are left null
// and the result is -1.
int LiC_findEntryFromItem(LiC_itemEntry *item, const char *key, LiC_itemInfoEntry **begin,
                          LiC_itemInfoEntry **end) {
    static const char fn[] = "LiC_findEntryFromItem";
    if (item == nullptr || key == nullptr || begin == nullptr || end == nullptr) {
        logMessage(LOG_ERR, "%s: null pItem, key, begin or end", fn);
        return -1;
    }
    *begin = *end = nullptr;
    linkedList *list = item->valueList;
    const char format = item->section != nullptr ? item->section->format : 0;
    if (format == 'H') {
        // In an 'H' item, key and value tokens share one list, and a value belongs to the key
        // token most recently passed. open is true while that key is the one searched for,
        // compared without regard to case.
        bool open = false;
        LiC_itemInfoEntry *prevBegin = nullptr, *prevEnd = nullptr;
        const bool fairshare = std::strcmp(key, "FAIRSHARE") == 0;
        for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
            if (e->type == LIC_TOK_KEY) {
                std::string text;
                LiC_entryText(e, text);
                if (strcasecmp(text.c_str(), key) == 0) {
                    // The key occurs again: the range found so far is kept aside and the search
                    // starts over, so that the last occurrence having values wins.
                    if (*begin != nullptr) {
                        prevBegin = *begin;
                        prevEnd = *end;
                    }
                    *begin = *end = nullptr;
                    open = true;
                } else {
                    open = false;
                }
                continue;
            }
            if (!open || e->type != LIC_TOK_VALUE)
                continue;
            if (*begin == nullptr) {
                // For FAIRSHARE the range may start only at a list entry; plain values before the
                // first list are passed over. Once begun, the range takes in plain values too.
                if (fairshare && !e->isList)
                    continue;
                *begin = *end = e;
            } else {
                *end = e;
            }
        }
        // The last occurrence of the key had no values, so the range of the earlier one is used.
        // With "K a K" the result is a.
        if (*begin == nullptr && prevBegin != nullptr) {
            *begin = prevBegin;
            *end = prevEnd;
        }
    } else if (format == 'V') {
        // In a 'V' item each value carries its key in title, so no state is needed between tokens.
        // The range runs from the first to the last match, and entries of other kinds may lie
        // between them.
        for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
            if (e->type != LIC_TOK_VALUE || e->title == nullptr || strcasecmp(e->title, key) != 0)
                continue;
            if (*begin == nullptr)
                *begin = e;
            *end = e;
        }
    } else {
        logMessage(LOG_ERR, "%s: section type <%d> is wrong", fn, format);
        return -1;
    }
    if (*begin == nullptr) {
        LiC_logDebug("%s: key named <%s> not found in item", fn, key);
        return -1;
    }
    return 0;
}

// Builds a new value list from value wrapped in round brackets, a null value counting as empty
// text. The caller owns the list; when the tokens cannot be filled in, the partly filled list is
// destroyed and null is returned.
linkedList *LiC_createBracketValue(LiC_sectionEntry *section, const char *value) {
    static const char fn[] = "LiC_createBracketValue";
    std::string copy = value != nullptr ? value : "";
    char *trimmed = LiC_trimBlank(copy.data());
    const std::string text = std::string("(") + trimmed + ")";
    linkedList *list = listCreate("valueList");
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        return nullptr;
    }
    if (LiC_fillListWithOneItem(text.c_str(), list, section, 1, nullptr) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_fillListWithOneItem");
        LiC_destroyValueList(list);
        return nullptr;
    }
    return list;
}

// Replaces the content of entry with the first value found in list. Entry keeps its own type and
// title; the remaining tokens stay in list, which the caller still has to destroy. When list holds
// no value, -1 is returned and entry is unchanged.
int LiC_getFirstValidValue(LiC_itemInfoEntry *entry, linkedList *list) {
    if (entry == nullptr)
        return -1;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
        if (!LiC_isValueEntry(e))
            continue;
        listRemoveEntry(list, LiC_link(e));
        // The old content is released according to its kind while isList still describes it; the
        // flag is overwritten just below.
        if (entry->isList)
            LiC_destroyValueList(static_cast<linkedList *>(entry->data));
        else
            std::free(entry->data);
        entry->data = e->data;
        entry->isList = e->isList;
        // Only the title and the shell of the taken token are freed, because its data now belongs
        // to entry.
        std::free(e->title);
        std::free(e);
        return 0;
    }
    return -1;
}

// Moves the tokens from first through last, last included, into a new sub-list between "(" and
// ")", and returns the list entry that holds it. With a null last only first is moved; with a null
// first the brackets stay empty and the new entry is not linked into any list.
LiC_itemInfoEntry *LiC_createMuliValueList(linkedList *list, LiC_itemInfoEntry *first,
                                           LiC_itemInfoEntry *last) {
    static const char fn[] = "LiC_createMuliValueList";
    auto *entry = static_cast<LiC_itemInfoEntry *>(std::calloc(1, sizeof(LiC_itemInfoEntry)));
    linkedList *sub = listCreate("multiValue");
    if (entry == nullptr || sub == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "listCreate");
        std::free(entry);
        if (sub != nullptr)
            listDestroy(sub, nullptr);
        return nullptr;
    }
    entry->type = LIC_TOK_VALUE;
    entry->isList = 1;
    entry->data = sub;
    if (LiC_putTempItemEntry(LIC_TOK_BRACKET, "(", sub) == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_putTempItemEntry");
        LiC_freeItemInfoEntry(LiC_link(entry));
        return nullptr;
    }
    // The wrapper has to be linked in while first is still in list, since first marks the position
    // and the loop below takes it away.
    if (first != nullptr && list != nullptr)
        listInsertEntryBefore(list, LiC_link(first), LiC_link(entry));
    LiC_itemInfoEntry *moved = nullptr;
    if (first != nullptr) {
        LiC_itemInfoEntry *e = first;
        while (e != nullptr) {
            // The successor is read before the token is unlinked, because the move to sub rewrites
            // the token's links. Reaching last gives null, which ends the loop.
            LiC_itemInfoEntry *next = last != nullptr && e != last ? LiC_next(list, e) : nullptr;
            listRemoveEntry(list, LiC_link(e));
            listInsertEntryAtBack(sub, LiC_link(e));
            moved = e;
            e = next;
        }
    }
    if (LiC_putTempItemEntry(LIC_TOK_BRACKET, ")", sub) == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_putTempItemEntry");
        return nullptr;
    }
    // The key name moves up from the last wrapped token to the wrapper, and that token becomes a
    // plain word. A search by title, as LiC_findEntryFromItem does for 'V' items, then finds the
    // wrapper.
    if (moved != nullptr && moved->title != nullptr) {
        entry->title = moved->title;
        moved->title = nullptr;
        moved->type = LIC_TOK_WORD;
    }
    return entry;
}

// The result is a status and not a truth value: 0 means bracketed, -1 means not. A nested list
// entry is enough; otherwise an opening round bracket is looked for, and for FAIRSHARE a square
// one also counts.
int LiC_isBracketValue(const char *key, LiC_itemInfoEntry *entry) {
    if (entry == nullptr || !entry->isList)
        return -1;
    const bool fairshare = key != nullptr && std::strcmp(key, "FAIRSHARE") == 0;
    auto *sub = static_cast<linkedList *>(entry->data);
    for (auto *e = LiC_first<LiC_itemInfoEntry>(sub); e != nullptr; e = LiC_next(sub, e)) {
        if (e->isList)
            return 0;
        if (e->type == LIC_TOK_BRACKET && e->data != nullptr) {
            const char c = static_cast<char *>(e->data)[0];
            if (c == '(' || (fairshare && c == '['))
                return 0;
        }
    }
    return -1;
}

// Returns 0 for an empty value and -1 for one with content. The placeholders "-" and "!" count as
// empty, also when they come from a joined sub-list.
int LiC_isEmptyValue(LiC_itemInfoEntry *entry) {
    if (entry == nullptr)
        return -1;
    std::string text;
    LiC_entryText(entry, text);
    int len = 0;
    const char *start = LiC_trimName(text.c_str(), &len);
    if (start == nullptr)
        return 0;
    const std::string core(start, static_cast<std::size_t>(len));
    return core == "-" || core == "!" ? 0 : -1;
}

// Finds how many values per line a wrapped range uses, so that new text can follow the same
// layout. A range without a newline token gives 0, meaning that there is no wrapping to imitate.
// Lines without values are not counted.
int LiC_calcPopularNumber(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop) {
    int newlines = 0;
    std::map<int, int> counts;
    int current = 0;
    for (auto *e = first; e != nullptr && e != stop; e = layoutNext(list, e)) {
        if (e->type == LIC_TOK_NEWLINE) {
            ++newlines;
            if (current > 0)
                ++counts[current];
            current = 0;
        } else if (LiC_isValueEntry(e)) {
            ++current;
        }
    }
    if (newlines == 0)
        return 0;
    // The last line has no newline token behind it within the range, so its count is added here.
    if (current > 0)
        ++counts[current];
    int best = 0, bestTimes = 0;
    bool repeated = false;
    for (const auto &[count, times] : counts) {
        if (times >= 2)
            repeated = true;
    }
    // When some count occurs at least twice, the most frequent one wins, and the larger one on a
    // tie: lines of 3, 3 and 5 values give 3, lines of 2, 2, 4 and 4 give 4. When no count
    // repeats, the largest wins: 4, 2 and 1 give 4.
    for (const auto &[count, times] : counts) {
        if (repeated) {
            if (times > bestTimes || (times == bestTimes && count > best)) {
                best = count;
                bestTimes = times;
            }
        } else if (count > best) {
            best = count;
        }
    }
    return best;
}

// Measures the indentation of the last line of the range: it walks back from the end to a newline
// token, then adds up the widths of the tokens from there to the first value or bracket. A range
// whose line does not start at such a newline gives 0.
int LiC_calcIndentWidth(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop) {
    if (first == nullptr)
        return 0;
    LiC_itemInfoEntry *e =
        stop != nullptr ? LiC_prev(list, stop) : LiC_last<LiC_itemInfoEntry>(list);
    // The entry just before first is still examined, because the newline that starts the line of
    // the first value may lie there. It is null when first heads the list, and the walk then ends
    // at the list's head.
    LiC_itemInfoEntry *limit = LiC_prev(list, first);
    bool passedValues = false;
    LiC_itemInfoEntry *reached = nullptr;
    for (; e != nullptr; e = LiC_prev(list, e)) {
        reached = e;
        if (!passedValues) {
            if (LiC_isValueEntry(e)) {
                if (e == limit)
                    break;
                continue;
            }
            passedValues = true;
        }
        if (e->type == LIC_TOK_NEWLINE)
            break;
        if (e->type == LIC_TOK_BRACKET && !e->isList && e->data != nullptr &&
            static_cast<char *>(e->data)[0] == '(')
            break;
        if (e == limit)
            break;
    }
    // The walk ended at a bracket, at the limit or at the head of the list, so the values follow
    // other text on their line and have no indentation of their own.
    if (reached == nullptr || reached->type != LIC_TOK_NEWLINE)
        return 0;
    int width = 0;
    for (auto *f = LiC_next(list, reached); f != nullptr && f != stop; f = LiC_next(list, f)) {
        if (LiC_isValueEntry(f) || f->type == LIC_TOK_BRACKET)
            break;
        if (f->isList) {
            width += LiC_listTextLength(static_cast<linkedList *>(f->data));
        } else if (f->type == LIC_TOK_TABS) {
            // A tab token counts as 8 columns: a newline, one tab token and two blanks before the
            // value give 10.
            width += 8;
        } else if (f->data != nullptr) {
            width += static_cast<int>(std::strlen(static_cast<char *>(f->data)));
        }
    }
    return width;
}

// Inserts a blank, a backslash, a newline and width blanks behind after, and returns the last
// token inserted, so that the caller can go on from there.
LiC_itemInfoEntry *LiC_insertLineBreak(linkedList *list, LiC_itemInfoEntry *after, int width) {
    static const char fn[] = "LiC_insertLineBreak";
    if (list == nullptr || after == nullptr)
        return nullptr;
    const std::string pad(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
    const struct {
        int type;
        const char *text;
    } parts[] = {{LIC_TOK_BLANKS, " "},
                 {LIC_TOK_CONTINUATION, "\\"},
                 {LIC_TOK_NEWLINE, "\n"},
                 {LIC_TOK_BLANKS, pad.c_str()}};
    LiC_itemInfoEntry *pos = after;
    for (const auto &part : parts) {
        // With a width of 0 or less the padding is empty; no token is made for it and the newline
        // token is the one returned.
        if (part.text[0] == '\0')
            continue;
        LiC_itemInfoEntry *e = LiC_putTempItemEntry(part.type, part.text, nullptr);
        if (e == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_putTempItemEntry");
            return nullptr;
        }
        listInsertEntryAfter(list, LiC_link(pos), LiC_link(e));
        pos = e;
    }
    return pos;
}

// Works in two passes: the first separates touching values by blanks, the second breaks the line
// after every perLine values. It returns 0 on success and -1 when a token could not be made. A
// perLine of 0 or less leaves the existing breaks alone.
int LiC_reflowValues(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                     int perLine, int width) {
    if (list == nullptr)
        return 0;
    // Without a range the whole list is taken except its last entry, which serves as stop. In a
    // list made by LiC_createMuliValueList that entry is the closing bracket.
    if (first == nullptr) {
        first = LiC_first<LiC_itemInfoEntry>(list);
        stop = LiC_last<LiC_itemInfoEntry>(list);
    }
    // Single blanks between touching values.
    for (auto *e = first; e != nullptr && e != stop;) {
        auto *next = LiC_next(list, e);
        if (next == nullptr || next == stop)
            break;
        if (LiC_isValueEntry(e) && LiC_isValueEntry(next)) {
            // Two plain values or two lists get a blank between them. A plain value directly
            // followed by a list stays joined, as in name[...].
            bool blank = e->isList == next->isList;
            // A list followed by a plain value is separated only when both sides look like a name
            // with its list: in a[..]b[..] a blank goes before b, while a[..]b stays as it is.
            if (e->isList && !next->isList) {
                auto *before = LiC_prev(list, e);
                auto *after = LiC_next(list, next);
                blank = e != first && next != stop && LiC_isPlainValue(before) &&
                        after != nullptr && LiC_isValueEntry(after) && after->isList;
            }
            if (blank) {
                LiC_itemInfoEntry *b = LiC_putTempItemEntry(LIC_TOK_BLANKS, " ", nullptr);
                if (b == nullptr)
                    return -1;
                listInsertEntryAfter(list, LiC_link(e), LiC_link(b));
            }
        }
        e = next;
    }
    if (perLine <= 0)
        return 0;
    int count = 0;
    for (auto *e = first; e != nullptr && e != stop;) {
        auto *next = LiC_next(list, e);
        // Only the last of several touching values is counted, so a name with its attached list is
        // one value of the line.
        if (LiC_isValueEntry(e) && (next == nullptr || !LiC_isValueEntry(next))) {
            if (++count >= perLine) {
                // Drop what separates this value from the next one.
                auto *n = next;
                // Old blanks, continuations and newlines are removed up to the next value, so that
                // the new break does not add to an existing one. With perLine 2, five values a to
                // e end up as "a b", "c d" and "e" on three lines.
                while (n != nullptr && n != stop && !LiC_isValueEntry(n)) {
                    auto *after = LiC_next(list, n);
                    listRemoveEntry(list, LiC_link(n));
                    LiC_freeItemInfoEntry(LiC_link(n));
                    n = after;
                }
                // No value follows within the range, so no break is wanted after the last one.
                if (n == nullptr || n == stop)
                    return 0;
                if (LiC_insertLineBreak(list, e, width) == nullptr)
                    return -1;
                count = 0;
                // The walk resumes at the next value itself; the token held in next may have been
                // freed above.
                e = n;
                continue;
            }
        }
        e = next;
    }
    return 0;
}

// Unlinks and frees the tokens from from up to, not including, to; a null to clears to the end of
// the list. A null freeFn selects the usual release of a token.
void LiC_removeEntries(linkedList *list, LiC_itemInfoEntry *from, LiC_itemInfoEntry *to,
                       listFreeFn freeFn) {
    for (auto *e = from; e != nullptr && e != to;) {
        auto *next = LiC_next(list, e);
        listRemoveEntry(list, LiC_link(e));
        (freeFn != nullptr ? freeFn : LiC_freeItemInfoEntry)(LiC_link(e));
        e = next;
    }
}

// Removes plain "-" placeholders at the top level of list; those inside a nested sub-list are left
// alone.
void LiC_removeDashValues(linkedList *list) {
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr;) {
        auto *next = LiC_next(list, e);
        if (LiC_isPlainValue(e) && e->data != nullptr &&
            std::strcmp(static_cast<char *>(e->data), "-") == 0) {
            listRemoveEntry(list, LiC_link(e));
            LiC_freeItemInfoEntry(LiC_link(e));
        }
        e = next;
    }
}

// Compares the joined texts character by character, so the division into tokens does not matter.
// Two null lists give 0, a single null one gives -1.
int LiC_cmpItemInfoText(linkedList *a, linkedList *b) {
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : -1;
    std::string ta, tb;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(a); e != nullptr; e = LiC_next(a, e))
        LiC_entryText(e, ta);
    for (auto *e = LiC_first<LiC_itemInfoEntry>(b); e != nullptr; e = LiC_next(b, e))
        LiC_entryText(e, tb);
    // Blanks, newlines and continuation backslashes are passed over on both sides, so lists that
    // differ only in how they are wrapped compare as 0.
    auto skip = [](char c) {
        return c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '\\';
    };
    std::size_t i = 0, j = 0;
    while (true) {
        while (i < ta.size() && skip(ta[i])) ++i;
        while (j < tb.size() && skip(tb[j])) ++j;
        if (i >= ta.size() || j >= tb.size())
            return 0;
        if (ta[i] != tb[j])
            return -1;
        if (ta[i] == ',')
            return 0;
        ++i;
        ++j;
    }
}

// Adds up the text lengths in bytes of all tokens, nested lists included. LiC_calcIndentWidth uses
// it for a list entry that stands in the indentation.
int LiC_listTextLength(linkedList *list) {
    int n = 0;
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
        std::string t;
        LiC_entryText(e, t);
        n += static_cast<int>(t.size());
    }
    return n;
}
