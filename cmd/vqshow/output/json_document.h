// The JSON document of -json: the records array that the job records and
// the not-found reports join, and the document printed after the last
// record.
#pragma once

#include <cstddef>

struct json_object;
struct flexColumnSet;

// Makes an empty document and hands its records array to the not-found
// reports.
void makeJsonDocument();

// Appends a record to the records array and releases it.  Records are held
// as their printed text, in runs of consecutive records, since a json-c
// object takes several times the room; without a document the record is
// only released.
void holdJsonRecord(json_object *record);
// Holds the record of the columns for the object, as holdJsonRecord holds
// what displayJobs_CJSON makes of it (nothing after a formatter failure);
// with plain JSON keys its text is written without a json-c object.
void holdJsonColumns(const void *object, const flexColumnSet &columns);

// The records array of the document being made (null without one), for
// the tests that print it outside the document.
json_object *jsonDocumentRecords();

// Releases the document; the not-found reports then have no records array.
void releaseJsonDocument();

// Prints the document ("COMMAND", "JOBS" with jobs, "RECORDS") when -json
// asks for it and no option overrode it, then releases it.  The held runs
// are written straight to standard output while the document is printed.
void writeJsonDocument(int jobs);
