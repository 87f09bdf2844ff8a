// The group sections: UserGroup of the users file, HostGroup and
// ComputeUnit of the hosts file.
#pragma once

struct groupInfoRec;
struct parsedConf;

// Option bit: the section is a ComputeUnit section.
constexpr int GROUP_SECTION_CU = 0x10;

// Bit of a group's option word: live reconfiguration removed the group.
constexpr int GROUP_REMOVED = 0x1000;

// Allocates a zeroed group record with a copy of name and stores it at slot
// *count of table (with insertBeforeLast, in the last record's slot, that
// record moving up one), incrementing *count.  The record, or null with
// zjqerrno 55 when memory runs out.  Completed later: the index flags.
groupInfoRec *addGroup(groupInfoRec **table, const char *name, int *count, int insertBeforeLast);

// Reads one group section, conf positioned after its Begin line, into the
// group table given (the user-group or the host-group table; which one
// decides user or host groups), advancing *count for each group kept.  True
// when the section was read to its End line or to a premature end of file;
// false when it was ignored or ended early (zjqerrno 55: out of memory).
bool do_Groups(groupInfoRec **table, parsedConf *conf, const char *fileName, int *lineNum,
               int *count, int options);
