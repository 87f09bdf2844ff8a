// The custom columns of vqshow's -o format.
#pragma once

struct json_object;

// Number of entries of the custom-column field table.
constexpr int FLEX_FIELD_COUNT = 116;

// One field of the custom-column table.
struct flexOutputField {
    int fieldId;                               // job-information field identifier
    void (*setRequestField)(int *fieldFlags);  // marks the fields it needs among 108
    int width;                                 // recommended width
};

// One column of a parsed format string.
struct flexOutputColumn {
    char name[65];
    char header[65];
    char unit[4];
    int width;
    int alignment;
    char fill;
    char separator;
    flexOutputField *field;
};

// Room of the command's column array.
constexpr int FLEX_MAX_COLUMNS = 1024;

// The command's field table (FLEX_FIELD_COUNT entries).
extern flexOutputField flexOutputFields[FLEX_FIELD_COUNT];

// Registers the field table of count entries; negative on failure.
int initFlexibleOutput(flexOutputField *table, int count);

// Parses the format into columns (room for FLEX_MAX_COLUMNS); the number of
// columns, or -1 after printing its own message.
int parseFlexibleFormat(const char *format, int noHeader, flexOutputColumn *columns);

// 0 with the unit's index (" KMGTPEZS") in *index, or -1 for an unknown unit.
int getUnitIndex(const char *unit, int *index);

// Prints the record as one text row of the columns.
void display_flexibleOutput(const void *record, flexOutputColumn *columns, int count);

// A new JSON object of the record's columns (the caller owns it), or null.
json_object *displayJobs_CJSON(const void *record, flexOutputColumn *columns, int count);

// A heap text naming the current columns whose fields lie at or above
// supported (the caller frees it), or null.
char *getUnsupportKeyword(int supported);
