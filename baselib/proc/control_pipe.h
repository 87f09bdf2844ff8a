// Control pipes of processes and jobs: signal requests from other processes.
#pragma once

#include "winlib/win_handles.h"

// Prefixes and format of the control-pipe names.
inline constexpr const char *PROC_CNTL_PIPE_PREFIX = "ZQVPTCntl";
inline constexpr const char *JOB_CNTL_PIPE_PREFIX = "ZQVJobCntl";
inline constexpr const char *CNTL_PIPE_NAME_FORMAT = "\\\\.\\pipe\\%s.%d";

// Creates the named control pipe; the pipe handle or null.  The caller
// closes it with CloseHandle.
win::HANDLE createCntlPipe_(const char *name);

// Serves at most one waiting request on the pipe; the served request's
// result when positive, -1 when it was -1, else 0 (also with no client).
int sigCntlPipeChk(win::HANDLE pipe, int procPipe);
