// The reading state of event lines, the version gates, and the field readers
// that every body reader uses.
//
// The state is one process-global set without a lock: one thread reads event
// lines at a time, and a line's head and body are read in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "batchlib/events/event_record.h"

// The version of the line being read (single precision), set by every head
// reader before the body is read; the only input of the version gates.
extern float curEventVersion;
// The diagnostic text of the last line: cleared at the start of a line, then
// the prefix "<name> <time>", then a failing reader's diagnostic behind it.
extern char eventErrMsg[EVENT_MSG_SIZE];
// The first character of the line being read; diagnostic offsets count from it.
extern const char *eventLineStart;

// The same objects under the names the writers' side uses.
extern float &fileVersion;
extern char (&eventMsgBuf)[EVENT_MSG_SIZE];

// Version gates on curEventVersion v against a gate version g: equal when
// |v - g| <= 0.00001 * |v| in double precision.
bool versionEquals(double g);
bool versionAbove(double g);    // newer than g
bool versionAtLeast(double g);  // g or newer
bool versionBelow(double g);    // older than g

// The value of a version text (its leading decimal number, in the "C"
// locale), rounded to single precision; 0 for a missing or empty text or one
// that does not begin with a number.
float versionTextToNum(const char *text);

// Reads the leading integer of a field: blanks, an optional sign and digits,
// which must be followed by more text.  0 with *value and *length (the
// characters through the last digit, blanks and sign included), or -1 when
// the text ends before or right after the number or holds no digit.
int readIntField(const char *text, int *value, int *length);

// Appends a diagnostic to eventErrMsg.  fmt begins with "%s", which stands
// for the text already there; the arguments are those after it.
void eventErrAppend(const char *fmt, ...);

// Clears the reading state for a new line that starts at line.
void eventStateReset(const char *line);

// ---- Body field readers ----
// Each returns 0, 46 (its diagnostic appended to eventErrMsg) or 55, moves
// *cursor forward past what it read and never past the end of the text.

// Reads a group of nfields numbers with one scanf conversion text that ends
// in "%n"; the arguments are the fields' addresses and then the int address
// of the "%n" count.  On failure appends diag ("%s offset[%d:%d]: ...") with
// the group's 1-based offset and the index of the first field not read.
// Conversions run in the "C" locale.
int evReadNumbers(char **cursor, const char *diag, int nfields, const char *fmt, ...);

// The scratch buffer of one record's strings, sized once from the rest of
// the line; strings are copied through it.
struct evScratch {
    char *buf;
    std::size_t size;
    // The text the buffer was sized for: a cursor inside it needs no new
    // measure of the rest of the line, which keeps a long line linear.
    const char *text = nullptr;
    const char *textEnd = nullptr;
};
// Makes the scratch buffer for the text at cursor; 0 or 55.
int evScratchInit(evScratch *scratch, const char *cursor);
void evScratchFree(evScratch *scratch);

// The fields of one record body read on one cursor with one scratch
// buffer, each with the diagnostics of the readers below; 0 or the error
// number.
struct evBodyReader {
    char *cur;
    evScratch sc;
    // Where the last number that num or num64 read began.
    const char *numAt = nullptr;

    int str(const char *field, char **out);
    // The value when present, else a new empty string.
    int optStr(bool present, const char *field, char **out);
    int num(const char *diag, std::int32_t *v);
    int num64(const char *diag, std::int64_t *v);
    // Appends diag with the cursor's offset (from 1) and index; 46.
    int refuse(const char *diag, int index);
    // Refuses the count that num just read for its value: diag with the
    // offset of the count (from 1) and the field index 2 (one field read).
    int refuseCount(const char *diag);
    // Room in the rest of the line for count entries of at least perEntry
    // characters.
    bool fits(std::int32_t count, std::size_t perEntry) const;
};

// The fields of one record body written to a line in memory: " %lld"
// numbers, quoted strings and counted lists.  rc keeps the first failure
// (54 for a failed write) and the fields after it are not written.
struct evBodyWriter {
    FILE *fp;
    int rc = 0;

    void i(long long v);
    void s(const char *text);
    void list(int count, char *const *names);
};

// Reads a quoted string into a new heap copy in *out (field names the field
// in the diagnostics "%s offset[%d:1]: %s" and "%s: %s").
int evReadString(char **cursor, evScratch *scratch, const char *field, char **out);
// An element of a list read straight away, without the missing-field test:
// a line that ends where the element should be is a string that does not
// read ("%s offset[%d:1]: %s" with the offset from 1).
int evReadElement(char **cursor, evScratch *scratch, const char *field, char **out);
// The same into a fixed array of size bytes: a text of size or more
// characters, or an empty one when nonEmpty is set, is a bad field reported
// where the string began.
int evReadFixedString(char **cursor, evScratch *scratch, const char *field, char *out,
                      std::size_t size, bool nonEmpty);
// The same for the readers that move past the string (and, with pastBlank,
// the blank after it) before its length is checked: a bad length is
// reported at the moved cursor, from 1.
int evReadFixedStringPast(char **cursor, evScratch *scratch, const char *field, char *out,
                          std::size_t size, bool nonEmpty, bool pastBlank);
// Reads a counted list of quoted strings: the count with "%d%n" (diagnostic
// countDiag) and then that many strings, element i named "<field>[i]", each
// read straight away (evReadElement).  A count of 0 or less gives *count 0
// and no array.  After a failure *count is the number of strings stored, so
// the list can be released as it stands.
int evReadStringList(char **cursor, evScratch *scratch, const char *countDiag, const char *field,
                     std::int32_t *count, char ***list);

// While alive, the calling thread converts numbers in the "C" locale,
// whatever the process's locale (a decimal comma would misread versions).
class evCLocale {
  public:
    evCLocale();
    ~evCLocale();
    evCLocale(const evCLocale &) = delete;
    evCLocale &operator=(const evCLocale &) = delete;

  private:
    void *saved_;
};
