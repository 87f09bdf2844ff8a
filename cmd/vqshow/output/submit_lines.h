// The submission sentence of the long job display: submission time and
// host, begin and termination times, working directory and files, and the
// submission options that end the sentence.
#pragma once

#include "batchlib/records/job_info.h"

// Starts the submission sentence: "<time>: Submitted from host <h>" (or
// "Job <id> submitted ..." with withJobId), the submitter, the hold, the
// queue (withQueue) and the begin and termination times.  Not ended here.
void prtSubmitLine(const jobInfoRec *job, int withQueue, int withJobId);

// The specified start and termination times of the job (always with the
// year), each as an item of the submission sentence.
void prtBTTime(const jobInfoRec *job);

// The working directory (full only), input, output and error files, the
// output directory (full only), the file transfers and the host file, as
// items of the submission sentence.
void prtFileNames(const jobInfoRec *job, int full);

// The submission options of the job as items of the submission sentence,
// then ";\n", which ends it.  hostText and cpuFactor are not used.  Texts of
// any length print whole.  Ends the program with -1 when the dependency item
// cannot be allocated.
void prtSubDetails(const jobInfoRec *job, const char *hostText, float cpuFactor);
