// Virtual-machine job hosts (the cluster hosts carrying the resource jobvm)
// and the values Host rows give for a host type or model: the MXJ of the
// row and the whole row record.
//
// The predefined tables have fixed room (128 host types, 1026 host models,
// 1154 row records); an append to a full table is refused with a logged
// error and leaves the table as it was.
#pragma once

#include "baselib/runtime/hash_table.h"

struct clusterConf;
struct clusterHostEntry;
struct hostInfoEnt;
struct qwzInfo;

// A predefined MXJ value of a host type or model.
struct predefPtileEnt {
    char *name;  // owned
    int value;
};

// A predefined row record of a host type or model.
struct predefHostEnt {
    char *name;         // owned
    hostInfoEnt *host;  // owned
};

// Selection bits of handlePredefinedPtile.
constexpr int PREDEF_HOST_TYPE = 0x200;
constexpr int PREDEF_HOST_MODEL = 0x400;
// Actions of handlePredefinedPtile.
constexpr int PREDEF_PTILE_ADD = 1;
constexpr int PREDEF_PTILE_GET = 2;
constexpr int PREDEF_PTILE_CLEAR = 4;
constexpr int PREDEF_PTILE_UPDATE = 16;
// Actions of predefinedThresholdTypeModel.
constexpr int PREDEF_HOST_ADD = 1;
constexpr int PREDEF_HOST_GET = 2;
constexpr int PREDEF_HOST_CLEAR = 3;
constexpr int PREDEF_HOST_UPDATE = 4;
constexpr int PREDEF_HOST_COUNT = 5;
// Room of the predefined tables.
constexpr int PREDEF_TYPE_ROOM = 128;
constexpr int PREDEF_MODEL_ROOM = 1026;
constexpr int PREDEF_HOST_ROOM = 1154;
// Marks an update record's member that the update leaves unchanged; -3
// too in a threshold.
constexpr int PREDEF_KEEP = -2;
constexpr int PREDEF_KEEP_NEGATIVE = -3;

// 1 when the daemon's hook says virtual-machine jobs are handled.
int isJobvmEnabled();
// Rebuilds the table from the cluster hosts that carry jobvm.  0, or -1
// for a null configuration while jobs are handled or no memory (zjqerrno
// 97).
int init_jobvmHostsTab(clusterConf *conf);
void freeJobvmHostsTab();
// 1 when the name is a virtual-machine job host.
int isJobvmHost(const char *name);
// 1 (logged) when jobs are handled and the member name is a virtual-machine
// job host, which may not be a group member.
int check_if_member_is_a_jobvm(const char *group, const char *name, const char *fileName,
                               int lineNum);
// Stores a host record (MXJ -1, the host's CPU factor, undefined
// thresholds) for every virtual-machine job host that the Host section's
// name set lacks.  0, or -1 when memory ran out or a store failed.
int ac_addJobvmHost(const qwzInfo *info, const hTab *nameSet);

// Adds (1), gets (2), clears (4) or updates (16) predefined MXJ values of
// the host-type (0x200) or host-model (0x400) table.  entry is a
// predefPtileEnt, for a get a predefPtileEnt * that receives a new array.
// The count of the selected table; for a get the number copied.
int handlePredefinedPtile(void *entry, int action, int bits);

// Adds (1), gets (2: a copy of the latest row record named by the type or
// the model), clears (3), updates (4) or counts (5) the predefined row
// records.  entry is a predefHostEnt.  0, the index got, the count, or -1.
int predefinedThresholdTypeModel(predefHostEnt *entry, int action, const char *typeName,
                                 const char *modelName);
