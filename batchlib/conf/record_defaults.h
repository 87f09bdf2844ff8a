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
