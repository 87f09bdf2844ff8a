// The remaining sections of the long job display: planned allocation,
// simulation-based estimation, Kubernetes pods, pending-time details and
// limits, guaranteed resource usage and the time-event lines.  All output
// goes through prtLine.
#pragma once

#include <cstdint>

#include "batchlib/records/job_info.h"

// The creation time of the plan (the reply head's plan time) that
// prtPlannedAlloc shows; kept until the next call.
void setPlannedAllocTime(std::int64_t planTime);

// PLANNED ALLOCATION of a pending job with a plan; its resources when the
// submission's option word 4 has bit 0x80000000.
void prtPlannedAlloc(const jobInfoRec *job);

// The ESTIMATION lines of the job's estimate (flag 0x1 or 0x2).  The job
// record does not carry the simulation and estimation times: they show as
// "-".
void prtEstimation(const jobInfoRec *job);

// "<a>: Simulated job start time <b> on host(s)" and the candidate hosts of
// the job's estimate (each given the forwarding cluster when the job was
// forwarded and the host has none).
void prtSimulatedStart(const jobInfoRec *job, const char *estimationTime, const char *startTime);

// The KUBERNETES table of the job's pods.
void prtKubeInfo(const jobInfoRec *job);

// PENDING TIME DETAILS: eligible and ineligible pending seconds.
void prtPendTimeDetails(const jobInfoRec *job);

// PENDING TIME LIMIT DETAILS from extension values 1032 and 1033.
void prtPendTimeLimit(const jobInfoRec *job);

// GUARANTEED RESOURCE USAGE: section 1 the titled section, 0 the pools
// inline as " <pool: usage>" items.
void prtGuaranteedUsage(const jobInfoRec *job, int section);

// The last and next time-event lines of a job waiting on a time event.
void prtTimedEvents(const jobInfoRec *job);
