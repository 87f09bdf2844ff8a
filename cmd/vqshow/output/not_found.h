// What the command says when a query matched nothing.
#pragma once

#include <cstdint>

struct json_object;

// Display flags read by the not-found messages (queryOptions2 bits).
constexpr int NF_MAPREDUCE = 0x1;
constexpr int NF_ELIGIBLE = 0x2;
constexpr int NF_INELIGIBLE = 0x4;
constexpr int NF_RUSAGE = 0x80;
constexpr int NF_JSON = 0x100;
constexpr int NF_NO_JOB_MESSAGE = 0x200;
constexpr int NF_PLAN = 0x1000;

// Reports a job query that matched nothing, chosen by the current zjqerrno:
// for the job ID (0 for none), the filters (each null when absent), the query
// options, the job's cluster (null or empty for the local one), the display
// flags and the resource text; rsvName points to the reservation name, or is
// null.  Writes to standard error, or, with JSON output, appends an error
// object to the records array set with setNotFoundRecords.
void prtJobNotFound(std::int64_t jobId, const char *jobName, const char *user, const char *queue,
                    const char *host, int options, const char *appProfile, const char *desc,
                    const char *cluster, int displayFlags, const char *resText, char **rsvName);

// Reports one name of a job summary that matched nothing (jobIdText is the
// name as the reply gave it, or null) on standard error.
void prtNameNotFound(const char *jobIdText, const char *jobName, const char *user,
                     const char *queue, const char *host, int options, const char *appProfile,
                     const char *desc, int displayFlags);

// The JSON records array that not-found reports join when JSON output is on
// (not owned; null for none).  The query paths set it when they make the
// document.
void setNotFoundRecords(json_object *records);
