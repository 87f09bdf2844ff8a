// Signal names and numbers: portable numbers that travel between hosts, the
// local numbers of the platform's signal emulation, and the name lookups.
#pragma once

// Number of portable signal numbers (0 to 31).
constexpr int QWZ_NSIG_PORTABLE = 32;

// The portable number of a local signal; a negative number is returned as it
// is, a local number without a portable counterpart gives 0 below 32 and is
// returned unchanged from 32 on.
int sigToPortable(int sig);

// The local signal number a portable number is delivered as; numbers outside
// 0..31 are returned unchanged.
int portableToSig(int portable);

// The local signal number of a name ("TERM", "SIGTERM") or of a decimal text
// below 21; -1 for a null, empty or unknown text.
int sigNameToNum(const char *name);

// The name (without SIG) of a portable number, or "UNKNOWN".  Static text.
const char *sigNumToName(int portable);

// The names SIGABRT ... SIGTTOU, each followed by a blank.  Static text.
const char *sigNameList();

// Stand-ins for the POSIX signal calls, which do nothing on this platform.
using QwzSigHandler = void (*)(int);
QwzSigHandler setSigHandlerStub(int sig, QwzSigHandler handler);  // returns handler
int sigMaskStub(void *newMask, void *oldMask);                    // returns 0
void *returnSecondArgStub(void *ignored, void *pointer);          // returns pointer
