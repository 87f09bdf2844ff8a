// Progress texts of running jobs: time left and percent complete against
// the estimated run time and the run limit, CPU times, and task counters
// posted to a job.
#pragma once

struct jobInfoRec;
struct extMsgEnt;

// Room the progress texts need.
constexpr int PROGRESS_TEXT_SIZE = 64;

// Static text "%03d:%02d:%02d.%02d" of seconds, overwritten by the next call.
const char *formatCpuTime(float seconds);

// The job's estimated run time and run limit (seconds) divided by the CPU
// factor of its first execution host, truncated, -1 where the job's value is
// negative.  The factor is 1 for pending jobs, jobs without execution hosts
// and jobs whose submission extension 1021 is Y.  A factor of 0 leaves the
// outputs untouched.  Returns 0.
int getNormalizedRunLimits(const jobInfoRec *job, int *estimate, int *limit);

// The time left of a running job into text (PROGRESS_TEXT_SIZE bytes):
// "h:m E" judged by the estimate, "h:m L" by the limit, "h:m X" when the
// estimate is passed, "   -   " otherwise; hh:mm:ss with -hms.  estimate
// and limit are seconds, negative when not set.  Returns 0.
int formatTimeLeft(char *text, int estimate, int limit, const jobInfoRec *job);

// The percent complete, in the same cases as formatTimeLeft.  Returns 0.
int formatPercentComplete(char *text, int estimate, int limit, const jobInfoRec *job);

// The finish time into text (PROGRESS_TEXT_SIZE bytes): the end time of a
// finished job, or the start time plus the estimate or limit of a running
// one, marked " E", " L" or " X" like formatTimeLeft; "   -   " without
// such a time.  Returns 0.
int formatFinishTime(char *text, int estimate, int limit, const jobInfoRec *job);

// The predicted remaining time ("%dsE", "%dsL" or "%dsX") of a running job
// into buf (at least 32 bytes; empty when nothing applies).  estimate and
// limit are normalised seconds, negative for none.  Returns 0.
int formatPredictedRemainTime(char *buf, int estimate, int limit, const jobInfoRec *job);

// The predicted end time ("%lds" with an optional E, L or X mark) into buf
// (at least 32 bytes; empty when there is none).  Returns 0.
int formatPredictedEndTime(char *buf, int estimate, int limit, const jobInfoRec *job);

// Reads "Tasks:" followed by PEND=, RUN=, DONE= and EXIT= counters from
// text: 0 with the counters, or -1 when one is missing or memory runs out.
int parseTaskStatus(const char *text, int *pend, int *run, int *done, int *exited);

// The task counters of the job: each present external message numbered 0 is read
// with parseTaskStatus, the last read giving the counters.  1 when a task
// status was read and a counter is not 0; 0 otherwise (at once when such a
// message holds no task status).
int sumTaskStatus(const jobInfoRec *job, int *pend, int *run, int *done, int *exited);

// 1 when the job's first external message text begins with "MRJobs:".
int isMapReduceJob(const jobInfoRec *job);

// 1 when the job's absolute-priority value is shown: pending jobs, and jobs
// not finished with a resize request for more than 0 processors that has a
// request time; else 0.
int hasApsValue(const jobInfoRec *job);

// Static text (20 bytes) "%02d/%02d-%02d:%02d:%02d" of the local time t
// (month, day, hour, minute, second), overwritten by the next call.
const char *formatShortTime(int t);

// Progress of one MapReduce record posted in an external message.
struct mrProgressRec {
    char *ID;
    int PEND, RUN, DONE, ERROR;
    int MAPPEND, MAPRUN, MAPDONE, MAPERROR, MAPCANCEL;
    int REDUCEPEND, REDUCERUN, REDUCEDONE, REDUCEERROR, REDUCECANCEL;
    int MAPPROGRESS, REDUCEPROGRESS;
};

// Counter sums of a record; 0 for null.
int mapTaskTotal(const mrProgressRec *rec);
int reduceTaskTotal(const mrProgressRec *rec);
int mapTasksFinished(const mrProgressRec *rec);
int reduceTasksFinished(const mrProgressRec *rec);

// The MapReduce progress records of a job's messages, in message-number
// order, ended by a record whose ID is null.  The caller frees each ID and
// then the array.  Pieces beyond the room (60 records a message) are
// dropped.  Ends the process with -1 when memory runs out.
mrProgressRec *processExternalMessage(int count, extMsgEnt **msgs);
