// Parameters keywords whose value is a time, an interval or a count of time
// units with a handling of their own: the job accept and scheduling
// intervals, the accounting archive time of day, the no-preemption times
// and the keywords whose time value depends on another keyword.
#pragma once

#include "batchlib/conf/param_section.h"

ParamStep paramJobAcceptInterval(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramHistHours(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramJobPriorityOverTime(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramJobSchedulingInterval(char *value, ParamSection &s, ParamKeyIndex key);
// NO_PREEMPT_RUN_TIME and NO_PREEMPT_FINISH_TIME.
ParamStep paramNoPreemptTime(char *value, ParamSection &s, ParamKeyIndex key);
// Ends the section (zjqerrno 36) for a value that is no time of day.
ParamStep paramAcctArchiveTime(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramCleanPdoneTimeout(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramSprunMaxRuntime(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramExpiredTime(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramEligiblePendinfoInterval(char *value, ParamSection &s, ParamKeyIndex key);
