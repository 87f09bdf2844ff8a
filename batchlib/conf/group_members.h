// Group member lists: expansion of user and host groups into their members.
#pragma once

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
