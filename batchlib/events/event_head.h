// The head of an event line (the quoted name, the quoted version and the
// time) and zjq_readeventrecord, which parses one whole line.
#pragma once

#include "batchlib/events/event_record.h"

// The orders in which the line readers check a head.
enum evHeadOrder {
    // Name, version text, time, the prefix, then the version's value: a bad
    // version leaves the prefix in eventErrMsg (zjq_readeventrecord).
    EV_HEAD_PREFIX_FIRST = 0,
    // Name, version text and value, time, then the prefix: a bad version
    // leaves eventErrMsg empty (the file and stream readers).
    EV_HEAD_VERSION_FIRST = 1,
};

// The texts that replace eventErrMsg on a head fault, per kind of fault.
constexpr int EV_HEAD_TEXT_NAME = 0x1;           // "bad eventName"
constexpr int EV_HEAD_TEXT_VERSION = 0x2;        // "bad eventVersion" (text)
constexpr int EV_HEAD_TEXT_VERSION_VALUE = 0x4;  // "bad eventVersion" (value)
constexpr int EV_HEAD_TEXT_TIME = 0x8;           // "bad eventTimeStamp"

struct evHeadRules {
    evHeadOrder order;
    int texts;         // EV_HEAD_TEXT_ bits
    const char *func;  // names the reader in the debug lines
    int debugLines;    // 1: log the time and version faults at LOG_DEBUG2
};

// Clears the reading state, reads the head of line into rec (version text,
// type, event time), sets curEventVersion and the prefix as rules say, and
// points *body at the first body character.  0, or 46 (bad head), 45
// (unknown name, rec->type -1) or 55.
int parseEventHead(char *line, logRec *rec, const evHeadRules &rules, char **body);

// Parses one event line (without its line end) into the caller's record,
// which is zeroed first.  0, or -1 with zjqerrno 46, 45, 55 or the body
// reader's error; after a failure the record holds what was read and is
// released with freeLogRec.
int zjq_readeventrecord(char *line, logRec *rec);
