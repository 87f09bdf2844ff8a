// The -sum slot summary table and the -psum pending-reason summary of
// vqshow.
#pragma once

struct jobSlotSummary;
struct pendReasonSummary;

// Prints the slot summary on standard output: the header row (unless
// -noheader) and one row of counts, -1 shown as "- " and 2147483647 as
// "INFINITE  ".
void prtJobSumTable(const jobSlotSummary *sum);

// Prints the pending-reason summary on standard output for the pending-reason
// level (0 to 3) and the -m host list (or null).  Cuts the main and host
// reason texts of sum in place at their first line end or ';' and trims
// their blanks.
void prtPendReasonSummary(pendReasonSummary *sum, int level, const char *hostList);
