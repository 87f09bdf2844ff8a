// Queue job-control and warning actions: JOB_CONTROLS, TERMINATE_WHEN,
// JOB_WARNING_ACTION and JOB_ACTION_WARNING_TIME of a Queue section, and the
// warning-time and warning-action helpers that job submission shares.
#pragma once

struct queueInfoEnt;

// Longest action of one JOB_CONTROLS keyword; a longer one is not kept.
constexpr int JOB_CONTROL_ACTION_MAX = 4094;
// Value of a signal-map entry whose suspension becomes a termination.
constexpr int SIGNAL_MAP_TERMINATE = -10;

// Result codes of parseSigActCmd.
constexpr int SIGACT_KEYWORD_MISSING = -1;
constexpr int SIGACT_KEYWORD_UNKNOWN = -2;
constexpr int SIGACT_OPEN_MISSING = -3;
constexpr int SIGACT_CLOSE_MISSING = -5;
constexpr int SIGACT_CHKPNT_RESUME = -7;

// Reads the KEYWORD[action] parts of a JOB_CONTROLS value (SUSPEND, RESUME,
// TERMINATE) into the three action texts of q; the action CHKPNT is kept as
// SIG_CHKPNT.  Messages name fileName, sectionText and *lineNum and are
// logged only when fileName is given.  0, or one of the codes above with
// zjqerrno 98; SIGACT_KEYWORD_MISSING with zjqerrno 55 when an action cannot
// be copied.
int parseSigActCmd(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum,
                   const char *sectionText);

// Marks the signal-map entries of the suspensions a TERMINATE_WHEN value
// names (USER, LOAD, WINDOW, PREEMPT) with SIGNAL_MAP_TERMINATE.  0, or -1
// with zjqerrno 98 at the first other word (earlier marks stay).
int parseTerminateWhen(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum,
                       const char *sectionText);

// JOB_WARNING_ACTION: the value must name a signal; it becomes the queue's
// warning action.  0, or -1 with zjqerrno 98 (the member stays empty), or -1
// with zjqerrno 55 when it cannot be copied.
int parseWarnActCmd(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum);

// JOB_ACTION_WARNING_TIME: the queue's warning time in seconds.  0, or -1
// with zjqerrno 98 when the value is refused (the member holds -1).
int parseWarnPeriod(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum);

// Minutes, or hours:minutes, as seconds: from 1 minute up to what fits a
// 32-bit signed number of seconds.  -1 for a refused text.
int parseWarningTime(const char *text);

// A new copy of the text, of "SIG_CHKPNT" for the text CHKPNT; the caller
// frees it.  Null for a null text or when memory runs out.
char *dupWarningAction(const char *text);
