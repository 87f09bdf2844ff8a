// Job-array index range lists and remote job-control records whose job IDs
// are base job numbers with index ranges: their text on event lines, their
// readers, writers, copies and releases.
//
// A list is " <count>" followed by " <start> <end> <step>" per range; a range
// job ID is " <baseID> <count>" and its ranges; a range record is its two
// quoted strings, the succeeded entries with their count, and the failed
// entries with their count, each followed by its reason.
#pragma once

#include <cstdio>

#include "batchlib/records/index_range.h"
#include "batchlib/records/rmt_job_ctrl.h"

// Reads a list in the separate form at *cursor, advancing it.  0, 46 for a
// count or range that does not convert or a count the rest of the text
// cannot hold (diagnostic appended to eventErrMsg), or 55.  A count of 0 or
// less leaves the arrays as they were.
int readIdxRangeList(char **cursor, indexRangeList *list);
// Reads a list in the block form at text without moving it; *consumed is the
// number of characters up to the end of the last number read (the caller
// moves past them and one blank).  0, 46 or 55 as readIdxRangeList.
int readIdxRangeListLen(const char *text, indexRangeList *list, int *consumed);
// Allocate zeroed storage for list->indexRangeCnt ranges: three arrays, or
// one block laid out start, end, step.  0 (nothing allocated for a count of
// 0 or less) or 55, with the arrays left absent.
int allocIdxRangeArrays(indexRangeList *list);
int allocIdxRangeBlock(indexRangeList *list);
// Writes the list; 0 or 54.
int writeIdxRangeList(FILE *fp, const indexRangeList *list);
// Copies a block-form source into dst, giving dst a block of its own.  0, -1
// for a missing list, 55 when memory runs out.
int copyIdxRangeList(indexRangeList *dst, const indexRangeList *src);
// Frees a block-form list's block; the count stays.
void freeIdxRangeBlock(indexRangeList *list);

// Reads a range record at *cursor into a zeroed record, moving *cursor past
// what it read (also on failure).  0, 46 or 55; what was read stays for
// freeRmtJobCtrlRange.
int readRmtJobCtrlRange(char **cursor, rmtJobCtrlRangeRec *rec);
// Writes the record in the order it is read; 0, or 54 (also for an absent
// string).
int writeRmtJobCtrlRange(FILE *fp, const rmtJobCtrlRangeRec *rec);
// Deep copy into a zeroed destination (absent strings become empty ones).
// 0; 55 when memory runs out, with what was copied left for
// freeRmtJobCtrlRange.
int copyRmtJobCtrlRange(rmtJobCtrlRangeRec *dst, const rmtJobCtrlRangeRec *src);
