// The -sum slot summary table and the -psum pending-reason summary of
// vqshow.
#include "cmd/vqshow/summaries.h"

void prtJobSumTable(const jobSlotSummary *) {}

void prtPendReasonSummary(pendReasonSummary *, int, const char *) {}
