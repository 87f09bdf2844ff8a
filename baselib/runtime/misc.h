// Small services of the base library: exit-status texts, the process run
// mode, request reference codes, the environment setter, port ranges and
// broker settings.
#pragma once

#include <sys/socket.h>

#include <cstdint>

// ---- Process state ----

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

// The next request reference code, 1 to 32759.  The first code of a process
// is (pid % 1638) * 20 + 1.
int getNextRefCode();

// Restarts the reference codes as a process with that ID starts them (for
// tests and for a child that must not repeat its parent's codes).
void restartRefCodes(int pid);

// ORs the sequence counter into the high 16 bits of *word and raises it;
// returns 1 when the counter has just wrapped, else 32760.
int stampSeq_(std::uint32_t *word);

// ---- Texts ----

// "Exited with code %d", "Terminated by signal %d", "Stopped by signal %d",
// "Core dump" or "Invalid status %d" for a wait status.  Static text.
const char *exitStatusText(int status);

// 1 unless the text is "NO" in any case (null gives 1).
int isNotNo(const char *text);

// The directory part of a path (before its last '/' or '\\'); static text,
// or null when there is no separator, it is the first character, or the part
// is 4096 characters or more.
const char *getDirName(const char *path);

// ---- Environment ----

// Sets name=value (a null value as empty) in the process environment and
// keeps the string in a table of 1024 slots, one per name, so that a later
// value frees the earlier string.  0; the environment call's error; -1 when
// memory runs out.  An empty or null name does nothing.
int putEnvVar(const char *name, const char *value);

// putEnvVar for a "name=value" text: the environment call's result, -1 when
// memory runs out or the text holds no '='.
int putEnvString(const char *text);

// bind.
int bindSocket(int sock, const struct sockaddr *addr, socklen_t len);

// ---- Port ranges and broker settings ----

// Fills *low and *high from "low-high" (high 0 when 65536 or more); leaves
// them for a null or invalid text or one of 512 characters or more.
void parsePortRange(const char *text, std::uint16_t *low, std::uint16_t *high);

// The message-broker hosts and port: from the broker host list (split at
// blanks; port 1883), else from the default host (not copied) with the port
// text (1024..65535) or 1883.  0, or -1 after a log line.  *hosts is a new
// array the caller frees (its words point into hostList, which splitString
// cuts in place).
int get_broker_info(char *hostList, char *defaultHost, const char *portText, char ***hosts,
                    int *count, int *port);
