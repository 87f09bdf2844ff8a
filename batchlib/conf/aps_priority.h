// APS_PRIORITY of a queue: the factors of absolute priority scheduling, each
// with a weight, an optional limit and an optional grace period.
#pragma once

#include "batchlib/codec/queue_info_xdr.h"

struct hTab;

// Reads "WEIGHT[[factor, value] ...] LIMIT[[...]] GRACE_PERIOD[[...]]" (each
// group at most once, in any order) into the queue's factor array and
// count.  0 when at least one factor has a weight; -1 when the value is
// refused (the queue's factors stay as they were, or are none when no
// factor was left), with zjqerrno 55 when memory ran out.  Refused factors
// and values are skipped with zjqerrno 98.  The syntax messages that begin
// with the file position are left out for a null file name; sectionText
// follows the file name in them.
int parseAbsPriority(queueInfoEnt *q, const char *value, const char *fileName, int *lineNum,
                     const char *sectionText);

// Drops the factors of the working table (name -> apsFactorEnt) that have
// no weight, with a warning each, and returns a new array of the others in
// table order (names copied; the caller owns it) with *count; null and 0
// when none is left or memory ran out.
apsFactorEnt *sanityCheck4Factors(hTab *table, int *count, const char *fname, const char *fileName,
                                  int *lineNum, const char *sectionText);

// A grace period "N", "Nh", "Nm" or "Ns" (N from 1; hours by default) in
// seconds; INT_MAX for any other text or a result beyond 32 bits.
int parseApsGracePeriod(const char *text);

// Frees a factor entry of the working table: its name and the entry.
void freeApsFactor(void *entry);
