// Test tool for the queues file reader.
#include "tests/fakes/queue_read.h"

#include <cstring>

#include "baselib/conf/shared_file.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

const queueInfoEnt *QueueRead::queue(const char *name) const {
    for (int i = 0; result != nullptr && i < result->numQueues; i++)
        if (std::strcmp(result->queues[i].queue, name) == 0)
            return &result->queues[i];
    return nullptr;
}

int QueueRead::count() const {
    return result != nullptr ? result->numQueues : -1;
}

std::string QueueRead::frame(int endLine) const {
    return "do_Queues: File " + file + " in section Queue ending at line " +
           std::to_string(endLine) + ": ";
}

bool QueueRead::logged(int level, const std::string &text) const {
    for (const auto &line : log)
        if (line.first == level && line.second == text)
            return true;
    return false;
}

bool QueueRead::saw(const std::string &text) const {
    for (const auto &line : log)
        if (line.second.find(text) != std::string::npos)
            return true;
    return false;
}

std::string QueueRead::errors() const {
    std::string all;
    for (const auto &line : log)
        if (line.first <= LOG_WARNING)
            all += line.second + "\n";
    return all;
}

QueueRead readQueueFile(const std::string &text, int options, FakeCluster *cluster) {
    FakeCluster fallback;
    FakeCluster *c = cluster != nullptr ? cluster : &fallback;
    QueueRead r;
    ConfText file(text, "zjq.queues");
    r.file = file.path();
    sharedConf shared{};
    LogCapture capture;
    zjqerrno = 0;
    r.result = zjq_readqueue(file.conf(), c->info(), options, &shared, c->cluster());
    r.error = zjqerrno;
    r.log = LogCapture::lines();
    return r;
}

std::string queueSection(const std::string &body) {
    return "Begin Queue\n" + body + "End Queue\n";
}

std::string namedQueue(const std::string &name, const std::string &settings) {
    return queueSection("QUEUE_NAME = " + name + "\n" + settings);
}
