// Allocation failures while reading job submission and modification bodies
// and remote job-control range records: every failure is reported as out of
// memory (55), and what was read is released without a leak.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"

namespace {

// The lines of the job-record fixture that read whole.
std::vector<std::string> jobSweepLines() {
    std::ifstream in(std::string(ZQV_FIXTURES_DIR) + "/events/job_records.events");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

}  // namespace

TEST(JobRecordsSweep, EveryFailedAllocationIsNoMemory) {
    const int savedUnit = limitUnit;
    limitUnit = -1;
    int swept = 0;
    for (const std::string &line : jobSweepLines()) {
        std::vector<char> probe(line.begin(), line.end());
        probe.push_back('\0');
        logRec rec;
        const int clean = zjq_readeventrecord(probe.data(), &rec);
        freeLogRec(&rec);
        if (clean != 0)
            continue;
        ++swept;
        int rc = 0;
        const long n = faults::sweepAllocations(
            [&] {
                std::vector<char> copy(line.begin(), line.end());
                copy.push_back('\0');
                logRec r;
                rc = zjq_readeventrecord(copy.data(), &r) == 0 ? 0 : zjqerrno;
                freeLogRec(&r);
            },
            [&](long at, bool injected) {
                if (injected)
                    EXPECT_EQ(rc, ZJQE_NO_MEM) << line << " allocation " << at;
                else
                    EXPECT_EQ(rc, 0) << line;
            });
        EXPECT_GT(n, 0);
    }
    EXPECT_GT(swept, 20);
    limitUnit = savedUnit;
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(JobRecordsSweep, RangeRecordFailuresAreNoMemory) {
    const std::string text = "\"c\" \"x\" 2 500 2 1 10 1 20 30 2 501 0 1 600 1 5 5 1 17";
    int rc = 0;
    faults::sweepAllocations(
        [&] {
            std::string copy = text;
            eventStateReset(copy.data());
            char *cursor = copy.data();
            rmtJobCtrlRangeRec rec{};
            rc = readRmtJobCtrlRange(&cursor, &rec);
            rmtJobCtrlRangeRec dup{};
            if (rc == 0)
                rc = copyRmtJobCtrlRange(&dup, &rec);
            freeRmtJobCtrlRange(&dup);
            freeRmtJobCtrlRange(&rec);
        },
        [&](long at, bool injected) { EXPECT_EQ(rc, injected ? ZJQE_NO_MEM : 0) << at; });
    EXPECT_TRUE(faults::noLeaksSoFar());
}
