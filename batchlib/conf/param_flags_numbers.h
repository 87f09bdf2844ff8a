// The flag and whole-number keywords of the Parameters section that the
// first group leaves, the common integer group, and the checks that run
// once after the last keyword (doParamContinued and paramClosingChecks,
// declared with the other groups in param_section.h).
#pragma once

// 1 at process start; 0 once a QHB_REFRESH_TIME value has given a valid
// minimum refresh time.  Nothing sets it back.  Process-global, unguarded.
extern int minRefreshTimeIsDefault;

// The flag above, for the daemon that hosts the library.
int isMinRefreshTimeDefault();
