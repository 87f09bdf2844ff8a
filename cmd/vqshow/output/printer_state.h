// The state the printers keep for the run, in one record: the display
// options they read, the slots of the running query, and what each printer
// carries from one call to the next (headers printed, sections open, the
// JSON document being built).  The command owns the one instance through
// printerState(); the query paths take it from there and hand it on beside
// the run's options, and the printers, whose calls have no room for it,
// read it there too.
#pragma once

#include <string>

#include "cmd/vqshow/output/display_options.h"

struct jobInfoHead;
struct json_object;
struct loadIndexLog;

struct PrinterState {
    // The options the printers read; all defaults until the command sets them.
    DisplayOptions display;

    // Slots the column printers read while a query runs: the local cluster's
    // name and the reply head of the current query (null outside a query).
    const char *jobQueryClusterName = nullptr;
    jobInfoHead *jobQueryReplyHead = nullptr;

    // The short and wide job lists (job_list.cpp).
    struct JobList {
        // Column header state: the header goes out before the first row and
        // once more after each eligibility header re-arms it.
        bool headerNeeded = true;
        bool rearmLeft[2] = {true, true};
        loadIndexLog *loadIndexNames = nullptr;  // loaded once, when needed
    } jobList;

    // The job-group headers (group_headers.cpp).
    struct GroupHeaders {
        // The path last seen by each display, empty at start.
        std::string longLastPath;
        std::string shortLastPath;
        // Sections of the short display that are open.
        bool jobSection = false;
        bool groupTable = false;
        bool arraySection = false;
    } groupHeaders;

    // The custom-column rows (flex_rows.cpp).
    struct FlexRows {
        // The hrusage column's per-host array of the record being formatted
        // in JSON mode, or null.
        json_object *hrusageArray = nullptr;
        // The header row of the text printers is still to be printed.
        bool headerPending = true;
        bool headerPendingForUnit = true;
    } flexRows;

    // The JSON document of the record paths (json_document.cpp): its root
    // and records array, null until made.
    struct JsonDocument {
        json_object *root = nullptr;
        json_object *records = nullptr;
    } jsonDocument;
};

// The run's printer record, made before the initialisers of the other files
// run, so that reaching it costs no call and no check of its construction;
// the rows read it for every job.
extern PrinterState printerStateRecord;

// The run's printer record.
inline PrinterState &printerState() {
    return printerStateRecord;
}
