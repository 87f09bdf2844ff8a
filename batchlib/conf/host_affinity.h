// The AFFINITY column of a Host row and CPU lists.
//
// AFFINITY says whether a host takes part in CPU and memory affinity
// scheduling: Y (kept as "all"), N (kept as the empty text) or
// CPU_LIST="list" (kept as the list).  A CPU list is a ','-separated list of
// numbers and ranges first-last, each number from 0 to CPU_LIST_MAX.
#pragma once

#include <cstdint>

// The largest CPU number a list may name.
constexpr int CPU_LIST_MAX = 65535;

// The text a host record keeps for an AFFINITY value (words separated by
// blanks; Y and N in any case, the CPU_LIST=" prefix exactly; a quoted list
// may run over several words, which are joined without blanks).  A new heap
// text the caller frees: "all", the empty text or the CPU list.  A refused
// value is logged at LOG_ERR (file, section and line named) and gives the
// empty text with qwzerrno 68.  Null for a null value, and when memory runs
// out.
char *parseAffinityColumn(const char *value, const char *fileName, int lineNum,
                          const char *sectionName);

// Checks a CPU list: 0 valid (the empty text included); -1 badly formed
// (also a null text); -2 a number above CPU_LIST_MAX.  When count and cpus
// are both given and the list is valid, *count is the number of CPUs and
// *cpus a new malloc'd array of them in list order, ranges expanded (null
// for the empty list), which the caller frees.  -1 also when memory for the
// array runs out; the outs are left alone on every failure.
int validateCpulist(const char *text, int *count, std::uint16_t **cpus);
