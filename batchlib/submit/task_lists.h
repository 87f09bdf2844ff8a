// Task lists: the resource requirements configured for commands.
#pragma once

// Completed later: the resource requirement the task lists give a command
// into *resReq (heap); 0 when the command is not listed (always here).
int isEligibleRemoteTask(const char *command, char **resReq, int mode);
