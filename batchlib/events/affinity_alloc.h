// Affinity allocation data of a job: the records, the allocation string
// that event records carry, its parser and printer, the deep copies and the
// per-host lines of the long job display.
//
// The allocation string, as convertAffinityAlloc2Str writes it:
//   allocation  one group per entry, nothing between groups
//   null entry  "{}"
//   entry       '{' level-letter ';' memBindPolicy ';' hosts '}'
//   host        '[' memSize("%.2f") ';' hostName tasks ']'
//   task        '(' numaNode ';' subtasks ')'
//   subtask     units ':' puType-letter ':' exclLevel-letter ':' value ';'
//   units       unit (',' unit)*, a unit being ('/' id)+
// Level letters: o 0, n 2, s 3, c 4, t 5.
//
// Ownership: the parser and the copies return new records that the caller
// owns; release the contents with freeAffinityJobData and then free the
// container.  The printer returns a new text that the caller frees.
#pragma once

#include <cstdint>

#include "batchlib/codec/affinity_alloc_xdr.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/records/job_info.h"

// The allocation of one job: one entry per resource requirement; a null
// entry is an empty group.
struct affinityJobData {
    int numAlloc4Resreq;
    affinityAlloc4ResreqData **resreqAlloc;  // owned array of owned entries
};

// The per-host lines of a job-information record are the records the job
// codecs decode for the long display.
using affinityJobHostData = namedFloatList;
using affinityJobTaskData = namedFloatListEnt;

// ---- Parser ----
// Each logs its reason at LOG_ERR and frees what it built on failure.  The
// text is written into while parsing (delimiters are put back) and must be
// writable.

// A whole allocation string: a new allocation, or null.
affinityJobData *parseAffinityAllocField(char *text);
// True when the last parseAffinityAllocField failed for want of memory
// rather than for the text's form.
bool affinityAllocParseNoMem();
// The inside of one brace group into a new entry in *entry (null for an
// empty or null text); 0 or -1 (then *entry null).
int parseAffinityAlloc4Resreq(char *text, affinityAlloc4ResreqData **entry);
// The inside of one bracket group into the caller's host; 0 or -1 (then
// the host is empty).
int parseAffinityAlloc4Host(char *text, affinityAlloc4HostData *host);
// The inside of one parenthesis group into the caller's task; 0 or -1.
int parseAffinityAlloc4Task(char *text, affinityAlloc4TaskData *task);
// One subtask into the caller's subtask; 0 or -1.
int parseAffinityAlloc4Subtask(char *text, affinityAlloc4SubtaskData *subtask);
// A comma-separated list of units into a new array; 0 or -1 (then *count
// 0 and *pus null).
int parseAffinityAlloc4PUList(char *text, int *count, affinityAlloc4PU **pus);
// One unit into the caller's unit; 0 or -1.
int parseAffinityAlloc4PU(char *text, affinityAlloc4PU *pu);

// ---- Printer ----
// The allocation string of an allocation (empty for no entries); a new
// text, or null for a null allocation or no memory.
char *convertAffinityAlloc2Str(const affinityJobData *alloc);

// ---- Release ----
// Frees every entry and the array and clears it; the container and its
// count stay.  Nothing for a null container or array.
void freeAffinityJobData(affinityJobData *alloc);
// Frees the hosts of an entry and the entry itself; nothing for null.
void freeAffinityResReqData(affinityAlloc4ResreqData *entry);
// Frees the name and tasks of a host (an array element, not freed).
void freeAffinityHostData(affinityAlloc4HostData *host);
// Frees reservedBuf and the subtasks of a task.
void freeAffinityTaskData(affinityAlloc4TaskData *task);
// Frees the units of a subtask.
void freeAffinitySubtaskData(affinityAlloc4SubtaskData *subtask);

// ---- Copies ----
// A new array of count deep-copied tasks (reservedBuf not copied); null for
// count 0 or less, a null array, or no memory.
affinityAlloc4TaskData *dupAffinityTaskData(int count, const affinityAlloc4TaskData *tasks);
// A new deep copy of an entry; null for null or no memory.
affinityAlloc4ResreqData *dupAffinityResReqData(const affinityAlloc4ResreqData *entry);
// A new deep copy of an allocation; null for null, no entries or no memory.
affinityJobData *dupAffinityJobData(const affinityJobData *alloc);
// Clears dst and fills it with a deep copy of src (nothing for a null src
// or no entries); 0, or -1 for a null dst or no memory (dst then empty).
// dst must not own anything when called.
int cpAffinityJobData(affinityJobData *dst, const affinityJobData *src);

// Appends one line per host of the allocation to the record's affinity
// lines (numAffinityHosts, affinityAlloc).  The count covers only lines
// filled whole, also when memory runs out part way.
void appendAffinityAlloc2JobInfo(jobInfoRec *job, const affinityJobData *alloc);
