// Splitting command, parameter and key texts into tokens and words.
#pragma once

// Splits a command text into tokens separated by blanks; a token in single
// quotes is kept whole without its quotes.  *tokens gets a new array of count
// new tokens plus extra zeroed slots; the caller frees each token and the
// array.  The count; -1 for a null argument; -2 when there is no token, a
// quote is unmatched or memory runs out (nothing is handed out then).
int parseString2Tokens(const char *text, int extra, char ***tokens, int *count);

// Cuts text in place at each separator outside single quotes (the quotes
// stay); empty words are dropped.  A new array of pointers into the text that
// the caller frees (not the words), or null (count 0) for a null or empty
// text, an unmatched quote or no word.
char **splitString(char *text, char sep, int *count);

// Moves *cursor past leading blanks and overwrites trailing blanks with NULs.
// 0, or -1 when nothing remains or the cursor is null.
int trimToken_(char **cursor);

// The next key token: one leading ' ', ':' or '=' is skipped, the token runs
// to the next ':' or '=' (double-byte aware) and is trimmed.  Static text
// overwritten by the next call; null at the end of the text, for a null
// cursor, or for a token of 512 characters or more.
char *getNextKeyToken(char **cursor);

// Reads the next key token as "a", "a,b", "a/b" or ",b" into *first and
// *second (both 2147483647 when absent).  0, or -1 when a part is no integer
// or the token is only the separator.
int getNextNumPair(char **cursor, int *first, int *second);

// Reads the next key token as GPU instance sizes "GI" or "GI/CI".  0; -12 for
// no token or a null output; -5 out of memory; -3 invalid.
int getNextMigSizes(char **cursor, int *gi, int *ci);

// 1 when (GI, CI) is an accepted instance size pair, else 0.
int isMigSizePair_(int gi, int ci);

// The start of the next word of a command line (a quoted word starts after
// its quote and ends before the matching one); *len gets its length.  Null
// for a null text.
const char *getNextCmdWord(const char *text, int *len);

// Writes the command line with its first word replaced by the first word of
// newText into dest.  0, or -1 when the result would not fit size bytes.
int replaceFirstCmdWord(const char *cmd, const char *newText, char *dest, int size);
