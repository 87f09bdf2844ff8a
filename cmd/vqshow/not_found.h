// What the command says when a query matched nothing.
#pragma once

#include <cstdint>

// Prints the not-found message of a job query to standard error: by the
// current zjqerrno, the job ID (0 for none), the filters (each null when
// absent), the query options, the display flags and the cluster name.
void prtJobNotFound(std::int64_t jobId, const char *jobName, const char *user, const char *queue,
                    const char *host, int options, const char *appProfile, const char *desc,
                    const char *cluster, int displayFlags, const char *resText, char **rsvName);
