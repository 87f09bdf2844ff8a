// Custom-column framework: the field record, registration of a field table
// under all its names, name lookup, the resource-name tables and the report
// of columns that an older master cannot serve.
#pragma once

#include <cstddef>

struct flexOutputColumn;
struct hostGpuInfo;

// Number of entries of the command's custom-column field table.
constexpr int FLEX_FIELD_COUNT = 116;
// Longest field name, column name or header.
constexpr int FLEX_NAME_MAX = 64;
// Name slots of a field: slot 0 canonical, 1..7 aliases, 8 always empty,
// 9 the header override.
constexpr int FLEX_NAME_SLOTS = 10;
constexpr int FLEX_MAX_NAMES = 8;
constexpr int FLEX_HEADER_SLOT = 9;
// Largest width of a column.
constexpr int FLEX_MAX_WIDTH = 4096;
// Number of job-information field keys a request-field setter marks.
constexpr int FLEX_FIELD_KEYS = 108;

// One column kind of the custom output.
struct flexOutputField {
    int fieldId;  // tells two columns of the same kind apart
    // Sets to 1 the flag of each of the FLEX_FIELD_KEYS job-field keys the
    // column needs; the caller clears the array.
    void (*setRequestField)(int *jobInfoFieldFlags);
    // Writes the text of the column (whose unit, width and alignment it may
    // follow) for the object into buffer (terminated, cut to size); returns
    // the text length when it fits, the size it needs (length + 1) when not,
    // or a negative value with an explanation left in buffer.
    int (*getValue)(const void *object, const flexOutputColumn *column, char *buffer, int size);
    // Optional: prints a cell in place of the standard cell printer.
    void (*printValue)(const char *value, const flexOutputColumn *column);
    int width;  // recommended width, 1..FLEX_MAX_WIDTH
    // Lower-case names; the list ends at the first null or empty slot.
    const char *names[FLEX_NAME_SLOTS];
    // Whether getValue returns the text's length whenever the text fits
    // (some formatters return 0 or the length of a text they replaced), so
    // that the printer need not measure it again.
    bool returnsLength = false;
    // Optional: the text getValue writes for the object, whole, where the
    // object holds it already, with its length in *length, so that a
    // printer copies it once; null when getValue has to make the text.  For
    // fields whose text does not depend on the column.
    const char *(*valueText)(const void *object, std::size_t *length) = nullptr;
    // Optional: writes the text getValue writes for the object at out (room
    // for FLEX_ROW_TEXT_ROOM bytes, no terminator) and returns its length,
    // or FLEX_NO_ROW_TEXT where the text is longer or takes getValue's own
    // way; the printers then take valueText or getValue.  For texts that
    // hold no '\0' and depend neither on the column nor on the buffer's
    // size, of fields whose cell is the standard one (printValue null) or
    // the job name's.
    std::size_t (*rowText)(const void *object, char *out) = nullptr;
};

// The room a field's rowText is given.
constexpr std::size_t FLEX_ROW_TEXT_ROOM = 256;
// What rowText returns where getValue has to make the text.
constexpr std::size_t FLEX_NO_ROW_TEXT = static_cast<std::size_t>(-1);

// Registers the table of count fields; -1 when fields is null or count <= 0,
// else the result of registerFlexFields. The records must live as long as
// the process; the framework never changes them.
int initFlexibleOutput(const flexOutputField *fields, int count);

// Enters every name of every field into the field-name table: 0, or -1 after
// printing the first refusal on stderr, leaving no field registered.
int registerFlexFields(const flexOutputField *fields, int count);

// The registered field of a name (lower-cased, at most 64 characters kept),
// or null.
const flexOutputField *lookupFlexField(const char *name);

// True when registration has succeeded.
bool flexFieldsRegistered();

// Creates the dynamic-resource name table.
void initDynRscNames(int count);
// Enters a dynamic-resource name: 0, or -1 with a message when it is there.
int addDynRscName(const char *name);
// True when name is a registered dynamic-resource name.
bool isDynRscName(const char *name);

// Creates the GPU column-name table.
void initGpuRscNames(int count);
// Enters the host-level and per-GPU column names for the hosts' GPU counts
// (indices 0..max-1, max at least 8); returns 0.
int addGpuRscNames(const hostGpuInfo *hosts, int hostCount);
// True when name is a GPU column name.
bool isGpuRscName(const char *name);

// Which name table walkFlexNames visits.
constexpr int FLEX_TABLE_FIELDS = 0;
constexpr int FLEX_TABLE_DYN_RSC = 1;
constexpr int FLEX_TABLE_GPU_RSC = 2;
// Calls visit for every name of the table (for the field table with its
// field, else with null) in the table's order.
void walkFlexNames(int table,
                   void (*visit)(const char *name, const flexOutputField *field, void *ctx),
                   void *ctx);
// The registered field of exactly this name, or null.
const flexOutputField *lookupFlexFieldExact(const char *name);

// The names, as typed, of the count columns that need a job-field key at or
// above supported, separated by one blank; a malloc'ed text the caller
// frees, or null when supported <= 0 or there are no columns.
char *getUnsupportKeyword(const flexOutputColumn *columns, int count, int supported);

#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/flex_rows.h"
