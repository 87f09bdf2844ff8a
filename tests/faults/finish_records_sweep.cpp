// Allocation failures while reading the job finish and task finish records
// and while writing an "instanceIds" pair: every failure is reported as out
// of memory (55), and what was read is released without a leak.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_write.h"
#include "batchlib/events/job_finish_record.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/event_line_sweep.h"

TEST(FinishRecordsSweep, EveryFailedAllocationIsNoMemory) {
    const int swept =
        faults::sweepEventLines(faults::eventFixtureLines("finish_records.events"), true);
    EXPECT_EQ(swept, 6);
    EXPECT_EQ(faults::sweepEventLines(faults::eventFixtureLines("finish_versions.events"), true),
              8);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(FinishRecordsSweep, InstanceIdsRewriteWithoutMemoryIsNoMemory) {
    const std::string line = faults::eventFixtureLines("finish_records.events")[0];
    const int saved = eventLogOptions;
    for (int options : {0, EVENT_LOG_SHORT_HOSTS}) {
        setEventWriteOptions(options);
        std::string copy = line;
        logRec rec;
        ASSERT_EQ(zjq_readeventrecord(copy.data(), &rec), 0);
        // Many items, some repeated, so that the item array and the joined
        // text both grow.
        std::string many;
        for (int i = 0; i < 40; ++i) many += "\"item" + std::to_string(i % 30) + "\" ";
        // Without an affinity allocation every allocation of the writer is
        // the rewrite's.
        freeAffinityJobData(rec.body.jobFinish.affinity);
        std::free(rec.body.jobFinish.affinity);
        rec.body.jobFinish.affinity = nullptr;
        // The slot list's own joining falls back to the whole list when
        // memory runs out: leave it out.
        freeLogStrList(rec.body.jobFinish.numAllocSlots, rec.body.jobFinish.allocSlots);
        rec.body.jobFinish.allocSlots = nullptr;
        rec.body.jobFinish.numAllocSlots = 0;
        keyVal &kv = rec.body.jobFinish.kvs.kvs[0];
        std::free(kv.value);
        kv.value = strdup(many.c_str());
        int rc = 0;
        const long n = faults::sweepAllocations(
            [&] {
                char *buf = nullptr;
                std::size_t len = 0;
                FILE *fp = open_memstream(&buf, &len);
                rc = fp ? writeJobFinish(fp, &rec.body.jobFinish) : -1;
                if (fp)
                    std::fclose(fp);
                std::free(buf);
            },
            [&](long at, bool injected) {
                if (injected) {
                    EXPECT_EQ(rc, ZJQE_NO_MEM) << at;
                } else {
                    EXPECT_EQ(rc, 0);
                }
            });
        EXPECT_GT(n, 0);
        freeLogRec(&rec);
    }
    setEventWriteOptions(saved);
    EXPECT_TRUE(faults::noLeaksSoFar());
}
