// Deep copies of event records: a record the library read and will replace
// at its next read is copied into a record of the caller's, which shares no
// memory with it.  Only the job events and the load-index and job-group
// records are copied.
//
// Ownership: the copy's strings, arrays and sub-records are its own; release
// them with freeLogRec and then free the record when it was allocated.
#pragma once

#include <cstdint>

#include "batchlib/events/event_record.h"
#include "batchlib/records/rmt_job_ctrl.h"

// Copies src into dst (cleared by the caller).  0 when copied, also for an
// admitted type that has no body to copy (the body then stays as it was); -1
// for a missing record or a type that is not copied (dst untouched), and -1
// when the job status record's index ranges cannot be copied; 55 when a
// duplicate cannot be made.  After a failure dst holds what was copied up to
// it and nothing of src's, for freeLogRec.
int copyEventRecord(logRec *dst, const logRec *src);

// Fills the caller's zeroed entry with a deep copy of src: both texts (null
// stays null), the succeeded job IDs and the failed job IDs with their
// reasons.  0, or 55 when memory runs out; a list that could not be made is
// left empty (its count 0), what was made stays for freeRmtJobCtrl.
int copyRmtJobCtrl(rmtJobCtrlRec *dst, const rmtJobCtrlRec *src);

// A new array of count duplicated strings (null entries become empty
// texts), or null for a count of 0 or less or a missing array.  When memory
// runs out: null, zjqerrno 55 and nothing left allocated.  The three twins
// are the same copy under the names the start, finish and resize record
// copies use.
char **copyStrArray(char *const *array, int count);
char **copyJobStartStrArray(char *const *array, int count);
char **copyJobFinishStrArray(char *const *array, int count);
char **copyResizeStrArray(char *const *array, int count);

struct jRusageItem;
// A new array of count host usage entries: the host name (null stays null),
// memory, swap and times, and the extended pairs; null for a count of 0 or
// less or a missing array.  When memory runs out: null, zjqerrno 55 and
// nothing left allocated.
jRusageItem *copyHostRusageArray(const jRusageItem *array, int count);
