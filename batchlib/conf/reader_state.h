// State that the batch configuration readers share across calls: the result
// records, the copies of the caller's shared and cluster configuration, the
// remembered limits of the "default" host, the hosts-pattern text and its
// expansion, the condensed-group indicator and the name indexes.
//
// All of it is process-global and unguarded: the readers are used from one
// thread, and a caller serialises them.
#pragma once

#include "baselib/conf/shared_file.h"
#include "baselib/runtime/hash_table.h"

struct paramsFileConf;
struct usersFileConf;
struct hostsFileConf;

// The result records of the parameters, users and hosts readers, null
// until the first read of their kind; each is allocated once and reused.
extern paramsFileConf *readerParamsConf;
extern usersFileConf *readerUsersConf;
extern hostsFileConf *readerHostsConf;

// The reader's copies of the caller's records (shallow: the pointers are
// the caller's).  The shared copy is all zeros until a reader is given one.
extern sharedConf readerSharedConf;
extern clusterConf readerClusterConf;

// Copies the caller's cluster configuration into the reader's copy and
// returns the copy.  A null record makes the copy empty.
clusterConf *setReaderClusterConf(clusterConf *cluster);

// The hosts-pattern text that the Host section reader collects (owned,
// freed by the host tables' release) and the blank-separated host list it
// expanded to in the last hosts file (owned, freed with the hosts result).
extern char *batchHostsPatternText;
extern char *batchHostsPatternList;

// The host list of the last hosts file's regular-expression host names, or
// null.  Valid until the next hosts file read.
const char *getBatchHostsPatternList();

// Set by the group reader when a group asks for CONDENSE; cleared at the
// start of every hosts file read.
extern int condensedGroupsSeen;

// The user-group name index of a users file read (4096 buckets): made at
// the start of the read, filled by the group reader (indexGroupSlot of
// reader_tables.h: name -> slot), released and freed at
// its end so that later group lookups search linearly.  Null outside a read.
extern hTab *userGroupReadIndex;

// Limits of the "default" host of the Host section.  Reset clears the set
// flag, JL/U becomes INT_MAX and EXIT_RATE 2147483648.0.
void resetDefaultHostLimits();
// Stores the default host's JL/U and marks it set.
void setDefaultHostJlu(int jlu);
void setDefaultHostExitRate(float exitRate);
// The stored JL/U when set, else -1.
int getDefaultHostJlu();
float getDefaultHostExitRate();
// 1 when the last hosts file had a "default" host row, else 0.
int isDefaultHostJluSet();

// The name indexes.  They speed up the table lookups and never change their
// answers; a process that never switches them on gets linear searches.
struct readerNameIndexes {
    int on;               // the switch
    hTab userNames;       // user name -> its slot in the user table (reader_tables.h)
    hTab groupMembers;    // kept by the group reader for itself
    hTab groupNames;      // kept by the group reader for itself
    hTab hostNames;       // every host name added or found -> its host table slot
    hTab hostGroupNames;  // host-group name -> its slot in the host-group table
    hTab groupLimits;     // user-group limits (data: user records)
    hTab expandedGroups;  // groups already handed to the group-expand hook
};
extern readerNameIndexes nameIndexes;

// Switches the indexes on, each table with 43 buckets; nothing when they
// are on already.  With clearLimits non-zero the group-limits table is first
// released, each entry's data freed as a user record; without it a
// group-limits table made earlier is kept as it is.
void enableNameIndexes(int clearLimits);
// Switches them off: the user-name and host-group-name tables are released
// without their data, the group reader's, host-name and hook tables with
// theirs; the group-limits table stays.
void disableNameIndexes();
