// Identity switching: the token and logon session the process start uses.
#include "winlib/identity_switch.h"

// Completed later with identity switching: no logon is ever made yet.
win::HANDLE hCurrentUserToken_ = nullptr;

namespace {
int logonSessionId = 0;
}

void setLogonSessionId(int sessionId) {
    logonSessionId = sessionId;
}

int getLogonSessionId_() {
    return logonSessionId;
}
