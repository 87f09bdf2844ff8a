// The queues file reader.
#include "batchlib/conf/queues_file.h"

#include "batchlib/conf/queue_section.h"
#include "batchlib/records/zjq_errno.h"

queuesFileConf *readerQueuesConf = nullptr;

// Completed later: no queue is read yet.
queuesFileConf *zjq_readqueue(parsedConf *, qwzInfo *, int, sharedConf *, clusterConf *) {
    zjqerrno = ZJQE_ERROR_97;
    return nullptr;
}

// Completed later: no section is read yet.
bool do_Queues(parsedConf *, const char *, int *, qwzInfo *, int) {
    zjqerrno = ZJQE_ERROR_97;
    return false;
}
