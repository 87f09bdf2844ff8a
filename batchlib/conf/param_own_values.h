// The library variables that Parameters keywords set besides the record.
// Process-global, 0 at start; each keeps its value from one read to the
// next unless its keyword sets it again.
#pragma once

// 1 once ZJQ_SYNC_HOST_STAT_HXD was given y or n.
extern int syncHostStatDefined;
// ZJQ_CLEAN_PDONE_TIMEOUT, in multiples of CLEAN_PERIOD (0 when refused).
extern int cleanPdoneTimeout;
// FAIRSHARE_ADJUSTMENT_FACTOR and FWD_JOB_FACTOR as the queue reader uses them.
extern float paramFairshareAdjustFactor;
extern float paramFwdJobFactor;
