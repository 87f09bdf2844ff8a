// The cluster-information calls of the load-information client that the
// base runtime uses.
#pragma once

// One cluster record; the fields the base runtime reads.
struct clusterInfo {
    char clusterName[128];
    int nAdmins;
    char **admins;
};

// Records of the named clusters (null: all); *count in and out.  Library-owned
// until the next call; null on failure with qwzerrno set.
clusterInfo *qwz_clusterinfo(char **clusters, int *count, char **resReq, int options, int flag);

// 1 when the name is a cluster known to the load-information daemon, 0 when
// it is not (or is null, or the list is empty), -1 when the list cannot be had.
int qwz_isknowncluster(const char *name);

// The master host's name (static), or null on failure.
const char *qwz_getmastername();

// The type text of a host (null: the local host), or null on failure.
const char *qwz_gethosttype(const char *host);
