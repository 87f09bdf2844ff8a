// Queue attribute flags and dispatch options: the bits of the two queue
// attribute words, the y/n switch helpers, HOSTLIMIT_PER_JOB, JOB_SIZE_LIST,
// the host defragmentation keywords and RELAX_JOB_DISPATCH_ORDER of a queue.
#pragma once

struct QueueSection;
struct queueInfoEnt;
struct sectKey;

// Bits of the queue attribute word (queueInfoEnt::queueAttributes).
constexpr int Q_ATTRIB_EXCLUSIVE = 0x1;
constexpr int Q_ATTRIB_FAIRSHARE = 0x4;
constexpr int Q_ATTRIB_PREEMPTIVE = 0x8;
constexpr int Q_ATTRIB_PREEMPTABLE = 0x40;
constexpr int Q_ATTRIB_BACKFILL = 0x80;
constexpr int Q_ATTRIB_IGNORE_DEADLINE = 0x4000;
constexpr int Q_ATTRIB_DISPATCH_BY_QUEUE = 0x40000;
constexpr int Q_ATTRIB_ENQUE_INTERACTIVE_AHEAD = 0x80000;
constexpr int Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE = 0x2000000;
constexpr int Q_ATTRIB_BATCH_PARTITION = 0x4000000;
constexpr int Q_ATTRIB_ONLINE_PARTITION = 0x8000000;
constexpr int Q_ATTRIB_INTERRUPTIBLE_BACKFILL = 0x10000000;
constexpr int Q_ATTRIB_APS = 0x20000000;

// Bits of the second queue attribute word (queueInfoEnt::queueAttributes3;
// the codec's own bits of that word, 0x800 and up, are not these).
constexpr int Q_ATTRIB_EXT_SLA_GUARANTEES_IGNORE = 0x1;
constexpr int Q_ATTRIB_EXT_JOB_ORDER_BY_MEM = 0x2;
constexpr int Q_ATTRIB_EXT_IGNORE_MACHINE_TTL = 0x4;
constexpr int Q_ATTRIB_EXT_HOST_DEFRAG = 0x8;
constexpr int Q_ATTRIB_EXT_DATA_TRANSFER = 0x10;
constexpr int Q_ATTRIB_EXT_RELAX_DISPATCH_ON = 0x20;
constexpr int Q_ATTRIB_EXT_RELAX_DISPATCH_OFF = 0x40;
constexpr int Q_ATTRIB_EXT_PLAN_ON = 0x100;
constexpr int Q_ATTRIB_EXT_PLAN_OFF = 0x200;
constexpr int Q_ATTRIB_EXT_RC_DEMAND_POLICY = 0x400;

// VYQ_HOST_DEFRAG_ORDER_BY values.
constexpr int DEFRAG_ORDER_VMSIZE = 1;
constexpr int DEFRAG_ORDER_FREEMEM = 2;

// A y/yes (any case) value sets the bit of the queue attribute word, n/no
// clears it; any other value, the empty text included, clears it with a
// message and zjqerrno 98.  An entry without a value changes nothing.
void addBinaryAttributes(const char *fileName, int lineNum, queueInfoEnt *q, sectKey *entry,
                         unsigned int bit, const char *keyName);
// The same on the second queue attribute word.
void addBinaryAttributesExt(const char *fileName, int lineNum, queueInfoEnt *q, sectKey *entry,
                            unsigned int bit, const char *keyName);

// HOSTLIMIT_PER_JOB: one integer from 1 to 2147483646, text after a '#'
// ignored.  1 stored in maxHostLimit; 0 refused (logged) or no word.
int parseHostLimitPerJob(const char *text, queueInfoEnt *q, const char *fileName, int lineNum,
                         const char *fname);

// JOB_SIZE_LIST: integers from 1 to 2147483646, text after a '#' ignored.
// 1 with the sorted sizes stored in the queue and the TASKLIMIT minimum,
// default (the first size written) and maximum taken from them (a warning
// with zjqerrno 98 when that changes a TASKLIMIT that was set); 0 refused
// (logged), nothing changed; -1 when the array cannot be allocated (logged,
// zjqerrno 55, nothing changed).
int parseJobSizeList(const char *text, queueInfoEnt *q, const char *fileName, int lineNum,
                     const char *fname);

// VYQ_HOST_DEFRAG_ORDER_BY: exactly one word, vmsize or freemem.  0 with
// *order set, -1 otherwise (the caller logs).
int parseDefragOrderBy(const sectKey *entry, int *order, const char *fname, int lineNum);

// The Queue section steps of these keywords.  SLA_GUARANTEES_IGNORE and
// DISPATCH_BY_QUEUE: switches.
void queueSlaGuaranteesIgnore(QueueSection &s);
void queueDispatchByQueue(QueueSection &s);
// HOSTLIMIT_PER_JOB, JOB_SIZE_LIST, the four VYQ_HOST_DEFRAG keywords,
// DATA_TRANSFER and RELAX_JOB_DISPATCH_ORDER.  False after an allocation
// failure (zjqerrno 55): the section is abandoned.
bool queueJobSizesAndDefrag(QueueSection &s);
