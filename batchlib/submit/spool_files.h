// Job spool files: copies of a job's input or command file in the spool directory.
#pragma once

// Completed later: copies a file into the job spool directory (kind 0 input,
// 1 command); a two-text array {host, spool path} the caller frees, or null
// with zjqerrno 53 (no spooling here).
char **copyFileToSpool(const char *file, int kind);
// Completed later: the host that holds a spooled file; null (none here).
const char *getSpoolHostBySpoolFile(const char *spoolFile);
// Completed later: removes a spooled file's directory on its host; -1 (none here).
int removeSpoolFile(const char *host, const char *spoolFile);
