// Command logging start-up and debug overrides: the log of a base command,
// the dynamic-debug environment, reserved privileged sockets, the identity
// switch, the execution record and small texts of debug settings.
#pragma once

#include <cstdint>

// Set for the remote-execution commands (0 at start).
extern int rexecCmdFlag;

// Reads ZQV_DEBUG_CMD, ZQV_TIME_CMD, ZQV_CMD_LOGDIR, ZQV_CMD_LOG_MASK and
// ZQV_LOG_MASK (the environment overriding zqv.conf), opens the main log (on
// the console without ZQV_CMD_LOGDIR) and sets the log classes.  cmdPath may
// be null.  0, or -1 when the settings cannot be read.
int _qwz_initdebug(const char *cmdPath);
// Stamps the version "10.1" and runs _qwz_initdebug.
int initDebugStamped(const char *cmdPath);

// Opens the main log with the dynamic-debug overrides (DYN_DBG_*).  *maskText
// is a heap text (may be null) that may be replaced.
void openDynDbgLog(const char *prog, const char *dir, int console, char **maskText);
// Sets each DYN_DBG_* variable present in the environment to the empty value.
void clearDynDbgEnv();

// For 0 to 3 replaces *text (freed) by a copy of LOG_DEBUG .. LOG_DEBUG3.
void setDebugLevelName(int level, char **text);
void setDebugLevelText(int level, char **text);
// For 1 to 5 replaces *text by the number's decimal text and returns it;
// otherwise returns *text unchanged.
char *setLevelNumberText(int number, char **text);
// For a non-negative mask replaces *text by the names of its classes, each
// followed by a blank.
void logClassMaskToText(std::int32_t mask, char **text);

// A new copy of text without the characters of seps (caller frees it), or
// null when nothing remains or memory runs out.
char *removeChars(const char *text, const char *seps);
// The byte sum of the local host name (cached once non-zero), 50 without one.
std::uint8_t hostNameByteSum();
// The arguments joined by single blanks (at most 127 characters) in a static
// text, overwritten by the next call.
const char *joinArgv(int argc, char **argv);

// Reserves up to num (1..256, else 15) sockets bound to privileged ports.
// The number reserved, or -1 when none could be made.
int opensocks_(int num);
// The reserved socket at index (0 first), or -1 past the ones reserved.
int getReservedSock(int index);
// 1 when the descriptor belongs to the library, else 0.
int isLibSocket(int fd);

// The descriptors of the remote-execution connections and of the remote file
// service are known to the layers that own them: each registers a probe here
// at its start (null removes it).  Without a probe none counts.
enum libSocketProbeKind { LIB_SOCKET_REXEC = 0, LIB_SOCKET_REMOTE_FILE = 1 };
using libSocketProbeFn = bool (*)(int fd);
void setLibSocketProbe(int which, libSocketProbeFn probe);

// The set-user calls zqvSetXUid knows.
using setUidFnPtr = void (*)();
// Applies fn (nt::setuid, nt::seteuid or nt::setreuid, cast to setUidFnPtr)
// to the ids; its result, or 0.
int zqvSetXUid(int unused1, int uid, int euid, int unused2, setUidFnPtr fn);
// With ZQV_MLS_LOG set to Y..., sends the user and command to the system log.
void zqvExecLog(const char *cmd);
