// The line printer of the job displays (fragments wrapped at column 80) and
// the small fixed-width column builders beside it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// True for a text that is there and not empty.
inline bool hasText(const char *s) {
    return s != nullptr && s[0] != '\0';
}

// The column of the next character on the current output line (0 at the
// start of the process).  Shared by every prtLine call of the process.
extern int prtLineColumn;

// Prints text on standard output, wrapping at column 80 with a continuation
// indent (26 blanks when ZJQ_DISPLAY_YEAR is y, else 21) unless -UF turned
// wrapping off.  The text goes through the output buffer (no flush per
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
