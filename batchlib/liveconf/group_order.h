// Ordering of group sections (a member group defined before the groups
// that use it), the search for references to a group inside values, and the
// object names of a section.
#pragma once

#include "batchlib/liveconf/conf_model.h"

// One group of the section being ordered.
struct LiC_groupInfo {
    char *itemKey;
    int visited;
};

int LiC_orderGroup(const char *groupName, const char *members, int objectType, int checkOnly);
int LiC_reOrderGroup(LiC_groupInfo *groups, int count, int index, const char *sectionName,
                     const char *members, int checkOnly);
int LiC_orderMember(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                    LiC_groupInfo *groups, int count, int index, const char *sectionName,
                    int checkOnly);
int LiC_initGroupInfo(LiC_groupInfo **groups, int *count, LiC_sectionEntry *section);
int LiC_findGroupIndex(LiC_groupInfo *groups, int count, const char *itemKey);
// Range [first, stop) followed by links; stop may be a list head.
int LiC_reGetRefInfo(linkedList *refs, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                     LiC_refInfoEntry *templ, char **forms, int formCount);
int LiC_getRefNameForms(const char *name, char ***forms, int *count);
int LiC_refInfoEqual(const LiC_refInfoEntry *a, const LiC_refInfoEntry *b);
int LiC_getKeys4LineOfSection(LiC_sectionEntry *section, char ***names, int *count, int withEnd);
void LiC_dropGroupArray(LiC_groupInfo *groups, int count);
void LiC_freeStringArray(char **array, int count);
int LiC_moveArrayEntry(LiC_groupInfo *groups, int length, int start, int end);
