// Test tool for the queues file reader: reads a fixture text as a queues
// file through zjq_readqueue and hands back the result, the lines logged and
// zjqerrno.
#pragma once

#include <string>
#include <utility>
#include <vector>

class FakeCluster;
struct queueInfoEnt;
struct queuesFileConf;

struct QueueRead {
    queuesFileConf *result = nullptr;  // the reader's, valid until the next read
    int error = 0;                     // zjqerrno after the read
    std::string file;                  // the file name the messages give
    std::vector<std::pair<int, std::string>> log;

    // The queue of that name in the result, or null.
    const queueInfoEnt *queue(const char *name) const;
    int count() const;
    // "do_Queues: File <file> in section Queue ending at line <n>: ".
    std::string frame(int endLine) const;
    // True when a line of the log equals level and text exactly.
    bool logged(int level, const std::string &text) const;
    // True when some line holds the text.
    bool saw(const std::string &text) const;
    // The lines at LOG_WARNING or above, joined for failure messages.
    std::string errors() const;
};

// Reads text as a queues file (zjq.queues in a private directory) with the
// cluster's shared information (a default FakeCluster without one).
QueueRead readQueueFile(const std::string &text, int options = 0, FakeCluster *cluster = nullptr);

// "Begin Queue\n" + body + "End Queue\n".
std::string queueSection(const std::string &body);
// A section of one named queue with further settings, one per line.
std::string namedQueue(const std::string &name, const std::string &settings = "");
