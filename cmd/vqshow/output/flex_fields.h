// The 116 custom columns of vqshow: the constant table flexOutputFields with
// each column's names, recommended width, request-field setter and value
// formatter.
#pragma once

#include "cmd/vqshow/output/custom_columns.h"

// The command's field table: FLEX_FIELD_COUNT rows in table order.
extern const flexOutputField (&flexOutputFields)[FLEX_FIELD_COUNT];

// Prints a job_name cell: a text longer than the column's width W > 0 is
// shown as '*' and its last W-1 characters; then the standard cell printer.
void prtJobNameValue(const char *value, const flexOutputColumn *column);
