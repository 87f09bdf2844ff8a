// Readers of the shared file (clusters, host types, host models, resources)
// and of a cluster file (administrators, parameters, hosts, resource map),
// and the process-wide records they fill.
//
// The records live for the process; each read empties and refills them, so
// a result stays valid until the next call of the same reader.  One thread
// reads configuration at a time: nothing here is locked.
#pragma once

#include <cstdint>

#include "baselib/conf/resources.h"

constexpr int MAX_HOST_TYPES = 128;
constexpr int MAX_HOST_MODELS = 1026;
// The model limit that the "Too many host models" message prints.
constexpr int MAX_HOST_MODELS_SHOWN = 1024;
constexpr int MAX_TYPE_NAME_LEN = 40;
constexpr int MAX_ARCH_LEN = 128;

// The shared information: resource table, host types and host models.
struct qwzInfo {
    int nRes;                 // rows in use of resTable
    resourceEntry *resTable;  // owned; capacity: getResTableCapacity()
    int nTypes;
    char hostTypes[MAX_HOST_TYPES][MAX_TYPE_NAME_LEN];
    int nModels;
    char hostModels[MAX_HOST_MODELS][MAX_TYPE_NAME_LEN];
    char hostArchs[MAX_HOST_MODELS][MAX_ARCH_LEN];
    int modelRefs[MAX_HOST_MODELS];  // not filled by the file readers
    float cpuFactor[MAX_HOST_MODELS];
    int numIndx;     // numeric dynamic resources in resTable
    int numUsrIndx;  // those of them that are not built in
};

// What the shared file lists of the clusters.
struct sharedConf {
    qwzInfo *qwzinfo;     // always &qwzInfoRec
    int numClusters;      // clusters of the Cluster section
    char **clusterNames;  // owned texts
    char **servers;       // owned texts, same index; empty when none
};

// One instance of a shared resource: a value and the hosts it belongs to.
struct resourceInstance {
    char *value;      // owned; empty when none
    int nHosts;       // at least 1
    char **hostList;  // owned array of owned host names
};

// One resource-map entry.
struct sharedResource {
    char *resourceName;  // owned
    int nInstances;
    resourceInstance *instances;  // owned array
};

// The cluster information a cluster-file read resets; the readers here fill
// only the administrator fields.
struct clusterConfInfo {
    char clusterName[40];
    int status;
    char masterName[64];
    char managerName[40];
    int managerId;
    int numServers;
    int numClients;
    int nRes;
    int nResNames;  // counted list of resource names
    char **resNames;
    int nTypes;  // counted list of host-type names
    char **hostTypes;
    int nModels;  // counted list of host-model names
    char **hostModels;
    int numAdmins;
    int *adminIds;  // -1 for a name that is not a user here
    char **admins;  // entry 0 is the primary administrator
    std::int64_t reserved;
    char extraText[256];
};

struct clusterHostEntry;

// What a cluster file holds.
struct clusterConf {
    clusterConfInfo *clinfo;  // always &clusterConfInfoRec
    int numHosts;
    clusterHostEntry *hosts;  // owned array of the Host section's hosts
    int unused;
    int numShareRes;
    sharedResource *shareRes;  // owned array: the resource map
};

// The process-wide records.  sharedConfRec and clusterConfRec are made by
// the first read of their reader (null until then).
extern qwzInfo qwzInfoRec;
extern sharedConf *sharedConfRec;
extern clusterConfInfo clusterConfInfoRec;
extern clusterConf *clusterConfRec;

// Reads the shared file into qwzInfoRec and sharedConfRec.  Returns
// sharedConfRec, or null with qwzerrno 80 (no path, cannot open), 107 (the
// file server accepts no new connections) or 23 (memory).  Missing sections
// are only logged.
sharedConf *qwz_readshared(const char *path);

// qwz_readcluster_ex with administrator sections required.
clusterConf *qwz_readcluster(const char *path, qwzInfo *info);

// Reads a cluster file into clusterConfRec, reading host resources against a
// copy of info whose load indices come first.  Returns clusterConfRec, or
// null with qwzerrno 80, 107 or 23, or when a section that must not fail
// failed (with hosts configured), or when requireAdmins is set and no
// administrator section was read.  A failed read can leave partial contents.
clusterConf *qwz_readcluster_ex(const char *path, qwzInfo *info, int requireAdmins);
