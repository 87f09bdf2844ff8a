// Value lists of the configuration model and their layout: finding a key's
// values in an item, turning a value text into tokens, wrapping tokens into
// a bracketed sub-list, measuring the values per line and the indentation
// of a value, and re-flowing a range of tokens.
//
// A value entry is a token of type 9 or 11; a list entry one whose isList
// is 1; a plain value a value entry that is no list entry.  Ranges run from
// first up to, not including, stop; a null stop is the list's end.
#pragma once

#include <string>

#include "batchlib/liveconf/conf_model.h"

int LiC_findEntryFromItem(LiC_itemEntry *item, const char *key, LiC_itemInfoEntry **begin,
                          LiC_itemInfoEntry **end);
linkedList *LiC_createBracketValue(LiC_sectionEntry *section, const char *value);
int LiC_getFirstValidValue(LiC_itemInfoEntry *entry, linkedList *list);
// Inserts the new list entry into list before first (when given).
LiC_itemInfoEntry *LiC_createMuliValueList(linkedList *list, LiC_itemInfoEntry *first,
                                           LiC_itemInfoEntry *last);
int LiC_isBracketValue(const char *key, LiC_itemInfoEntry *entry);
int LiC_isEmptyValue(LiC_itemInfoEntry *entry);
int LiC_calcPopularNumber(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop);
int LiC_calcIndentWidth(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop);
LiC_itemInfoEntry *LiC_insertLineBreak(linkedList *list, LiC_itemInfoEntry *after, int width);
int LiC_reflowValues(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                     int perLine, int width);
void LiC_removeEntries(linkedList *list, LiC_itemInfoEntry *from, LiC_itemInfoEntry *to,
                       listFreeFn freeFn);
void LiC_removeDashValues(linkedList *list);
int LiC_cmpItemInfoText(linkedList *a, linkedList *b);
int LiC_listTextLength(linkedList *list);

// Small tests shared by the edits.
bool LiC_isValueEntry(const LiC_itemInfoEntry *e);
bool LiC_isPlainValue(const LiC_itemInfoEntry *e);
// The text of an entry (the joined sub-list for a list entry) into out.
void LiC_entryText(const LiC_itemInfoEntry *e, std::string &out);
