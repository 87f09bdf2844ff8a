// The reply head of a job query: the job IDs and host names it lists, its
// named string lists, the shared-string, reason-message and resource-message
// tables, the plan record, and the head replies with and without host groups.
#pragma once

#include <cstdint>
#include <ctime>

#include "batchlib/records/group_info.h"

struct strRefEntry {
    int stringId;
    char *str;  // owned
};

struct StrRefTable {
    int tableId;
    int numStrings;
    strRefEntry *strings;  // owned array of numStrings
};

struct ReasonMsgConf {
    int reasonIdCnt;
    int *reasonIds;  // owned array of reasonIdCnt
    char *message;   // owned
};

struct ResourceMsgConf {
    char *rsrcName;  // owned
    int rsrcType;    // not sent
    char *rsrcMsg;   // owned; an entry without it is not sent
};

struct jobInfoPlan {
    time_t planTime;
    int options;
};

struct jobInfoHead {
    int numJobs;
    std::int64_t *jobIds;  // decode: process-wide buffer
    int numHosts;
    char **hostNames;  // decode: process-wide slots of JQ_HOSTNAME_MAX + 1 bytes
    int numStrLists;
    char **strListNames;
    int *strListCounts;
    char ***strLists;
    int numStrRefTables;
    StrRefTable *strRefTable;
    int numReasonMsgConf;
    ReasonMsgConf *reasonMsgConf;
    int numRsrcMsgConf;
    ResourceMsgConf *rsrcMsgConf;
    jobInfoPlan *plan;  // owned by the caller; decode allocates it when null
    int planFlags;      // not sent
};

struct jobInfoHeadReply {
    jobInfoHead *head;
    int numJobFields;
};

struct jobInfoHeadGrpReply {
    jobInfoHead *head;
    groupInfoReply *groups;
    int numJobFields;
};
