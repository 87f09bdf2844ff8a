// Site programs kept in the cluster's server directory (submission checks,
// the execution wrapper, the group-membership program): how each is found,
// started on pipes, fed and read, and the abort value a program ends with.
#pragma once

#include <cstdint>

#include "baselib/auth/xident.h"
#include "baselib/proc/proc_table.h"
#include "winlib/win_handles.h"

// The output of one run: length bytes in text (malloc'd, length + 1 bytes
// ending with a NUL), or length 0 and text null when nothing was read.  The
// caller frees text.
struct eData {
    std::int32_t length;
    char *text;
};

// Starts argv (argv[0] the program path) with its standard input and output
// on two new pipes and its standard error inherited, after writing env into
// the environment.  *toProg writes to the program's input, *fromProg reads
// its output; the caller closes both with win::CloseHandle.  *proc gets the
// process record; its handles belong to the process table (proc->hThread and
// proc->hJobThread are cleared).  0, or -1: bad arguments (nothing logged),
// qwzerrno 7 when a pipe cannot be made, 75 when the program cannot start.
int createPipes(char *const argv[], win::HANDLE *toProg, win::HANDLE *fromProg, procTabEnt *proc,
                const xidentEnv *env);

// Runs argv with createPipes, closes its input at once, reads all of its
// output into *out, waits for it and applies the abort rule (below).  0 with
// *out filled; -1 with *out empty: qwzerrno 76 (start or pipe), 23 (memory),
// or unchanged for an aborted run.  A run ends aborted when
// ZJQ_SUB_ABORT_VALUE is set and the program exited with that value or was
// ended by a signal; its output is then kept in *lastEData_().
int getEData(eData *out, char *const argv[], const xidentEnv *env);

// getEData with a bound on each wait for output: timeoutMs > 0 ends a run
// whose program writes nothing for that long (the program is killed; -1 with
// qwzerrno 12).  0 waits without limit, as getEData does.
int getEDataTimed(eData *out, char *const argv[], const xidentEnv *env, int timeoutMs);

// getEData after checking that the calling user has a scheduler user name
// (-1 when not).
int runEClient(eData *out, char *const argv[], const xidentEnv *env);
// runEClient with getEDataTimed's bound.
int runEClientTimed(eData *out, char *const argv[], const xidentEnv *env, int timeoutMs);

// The submission-check programs xvet ("xvet", "xvet.bat") and mxvet
// ("mxvet", "mxvet.bat", "mxvet.cmd"): in dir with "-r", or in ZQV_SERVERDIR
// without arguments when dir is null.  0 with the output in *out; -1 with
// qwzerrno 77 when no program is found or the folder is not an absolute path;
// -2 when the run failed or ended aborted.
int runXvet(eData *out, const char *dir);
int runMXvet_(eData *out, const char *dir);

// The execution wrapper xrunwrap: in dir with option "-r", else in
// ZQV_SERVERDIR; input's bytes are written to its standard input (a short
// write is logged except with option "-p").  0 when it exited with 0; -1
// with qwzerrno 77 (not found or folder not absolute), 76 (pipe), 75
// (start); -1 with qwzerrno unchanged when it exited non-zero or was ended
// by a signal.
int runXrunwrap(const char *option, int id, const eData *input, const char *dir);

// The group-membership program "xmembers option group" from ZQV_SERVERDIR:
// its output (malloc'd; the caller frees it), or null when it printed
// nothing or failed.  With errText, a missing program stores there a new
// text "Checking file <path>, <reason>" for the caller to free.
char *runXMembers(const char *option, const char *group, char **errText);

// The output of the last run that ended aborted; emptied by every getEData.
eData *lastEData_();

// An empty handler for the process layer's child-exit signal.
void ignoreChildExit_(int sig);

// b_write_fix to a program's pipe with the broken-pipe signal held off, so
// that a program that has ended gives a short write (n, or 0 with errno).
int writeToProgram_(std::int64_t fd, const char *data, int n);

// Waits up to timeoutMs for fd to be readable: above 0 ready (also at end of
// file), 0 timed out, below 0 failed.  timeoutMs 0 or less returns 1 at once.
int waitProgramOutput_(int fd, int timeoutMs);

// The Linux path of program name in the server folder dir ("%s/%s", the name
// without ".exe") written into buf; 0, or -1 when dir is null, empty or not
// absolute, or the path does not fit.
int serverProgramPath(const char *dir, const char *name, char *buf, int size);
