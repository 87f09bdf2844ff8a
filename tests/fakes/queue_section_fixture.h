// Test tool: one Queue section as the keyword blocks see it, without a file:
// a keyword table without load-index columns whose values the test chooses,
// and a queue record with the section defaults.  Header-only.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "baselib/conf/section.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/record_defaults.h"

class QueueSectionFixture {
  public:
    using Value = std::pair<QueueKeyIndex, const char *>;

    // The queue is named name; values are copied into the table (a null
    // value leaves the keyword not given).
    explicit QueueSectionFixture(std::initializer_list<Value> values, int options = 0,
                                 const char *name = "q1", const char *fileName = "zjq.queues") {
        for (int i = 0; i < QK_COUNT; i++) keys[i] = sectKey{kQueueKeyNames[i], nullptr, -1};
        keys[QK_COUNT] = sectKey{nullptr, nullptr, -1};
        for (const Value &v : values) set(v.first, v.second);
        initQueueInfoEnt(&q);
        q.queue = strdup(name);
        s = QueueSection{&q, keys, 0, fileName, &lineNum, options, nullptr};
    }
    ~QueueSectionFixture() {
        for (sectKey &k : keys) std::free(k.value);
        freeQueueInfoEnt(&q);
    }
    QueueSectionFixture(const QueueSectionFixture &) = delete;
    QueueSectionFixture &operator=(const QueueSectionFixture &) = delete;

    void set(QueueKeyIndex index, const char *value) {
        std::free(keys[index].value);
        keys[index].value = value != nullptr ? strdup(value) : nullptr;
    }
    const char *value(QueueKeyIndex index) const { return keys[index].value; }

    int lineNum = 42;  // the section's End line
    sectKey keys[QK_COUNT + 1];
    queueInfoEnt q;
    QueueSection s;
};
