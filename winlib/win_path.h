// Paths: edits of the PATH variable and the Linux form of Windows paths.
#pragma once

#include <cstddef>

// Separator of the components of PATH on this platform.
constexpr char NT_PATH_LIST_SEP = ':';

// Makes the directory the first component of the process's PATH (moving it
// there when it occurs later).  1 when PATH was changed; 0 when the
// directory was first already or PATH could not be set; -1 when memory runs
// out.  A trailing '/' or '\' of the directory is not compared or written.
int PrependPathIfNotAlreadyExists(const char *directory);

// The first component of the PATH text equal (ignoring case, and one
// trailing '/' or '\' of the component) to the directory's first `length`
// characters; a pointer into the text, or null.
const char *DoesPathComponentExist(const char *directory, std::size_t length, const char *pathText);

// The component at the start of text: *start and *length (one trailing '/'
// or '\' not counted).  Returns the start of the next component, or null when
// this was the last.
const char *nextPathComponent(const char *text, const char **start, std::size_t *length);

// The Linux form of a Windows path, written into out: backslashes become
// '/', a UNC path "\\server\share\rest" becomes "//server/share/rest", a
// drive connected with getNetUseConnection becomes its share in that form,
// and any other drive letter with its ':' is dropped ("C:\ZQV\bin" gives
// "/ZQV/bin").  Paths without a drive stay as they are.  Returns out, or null
// when the result does not fit in size bytes.
char *winPathToLinux(const char *winPath, char *out, std::size_t size);
