// Text helpers: double-byte-aware character searches, time texts, argument
// escapes, the working directory, exit-status texts, the NO test and the
// directory part of a path.
#pragma once

#include <ctime>
#include <string>

// The text layer; both take one ignored argument and return 0.
int i18nInit(int ignored);
int i18nExit(int ignored);

// Double-byte (Shift-JIS) mode, off at start.  In that mode a lead byte
// followed by a trail byte is one character and is never matched byte-wise.
void setMultibyteMode(int on);
int isMbLeadByte(int byte);       // 0x81..0x9F or 0xE0..0xF5, whatever the mode
int isMbTrailByte(int byte);      // 0x40..0x7E or 0x80..0xFC, whatever the mode
int isMbCharAt(const char *pos);  // 1 in double-byte mode at a lead and a trail byte

// The first (last) position of byte c that is not inside a double-byte
// character; c 0 finds the terminator.  Null when absent or text is null.
char *mbStrChr(const char *text, int c);
char *mbStrRChr(const char *text, int c);

// The seven strftime formats of the displays.
constexpr int QWZ_NTIME_FORMATS = 7;
extern const char *timeFormats[QWZ_NTIME_FORMATS];
// Fills timeFormats; returns the last format.
const char *initTimeFormats();

// The local time *t in a style: 1 the ctime text without its line end, 2 from
// the month on, 3 weekday to seconds, 4 month, day, hours and minutes,
// 5 mm/dd/yyyy, 6 hh:mm:ss, any other the ctime text with its line end.
// formatTime writes at most size - 1 characters into buf (nothing for a null
// buf or a size of 1 or less); getTimeText returns a static text overwritten
// by the next call.
void formatTime(int ignored, int style, const time_t *t, char *buf, int size);
const char *getTimeText(int ignored, int style, const time_t *t);

// printf into a static buffer (cut at its size), overwritten by the next call.
const char *formatStatic(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// With ZQV_CONVERT_8BIT_INPUT y, rewrites every \xDDD (first digit 2 or 3,
// the others 0..7) in the arguments into the byte of that octal value.
void convert8BitArgs(int argc, char **argv);

// Rewrites every \uXXXX in the text into the UTF-8 form of the code point.
void decodeUnicodeEscapes(char *text);

// Size of the buffer getWorkDir fills.
constexpr int QWZ_WORKDIR_SIZE = 4096;
// The working directory (PWD, else CWD, unless ZQV_USE_PWD_WIN is N; else the
// process's own) in its universal form, in buf of QWZ_WORKDIR_SIZE bytes; buf,
// or null on failure.
char *getWorkDir(char *buf);

// "Exited with code %d", "Terminated by signal %d", "Stopped by signal %d",
// "Core dump" or "Invalid status %d" for a wait status.  Static text.
const char *exitStatusText(int status);

// 1 unless the text is "NO" in any case (null gives 1).
int isNotNo(const char *text);

// A setting's value is the word "y" or "n", in either case (null is neither).
bool isYes(const char *value);
bool isNo(const char *value);

// The directory part of a path (before its last '/' or '\\'); static text,
// or null when there is no separator, it is the first character, or the part
// is 4096 characters or more.
const char *getDirName(const char *path);
