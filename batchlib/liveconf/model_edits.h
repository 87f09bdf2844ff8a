// Edits of the configuration model that a live change request makes:
// creating, updating, deleting and setting objects, and adding members to
// or removing them from list values.  The edits change only the model; the
// files are written afterwards.
#pragma once

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/conf_model.h"

int LiC_applyAction(sectKey *keyList, liveConfReq *req, char format);
int LiC_create(sectKey *keyList, liveConfReq *req, char format);
int LiC_Update(sectKey *keyList, liveConfReq *req);
int LiC_Delete(sectKey *keyList, liveConfReq *req);
int LiC_updateOneKeyInItem(LiC_itemEntry *item, const char *key, const char *value);
int LiC_set2DefaultValue(LiC_sectionEntry *section, LiC_itemInfoEntry *entry, const char *column);
int LiC_addNewKeyToSection(LiC_itemEntry *item, const char *key, const char *value);
void LiC_removeKeyLine(linkedList *valueList, const char *key);
LiC_itemEntry *LiC_CreateEmptyItemInSection(LiC_sectionEntry *section, const char *itemKey);
linkedList *LiC_createItemInfoFromKeyList(sectKey *keyList, LiC_sectionEntry *section,
                                          char **titleText);
linkedList *LiC_createEntireSectionLineList(const char *sectionName, const char *itemKey,
                                            const char *titleText, LiC_lineEntry **itemLine);
LiC_sectionEntry *LiC_findSection4NewItem(const char *itemKey, LiC_lineEntry *first,
                                          LiC_lineEntry *last, linkedList *lineList,
                                          const char *sectionName, sectKey *keyList);
int LiC_keyInRawLine(linkedList *list, const char *key);
LiC_itemInfoEntry *LiC_findNameLineEnd(linkedList *list);
LiC_lineEntry *LiC_firstSectionLine(linkedList *lineList);
int LiC_isNameKey(const char *key);

// Member edits.
int LiC_addMember(sectKey *keyList, liveConfReq *req);
int LiC_RmMember(sectKey *keyList, liveConfReq *req);
int LiC_rmOneKeyInItem(LiC_itemEntry *item, const char *cmpKey, const char *key,
                       const char *members);
LiC_itemInfoEntry *LiC_itemInfoListExist(const char *cmpKey, linkedList *list,
                                         LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                                         LiC_itemInfoEntry *entry);
int LiC_memberEquals(const char *cmpKey, LiC_itemInfoEntry *member, LiC_itemInfoEntry *entry,
                     linkedList *list);
int LiC_insertMember(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                     int perLine, int width, LiC_itemInfoEntry *entry);
void LiC_tidySeparators(linkedList *list, LiC_itemInfoEntry *before, LiC_itemInfoEntry *start);
