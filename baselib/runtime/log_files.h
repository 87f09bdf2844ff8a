// Log files: names, places, checks, permissions, the version stamp and the
// size-based rotation of the main log.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include <ctime>

// Directory actually used for the main log.
extern char logDir[1024];
// Program name of the last open (after the last '/', '\\' or ':', without
// ".exe").
extern char logProgName[1024];

// Open the main, performance or query log of a program under a directory
// (null or empty: the temporary directory).  A set console flag sends
// main-log lines to standard error.  The mask setting (may be null) gives
// logMask.  No open fails: every failure ends in the system-log state.
void openMainLog(const char *progPath, const char *dir, int console, const char *maskSetting);
void openPerfLog(const char *progPath, const char *dir, int console, const char *maskSetting);
void openQueryLog(const char *progPath, const char *dir, int console, const char *maskSetting);

// The same, with the version text "10.1" stamped first.
void openMainLogStamped(const char *progPath, const char *dir, int console,
                        const char *maskSetting);
void openPerfLogStamped(const char *progPath, const char *dir, int console,
                        const char *maskSetting);
void openQueryLogStamped(const char *progPath, const char *dir, int console,
                         const char *maskSetting);
// The same with the caller's version text (kept by reference).
void openMainLogVersioned(const char *progPath, const char *dir, int console,
                          const char *maskSetting, const char *version);

// Sets the version text every line carries; the text is kept by reference.
void setLogVersion(const char *version);

// Rotation of the main log: size in MB and number of kept copies; stored
// only when both are above 0.
void setLogRotation(int sizeMB, int count);
// Runs rotateLogFile on the main log with the stored settings.
void checkLogRotation();
// Rotates path to "<dir>/<name>.log.<host>.<k>.txt" copies when it is
// larger than sizeMB; *checkTime gets now.  0, or -1 when the host name or
// the file's size cannot be had.
int rotateLogFile(const char *path, int sizeMB, int count, const char *dir, const char *name,
                  time_t *checkTime);

// Copies mainLogPath, logIdent, logDir (buffers of 1024, 10 and 1024
// bytes) and the rotation settings; any output may be null.  0.
int getLogFileSettings(char *path, char *ident, char *dir, int *sizeMB, int *count);

// User and group of the configuration file (zan.conf, else zqv.conf).  0, or
// -1 when the file cannot be examined.
int getConfFileOwner(uid_t *uid, gid_t *gid);

// Grants a SID full access to a file.  0 on success, 1 bad SID, 5 account
// lookup failed, 2 reading the access list failed, 3 building the new list
// failed, 4 writing it failed.
int EnableFileAccountPrivilege(const char *path, const char *sid);

void setLogState(int state);
int getLogState();
const char *getMainLogPath();
void setMainLogPath(const char *path);
void clearMainLogPath();
// Closes the system log while logState is 0.
void closeLogSyslog();
// With flag 1, a set main path and a mask that is not a debug mask, gives
// the main log mode 0644 and sets logState to 0.
void restoreLogFileMode(int flag);

// Opens a log file for appending without following a symbolic link; the
// descriptor must be a regular file with one link.  A missing file is made
// with mode 0644 and the configuration file's owner (*created set).
// The stream, or null with errno set.
FILE *openLogAppend(const char *path, bool *created);

// The local host's name that log file names carry, as the host-name layer
// gives it (it registers the reader when the program starts); without one the
// name is unknown and a log file cannot be named.  Returns the previous one.
using LogHostNameReader = const char *(*)();
LogHostNameReader setLogHostNameReader(LogHostNameReader reader);
