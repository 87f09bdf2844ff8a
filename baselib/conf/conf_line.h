// Logical-line readers, #include filtering and word cursors for configuration texts.
//
// Conventions: a cursor is the address of a char pointer into a text; every
// word reader moves it past what it consumed and never modifies the text.
// A line counter is a caller-owned int incremented once per physical line.
// Results live in buffers owned by each reader and stay valid until the next
// call of the same reader; callers copy what they keep.  A null result with
// qwzerrno 0 means the input ended normally.  These readers keep
// process-global buffers: one thread reads configuration at a time.
#pragma once

#include <cstdio>

// A buffered reader over an open file, limited to a byte range.
struct bufStream {
    char *path;       // owned copy of the path
    FILE *fp;         // the open file
    int bufSize;      // size of the read buffer
    char *buf;        // read buffer (owned)
    int pos;          // read position in the buffer
    int fill;         // bytes in the buffer
    int startOffset;  // file offset the stream started at
    int byteLimit;    // bytes the stream may consume; 0 or negative for none
    int consumed;     // bytes consumed, counted from the start offset
    char *lineBuf;    // buffer of readStreamLine (owned, made on first use)
    int lineBufSize;  // its size
};

// ---- Logical-line readers ----
// Each returns the next logical line, or null at end of input (or with
// qwzerrno 23 when no buffer could be made).  With the strip flag on, '#'
// outside double quotes starts a comment and a backslash escapes the next
// character (a backslash-newline joins two physical lines with a blank).

// The reference reader over a file read with getc.  With wantRaw and a
// rawLine, *rawLine receives the line as read (white space kept, untrimmed).
char *readLogicalLine(FILE *fp, int *lineNum, int strip, char **rawLine, int wantRaw);
char *getNextLogicalLine(FILE *fp, int *lineNum, int strip);
// Skips lines holding nothing but blanks.
char *getNextNonBlankLine(FILE *fp, int *lineNum, int strip);
// getNextNonBlankLine with a private line counter.
char *getNextLine_(FILE *fp, int strip);

// The same rules over the file's descriptor, read in 32768-byte blocks
// through one private buffer shared by all files (one file at a time).
char *readEventLine(FILE *fp, int *lineNum, int strip);
// The next byte of that block buffer, -1 at end of file.
int readEventChar(FILE *fp);

// The same rules over a text; the end of the text and a byte 0xFF end input.
char *getNextLineStr(char **cursor, int *lineNum, int strip);
char *getNextNonBlankLineStr(char **cursor, int *lineNum, int strip);

// The same rules over a stream; the line is the stream's line buffer.  A null
// result with *eof set is the true end of file, without it the byte limit.
char *readStreamLine(bufStream *bs, int *lineNum, int strip, int *eof);

// For lines read with the strip flag off: joins the lines that end in a
// backslash (or a backslash and a carriage return) with the following
// non-blank logical lines of the file, the backslash becoming a blank.
// The result is a buffer of this reader's own.
char *joinContinuationLines(const char *line, FILE *fp, int *lineNum);

// The next line of a section body: comment lines are skipped, text after a
// '#' is cut, and #include lines are refused with a message (and *warning=1).
char *getNextLineFilterInclude(FILE *fp, int *lineNum, const char *fileName, int included,
                               int *warning);

// ---- Word readers (null when no word is left) ----

// A run of non-white characters, at most 4095; a longer one is cut and the
// rest is the next word.
char *getNextWord(char **cursor);
// The same into the caller's buffer (size - 1 characters at most).
char *getNextWordBuf(char **cursor, char *buf, int size);
// As getNextWord, the white space in front of the word included.
char *getNextWordKeepBlanks(char **cursor);
// A run ended by white space, ',', '[' or ']' (the ender is not consumed).
char *getNextListWord(char **cursor);
// A white-space separated word in which blanks inside [...] are dropped.
char *getNextWordBracket(char **cursor);
char *getNextWordBracketBuf(char **cursor, char *buf, int size);
// Leading separators skipped, then a run of non-separators (40959 at most).
char *getNextWordSep(char **cursor, const char *sep);
// The same in a growing buffer; qwzerrno 23 when memory runs out.
char *getNextWordSepAlloc(char **cursor, const char *sep);
// A word enclosed in a character of the quote set, or a plain word ended by a
// blank or a quote character; qwzerrno 126 for a bad quoted word.
char *getNextQuotedWord(char **cursor, const char *quotes);
// A word or a group of words between open and close (without them); error 68
// for a group without its closing character, 98 when no work buffer.
char *getNextWordGroup(char **cursor, int open, int close);
// As getNextWordGroup, with nested open/close pairs inside the group.
char *getNextNestedGroup(char **cursor, int open, int close);
// As getNextWordGroup, keeping the spacing of the source between words.
char *getNextGroupKeepSpacing(char **cursor, int open, int close);
// The content of open...close without white space, or a plain word; 68 when
// the closing character is missing.
char *getNextEnclosedWord(char **cursor, int open, int close);
// The character under the cursor, advancing it; -1 at the end.
int nextCursorChar(char **cursor);

// ---- Quoted strings of the event-log format ----

// Copies the first double-quoted string of text into out (which must hold
// the rest of the text), a doubled quote standing for one; returns the
// characters consumed through the closing quote, or -1.
int readQuotedStr(const char *text, char *out);
// Writes a blank and the text in double quotes, quotes doubled; 0 or -1.
int writeQuotedStr(FILE *fp, const char *text);

// ---- #include lines ----

// Reads the double-quoted path after an #include word into path (4096
// bytes); 1 with the path, 0 after a message.
int getIncludeFileName(const char *text, char *path, const char *fileName, int lineNum);
// 0 when the path is absolute and exists, -1 after a message.
int checkFilePathAndPermission(const char *fileName, const char *path, int lineNum);

// ---- Small text tests ----

// 1 for an empty path or one not starting with '/' or '\' and without ':'
// as its second character.
int isRelativePath(const char *path);
// 1 when a backslash ends the text, or stands before a final carriage return.
int hasContinuation(const char *text);
int strHasAnyChar(const char *text, const char *set);
int charInSet(int c, const char *set);
// The last occurrence of pattern in text, or null.
char *strRStr(const char *text, const char *pattern);
// Removes every newline character in place.
void stripNewlines(char *text);
// A malloc'd copy without the blanks inside [...]; the caller frees it.
char *stripBracketBlanks(const char *text);

// ---- Buffered streams ----

// Opens path with mode and positions at startOffset; bufSize 0 means 32768;
// byteLimit 0 or negative means no limit.  Null on a negative size, an open
// failure or no memory.  Free with closeBufStream.
bufStream *openBufStream(const char *path, const char *mode, int bufSize, int startOffset,
                         int byteLimit);
// The next byte, -1 at end of file, -2 at the byte limit.
int streamGetc(bufStream *bs);
// The next blank/tab/newline separated word into buf (size - 1 characters).
char *readStreamWord(bufStream *bs, char *buf, int size, int *lineNum, int *eof);
// Up to count bytes into dest, counting newlines; bytes read, -1 for bad args.
int readStreamBlock(bufStream *bs, char *dest, int count, int *lineNum, int *eof);
// Frees the stream and closes its file.
void closeBufStream(bufStream *bs);
// Frees the stream, leaving its file open.
void freeBufStream(bufStream *bs);
