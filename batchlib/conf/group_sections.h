// The group sections: UserGroup of the users file, HostGroup and
// ComputeUnit of the hosts file.
#pragma once

struct groupInfoRec;
struct parsedConf;

// Option bit: the section is a ComputeUnit section.
constexpr int GROUP_SECTION_CU = 0x10;

// Bits of a group's option word.
constexpr int GROUP_CONDENSE_N = 0x1;
constexpr int GROUP_CONDENSE_Y = 0x2;
constexpr int GROUP_FROM_XMEMBERS = 0x20;
constexpr int GROUP_USER_INDEXED_MARK = 0x100;  // set with 0x400
constexpr int GROUP_USER_INDEXED = 0x400;       // in the users read's user-group index
constexpr int GROUP_REMOVED = 0x1000;           // live reconfiguration removed the group
constexpr int GROUP_HOST_INDEXED = 0x10000;     // in the host-group name index

// Allocates a zeroed group record with a copy of name and stores it at slot
// *count of table (with insertBeforeLast, in the last record's slot, that
// record moving up one), incrementing *count.  A user group is entered in
// the users read's user-group index while it exists, a host group in the
// host-group name index while the indexes are on.  The record, or null
// (zjqerrno 55 when memory runs out or the index cannot take the name; a
// full table or a null argument gives null too).
groupInfoRec *addGroup(groupInfoRec **table, const char *name, int *count, int insertBeforeLast);

// Takes the record's name out of the index it was entered in, leaving the
// record alone; called before a dropped group is freed.
void unindexGroup(groupInfoRec *group);

// Keeps the limits a User row gives a user group (its MAX_JOBS, JL/P,
// MAX_PEND_JOBS, MAX_PEND_SLOTS and PRIORITY) in the group-limits table of
// the name indexes, made when missing: a new name gets a zeroed user record,
// a known one has its five values overwritten.  0, or -1 when memory runs
// out (zjqerrno 55; nothing kept).
int addGroupInfo(const char *groupName, int maxJobs, float pJobLimit, int maxPendJobs,
                 int maxPendSlots, int priority);

// Reads one group section, conf positioned after its Begin line, into the
// group table given (the user-group or the host-group table; which one
// decides user or host groups), advancing *count for each group kept.  True
// when the section was read to its End line or to a premature end of file;
// false when it was ignored or ended early (zjqerrno 55: out of memory).
bool do_Groups(groupInfoRec **table, parsedConf *conf, const char *fileName, int *lineNum,
               int *count, int options);
