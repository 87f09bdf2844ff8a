// Texts of the base library's error numbers and of Windows system errors.
#pragma once

#include <cstdint>

#include "winlib/qwz_errno.h"

// Number of accepted error numbers (0 .. libErrCount-1).
extern const int libErrCount;

// Set to 1 by the load-daemon client when the master's daemon refused a TCP
// connection and this host is not a master candidate; number 5 then reads
// as the text of number 102.
extern int masterHxdDown;

// The text of the current qwzerrno, with the Windows error text of the
// failed call behind it for system-class numbers.  Static buffer, valid
// until the next call; never null.
const char *getLibErrMsg();

// Writes "<prefix>: <text>\n" (or "<text>\n" for a null prefix) to stderr.
void printLibError(const char *prefix);

// The text of a Windows system error (below 10000) or socket error.  Static
// buffer, valid until the next call; never null.
const char *getSysErrMsg(std::uint32_t err);

// The calling thread's error integer (0 on first use); null when the
// thread-local key could not be made or memory ran out.
int *getThreadErrnoSlot();

// Frees the calling thread's integer and releases the thread-local key.
void freeThreadErrnoSlot();
