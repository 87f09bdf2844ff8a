// Custom-column rows and JSON records: one text row or one json-c object
// per object from the parsed columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cmd/vqshow/output/custom_columns.h"

struct json_object;

// The hrusage formatter in JSON mode leaves a json-c array of per-host
// entries in printerState().flexRows.hrusageArray; displayJobs_CJSON takes
// it over as the value of "HRUSAGE" and clears it (a leftover array is
// released at the next record).

// Prints the object as one text row of the columns on stdout, the header row
// once per process before the first row. A failing formatter ends the row
// with its message on stderr.
void display_flexibleOutput(const void *object, const flexOutputColumn *columns, int count);

// A new json-c object with one string (or the hrusage array) per column
// keyed by the column header; the caller owns it. Null after a formatter
// failure (message on stderr) or bad arguments.
json_object *displayJobs_CJSON(const void *object, const flexOutputColumn *columns, int count);

// The record displayJobs_CJSON makes for columns parsed with plain JSON
// keys (flexColumnSet::plainJsonKeys), as json-c prints it at the top level
// of a pretty document, written into *out without a json-c object; each
// value text is escaped as json-c escapes it under flags.  False, with the
// same message, where displayJobs_CJSON returns null.
bool displayJobs_JSONText(const void *object, const flexOutputColumn *columns, int count, int flags,
                          std::string *out);

// The values of the record displayJobs_JSONText writes, without their
// keys: each as json-c prints a string under flags (quoted and escaped),
// one after another in *text, value c ending at ends[c] (count entries).
// The text, with 16 readable bytes after it, stays valid until the next
// call.  *allStrings (when given) tells whether every value is a quoted
// string (json-c prints null for a text it cannot print).  False, with the
// same message, where displayJobs_JSONText fails.
bool displayJobs_JSONValues(const void *object, const flexOutputColumn *columns, int count,
                            int flags, const char **text, std::uint32_t *ends,
                            bool *allStrings = nullptr);

// Whether json-c prints the text as it is between its quotes: no quote,
// backslash, slash or control character.
bool isPlainJsonText(const char *text);
// The same of the n bytes at text (which may hold a '\0', never printed as
// it is).
bool isPlainJsonBytes(const char *text, std::size_t n);

// The same record with every value a string, hrusage included.
json_object *display_JSON_Records(const void *object, const flexOutputColumn *columns, int count);

// Prints one cell of the column's width and alignment; an empty value is a
// centred fill character.
void prtColumnValue(const char *value, const flexOutputColumn *column);

// Prints the header cells and separators, without the line end.
void prtHeaderRow(const flexOutputColumn *columns, int count);

// malloc that prints "<caller>: malloc() failed." and exits with -1 on
// failure.
void *flexMalloc(std::size_t size, const char *caller);

// The object handed to the formatters of the resource columns: the printer
// sets columnIndex to the column's position before each formatter call.
struct flexUnitObject {
    const void *object;
    int columnIndex;
};

// A text row of resource columns: the unit text of each column follows its
// value unless it is "S" or "D" or the value is "-" or empty.
void display_flexibleOutput_ForUnit(flexUnitObject *object, const flexOutputColumn *columns,
                                    int count);

// The record of resource columns with the units appended as in the row; a
// value of "-" becomes the empty string. The caller owns it.
json_object *display_JSON_Records_ForUnit(flexUnitObject *object, const flexOutputColumn *columns,
                                          int count);
