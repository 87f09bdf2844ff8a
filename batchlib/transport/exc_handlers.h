// The exception handler registry: named callbacks that library code raises
// with an argument when it meets a condition it cannot handle itself.
#pragma once

struct hTab;

// One registered key: an owned copy of the key and its handler (whose
// result is ignored).
struct catchEnt {
    char *name;
    int (*handler)(void *arg);
};

// The argument raised under "ZJQ_BAD_VQPOSTARGS": the submission request's
// options word and the parser's message buffer (null: print the usage).
struct submitUsageExc {
    int options;
    char *msgBuf;
};

// The registry (null until initExceptionTable).  Lives for the process.
extern hTab *exceptionTable;

// Creates the registry with 8 buckets.  0, or -1 when memory runs out.
int initExceptionTable();

// A zeroed catchEnt (the caller owns it), or null.
catchEnt *newCatchEnt();

// Registers handler under key, replacing an earlier handler.  0, or -1 with
// zjqerrno 35 (null or empty key), 53 (no registry) or 52 (no memory).
int zjq_catch(const char *key, int (*handler)(void *arg));

// Calls the handler registered under key with arg; does nothing for a null
// or empty key, no registry, an unknown key or a key without a handler.
void zjq_raise(const char *key, void *arg);

// The printer of the submission commands' usage (prtSubmitUsage).  It lives
// with the submission calls, above this folder, which register it with
// setSubmitUsagePrinter before their option parser can raise; null
// unregisters.  Returns the previous printer.
using SubmitUsagePrinter = void (*)(int options, char *msgBuf);
SubmitUsagePrinter setSubmitUsagePrinter(SubmitUsagePrinter printer);

// The handler of "ZJQ_BAD_VQPOSTARGS": arg is a submitUsageExc whose two
// members go to the registered usage printer (nothing is printed while none
// is registered, or for a null arg).  Returns 0.
int usageExceptionHandler(void *arg);
