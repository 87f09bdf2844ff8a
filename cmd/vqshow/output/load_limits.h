// The load-threshold table under SCHEDULING PARAMETERS and the resource
// limit block of the long job display, with the small limit printers of the
// same family.  Everything here writes straight to standard output (never
// folded at column 80).
#pragma once

#include <cstdint>

struct qwzInfo;

// Bytes of one text cell of a threshold row.
constexpr int LOAD_CELL_SIZE = 40;

// Prints the header, the " loadSched" row and (when stop is given) the
// " loadStop " row of the 11 built-in load indices, then the rows of the
// site-defined indices 11 up that have a threshold (every one with
// showAll).  Marks (may be null) are bit sets, bit i % 32 of word i / 32
// for index i; a marked value is starred.  info names the site-defined
// indices (null: they have no names).  0, or -1 after "printThresholds:
// calloc() failed." on standard error when the cells cannot be allocated.
// The cells are process-wide, grown on demand and never freed.
int printThresholds(const float *sched, const float *stop, const int *schedMarks,
                    const int *stopMarks, int numIndices, const qwzInfo *info, int showAll);

// The CPULIMIT, RUNLIMIT, TASKLIMIT and HOSTLIMIT_PER_JOB lines and the
// table of the other limits.  rLimits and rLimits64 hold 12 entries each
// (negative: no limit).  taskLimits (minimum, default, maximum) and
// hostLimits (minimum, maximum) may be null.  options: 0x1, 0x8 or 0x80
// keep the host text off RUNLIMIT; 0x2 marks MEMLIMIT hard.
void prtLimitsBlock(const std::int32_t *rLimits, const std::int64_t *rLimits64,
                    const char *hostSpec, float cpuFactor, const int *taskLimits,
                    const int *hostLimits, int options);

// " %-.1f min of <host>" (or without " of <host>" when hostSpec is null or
// empty) of limit / (cpuFactor * 60), cut at 80 characters; nothing when
// cpuFactor is 0.
void prtLimitInMinutes(int limit, const char *hostSpec, float cpuFactor);

// The LINUX-PAM line of a limit block; nothing for option -1 with no flags.
void prtPamSetting(int pamOption, int pamFlags);

// The JOB_SIZE_LIST lines; nothing when count is 0 or less or sizes null.
void prtJobSizeList(int count, const int *sizes, int defaultSize);

// The MEMLIMIT_TYPE line (JOB, TASK, PROCESS); nothing for INT_MAX.
void prtMemLimitType(int typeBits);

// Steps of printThresholds, offered for tests.  cells holds numIndices
// cells of LOAD_CELL_SIZE bytes each, one after the other.
void formatLoadValues(const float *values, char *cells, const int *marks, int numIndices,
                      const qwzInfo *info);
// Writes value with format into the cell when it lies in the printable range
// of the index, else the index's unset text.  The cell is LOAD_CELL_SIZE
// bytes; a longer text is cut.
void formatLoadCell(char *cell, const char *format, int index, float value);
// The index that begins the next row of site-defined columns after first:
// the first whose column would take the row past 80 characters, or
// numIndices when all fit.  shown (may be null: all shown) flags per index.
int loadColumnsEnd(const qwzInfo *info, int first, int numIndices, const char *shown);
// The column format of a site-defined index name ("%7s " and the like; a
// static text that the next call overwrites).
const char *loadColumnFormat(const char *name);
