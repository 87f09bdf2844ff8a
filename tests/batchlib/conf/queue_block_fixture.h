// Test tool: one Queue section as the keyword blocks see it, a keyword table
// without load-index columns over a queue record with its defaults, values
// set by the test.  Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/section.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

class QueueBlockTest : public ::testing::Test {
  protected:
    QueueBlockTest() : keys_(QK_COUNT + 1) {
        for (int i = 0; i < QK_COUNT; i++) keys_[i] = sectKey{kQueueKeyNames[i], nullptr, -1};
        keys_[QK_COUNT] = sectKey{nullptr, nullptr, -1};
        initQueueInfoEnt(&q);
        q.queue = strdup("normal");
        s = QueueSection{&q, keys_.data(), 0, "zjq.queues", &line, 1, nullptr};
        zjqerrno = 0;
    }
    ~QueueBlockTest() override {
        freeKeyValues(keys_.data());
        freeQueueInfoEnt(&q);
    }

    // A fresh record of the queue "normal" in place of the one in use.
    void freshRecord() {
        freeQueueInfoEnt(&q);
        initQueueInfoEnt(&q);
        q.queue = strdup("normal");
    }
    // Takes the keyword's value away.
    void unset(QueueKeyIndex k) {
        std::free(keys_[k].value);
        keys_[k].value = nullptr;
    }
    // Gives the keyword a value (the empty text included).
    void set(QueueKeyIndex k, const char *value) {
        std::free(keys_[k].value);
        keys_[k].value = strdup(value);
    }
    sectKey *entry(QueueKeyIndex k) { return &keys_[k]; }
    // The value of the queue's key/value pair, or "<none>".
    std::string kv(const char *key) const {
        for (int i = 0; i < q.queueKvs.numkvs; i++)
            if (std::strcmp(q.queueKvs.kvs[i].key, key) == 0)
                return q.queueKvs.kvs[i].value;
        return "<none>";
    }
    // The keys of the key/value list in order, blank-separated.
    std::string kvKeys() const {
        std::string out;
        for (int i = 0; i < q.queueKvs.numkvs; i++) out += std::string(q.queueKvs.kvs[i].key) + " ";
        return out;
    }
    // The message frame of the section's keyword messages.
    static std::string framed(const std::string &tail) {
        return "do_Queues: File zjq.queues in section Queue ending at line 42: " + tail;
    }

    LogCapture log;
    queueInfoEnt q;
    int line = 42;
    QueueSection s;

  private:
    std::vector<sectKey> keys_;
};
