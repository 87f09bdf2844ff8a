// JOB_PROVISION_START and JOB_PROVISION_END records: the provisioning of
// hosts for a job, with the job's start record embedded in the first.
//
// JOB_PROVISION_START body: jobId idx "provision_reqid" provisionFlags
//   hasJobStartLog [start fields when hasJobStartLog] ["liveMigrateHost"
//   when bit 0x80 of provisionFlags]
// JOB_PROVISION_END body: jobId idx "provision_reqid" provisionFlags state
//   execHosts(host list) hosts(host list) ["liveMigrateHost" when 0x80]
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/events/job_start_record.h"

// Bit of provisionFlags: a live-migration host follows.
constexpr int PROVISION_LIVE_MIGRATE = 0x80;

struct jobProvisionStartLog {
    std::int32_t jobId;
    std::int32_t idx;
    char *provision_reqid;
    std::int32_t provisionFlags;
    std::int32_t hasJobStartLog;
    struct jobStartLog jobStartLog;
    char *liveMigrateHost;
};

struct jobProvisionEndLog {
    std::int32_t jobId;
    std::int32_t idx;
    char *provision_reqid;
    std::int32_t provisionFlags;
    std::int32_t state;
    std::int32_t numExecHosts;
    char **execHosts;
    std::int32_t numHosts;
    char **hosts;
    char *liveMigrateHost;
};

// Read a body into a cleared record; 0, 46 (diagnostic in eventErrMsg), 55,
// or the start reader's error (also left in zjqerrno).
int readJobProvisionStart(char *cursor, jobProvisionStartLog *rec);
int readJobProvisionEnd(char *cursor, jobProvisionEndLog *rec);
// Write a body and the line end; 0, 54, or the start writer's error (also
// left in zjqerrno).
int writeJobProvisionStart(FILE *fp, const jobProvisionStartLog *rec);
int writeJobProvisionEnd(FILE *fp, const jobProvisionEndLog *rec);
// Release every owned member (the embedded start record included).
void freeProvisionStartLog(jobProvisionStartLog *rec);
void freeProvisionEndLog(jobProvisionEndLog *rec);
