// The CPUSET external scheduler options: the key=value form inside a
// CPUSET[...] or SGI_CPUSET[...] section and the older form of some of the
// same keywords outside any section, parsed into a cpusetExtSchedOpt and
// checked for their combinations; and whether a host offers cpusets.
#pragma once

#include "baselib/cluster/host_info.h"

// CPUSET_TYPE values.
constexpr int CPUSET_TYPE_NOT_GIVEN = 0;
constexpr int CPUSET_TYPE_STATIC = 1;
constexpr int CPUSET_TYPE_DYNAMIC = 2;
constexpr int CPUSET_TYPE_NONE = 3;

// RESUME_OPTION values.
constexpr int CPUSET_RESUME_ANY_CPUS = 1;
constexpr int CPUSET_RESUME_ORIG_CPUS = 2;

// CPUSET_OPTIONS bits.
constexpr int CPUSET_CPU_EXCLUSIVE = 0x1;
constexpr int CPUSET_MEMORY_LOCAL = 0x2;
constexpr int CPUSET_MEMORY_EXCLUSIVE = 0x4;
constexpr int CPUSET_MEMORY_KERNEL_AVOID = 0x8;
constexpr int CPUSET_MEMORY_MANDATORY = 0x10;
constexpr int CPUSET_POLICY_PAGE = 0x20;
constexpr int CPUSET_POLICY_KILL = 0x40;

// Bits of `given`: the parameters that were given.
constexpr int CPUSET_GIVEN_TYPE = 0x1;
constexpr int CPUSET_GIVEN_NAME = 0x2;
constexpr int CPUSET_GIVEN_MAX_RADIUS = 0x4;
constexpr int CPUSET_GIVEN_RESUME_OPTION = 0x8;
constexpr int CPUSET_GIVEN_CPU_LIST = 0x10;
constexpr int CPUSET_GIVEN_OPTIONS = 0x20;
constexpr int CPUSET_GIVEN_MAX_CPU_PER_NODE = 0x40;
constexpr int CPUSET_GIVEN_NODE_EX = 0x80;
constexpr int CPUSET_GIVEN_MEM_LIST = 0x100;

struct cpusetExtSchedOpt {
    int type;           // CPUSET_TYPE_*
    char *name;         // owned; CPUSET_NAME as written
    int maxRadius;      // -1 not given
    int resumeOption;   // 0 or CPUSET_RESUME_*
    char *cpuList;      // owned; trailing blanks and commas removed
    char *memList;      // owned; likewise
    int options;        // CPUSET_OPTIONS bits
    int maxCpuPerNode;  // -1 not given
    int nodeEx;         // 1 y, 0 n, -1 not given
    int given;          // CPUSET_GIVEN_* bits
};

// A new object with the initial values, or null (logged).  The caller frees
// it with freeCpusetExtSchedOptObj.
cpusetExtSchedOpt *createCpusetExtSchedOptObj();

// Frees the strings and the object; null is ignored.
void freeCpusetExtSchedOptObj(cpusetExtSchedOpt *obj);

// Copies every field of src into dst (dst's earlier strings freed; a null
// string becomes an empty one).  0, or -1 for a null argument or a failed
// copy.
int dupCpusetExtSchedOptObj(cpusetExtSchedOpt *dst, const cpusetExtSchedOpt *src);

// Logs the object at LOG_DEBUG, one line per parameter.
void dumpCpusetExtSchedOptObj(const cpusetExtSchedOpt *obj);

// Parses and checks the CPUSET options of an option string into obj: 0
// valid (obj filled), -1 invalid (the message from getCpusetErrMsg).  Not
// reentrant: the check state is process-wide.
int cpusetSyntaxCheck(const char *options, cpusetExtSchedOpt *obj);

// The CPUSET message buffer.
const char *getCpusetErrMsg();

// True when "cpuset" is one of the host's resource names.
bool checkCpusetBooleanRsrc(const hostInfo *host);

// The value checks of the key=value form, filling obj; 0 or -1 with the
// message in the buffer.  The function name is the one the message names.
int checkCpuList(const char *value, cpusetExtSchedOpt *obj);
int checkMemList(const char *value, cpusetExtSchedOpt *obj);
int checkCpusetOptions(const char *value, cpusetExtSchedOpt *obj);
int checkCpusetType(const char *value, cpusetExtSchedOpt *obj);
int checkResumeOption(const char *value, cpusetExtSchedOpt *obj);
int checkNodeexOption(const char *value, cpusetExtSchedOpt *obj);
