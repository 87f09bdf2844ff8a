// Custom-column format strings: the parsed column and the column set, the
// job-query and resource parsers, unit letters and the scaling helpers.
#pragma once

#include <vector>

#include "cmd/vqshow/output/custom_columns.h"

// Most columns one job-query format string gives.
constexpr int FLEX_MAX_COLUMNS = 1024;
// Longest format string.
constexpr int FLEX_MAX_FORMAT = 2048;

// One parsed column of a format string.
struct flexOutputColumn {
    char name[FLEX_NAME_MAX + 1];    // as the user typed it
    char header[FLEX_NAME_MAX + 1];  // empty with no header
    int unit;                        // unit index: 0 none, 1..7 K..Z, 8 S
    char unitText[4];                // resource columns: the unit as typed
    int width;                       // 0: printed whole
    int alignment;                   // 0 left, 1 centred, 2 right
    char fill;                       // printed for an empty value
    char separator;                  // printed after the cell when more follow
    const flexOutputField *field;
};

// The columns of one parsed format string, in order, owned by the caller of
// the parser.
struct flexColumnSet {
    std::vector<flexOutputColumn> columns;
    // Set by the parser: every header is a distinct key that JSON prints as
    // it is and none is "HRUSAGE" (whose value is an array), so a record's
    // JSON text can be written without a json-c object.
    bool plainJsonKeys = false;

    const flexOutputColumn *data() const { return columns.data(); }
    int count() const { return static_cast<int>(columns.size()); }
};

constexpr int FLEX_ALIGN_LEFT = 0;
constexpr int FLEX_ALIGN_CENTER = 1;
constexpr int FLEX_ALIGN_RIGHT = 2;

// Parses format into the column set (at most FLEX_MAX_COLUMNS columns): the
// number of columns, or -1 after a message on stderr with the set emptied.
int parseFlexibleFormat(const char *format, int noHeader, flexColumnSet *columns);

// Fills one column from a token name[:[-][width][:unit]]; 0, or -1 after a
// message.
int parseFormatToken(const char *token, int noHeader, char separator, flexOutputColumn *column);

// Finds and cuts the clause delimiter='c' (or "c") out of the text: 0 when
// there is none, 1 with *separator set, -1 after a message.
int extractSeparatorClause(char *format, char *separator);

// 0 with the unit's position in " KMGTPEZS" in *index, or -1.
int getUnitIndex(const char *unit, int *index);

// Scales a size in the unit index by 1024 while at least 1024 and below Z;
// rounds to tenths. Returns 0.
int scaleSizeValue(double value, int unitIndex, double *valueOut, int *indexOut);
// Scales seconds to minutes, hours and days (index 0..3); rounds to tenths.
// Returns 0.
int scaleDurationValue(double value, int unitIndex, double *valueOut, int *indexOut);

struct qwzInfo;

// Parses a format of field, dynamic-resource and GPU column names and
// wildcard patterns. *capacity is the room of *columns on entry and receives
// the column count; *columns comes back as a framework-owned array (the
// caller frees it) when the columns outgrew the caller's. resources gives
// the value types of the cluster's resources (may be null); with keepCase
// names are looked up as typed. The column count, or -1 after a message, with
// the caller's array and its reference untouched.
int parseRscFormat(const char *format, int noHeader, int *capacity, flexOutputColumn **columns,
                   const qwzInfo *resources, int keepCase);

// Checks a unit text of 1 to 3 characters (a letter, then letters or digits)
// and stores it in the column's unitText: 0, or 1 after a message naming
// name.
int checkUnitText(const char *unit, flexOutputColumn *column, const char *name);
