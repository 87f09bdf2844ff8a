// Progress texts of running jobs: time left and percent complete against
// the estimated run time and the run limit, CPU times, and task counters
// posted to a job.
#pragma once

struct jobInfoRec;

// Room the progress texts need.
constexpr int PROGRESS_TEXT_SIZE = 64;

// Static text "%03d:%02d:%02d.%02d" of seconds, overwritten by the next call.
const char *formatCpuTime(float seconds);

// The time left of a running job into text (PROGRESS_TEXT_SIZE bytes):
// "h:m E" judged by the estimate, "h:m L" by the limit, "h:m X" when the
// estimate is passed, "   -   " otherwise; hh:mm:ss with -hms.  estimate
// and limit are seconds, negative when not set.  Returns 0.
int formatTimeLeft(char *text, int estimate, int limit, const jobInfoRec *job);

// The percent complete, in the same cases as formatTimeLeft.  Returns 0.
int formatPercentComplete(char *text, int estimate, int limit, const jobInfoRec *job);

// Reads "Tasks:" followed by PEND=, RUN=, DONE= and EXIT= counters from
// text: 0 with the counters, or -1 when one is missing or memory runs out.
int parseTaskStatus(const char *text, int *pend, int *run, int *done, int *exited);
