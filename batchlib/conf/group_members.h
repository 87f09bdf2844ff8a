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

struct group;

// The operating-system group of that name (name, numeric ID and null-ended
// member names), the lookup tried a second time when the first fails; null
// when there is no such group.  The entry is the lookup's own static record.
// Completed later: no operating-system group is known yet.
group *confGetgrnam(const char *name);

// Makes a user group of the operating-system group osGroup, named name (null:
// the operating-system group's own name), and returns the new record, or null
// (zjqerrno 55 when memory runs out).  fileName, lineNo and fileSuffix place
// the messages; with insertBeforeLast the record goes before the last group.
// Completed later: no group is made (zjqerrno 98).
groupInfoRec *addUnixGrp(group *osGroup, const char *name, const char *fileName, int lineNo,
                         const char *fileSuffix, int insertBeforeLast);
