// What the external scheduler option checks share: where an integration's
// NAME[ section may start, blank trimming, the message tables of the
// integrations with their one lookup, bounded message buffers and the
// lookup of a check's parameter table.
//
// An option string holds NAME[options] sections separated by ';'.  A
// section counts only when its NAME[ stands at the start of the string, has
// only blanks before it, or has a ';' (possibly followed by blanks) right
// before it.
#pragma once

#include <cstddef>
#include <string_view>

#include "baselib/conf/params.h"

// The value that marks a SLURM text option given empty.
#define EXTSCH_OPTION_DISABLE "!disable"

// Size of every message buffer of the checks (511 characters and the end).
constexpr std::size_t EXT_MSG_SIZE = 512;

// Space and the characters tab to carriage return.
inline bool isExtBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without leading and trailing blanks.
std::string_view trimExtBlanks(std::string_view text);

// True when a section name found at `at` (inside text) stands where a
// section may start.
bool extSectionMayStart(const char *text, const char *at);

// One row of an integration's message table: a result code (or a message
// kind) and its printf format.
struct ExtMessageRow {
    int code;
    const char *text;
};

// The format of a code in a table, or null when the table has no row for it.
const char *extMessageFormat(const ExtMessageRow *rows, std::size_t count, int code);
template <std::size_t N>
const char *extMessageFormat(const ExtMessageRow (&rows)[N], int code) {
    return extMessageFormat(rows, N, code);
}

// printf into a message buffer of EXT_MSG_SIZE bytes, cut at 511
// characters; a null format empties the buffer.  Returns buf.
char *setExtMessage(char *buf, const char *fmt, ...);

// Copies a text into a message buffer of EXT_MSG_SIZE bytes, cut at 511
// characters (null: empty).
void copyExtMessage(char *buf, const char *text);

// The value of a parameter of a check's table (rows ended by a null name)
// when it is set and not empty, else null.  A null table has no values.
const char *extParamValue(const confParamEnt *table, const char *name);

// The integer value of a parameter when that is above 0, else fallback.
int extParamMaximum(const confParamEnt *table, const char *name, int fallback);

// A plain decimal number of digits only that fits a non-negative 32-bit
// integer: true with *value, else false.
bool parseExtDigits(std::string_view text, int *value);
