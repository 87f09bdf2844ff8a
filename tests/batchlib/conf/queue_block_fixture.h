// Test tool: a gtest fixture over one Queue section (the shared section
// fixture) of the queue "normal" with reader options 1, and the lookups the
// keyword-block tests share.  Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/section.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_section_fixture.h"

class QueueBlockTest : public ::testing::Test {
  protected:
    QueueBlockTest() : fx_({}, 1, "normal"), q(fx_.q), s(fx_.s), line(fx_.lineNum) { zjqerrno = 0; }

    // A fresh record of the queue "normal" in place of the one in use.
    void freshRecord() {
        freeQueueInfoEnt(&q);
        initQueueInfoEnt(&q);
        q.queue = strdup("normal");
    }
    // Gives the keyword a value (the empty text included), or takes it away.
    void set(QueueKeyIndex k, const char *value) { fx_.set(k, value); }
    void unset(QueueKeyIndex k) { fx_.set(k, nullptr); }
    sectKey *entry(QueueKeyIndex k) { return &fx_.keys[k]; }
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

  private:
    QueueSectionFixture fx_;

  protected:
    queueInfoEnt &q;
    QueueSection &s;
    int &line;
};
