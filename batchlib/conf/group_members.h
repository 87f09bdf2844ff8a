// Group member lists: expansion of user and host groups into their members.
#pragma once

struct groupInfoRec;

// A new array of the members of the group of that name (kind 1 a user
// group, 2 a host group or partition), each string and the array owned by
// the caller, with *count their number; a name that is no group gives a
// one-element array holding a copy of it.  Null when the group has no
// members or memory runs out (zjqerrno 55).
// Completed later: every name is taken as no group.
char **expandGrp(const char *name, int *count, int kind);

// 1 when the expansion of the group (kind 2) holds a name that isSameHost_
// matches with host, else 0.
int groupHasHost(const char *host, const char *groupName);

struct group;
struct groupInfoRec;

// The operating-system group of that name (name, ID and a null-ended member
// list), or null; the lookup is tried a second time when the first fails.
// The record is static, overwritten by the next call.
// Completed later: no operating-system group is found.
struct group *confGetgrnam(const char *name);

// 1 when word is a member of group (kind 1 user, 2 host), 0 otherwise.  A
// null group, no member list, an empty word or one beginning with '~' is 0;
// a list exactly "all" with allCovers 1 covers every word (for user lists,
// every word that is not a configured user group).
// Completed later: only the group's own words are compared; member groups
// are not followed.
int isGroupMember(const char *word, const groupInfoRec *group, int kind, int allCovers);

// 1 when name equals the name part (before '[') of one of the entries of
// the group's administrator list, else 0.
int isAdminListed(const char *name, const groupInfoRec *group);

// Makes a user group of the operating-system group osGroup, named name (null:
// the operating-system group's own name), and returns the new record, or null
// (zjqerrno 55 when memory runs out).  fileName, lineNo and fileSuffix place
// the messages; with insertBeforeLast the record goes before the last group.
// Completed later: no group is made (zjqerrno 98).
groupInfoRec *addUnixGrp(group *osGroup, const char *name, const char *fileName, int lineNo,
                         const char *fileSuffix, int insertBeforeLast);

struct hTab;
struct hostPartitionRec;

// Appends the accepted words of wordSet (a string set, met in its iteration
// order) to group's member list, one blank between members.  kind 1 user,
// 2 host, 4 partition host list; fileName, lineNo and fileSuffix place the
// messages; allCovers 1 makes a list exactly "all" cover every later word.
// For kinds 2 and 4 *textAsWritten (may be null) is rewritten as its words
// each followed by one blank.  1 when every word was handled, 0 when memory
// ran out (zjqerrno 55).
// Completed later: every word is appended unchecked.
int addMember(groupInfoRec *group, hTab *wordSet, int kind, const char *fileName, int lineNo,
              const char *fileSuffix, int options, int allCovers, char **textAsWritten);

// 1 when word (a host, host group or partition) shares a host with the
// partition's host list, else 0.
// Completed later: only "all" and the list's own words are compared.
int hostInPartition(const char *word, const hostPartitionRec *partition);
