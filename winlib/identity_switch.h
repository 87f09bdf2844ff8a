// Identity switching: the token and logon session the process start uses.
#pragma once

#include "winlib/win_handles.h"

// The token of the last successful logon; null when none.
extern win::HANDLE hCurrentUserToken_;

// The logon session id set for the next start (0: no session change).
void setLogonSessionId(int sessionId);
int getLogonSessionId_();
