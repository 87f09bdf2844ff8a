// Network drives: UNC shares connected to drive letters, and mapped drive
// paths turned back into UNC paths.
//
// Linux has no drive letters: a connection here is a process-wide table entry
// {drive letter, "\\server\share"} made by getNetUseConnection and dropped by
// cancelNetUseConnection.  Nothing is mounted; the table lets a path that a
// connection rewrote to a drive be turned back into its UNC form
// (getUniversalPath) and into its Linux form (winPathToLinux, win_path.h).
#pragma once

#include <cstddef>

// Windows results of the drive calls.
constexpr int NT_ERROR_BAD_NET_NAME = 67;
constexpr int NT_ERROR_NO_MORE_DEVICES = 1248;
constexpr int NT_ERROR_NOT_CONNECTED = 2250;

// Size of the path buffers of the drive calls.
constexpr std::size_t NT_UNIVERSAL_PATH_MAX = 4096;

// For a UNC path ("\\server\share\rest", leading white space allowed),
// connects the share to a free drive letter (the same one again for a share
// already connected) and rewrites the path in place to "X:\rest" or "X:".
// 0 on success; 1 when the path is null or not a UNC path (left alone); else
// the Windows error code (NT_ERROR_BAD_NET_NAME for an empty server or
// share, NT_ERROR_NO_MORE_DEVICES when no letter is free).
int getNetUseConnection(char *path);

// For a path that begins with a drive letter and ':', drops the drive's
// connection: 0, or NT_ERROR_NOT_CONNECTED.  0 for other paths, 1 for null.
int cancelNetUseConnection(const char *path);

// When the path (looked up with '/' as '\') lies on a connected drive,
// rewrites it in place into its UNC form; otherwise leaves it alone.  The
// buffer holds NT_UNIVERSAL_PATH_MAX bytes.  Returns the path.
char *getUniversalPath(char *path);

// Writes the "\\server\share" connected to the drive letter into buf; 1 when
// the drive is connected (and the name fits), else 0.
int netDriveRemoteName(char drive, char *buf, std::size_t size);
