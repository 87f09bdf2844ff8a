// Process-wide switches of the batch library: the extra-large-cluster mode
// that the host-group tables and the job displays read, switches 2 to 5, and
// the master-reply flag that the output formatting reads.
//
// The switches are process-global and unguarded: they are set at start-up
// and read from the command's one thread.
#pragma once

// Extra-large-cluster switch 1, set by the command at start-up.
void setLargeClusterMode(int value);
int isLargeClusterMode();
// Switch 2: the setter returns the value stored.
int setLargeClusterMode2(int value);
int isLargeClusterMode2();
// Switches 3 to 5: the setters return the value stored.
int setProcessSwitch3(int value);
int setProcessSwitch4(int value);
int setProcessSwitch5(int value);
int getProcessSwitch3();
int getProcessSwitch4();
int getProcessSwitch5();
// The master-reply flag: set by a query whose reply header from the master
// carries bit 0 of reserved0; nothing in the library clears it.
void setMasterReplyFlag(int value);
int getMasterReplyFlag();
