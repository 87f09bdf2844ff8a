// Scheduling and stop thresholds of the load indices, as the Queue and Host
// sections give them ("sched/stop" under the index's name): reading,
// checking and ordering each pair by the index's sense.
#pragma once

struct qwzInfo;
struct sectKey;

// The value of index i that means "not configured": 2^31, or 2^63 for the
// tmp, swp and mem indices (8, 9, 10); negative for a decreasing index.
float undefinedThreshold(const qwzInfo *info, int index);

// Sets every entry of both arrays (one per load index) to its undefined
// value.  Nothing for a null info.
void initLoadThresholds(const qwzInfo *info, float *loadSched, float *loadStop);

// Fills both arrays from the first entries of the key table (one per load
// index, in index order).  Each refused or corrected value is logged with
// the file, the section text (" in section Queue ending") and the line, and
// sets zjqerrno 98; a refused value stays undefined.
void getThresh(const qwzInfo *info, const sectKey *keys, float *loadSched, float *loadStop,
               const char *fileName, const int *lineNum, const char *sectionText);
