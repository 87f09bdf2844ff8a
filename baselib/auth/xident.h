// The external authentication program: its environment, the client-mode run
// that produces a request's authentication data, and the server-mode check
// over one long-running copy of the program.
#pragma once

#include <sys/socket.h>

#include "baselib/proc/proc_table.h"
#include "baselib/xdr/auth_xdr.h"

// Texts a caller hands to the program through its environment.  Every field
// may be null; the record is owned by the caller and only read.
struct xidentEnv {
    const char *client;          // ZQV_XIDENT_CLIENT (empty when null)
    const char *server;          // ZQV_XIDENT_SERVER (empty when null)
    const char *dataMode;        // not passed; "XIDENT_NO_DATA" selects the pipe hand-over
    const char *auxData;         // ZQV_XIDENT_AUX_DATA (empty when null)
    const char *auxStatus;       // ZQV_XIDENT_AUX_STATUS (empty when null)
    const char *auxPass;         // ZQV_XIDENT_AUX_PASS (empty when null)
    const char *chunk;           // ZQV_XIDENT_CHUNK (empty when null)
    const char *clusterName;     // ZQV_XIDENT_CLUSTERNAME (left alone when null)
    const char *krbImpersonate;  // ZJQ_KRB_IMPERSONATE (left alone when null)
};

// The dataMode text that hands the server program's pipes to the caller.
inline constexpr const char XIDENT_NO_DATA[] = "XIDENT_NO_DATA";

// The program's file name inside ZQV_SERVERDIR (its Linux form drops ".exe").
inline constexpr const char XIDENT_PROGRAM[] = "xident.exe";

// How long a read from the program may wait for output before the run (client
// mode) or the check (server mode) fails, so that a hung program cannot hang
// its caller.
constexpr int XIDENT_READ_TIMEOUT_MS = 30000;
// The limit in force; XIDENT_READ_TIMEOUT_MS unless a test shortens it.
extern int xidentReadTimeoutMs_;
// The wait of a check for the server program's verdict (1 readable, 0 the
// limit passed, -1 failed): waitProgramOutput_ unless a test puts its own
// in.
extern int (*xidentVerdictWait_)(int fd, int timeoutMs);

// Writes the record's texts into this process's environment, in the order of
// the record, so that a program started next inherits them; null does nothing.
void putXIdentEnv(const xidentEnv *env);

// Client mode: runs "<ZQV_SERVERDIR>/xident -c [serverHost]" and stores all
// it printed in auth->len and auth->data (a malloc'd copy one byte longer,
// ending with a NUL; the caller frees it).  Only len and data are written.
// 0, or -1 with qwzerrno 79 (no configured absolute ZQV_SERVERDIR, the
// program could not run, failed by the abort rule, timed out or printed
// nothing); -1 with the error unchanged when the copy cannot be allocated.
int runXIdent(zqvAuth *auth, const char *serverHost, const xidentEnv *env);

// Server mode: checks the party's record with the long-running "xident -s"
// (started on first use and after any failure).  0 accepted, -1 refused or
// failed.  With dataMode XIDENT_NO_DATA nothing is sent: auth->uid gets the
// descriptor that writes to the program and auth->gid the one that reads from
// it (both stay owned by this module) and 0 is returned.
int verifyXIdent(zqvAuth *auth, const sockaddr *peer, const xidentEnv *env);

// 0 while the program of the record is still running, -1 once it has ended.
int areValidPipes(const procTabEnt *proc);

// Replace every blank by '|' / every '|' by a blank, in place; both return
// their argument (null for null).
char *encodeBlanks_(char *text);
char *decodeBlanks_(char *text);

// Builds the check request line of a record into buf (size bytes):
// "uid gid user addr port len client server auxData auxStatus\n".  The line's
// length, or -1 when it does not fit.
int xidentRequestLine(const zqvAuth *auth, const sockaddr *peer, const xidentEnv *env, char *buf,
                      int size);

// Ends the server-mode connection: closes both pipe ends and clears the
// connected state (the program sees end of input and is expected to exit).
void xidentDisconnect_();
