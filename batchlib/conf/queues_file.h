// The queues file reader.
#pragma once

struct clusterConf;
struct parsedConf;
struct queueInfoEnt;
struct qwzInfo;
struct sharedConf;

// The result of the queues reader, owned by the library and reused by
// every call.
struct queuesFileConf {
    int numQueues;
    queueInfoEnt *queues;  // in the order their sections were accepted
};

// The library's queue configuration, null until the first read.
extern queuesFileConf *readerQueuesConf;

// Reads the Queue sections of conf.  The library's queuesFileConf, valid
// until the next call, or null.
queuesFileConf *zjq_readqueue(parsedConf *conf, qwzInfo *info, int options, sharedConf *shared,
                              clusterConf *cluster);
