// The line printer of the job displays (fragments wrapped at column 80) and
// the small fixed-width column builders beside it.
#pragma once

#include <stdio_ext.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// True for a text that is there and not empty.
inline bool hasText(const char *s) {
    return s != nullptr && s[0] != '\0';
}

// Writes n bytes on out as fwrite does.  While the stream is fully
// buffered and its buffer has room for more than n bytes, fwrite would only
// copy them there: they are copied there directly, as putc_unlocked puts a
// character, without fwrite's call chain (once a row).  A line buffered or
// unbuffered stream, or one whose buffer would fill, takes fwrite.  For a
// stream of the main thread only, as putc_unlocked is.
inline void writeStream(FILE *out, const char *data, std::size_t n) {
#ifdef __GLIBC__
    if (out->_mode < 0 && out->_IO_write_ptr < out->_IO_write_end &&
        n < static_cast<std::size_t>(out->_IO_write_end - out->_IO_write_ptr) && __flbf(out) == 0) {
        std::memcpy(out->_IO_write_ptr, data, n);
        out->_IO_write_ptr += n;
        return;
    }
#endif
    std::fwrite(data, 1, n, out);
}
inline void writeStdout(const char *data, std::size_t n) {
    writeStream(stdout, data, n);
}

// The buffer given to a listing's standard output when it goes to a file or
// a pipe: glibc's default (st_blksize, at most BUFSIZ) makes one write(2)
// per 4 KB of rows.
constexpr std::size_t kListingBufferSize = 65536;

// Gives out (writing to file descriptor outFd) the buffer of size bytes,
// fully buffered, when the change cannot show in what is printed: out is no
// terminal (which keeps its line buffering), errFd writes to another file
// (else the order in which that file gets the two streams' bytes would
// change), and size is a whole number of the default buffers (so that
// writeDefaultBufferedPart can tell what the default one would have
// written).  Call before anything is written on out.  True when the buffer
// was given.
bool enlargeStreamBuffer(FILE *out, int outFd, int errFd, char *buffer, std::size_t size);
// enlargeStreamBuffer of stdout (against stderr) with a buffer of the
// process.
void enlargeStdoutBuffer();
// For an exit that does not flush (the time-out's _exit): writes the bytes
// held in out's enlarged buffer that its default buffer would already have
// written, so that such an exit leaves the same bytes as before (but for a
// single write of a default buffer or more that ends where one ends, which
// glibc may write whole); nothing for a stream whose buffer was not
// enlarged.  Only write(2) is called.
void writeDefaultBufferedPart(FILE *out);

// The column of the next character on the current output line (0 at the
// start of the process).  Shared by every prtLine call of the process.
extern int prtLineColumn;

// Prints text on standard output, wrapping at column 80 with a continuation
// indent (26 blanks when ZJQ_DISPLAY_YEAR is y, else 21) unless -UF turned
// wrapping off.  The text goes through stdout's buffer (no flush per
// fragment; callers flush once per record).  A null text prints nothing.
// Ends the process with -1 when the indent cannot be allocated.
void prtLine(const char *text);
inline void prtLine(const std::string &text) {
    prtLine(text.c_str());
}

// prtLine of a text formatted as printf does, in storage kept from one call
// to the next (no allocation once it has grown to the longest text).
void prtLinef(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// A short text held by value, such as a time stamp: kept past the next call
// of the routine that made it without an allocation (cut at 63 bytes).
struct ShortText {
    explicit ShortText(const char *s);
    const char *c_str() const { return text; }
    char text[64];
};

// The continuation column: 27 with ZJQ_DISPLAY_YEAR y (any case), else 22.
int prtLineIndent();

// The distinct words of argv[first..argc-1] into *names (pointers into
// argv, in a module-owned array valid until the next call).  *all is raised
// by "myhostname" for kind "host" (result 1), by "all" for kinds "hostC",
// "queueC" and "user" (result 0), and by a lone "default" for kind "queue".
// Returns the number of names; 0 when the array cannot be allocated.
int collectArgNames(int argc, char **argv, int first, char ***names, int *all, const char *kind);

// Prints text in a column of width characters and one blank: align 0 left
// and cut, below 0 right and cut, above 0 centred (the odd blank on the
// right; a text of width or more is printed as for 0).
void prtAlignedField(int width, const char *text, int align);

// Prints text left-aligned in width characters and one blank, never cut.
void prtLeftField(int width, const char *text);

// Fixed-width cells, each in a static buffer of its own that the next call
// of the same routine overwrites: "%<w>d " of n, "%<w>s " of "-", " %<w>d"
// of n and " %<w>s" of "-".
const char *fmtRightInt(int width, int n);
const char *fmtRightDash(int width);
const char *fmtBlankRightInt(int width, int n);
const char *fmtBlankRightDash(int width);

// Switches the unformatted mode (-UF) off for its lifetime, so that the
// sections that always fold wrap at column 80, and restores it.
class FoldedOutput {
  public:
    FoldedOutput();
    ~FoldedOutput();
    FoldedOutput(const FoldedOutput &) = delete;
    FoldedOutput &operator=(const FoldedOutput &) = delete;

  private:
    int saved_;
};
