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

// The number of elements of the records array (0 without a document).  The
// next record held starts an element of its own, so the elements from this
// number on hold only the records held after the call.
std::size_t jsonRecordsLength();
// Writes on fd (at its current offset, as write(2) does) the text the records
// array's elements from index `from` to its end have in the printed
// document: each at its level there, joined as the array joins them, with
// no separator before the first or after the last; then takes those
// elements out of the array and releases them.  The bytes written (0 when
// there is no element from `from` on), or -1 when memory ran out or a write
// failed (the elements are then left in place, and fd may hold part of the
// text).
long long takeJsonRecordsText(std::size_t from, int fd);
// Appends to the records array one element that prints, where it stands in
// the document, the `length` bytes of fd from `offset` (text made by
// takeJsonRecordsText), read in blocks with pread; nothing for length 0 (an
// element there would print a separator with nothing after it).  False when
// memory runs out.  fd must stay open until the document is written.
bool appendJsonRecordsText(int fd, long long offset, long long length);

// Releases the document; the not-found reports then have no records array.
void releaseJsonDocument();

// Prints the document ("COMMAND", "JOBS" with jobs, "RECORDS") when -json
// asks for it and no option overrode it, then releases it.  The held runs
// are written straight to standard output while the document is printed.
void writeJsonDocument(int jobs);
