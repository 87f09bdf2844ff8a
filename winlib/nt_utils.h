// Small routines of the Windows support library: wildcard and path matchers,
// a console read without echo, a command-line splitter, a checked stream
// close, completion of command names, a local port probe, the system text of
// a Windows error code and checks of a count against whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// 1 when the text matches the pattern, else 0.  A '*' stands for any run of
// characters (none included); every other character for itself, with case.
// A null pattern or text gives 0.
int matchWildcard(const char *pattern, const char *text);

// 1 when the path lies at or under the prefix: the characters agree up to
// the prefix's end (a '*' in the prefix accepts the rest, a '[' ends the
// comparison) and the path goes on with its end, '/' or '['.  Null gives 0.
int matchPathPrefix(const char *prefix, const char *path);

// matchWildcard on the pattern and the name, each cut at its first '['
// (an index range); 0 when either cut text is empty or either is null.
int matchNameNoIndex(const char *pattern, const char *name);

// Reads one blank-delimited word from the console with echo turned off into
// buffer (size bytes, the word truncated to size - 1 characters; the rest of
// a longer word is read and dropped) and restores the echo.  Returns 0; ends
// the process with status 1 when the console cannot be set up.
int readNoEcho(char *buffer, std::size_t size);

// Splits a command line, rewritten in place, into words: blanks and tabs
// separate, double or single quotes group (and are dropped), a backslash
// outside single quotes makes the next character literal.  first, when not
// null, becomes element 0.  Returns a null-terminated vector whose words
// live in line; the caller frees the vector (not the words) with free().
// Null when memory runs out.
char **splitArgv(const char *first, char *line);

// Closes *stream and sets it to null; returns the close's result (qwzerrno
// 69 when it is negative).  A null stream sets qwzerrno 100 and returns 0.
int closeStream(FILE **stream);

// Completes path with the first of ".exe", ".bat", ".cmd", ".sh" that names
// an existing file: 0 with the extension left on, else -1 with the path as
// it was.  The buffer must have room for four more characters.
int getExeFileName(char *path);

// Probes the local TCP port: 0 when a connection is refused (the port is
// free), 1 when it is in use or cannot be reached, -1 when the local address
// cannot be resolved.
int portInUse_(std::uint16_t port);

// The system message text of a Windows or Winsock error code, in a static
// 1024-byte buffer that the next call overwrites (an empty text for a code
// without one).
char *formatWinError(std::uint32_t code);

// 1 when the demand fits in the supply rounded down to whole blocks; 0 for a
// negative demand or a supply or block that is not positive.
int fitsWholeBlocks(int demand, int supply, int block);

// A record that carries a block size.
struct BlockSizeRec {
    std::int32_t blockSize;
};
// 1 when the demand fits whole blocks of any record's block size (records
// whose size is not positive are passed over); 0 for a negative demand, a
// supply or count that is not positive, or a null array.
int fitsAnyBlockSize(int demand, int supply, int count, const BlockSizeRec *records);
