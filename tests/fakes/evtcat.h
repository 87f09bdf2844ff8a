// Test tool: prints the records of event lines as the library reads them,
// one line per record: "<type> <name> <version> <time>" and the body fields,
// or "ERR <zjqerrno> <eventErrMsg>" for a line that fails.
//
//   evtcat [-r READER] [-w START END] [PATH|-]
//
// READER is "line" (zjq_readeventrecord on each line, the default),
// "geteventrec", "decrypt" (zjq_geteventrec_decrypt), "geteventrecord" or
// "elog" (zjq_openelog and zjq_getelogrec over an event directory, with the
// window START..END, the whole log by default).  PATH is a file, a
// directory (read with "elog") or "-" for standard input.
#pragma once

#include <cstdio>
#include <string>

#include "batchlib/events/event_record.h"

// Runs the tool on its arguments, printing to out; the exit status (0, or 2
// for bad arguments and unreadable input).
int evtcatRun(int argc, char **argv, FILE *out);

// The text evtcat prints for one record (without the line end).
std::string evtcatRecordText(const logRec *rec);

// A body printer for one type code, used by evtcatRecordText; the record
// families register theirs.
using evtcatBodyPrinter = void (*)(const logRec *rec, std::string *out);
void evtcatSetBodyPrinter(int type, evtcatBodyPrinter printer);
