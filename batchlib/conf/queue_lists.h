// Queue user, host, administrator and remote-queue lists.
#pragma once

struct qwzInfo;

// 1 when the word names hosts of remote clusters: "allremote" (exact case),
// or name@cluster naming a known cluster other than the local one; else 0.
// Completed later: only "allremote" is recognised yet.
int isRemoteMember(const char *word);

// Appends name and one blank to the blank-separated list (capacity bytes,
// doubled as needed) and returns the list.  A missing name leaves the list
// as it is; a name already a word of it is logged as repeated ("what"
// completes the message) and not added.  Null for a missing list, or after
// an allocation failure (the list freed, zjqerrno 55).
char *putIntoList(char *list, int *capacity, const char *name, const char *what);

// The CPU factor of a host model of the shared information, or of a
// configured host; null when the name is unknown.  Completed later: null.
float *getModelFactor(const char *name, qwzInfo *info);
float *getHostFactor(const char *name);
