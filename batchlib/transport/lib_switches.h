// The time hook of the batch library, default callbacks, and small
// services: the non-interactive bit of a request's authentication data, a
// second static time text, the user of the caller's Kerberos ticket and the
// batch system's built-in resources.  The process-wide switches live with the
// records (the host-group tables read them) and come with this header.
//
// The hook and the time text are process-global and unguarded: they are set
// at start-up or used from the command's one thread.
#pragma once

#include <cstdint>

#include "batchlib/records/process_switches.h"

struct qwzInfo;
struct zqvAuth;

// ---- Time hook and default callbacks ----

using TimeHookFn = std::int64_t (*)(void *, void *, void *, void *);

// Installs the time hook; null removes it.
void setTimeHook(TimeHookFn hook);
// The hook's result for the four arguments, or the current time in seconds
// when no hook is set.
std::int64_t callTimeHook(void *a, void *b, void *c, void *d);
// The current time in whole seconds since 1970, also stored through now
// when it is not null.
std::int64_t currentTimeSeconds(std::int64_t *now);

void noOpCallback(void *arg);
int alwaysOne(void *a, void *b, void *c);
int returnZeroA(void *a, int b, int c, void *d);
int returnZeroB(void *a, int b, int c, void *d);
int returnZeroC(int a, void *b, void *c, void *d);
// Sleeps 1001 milliseconds when the argument is non-zero.
void pauseIfSet(int value);
// The sleep of pauseIfSet (milliseconds), sleepMs_ unless a test records the
// pause instead; null restores it.  Returns the previous one.
using switchPauseFn = void (*)(int ms);
switchPauseFn setSwitchPause_(switchPauseFn pause);

// ---- Small services ----

// Bit 4 of the authentication options: the request is not interactive.
constexpr int AUTH_OPT_NON_INTERACTIVE = 4;

// Sets the non-interactive bit of the record's options; null is ignored.
void setAuthNonInteractBit(zqvAuth *auth);
// The time in a style of getTimeText, in a static buffer of its own that the
// next call overwrites (getTimeText calls in between leave it alone).
const char *timeStyleText(std::int64_t time, int style);
// The user of the caller's Kerberos ticket into user (at most len - 1
// characters and a terminator), checked against the host's accounts.  0, or
// -1 with zjqerrno 865 (libraries not loaded), 53 (no ticket user; qwzerrno
// 79) or 17 (user unknown here).  The Kerberos libraries are unloaded before
// it returns.
int krb5GetUserFromTicket(char *user, int len);
// Appends the built-in resources "slots" and "maxslots" to the record's
// resource table (nRes + 2); the record is unchanged when the table cannot
// grow.  Null is ignored.
void addBatchBuiltInResource(qwzInfo *info);
