// The host-level records: HOST_POWER_STATUS, JOB_PROV_HOST, ATTR_CREATE and
// ATTR_DELETE (one body) and ATTR_INFO.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/events/job_start_record.h"

struct logRec;

struct hostPowerStatusLog {
    std::int32_t reqId;
    std::int32_t status;
    std::int32_t trigger;
    char *triggerName;  // heap
    std::int32_t opCode;
    std::int32_t numHosts;
    char **hosts;   // heap, numHosts names
    char *message;  // heap
};

struct jobProvHostLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t status;
    std::int32_t hasJobStartLog;  // 1: a start record follows on the line
    std::int32_t numHost;
    char **hosts;                  // heap, numHost names; null when none
    std::int32_t *hostStatusList;  // heap, numHost statuses; null when none
    struct jobStartLog jobStartLog;
};

// The body of ATTR_CREATE and ATTR_DELETE.
struct hostAttrLog {
    char *user;  // heap
    std::int32_t attrNum;
    char **attrs;  // heap, attrNum names; null when none
    std::int32_t hostNum;
    char **hosts;             // heap, hostNum names; null when none
    std::int64_t createTime;  // the head's time for ATTR_CREATE, else 0
    char *desc;               // heap
};
using attrChangeLog = hostAttrLog;

// The body of ATTR_INFO is the attribute record of the information replies;
// ttl travels as a 32-bit number.
using attrInfoLog = attrInfo;
using attrUserEnt = attrUserHostInfo;

// Readers of the bodies after the head into cleared records: 0, 46, 55, or
// (JOB_PROV_HOST) the start record reader's error, or (HOST_POWER_STATUS)
// the host-list expansion's.  Counts always tell what was stored.
int readHostPowerStatus(char *cursor, hostPowerStatusLog *rec);
int readJobProvHost(char *cursor, jobProvHostLog *rec);
int readHostAttrLog(char *cursor, hostAttrLog *rec);
int readAttrCreate(char *cursor, attrChangeLog *rec, std::int64_t eventTime);
int readAttrDelete(char *cursor, attrChangeLog *rec);
int readAttrInfo(char *cursor, attrInfoLog *rec);
// The same as readHostAttrLog, under the name the attribute readers use.
int readAttrChangeFields(char *cursor, attrChangeLog *rec);

// Writers of the bodies and the line end: 0, or 54 for a failed output or a
// missing string (or host array where a count needs one).
int writeHostPowerStatus(FILE *fp, const hostPowerStatusLog *rec);
int writeJobProvHost(FILE *fp, const jobProvHostLog *rec);
int writeHostAttrLog(FILE *fp, const hostAttrLog *rec);
int writeAttrCreate(FILE *fp, const attrChangeLog *rec);
int writeAttrDelete(FILE *fp, const attrChangeLog *rec);
int writeAttrInfo(FILE *fp, const attrInfoLog *rec);
int writeAttrChangeFields(FILE *fp, const attrChangeLog *rec);

// Releases, pointers cleared and counts emptied; nothing for null.
void freeHostPowerStatusLog(hostPowerStatusLog *rec);
void freeProvHostLog(jobProvHostLog *rec);
void freeAttrChangeLog(attrChangeLog *rec);
// The releases of the release table.
void freeHostPowerStatusLogRec(logRec *rec);
void freeProvHostLogRec(logRec *rec);
void freeAttrChangeLogRec(logRec *rec);
void freeAttrInfoLogRec(logRec *rec);
