// Job-group headers printed between the records of a job-group display.
#pragma once

#include "batchlib/records/job_info.h"

// Long display: a "Parent" line when the group path changes (not in the
// plain batch mode) and, for a group entry, its block of name, owner,
// state, time event, dependency and job counters.
void prtGroupHeaderLong(const jobInfoRec *job);

// Other displays: a "Parent" line when the group path changes (not in the
// plain batch mode), empty lines between the job, group and array
// sections, and a table row for each group entry.
void prtGroupHeaderShort(const jobInfoRec *job, int displayMode);
