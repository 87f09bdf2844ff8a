// Allocation failures while reading the job status, switch and move records
// and the per-host daemon's status records: every failure is reported as
// out of memory (55), and what was read is released without a leak.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"

namespace {

// The lines of the status-record fixture.
std::vector<std::string> statusSweepLines() {
    std::ifstream in(std::string(ZQV_FIXTURES_DIR) + "/events/status_records.events");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

}  // namespace

TEST(StatusRecordsSweep, EveryFailedAllocationIsNoMemory) {
    const int savedUnit = limitUnit;
    limitUnit = -1;
    int swept = 0;
    for (const std::string &line : statusSweepLines()) {
        std::vector<char> probe(line.begin(), line.end());
        probe.push_back('\0');
        logRec rec;
        const int clean = zjq_readeventrecord(probe.data(), &rec);
        freeLogRec(&rec);
        if (clean != 0)
            continue;
        ++swept;
        int rc = 0;
        // The reply and start acceptance lines allocate nothing.
        faults::sweepAllocations(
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
    }
    EXPECT_EQ(swept, 9);
    limitUnit = savedUnit;
    EXPECT_TRUE(faults::noLeaksSoFar());
}
