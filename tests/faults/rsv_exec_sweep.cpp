// Allocation failures in the -exec option parser and the record copy: a
// parse gives the whole record or 55 with no record, a copy the whole
// record or null with 55; nothing leaks.
#include <gtest/gtest.h>

#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/rsv_exec_cmd.h"
#include "tests/faults/alloc_countdown.h"

namespace {

const char *const sweepExecText = "pre[shift=30], post[shift=-5],pre = /bin/cmd -x";

TEST(RsvExecSweep, ParseGivesTheRecordOrNoMemory) {
    int rc = 0;
    faults::sweepAllocations(
        [&rc] {
            rsvExecCmd *cmd = nullptr;
            rc = parseRsvExecCmd(sweepExecText, &cmd);
            if (rc == 0) {
                ASSERT_NE(cmd, nullptr);
                EXPECT_EQ(cmd->numEvents, 3);
                EXPECT_EQ(freeRsvExecCmd(&cmd), 0);
            } else {
                EXPECT_EQ(cmd, nullptr);
            }
        },
        [&rc](long n, bool injected) {
            EXPECT_EQ(rc, injected ? ZJQE_NO_MEM : 0) << "allocation " << n;
        });
}

TEST(RsvExecSweep, CopyGivesTheRecordOrNoMemory) {
    rsvExecCmd *orig = nullptr;
    ASSERT_EQ(parseRsvExecCmd(sweepExecText, &orig), 0);
    bool copied = false;
    faults::sweepAllocations(
        [orig, &copied] {
            zjqerrno = 0;
            rsvExecCmd *copy = dupRsvExecCmd(orig);
            copied = copy != nullptr;
            if (copied) {
                EXPECT_EQ(*copy->events[1].shift, -5);
                EXPECT_EQ(freeRsvExecCmd(&copy), 0);
            }
        },
        [&copied](long n, bool injected) {
            EXPECT_EQ(copied, !injected) << "allocation " << n;
            if (injected) {
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
            }
        });
    freeRsvExecCmd(&orig);
}

}  // namespace
