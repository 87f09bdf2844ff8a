// The process run mode, the user ID the process acts under and the clock-tick
// rate of call timing.
#pragma once

// The process run mode: 0 in commands, set by daemons.
int getProcRunMode();
void setProcRunMode(int mode);

// The user ID the process acts under: the real ID in run mode 1, else the
// effective one.  The arguments do not change the result; errno is kept.
int getRunUid(int requested, int flag);

// The calling user's ID in run mode 1, else 0.
int getUidInRunMode_();

// The clock-tick rate used by call timing; a negative rate becomes 1.
int getClockTicks();
