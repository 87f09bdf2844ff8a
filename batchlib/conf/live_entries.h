// What a daemon asks of the configuration reader outside a read: the CPU
// frequency switch, two getters for values of the last reads, and the
// entries through which live reconfiguration changes the reader's results
// in place without reading the files again.
//
// Ownership of the texts and records handed to the entries: the reader's
// records take the caller's pointers over, uncopied.  From then on they are
// released with the reader's tables and results (at the next read of the
// same file), and the caller must not free them.  A text that an entry
// replaces is freed when no reader record holds it any more.
#pragma once

struct groupInfoRec;
struct hostPartitionRec;

// Stores the CPU frequency management switch and returns it; 0 until a
// daemon sets it.  The Queue reader takes CPU_FREQUENCY only while it is on.
int setCpuFreqMgmtEnabled(int enabled);
int isCpuFreqMgmtEnabled();

// SCHED_METRIC_SAMPLE_PERIOD of the last parameters read; its default, 60,
// before any.
int getSchedMetricSamplePeriod();

// When the parameters read left ESTIMATED_RUNTIME waiting for a host
// specification: stores a copy of the name of the host of the last hosts
// read with the largest CPU factor (the first of equals; an empty text when
// no host qualifies) as its host specification and returns 1; else 0.  The
// daemon calls it after zjq_readhost.
int setEstimatedRuntimeHostSpec();

// Adds a host of the cluster file that the hosts result does not hold yet:
// 0 when added to the reader's table and the hosts result; 1 when addHost
// failed or the host was known already; 0 also for a null host, a host
// without an official name or one the cluster file does not list; -1 when
// memory runs out (zjqerrno 55; neither table nor result holds the host).
int LiC_updateNewHost(const char *host);

// The user group of that name in the users result, brought back when live
// reconfiguration had marked it removed, or added to the user-group table
// and the result.  Null when the group cannot be added or memory runs out
// (then neither table nor result holds it).
groupInfoRec *LiC_addGroupInfoEnt(const char *name);

// Every host group of that name in the reader's host-group table takes the
// member text (see the ownership rule above).  1.
int setHostGroupHostsText(const char *name, char *text);
// The same, and also for the host groups of the hosts result.  1.
int updateHostGroupHostsText(const char *name, char *text);

// The first user group of the reader's table with the record's name, or
// the first host partition with the partition's name, becomes a flat copy
// of the record: the table takes the record's members over.  0.
int replaceUgroupRec(const groupInfoRec *group);
int replaceHpartRec(const hostPartitionRec *hpart);

// The first queue of the queue configuration with that name takes the
// text as its ADMINISTRATORS; nothing for a null name.
void setAdminsTextOfQueue(const char *queue, char *text);

// The last user group of the users result with that name, or null.
// findActiveUgroupConf gives null for a group marked removed.  The first
// host partition of the hosts result with that name, or null.  Null names
// give null.
groupInfoRec *findUgroupConf(const char *name);
groupInfoRec *findActiveUgroupConf(const char *name);
hostPartitionRec *findHpartConf(const char *name);
