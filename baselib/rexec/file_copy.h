// File copy between hosts: the copy request, the copy itself, the remote
// copy command's fall-back, and the local directory helpers around them.
#pragma once

#include <cstdint>

struct addrinfo;

// Append to the destination instead of truncating it.
constexpr std::uint32_t RCP_OPT_APPEND = 0x8;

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
    addrinfo *srcAddr;  // set by copyFile
    addrinfo *dstAddr;
    std::uint32_t options;
};

// Fills the request with its defaults (one file, no options, no texts); 0.
int initRcpRequest(rcpRequest *req);
// Releases the request's texts and address lists; 0.
int freeRcpRequest(rcpRequest *req);

// Copies the request's file with the work buffer (1 MiB); mode bit 0 creates
// a remote destination exclusively.  0, or -1 with qwzerrno set.
int copyFile(rcpRequest *req, char *buf, int mode);
// The remote copy command's fall-back; negative on failure.
int doXferRcp(rcpRequest *req, int mode);

// Removes the directory's entries (not descending into subdirectories), then
// the directory; the result of removing the directory itself.
int removeTree(const char *dir);
// Creates the missing directory above the target file, and the one above
// that when it is missing too; 0, or -1 when a directory cannot be created.
int rfPrepareTargetPath(const char *target);
