// Run-time loading of optional libraries: open, entry-point lookup, close,
// and the search of a colon-separated path list for a plug-in file.
#pragma once

// Decides whether a library file may be loaded: true when its owner and
// write permissions (file and folder) make it trusted.
using dynLibTrustFn = bool (*)(const char *path);

// Installs the check that openDynLib_ applies to every path naming a file
// (containing '/'); returns the previous one.  The platform's plug-in check
// (ntTrustedLibrary) is installed from the start; with none, such paths are
// refused.
dynLibTrustFn setDynLibTrustCheck_(dynLibTrustFn check);

// Loads a library and returns its handle, or null when it cannot be loaded
// or a path naming a file fails the trust check.  A bare file name follows
// the platform's search rules.  Release with closeDynLib_.
void *openDynLib_(const char *path);

// The address of an entry point of a loaded library, or null.
void *getDynSym_(void *handle, const char *name);

// Unloads a library; null is ignored.
void closeDynLib_(void *handle);

// Copies into buf (at most len - 1 characters, terminated) the first piece
// of the colon-separated list that names an existing file, pieces trimmed of
// white space: 0.  -1 with buf empty when none exists, -1 for a null list or
// buffer.
int getPluginLib(const char *pathList, char *buf, int len);
