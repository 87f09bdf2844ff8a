// Parameters keywords whose value is a set or list of words: the bit words
// of PREEMPT_FOR, QLK_PLUGIN_SCHEDULE_ENHANCE and
// ENABLE_JOB_INFO_BY_ADMIN_ROLE, the exit-rate types, the load indices of
// DB_SELECT_LOAD, the CPU lists, the reservation status words and the
// resource-requirement display choice.
#pragma once

#include <string_view>

#include "batchlib/conf/param_section.h"

// Bits of PREEMPT_FOR.
constexpr int PREEMPT_FOR_GROUP_MAX = 0x1;
constexpr int PREEMPT_FOR_GROUP_JLP = 0x2;
constexpr int PREEMPT_FOR_USER_JLP = 0x4;
constexpr int PREEMPT_FOR_HOST_JLU = 0x8;
constexpr int PREEMPT_FOR_MINI_JOB = 0x10;
constexpr int PREEMPT_FOR_LEAST_RUN_TIME = 0x20;
constexpr int PREEMPT_FOR_OPTIMAL_MINI_JOB = 0x40;
constexpr int PREEMPT_FOR_BUSY = 0x80;

// Bits of QLK_PLUGIN_SCHEDULE_ENHANCE.
constexpr int QLK_SCHED_RESOURCE_ONLY = 0x1;
constexpr int QLK_SCHED_COUNT_PREEMPTABLE = 0x2;
constexpr int QLK_SCHED_HIGH_QUEUE_PRIORITY = 0x4;
constexpr int QLK_SCHED_PREEMPTABLE_QUEUE_PRIORITY = 0x8;
constexpr int QLK_SCHED_PENDING_WHEN_NOSLOTS = 0x10;
constexpr int QLK_SCHED_DYN_CLUSTER_WEIGHTING = 0x20;

// Bits of ENABLE_JOB_INFO_BY_ADMIN_ROLE.
constexpr int JOB_INFO_ADMIN_CLUSTER = 0x1;
constexpr int JOB_INFO_ADMIN_QUEUE = 0x2;
constexpr int JOB_INFO_ADMIN_USERGROUP = 0x4;

// The bit of a word (compared without case) of the word-set keyword, or 0
// for a word the keyword does not know (and for any other keyword).
int paramWordBit(ParamKeyIndex key, std::string_view word);

// The next blank-separated word of *cursor (blanks: space and tab to
// carriage return), moving the cursor past it; false when none is left.
bool nextParamWord(std::string_view *cursor, std::string_view *word);

ParamStep paramPreemptFor(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramQlkScheduleEnhance(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramJobInfoByAdminRole(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramExitRateType(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramDbSelectLoad(char *value, ParamSection &s, ParamKeyIndex key);
// QHB_QUERY_CPUS and ESTIMATOR_CPUS.
ParamStep paramCpuList(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramArAvailableStatus(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramResReqDisplay(char *value, ParamSection &s, ParamKeyIndex key);
