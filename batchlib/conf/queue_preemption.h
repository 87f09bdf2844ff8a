// Queue preemption lists: the PREEMPTION value of a Queue section, kept raw
// while the section is read and checked against the other queues once the
// whole queues file has been read.
#pragma once

struct queueInfoEnt;

// Bits of the queue attribute word set by an accepted PREEMPTION keyword.
constexpr int PREEMPTION_ATTR_PREEMPTIVE = 0x8;
constexpr int PREEMPTION_ATTR_PREEMPTABLE = 0x40;

// Checks the queue's raw PREEMPTION value against the reader's queue table
// (names and priorities), sets the preemptive and preemptable bits, and
// replaces the value by the rebuilt text of the accepted names: PREEMPTIVE
// first, then PREEMPTABLE, each "WORD " or "WORD[name ...]  ".  0, also when
// the value is dropped; -1 when memory ran out (the raw value stays) or a
// list was refused (the value dropped).  Lookups are linear in the list
// length over the whole table walk when the queues are checked in table
// order.
int checkPreemptQueues(queueInfoEnt *q);

// Reads the list that may follow a keyword (text starts right after it) and
// appends "[name ...] " of the accepted names to rebuilt, which has room for
// every word of text.  preemptive is 1 for PREEMPTIVE (names lower in
// priority, with an optional +n suffix), 0 for PREEMPTABLE (names higher in
// priority).  0 when a list was accepted or there was none; -1 when the list
// is refused as a whole (no ']', or no name accepted).
int copyPreemptionQueues(const char *text, char *rebuilt, queueInfoEnt *q, int preemptive);

// 0 when the keyword at position in value stands as a word of its own
// (after the start, a blank or ']'; before the end, a blank or '['); else -1
// with zjqerrno 98.
int checkPreemptKeywordBounds(const char *value, const char *position, int keywordLength);

// 1 when name has no '+' or only digits follow it (the '+' and the digits
// are cut off in place); 0 when something else follows the '+'.
int checkQueueNumSuffix(char *name);
