// The queues file reader.
#include "batchlib/conf/queues_file.h"

#include "batchlib/records/zjq_errno.h"

queuesFileConf *readerQueuesConf = nullptr;

// Completed later: no queue is read yet.
queuesFileConf *zjq_readqueue(parsedConf *, qwzInfo *, int, sharedConf *, clusterConf *) {
    zjqerrno = ZJQE_ERROR_97;
    return nullptr;
}
