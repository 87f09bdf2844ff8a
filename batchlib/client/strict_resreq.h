// The strict resource-requirement setting of the batch library.
#pragma once

// 1 when resource requirements are checked strictly.  Process-global and
// unguarded; nothing in this program sets it, so it reads 0.  The
// Parameters reader consults it for SCHEDULER_THREADS.
extern int strictResReqFlag;
