// Formatting rules shared by the custom columns of vqshow: time stamps,
// durations, remaining times, memory sizes and limits with units, the
// finish time with its mark, CPU-normalised times, file names with job IDs,
// the submission directory and the execution host lists.
//
// Every cell writer takes a jobInfoRec, the caller's buffer and its size,
// writes a terminated text cut to the buffer and returns its length, or the
// size it needs (length + 1) when it does not fit, unless said otherwise.
// They read the run state fixed before the first row (hmsFlag, displayYear,
// limitUnit, the -N factor, -cname and the extra-large cluster mode, the
// batch parameters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "batchlib/records/job_info.h"
#include "cmd/vqshow/output/hms_format.h"
#include "cmd/vqshow/output/kept_stamps.h"

struct flexOutputColumn;

// The unit index the memory, limit and hrusage columns show a value in: the
// unit written for the column, else the one of ZJQ_UNIT_FOR_JOBS_DISPLAY; 0
// when neither gives a usable unit (or there is no column).
int columnUnit(const flexOutputColumn *column);

// The letter of a size-unit index 1..7 (K..Z); a blank for any other index.
char unitLetter(int unit);

// The time stamp of t: month, day, hh:mm:ss and year with the year display
// on, else month, day and hh:mm.  A static text overwritten by the next call.
const char *formatJobTime(std::int64_t t);

// formatJobTime(t) written as putCell writes it.
int putJobTime(char *buf, int size, std::int64_t t);

// formatJobTime(t) in a static text of its own, overwritten by the next
// call, with its length in *length.  A time in the minute of the text
// before it, under the same TZ entry, rewrites only its seconds.
const char *jobTimeText(std::int64_t t, std::size_t *length);

// Writes text into buf as snprintf would and returns its length, or the
// size needed (length + 1) when it does not fit.  putCellText takes the
// text's length, len, from a caller that knows it.  Inline: every cell of
// a custom column is written by one of them.
inline int putCellText(char *buf, int size, const char *text, std::size_t len) {
    if (buf != nullptr && size > 0) {
        const std::size_t n =
            len < static_cast<std::size_t>(size) - 1 ? len : static_cast<std::size_t>(size) - 1;
        std::memcpy(buf, text, n);
        buf[n] = '\0';
    }
    const int l = static_cast<int>(len);
    return l < size ? l : l + 1;
}
inline int putCell(char *buf, int size, const char *text) {
    return putCellText(buf, size, text, std::strlen(text));
}

// localtime_r of t into *out, without a time-zone lookup per row: the
// broken-down time of the local hour last looked up is kept, and a time
// within that hour is found from it by its minutes and seconds.  False
// when localtime_r fails.  The same broken-down time as localtime_r, also
// across a change of the zone's offset (an hour holding one, or a leap
// second, is never kept) and of the TZ variable.
bool listLocalTime(std::int64_t t, tm *out);

// The size of the static text of shortTimeStamp.
constexpr std::size_t SHORT_STAMP_BUFFER_SIZE = 81;

// shortTimeStamp of a time that the kept stamp does not give.
const char *newShortTimeStamp(std::int64_t t, std::size_t *length);

// getTimeText(0, 4, &t) ("Mar  4 09:05"), the short lists' time stamp, in a
// static text of SHORT_STAMP_BUFFER_SIZE bytes overwritten by the next
// call; its length in *length when length is not null.  The stamp of the
// minute made last is kept: a time within it takes its text without a
// call.
inline const char *shortTimeStamp(std::int64_t t, std::size_t *length = nullptr) {
    if (const char *kept = keptStamps::keptShortText(t, length))
        return kept;
    return newShortTimeStamp(t, length);
}

// A duration: "%d"-style text already in the cell is replaced by hh:mm:ss
// when the HMS display is on; the returned value stays the one of the first
// text.  putDuration writes fmt of seconds, then applies the HMS display.
int putDuration(char *buf, int size, const char *fmt, long seconds);

// Remaining time of a limit text (a number of seconds, 0 when absent) after
// used seconds: empty for a limit of 0; "%d" or "-%d", or the h:m:s forms.
int putRemainTime(char *buf, int size, const char *limitText, long used);

// Memory families.  Which member, as the memory column shows it.
enum memColumnKind { MEM_CURRENT, MEM_SWAP, MEM_MAX, MEM_AVG };
// The memory cell of the job for a column unit index (0 none, 1..7 K..Z,
// 8 S).
int putMemValue(const jobInfoRec *job, memColumnKind kind, int unit, char *buf, int size);

// Limit families (limit index 4 core, 5 memory, 8 swap, 3 stack).
enum limitColumnKind { LIMIT_CORE, LIMIT_MEM, LIMIT_SWAP, LIMIT_STACK };
int putLimitValue(const jobInfoRec *job, limitColumnKind kind, int unit, char *buf, int size);

// The finish time with its E, L or X mark; empty without a time.
int putFinishTime(const jobInfoRec *job, char *buf, int size);

// The CPU factor of the job's first execution host when the normalisation
// conditions hold (and, with sameAsHostSpec, its name equals the limit host
// specification), else 1.0.
float jobHostFactor(const jobInfoRec *job, int sameAsHostSpec);

// Normalised estimated run time, run limit and CPU time used.
int putEstimatedRunTime(const jobInfoRec *job, char *buf, int size);
int putRunLimit(const jobInfoRec *job, char *buf, int size);
int putCpuUsed(const jobInfoRec *job, char *buf, int size);
// Whether putCpuUsed writes the empty text for the job, told without
// formatting: false where it may write any other.
bool cpuUsedIsEmpty(const jobInfoRec *job);

// Replaces each pattern in text (a heap or buffer of at least size bytes)
// by replacement while the result stays within size - 1 characters; the
// unreplaced rest follows only when it all fits.  Ends the program with -1
// when the scratch memory cannot be had.
void replaceString(char *text, const char *pattern, const char *replacement, int size);

// The file name, with %J and %I expanded to the job number and array index
// when ZJQ_VQSHOW_EXPAND_JOBID is y; the written length or the size needed.
int getExpandFileInfo(const jobInfoRec *job, char *buf, const char *name, int size);

// The submission directory: empty when the job flag word has bit 0x2; an
// absolute path as it is, else "$HOME/<dir>", or "$HOME" when empty.
int putSubmitCwd(const jobInfoRec *job, char *buf, int size);

// Host-list cells.  Exit 99 when the execution host list cannot be had or
// compressed.
int putFromHost(jobInfoRec *job, char *buf, int size);
// The text putFromHost writes, as the job holds it (after the same cut of
// its cluster suffix), with its length in *length.
const char *fromHostText(jobInfoRec *job, std::size_t *length);
int putFirstHost(jobInfoRec *job, char *buf, int size);
int putExecHost(jobInfoRec *job, char *buf, int size);
// The text putExecHost writes, written at out without a terminator when it
// is empty or the hosts joined by ":" and fits in room bytes, with its
// length in *length; false, with the same changes to the job's host names,
// where putExecHost has to make it (a counted short list, an empty first
// name, a longer text).
bool execHostText(jobInfoRec *job, char *out, std::size_t room, std::size_t *length);
int putNumExecHosts(jobInfoRec *job, char *buf, int size);
int putSlots(jobInfoRec *job, char *buf, int size);
int putAllocSlot(jobInfoRec *job, char *buf, int size);
