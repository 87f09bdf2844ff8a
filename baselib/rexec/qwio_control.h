// Control messages to the interactive I/O program.
#pragma once

// Sends the stop code (6) and waits for it back; the program then counts as
// stopped.  0, or -1 with qwzerrno set (13 when no I/O program was started).
int qwioStop();
