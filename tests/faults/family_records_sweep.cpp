// Allocation failures in the queue, host, group, calendar, daemon,
// forwarding, message, attribute and reservation records: every golden line
// reads whole or reports no memory (55; the reservation entry array 46),
// the reservation copy gives null,
// and nothing is left allocated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"

TEST(FamilyRecordsSweep, EveryLineReadsWholeOrReportsNoMemory) {
    std::ifstream in(std::string(ZQV_FIXTURES_DIR) + "/events/family_records.events");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    ASSERT_GT(lines.size(), 30u);
    LogCapture log;
    for (const std::string &line : lines) {
        faults::sweepAllocations(
            [&] {
                std::string copy = line;
                logRec rec;
                if (zjq_readeventrecord(copy.data(), &rec) != 0) {
                    // The reservation's entry array alone reports a bad format.
                    const bool entries = rec.type == 51 && zjqerrno == ZJQE_EVENT_FORMAT &&
                                         !rec.body.adrsvFinish.alloc;
                    EXPECT_TRUE(zjqerrno == ZJQE_NO_MEM || entries) << line << " " << zjqerrno;
                }
                freeLogRec(&rec);
            },
            [](long, bool) {});
    }
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(FamilyRecordsSweep, ReservationCopyGivesNullWithoutLeaks) {
    std::string line =
        "\"EVENT_ADRSV_FINISH\" \"10.108\" 7 1000 3 1001 \"user1\" \"nm\" \"8:00-9:00\" \"ann\" 16 "
        "2 \"h1\" 4 \"h2\" 2 \"slot\" \"ann bob\"";
    logRec rec;
    ASSERT_EQ(zjq_readeventrecord(line.data(), &rec), 0);
    faults::sweepAllocations(
        [&] {
            logRec *copy = copyRsvFinishLogRec(&rec);
            if (copy) {
                EXPECT_EQ(copy->body.adrsvFinish.numReses, 2);
                freeAdrsvFinishRec(copy);
            }
        },
        [](long, bool) {});
    freeLogRec(&rec);
    EXPECT_TRUE(faults::noLeaksSoFar());
}
