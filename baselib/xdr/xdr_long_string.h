// The long-string side list: string fields keep their old wire limit (255 or
// 511 bytes) and a longer value travels as a (kind, text) entry in a list
// that follows the record.
#pragma once

#include "baselib/xdr/xdr_blocks.h"

constexpr int MAX_LONG_STRS = 40;
constexpr int LONGSTR_KIND_PATH256 = 20;
constexpr int LONGSTR_KIND_STR512 = 33;

struct longStrEntry {
    int kind;
    char *text;  // owned
};

// Lives on the caller's stack for one record's encode or decode; start it
// with count 0 and release it with freeLongStrList.
struct longStrList {
    int count;
    longStrEntry entries[MAX_LONG_STRS];
};

// Appends (kind, a copy of text); FALSE when the list is full or the copy
// fails.
bool_t addLongStr_(longStrList *list, int kind, const char *text);

// The count, then per entry its kind and its text as a dynamic string.  A
// decoded count outside 0..40 fails; entries decoded before a failure stay
// counted so that freeLongStrList releases them.
bool_t xdr_longStrList(XDR *xdrs, longStrList *list);

// Releases every entry's text (the count is capped at 40); the count stays.
void freeLongStrList(longStrList *list);

// Encode: a text shorter than limit goes as a string of at most limit bytes;
// a longer one goes as the empty string and is appended to the list under
// kind (FALSE when the list is full).  Decode reads a string of at most limit
// bytes into a new text (the old one is released); free releases it.
bool_t xdr_strExt(XDR *xdrs, char **text, longStrList *list, int kind, int limit);
bool_t xdr_strExt256(XDR *xdrs, char **text, longStrList *list, int kind);

// A path-like field of at most 255 bytes in place, kind 20, with the list
// from header version 17.  A long decoded text is cut to the buffer's maxLen.
bool_t xdr_longStr256(XDR *xdrs, stringBuf *sb, ZQVHeader *hdr);

// A field of at most 511 bytes in place, kind 33, with the list from header
// version 34.  Decode replaces *text with a new text the caller frees.
bool_t xdr_longStr512(XDR *xdrs, char **text, ZQVHeader *hdr);
