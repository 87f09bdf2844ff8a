// Administrator and Parameters sections of a cluster file, the cluster
// information record's initialiser and release, and the search for the
// cluster whose file lists the local host.
//
// The administrators, the candidate list and the name of the last
// administrator section are process-wide; one thread reads configuration at
// a time, so nothing here is locked.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"

// Reads a ClusterManager or ClusterAdmins section body (section is
// "clustermanager" or "clusteradmins") and sets the cluster's administrators
// from it; true when they were set.  checkUsers expands group names.
bool do_Manager(FILE *fp, const char *path, int *lineNum, const char *section, int checkUsers);

// Sets the administrators from a value text: 0, or -1 (logged) when no valid
// user is named or setAdmins refused.
int getClusAdmins(const char *value, const char *path, int *lineNum, const char *section,
                  int checkUsers);

// Rebuilds the process-wide candidate list from the blank-separated words of
// value and returns it (valid until the next call).  On allocation failure
// an empty list with qwzerrno 23.
adminList *getAdmins(const char *value, int checkUsers);

// Replaces the cluster's administrators by a merge of the current ones and
// the candidates: mode 1 current first, 2 candidates first, 3 candidates
// alone.  0, or -1 (root first, or no memory) keeping the previous ones.
int setAdmins(adminList *candidates, int mode);

// Reads a Parameters section body (syntax only: no value is kept); true
// when the section was read.
bool do_Clparams(FILE *fp, const char *path, int *lineNum);

// The element of names whose cluster file lists the local host, or null.
// info gives the load indices of the Host section's keys.
char *getmyclustername(char **names, int count, qwzInfo *info);

// Empties every field of the record (texts empty, counts zero, lists null).
void initClusterConfInfo(clusterConfInfo *ci);
// Frees the name lists and the administrators the record holds.
void freeClusterConfInfo(clusterConfInfo *ci);

// The name of the administrator section that last set the administrators
// ("" until one did).
const char *getLastAdminSection();

// Group lookup used when administrator names are checked: true with the
// member names when the group exists.  The default reads the system's group
// database; tests install their own (null restores the default).
using adminGroupLookupFn = bool (*)(const char *group, std::vector<std::string> *members);
adminGroupLookupFn setAdminGroupLookup(adminGroupLookupFn fn);
