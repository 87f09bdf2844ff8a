// Bounded string handling, string arrays, key/value lists and small memory
// helpers.
#pragma once

#include <cstddef>
#include <string>

// ---- Copies and memory ----

// A new copy of text (an empty text for null) that the caller frees, or null
// when memory runs out.
// snprintf whose cut is intended: the result is the text's full length.
int cutf(char *buf, std::size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

char *putstr_(const char *text);

// realloc, or malloc when mem is null.
void *myrealloc(void *mem, std::size_t size);

// Zeroed memory for count elements (caller frees), or null for a count of 0.
void *callocIfAny(std::size_t count, std::size_t size);

// Copies at most n bytes and, when n is above 0, sets byte n - 1 to 0.
// Returns dst.
char *copyBounded_(char *dst, const char *src, std::size_t n);

// Zeroes bytes first..last of buf when buf is set and last >= first.
void zeroRange_(int first, int last, char *buf);

// Appends text to a heap string, growing it; null str gives a new copy, null
// text the string unchanged.  When growing fails the old string is returned.
char *appendStr(char *str, const char *text);

// printf into a new string of whatever length the text needs (empty when
// the format fails).
std::string textPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- Bounded strings ----

// 0 when src fits dst (size bytes) with its terminator; else dst is emptied
// and -1.  -1 for null arguments or a size of 0.
int copyBounded(char *dst, const char *src, std::size_t size);

// snprintf that reports a cut: 0 when the text fits, else buf emptied and -1.
int formatBounded(char *buf, std::size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Formats after the buffer's current content: 0 when it fits; -1 otherwise
// (the old content is kept) or when buf holds no terminator within size.
int appendFormatBounded(char *buf, std::size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The length of text when it is below limit, else -1; -1 for null.
int boundedStrLen(const char *text, std::size_t limit);

// Appends text after the buffer's content: 0 when it fits; -1 when it was cut
// (the buffer then ends with a terminator at its last byte), when the content
// is already longer than size, or text is null.
int strCatBounded(char *buf, std::size_t size, const char *text);

// Lower-cases text in place.
void strToLower(char *text);

// Writes the upper-cased text into buf (which must hold it).
void strToUpper(const char *text, char *buf);

// 1 when text is one of the first n entries before the first null entry.
int isStrInArray(const char *text, char **array, int n);

// 1 or 0 (part at the start or the end of text); -1 when either is null.
int startsWith_(const char *text, const char *part);
int endsWith_(const char *text, const char *part);

// The index of the first entry equal to text (null entries skipped); -1 when
// none or an argument is null or 0.
int indexInList_(char **list, int count, const char *text);

// 1 when an entry (all must be set) equals text; 0 for a null list or count 0.
int isInList_(const char *text, char **list, int count);

// Upper-cases the domain of a DOMAIN\user name in place when
// ZJQ_UPPERCASE_DOMAIN_NAME is yes or y (any case).  0.
int upperCaseDomainPart(char *name);

// ---- Arrays ----

// Frees the *count entries and the array; sets both to null and 0.
void freeStrArray(char ***array, int *count);

// Calls freeElem for each of count elements of elemSize bytes, frees the
// array and sets it to null.
void freeRecordArray(int count, void **array, std::size_t elemSize, void (*freeElem)(void *));

// ---- Key/value lists ----

struct keyVal {
    char *key;
    char *value;
};

struct kvsList {
    int numkvs;
    keyVal *kvs;  // numkvs pairs of owned texts; null when empty
};

// Appends copies of key and value; an empty or null key or value is ignored.
// When memory runs out the list is left as it was.
void kvsAdd(kvsList *list, const char *key, const char *value);

// Removes the first pair with that key.
void kvsRemove(kvsList *list, const char *key);

// Frees every pair and the array; numkvs becomes 0.
void kvsFree(kvsList *list);

// Replaces dst by a deep copy of a non-empty src (an empty src leaves dst).
// When memory runs out dst is left empty.
void kvsCopy(kvsList *dst, const kvsList *src);
