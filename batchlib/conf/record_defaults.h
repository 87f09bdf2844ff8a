// Defaults, copies and release of the records the configuration readers
// build: users, groups, hosts, host partitions and queues; the preparation
// and emptying of the users and hosts results and the reader tables; the
// "default" host that new host records start from; and the two substitutes
// a later reader uses when a file was never read (the "default" user, one
// host per host of the cluster file).
//
// Ownership: the init routines give a record its defaults without freeing
// anything (the record must be fresh or released first); the free routines
// release what a record owns, null each member and leave the block itself
// to its owner.  A null record is ignored by all of them.
#pragma once

#include "batchlib/codec/host_info_xdr.h"

struct groupInfoRec;
struct hostPartitionRec;
struct hostsFileConf;
struct qwzInfo;
struct queueInfoEnt;
struct queuesFileConf;
struct userInfoEnt;
struct usersFileConf;

// User record: no name, JL/P 2147483648.0, MAX_JOBS, the seven counters
// after it, MAX_PEND_JOBS and MAX_PEND_SLOTS INT_MAX, everything else 0.
void initUserInfoEnt(userInfoEnt *user);
// Frees the user name.
void freeUserInfoEnt(userInfoEnt *user);
// Frees the members and then the block (a record allocated with malloc).
void freeUserInfoEntPtr(userInfoEnt *user);

// Group record: every member zero or null.
void initGroupInfoRec(groupInfoRec *group);
// Frees the texts, the share entries with their names and the policy words;
// the counts go back to 0.
void destroyGroupInfoRec(groupInfoRec *group);

// Host record: no name, limits and marks INT_MAX, the CPU factor and
// EXIT_RATE 2147483648.0, no load indices, everything else 0.
void initHostInfoEnt(hostInfoEnt *host);
// Makes target a copy of source with its own name (a null name becomes
// ""), thresholds, window and AFFINITY texts; the text figure is the
// target's own too.  The network entries, the topology and the GPU data are
// not shared: the target has none.  0, or -1 with zjqerrno 55 (target then
// holds nothing of its own).
int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source);
// Frees the name, the thresholds, the window, the text figure, the network
// entries with their names and the AFFINITY text.
void freeHostInfoEnt(hostInfoEnt *host);

// Host partition: empty name, no texts, no share entries.
void initHpartRec(hostPartitionRec *hpart);
// Frees the host text, the share entries with their names and the text as
// written.
void freeHpartRec(hostPartitionRec *hpart);

// Queue record with the queue section's defaults: numbers INT_MAX, the
// 64-bit limits INT64_MAX, PJOB_LIMIT and JOB_IDLE 2147483648.0, NICE
// 32767, the factors -1.0, the "not given" members -1, the four
// VYQ_HOST_DEFRAG values -2, HOST_REALLOCATION_WAIT_TIME 60,
// CDZ_TASK_STOP_GRACE_PERIOD 250, texts and lists null, the rest 0.
void initQueueInfoEnt(queueInfoEnt *queue);
// Frees every owned text and list: names, texts, share accounts, absolute
// priority factors, job sizes, the key/value list and the thresholds.
void freeQueueInfoEnt(queueInfoEnt *queue);

// The "default" host of the Host section, kept by the reader.
// Mode non-zero keeps a deep copy of host (a null host forgets the kept
// one); mode 0 copies the kept one into host, and without a host answers
// whether one is kept.  0, or -1 (none kept in mode 0, or memory, with
// zjqerrno 55; a failed copy forgets the kept host).
int assignHostDefaultValue(hostInfoEnt *host, int mode);

// Results: counts 0, arrays null.
void initUsersFileConf(usersFileConf *conf);
void initHostsFileConf(hostsFileConf *conf);
// Frees the arrays (counts 0), with withMembers non-zero also what every
// element owns.  The hosts result also frees the expanded hosts-pattern
// list.
void freeUsersFileConf(usersFileConf *conf, int withMembers);
void freeHostsFileConf(hostsFileConf *conf, int withMembers);

// Empty the reader's tables: each record block is freed, its members too
// with withMembers; slots are nulled, the pointer arrays freed and counts
// and capacities set to 0.  The user tables are the users, user groups,
// user mappings and spare names; the host tables the hosts, host groups
// and host partitions, and they also free the hosts-pattern text.
void freeUserTables(int withMembers);
void freeHostTables(int withMembers);
void freeQueueTable(int withMembers);
// Frees the queue array of a queue configuration, the records' members
// only with withMembers, and sets its count to 0.
void freeQueueConf(queuesFileConf *conf, int withMembers);

// Prepare the users or hosts result for a read (allocated on first use,
// otherwise emptied with its members) and empty the reader's tables without
// the members the result shared; members a table record holds alone (set
// by the live-reconfiguration entries, or records no result was built
// from, as setDefaultHost leaves them) are freed with it.  0, or -1 with
// zjqerrno 97.
int handleUserMem();
int handleHostMem();

// The "default" user for a users file that was never read: a users result
// holding one user "default" with every limit undefined and PRIORITY 0.
// 0, or -1 (zjqerrno 97; the tables and result are then empty).  When the
// user cannot be added for lack of memory: 0, the result empty, zjqerrno
// 55.
int setDefaultUser();
// One host record per host of the reader's cluster file copy, in the host
// table only (the hosts result stays empty), each with its model's CPU
// factor from info when the model is listed.  0, or -1.
int setDefaultHost(qwzInfo *info);

// For a variable that holds a users result other than the reader's own:
// release frees the block (members untouched) and nulls the variable; reset
// empties that result with its members, frees it, and points the variable
// at the reader's own.  Nothing for a null variable or the reader's own.
void releaseUsersFileConfCopy(usersFileConf **conf);
void resetUsersFileConfCopy(usersFileConf **conf);

// Release of a record whose members may be shared with other records (a
// table record and its result element, or a record the live entries
// overwrote): frees each member that neither a nor b (either may be null)
// holds in the same member, and nulls every member.
void freeUnsharedUser(userInfoEnt *user, const userInfoEnt *a, const userInfoEnt *b);
void freeUnsharedGroup(groupInfoRec *group, const groupInfoRec *a, const groupInfoRec *b);
void freeUnsharedHost(hostInfoEnt *host, const hostInfoEnt *a, const hostInfoEnt *b);
void freeUnsharedHpart(hostPartitionRec *hpart, const hostPartitionRec *a,
                       const hostPartitionRec *b);
