// Job spool files: copies of a job's input or command file in a spool
// directory that the execution hosts reach, their unique names, their
// removal after a failed submission, and the spool host a name tells.
//
// Single-threaded: the spool directory, the result area, the spool host
// text and the candidate host list are process-wide and overwritten by the
// next call of their kind.
#pragma once

#include <ctime>

// Copy status of the copy routines.
constexpr int SPOOL_COPY_EXISTS = 1;    // the target file exists already
constexpr int SPOOL_COPY_FAILURE = -1;  // copied: 0

// The longest spool file path: directory, one separator and base name.
constexpr int SPOOL_FILE_PATH_MAX = 4094;

// Copies a file into the job spool directory (option 0 an input file, 1 a
// command file) after fixing the cluster share directory; as copySpoolFile.
char **copyFileToSpool(const char *srcFile, int option);
// The same without fixing the share directory.  The result area: the
// absolute source path, then the spool file path (valid until the next
// call), or null with zjqerrno set (35, 54, 150, 152).
char **copySpoolFile(const char *srcFile, int option);
// The spool directory for the host (which must be given): the master's job
// spool directory, else the previous choice, else the cluster share
// directory, else the temporary directory.  Null with zjqerrno 35 without a
// host.
char *findSpoolDir(const char *host);
// Copies the file to dir/base on the host; a copy status, zjqerrno 152 on
// failure.
int copyFileToHost(const char *srcFile, const char *host, const char *dir, const char *base);
// Copies the file to a new target on this host (its two missing directories
// are made); a copy status.
int cpLocalFiles(const char *srcFile, const char *target);
// Copies the file to the target on another host through its remote file
// service (the remote copy command as the last resort); the target must lie
// in dir.  A copy status.
int cpRemoteFiles(const char *srcFile, const char *host, const char *dir, const char *target);
// Removes a spool file's unique directory (or a file) on its host: 0, or -1
// with zjqerrno 35 (missing argument) or 158.
int removeSpoolFile(const char *host, const char *path);
// The spool host named in a spool file path, in a static buffer; null with
// zjqerrno 35 when the path is not of that form.
char *getSpoolHostBySpoolFile(const char *spoolFile);
// The official name of this host, kept once found; null with zjqerrno 54
// when the host name cannot be had.
const char *getLocalHostOfficialName();
// ZJQ_SHAREDIR and the cluster name ("share/cluster") in a static buffer;
// null without a share directory or a cluster name.
const char *getClusterShareDir();

// The clock of the unique names, replaceable so that tests decide the
// second; returns the previous one.  Null restores the system clock.
using spoolClockFn = std::time_t (*)();
spoolClockFn setSpoolClock_(spoolClockFn fn);
// Forgets what the process kept: the local host name, the share directory,
// the candidate hosts and the previous spool directory.
void resetSpoolFiles_();
