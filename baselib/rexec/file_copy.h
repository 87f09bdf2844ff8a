// File copy between hosts: the copy request, the copy itself, the remote
// copy command's fall-back, the parsing of "user@host:path" specifications,
// the local directory helpers around them, a few string helpers and the
// portable wrappers of the runtime library's file calls.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "baselib/xdr/xdr_blocks.h"

struct addrinfo;

// Append to the destination instead of truncating it.
constexpr std::uint32_t RCP_OPT_APPEND = 0x8;

// Size of the work buffer the callers of copyFile pass.
constexpr int RCP_BUFFER_SIZE = 1048576;

// One copy request; every text is owned by the request.
struct rcpRequest {
    char *srcSpec;
    char *dstSpec;
    char *srcUser;
    char *dstUser;
    char *srcHost;  // official names
    char *dstHost;
    std::int32_t numFiles;  // 1
    char *srcPath;
    char *dstPath;
    addrinfo *srcAddr;  // set by copyFile (ns_freeAddrinfo_ lists)
    addrinfo *dstAddr;
    std::uint32_t options;
};

// Fills the request with its defaults (one file, no options, no texts); 0.
int initRcpRequest(rcpRequest *req);
// Releases the request's texts and address lists; 0.
int freeRcpRequest(rcpRequest *req);

// Copies the request's file with the work buffer (RCP_BUFFER_SIZE bytes):
// locally, or to or from a remote host through the remote file service.  Mode
// bit 0 creates a remote destination exclusively.  0, or -1 with qwzerrno 69
// (or the value a called routine set).
int copyFile(rcpRequest *req, char *buf, int mode);
// 0 when the two status records (mode, size, modification and change times)
// denote the same file, else 1.
int equivalentXferFile(const rcpRequest *req, const char *srcPath, const char *dstPath,
                       const ntStat *srcSt, const ntStat *dstSt);
// The remote copy command's fall-back: names the command it would use and
// fails; remote shells are not started on this platform.  Always -1.
int doXferRcp(rcpRequest *req, int mode);

// Splits "[user@]host:path" into new copies of the user (the caller's name
// when none is given), the host (its official name when known) and the path;
// a specification without a host part is a local path.  0, or -1 for an empty
// specification or a failing lookup of the caller's name.
int parseRemoteFileSpec(const char *spec, char **user, char **host, char **path);

// Creates the missing directory above the target file, and the one above
// that when it is missing too; 0, or -1 when a directory cannot be created.
int rfPrepareTargetPath(const char *target);

// Removes the directory's entries (not descending into subdirectories), then
// the directory; the result of removing the directory itself.
int removeTree(const char *dir);

// Creates every missing directory of path; messages go into msg (cleared
// first; at least 1024 bytes).  The number of directories created, or -1 with
// every directory it created removed again.  The mode is not used.
int createFullPathEx_(const char *path, char *msg, int mode);
int makeFullPath(const char *path, char *msg);
int makeFullPathMode(const char *path, char *msg, int mode);

// Ends text where pattern starts, then trims it; unchanged without pattern.
void cutAtPattern(char *text, const char *pattern);
// Makes text what follows the first occurrence of pattern, trimmed.
void keepAfterPattern(char *text, const char *pattern);
// Removes leading and trailing white space in place.
void trimBlanksInPlace(char *text);

// 0 when the file exists, else -1.
int isFileExist(const char *path);
// access(2) of path; the third argument is ignored.
int my_access(const char *path, int mode, int unused);

// Portable wrappers: each copies path into one static buffer shared by all of
// them (a result stays valid until the next call) and calls the runtime
// library.  "/dev/null" is the null device.
int myopen_(const char *path, int flags, int mode);
FILE *wrapFopen_(const char *path, const char *mode);
int mystat_(const char *path, struct stat *st);
int wrapMkdir_(const char *path, int mode);
// Refuses (-1) a drive-letter path whose drive root does not exist.
int wrapChdir_(const char *path);
int wrapUnlink_(const char *path);
// The static buffer holding a copy of path.
char *wrapPath_(const char *path);

// The parts of a local status record that the remote one carries.
ntStat ntStatOfStat(const struct stat &st);
