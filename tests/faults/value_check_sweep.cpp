// Allocation failures while a live change value is checked: the scanner's
// buffer, its token texts, the collected items and the parser's stack.  A
// failure never lets a value through and never ends the process: the value
// is refused with its message, the failure is logged, and nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/liveconf/value_check.h"
#include "batchlib/records/live_msg.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"

namespace {

TEST(ValueCheckSweep, AFailedAllocationRefusesTheValue) {
    // Long enough that the parser's stack grows past its first room.
    std::string value = "g1[full] u2 h[1";
    for (int i = 0; i < 150; i++) value += ",2";
    value += "]";
    char key[] = "GROUP_ADMIN";
    sectKey table[2] = {{key, value.data(), 0x8050}, {nullptr, nullptr, 0}};
    char identity[] = "g1";
    liveConfReq req{LIC_ACT_CREATE, LIC_OBJ_USERGROUP, identity, nullptr, nullptr, 1};
    char reply[LIVE_MSG_TEXT_SIZE];
    int rc = 0;
    LogCapture log;
    const long allocations = faults::sweepAllocations(
        [&] {
            reply[0] = '\0';
            LogCapture::lines().clear();
            char *text = reply;
            rc = LiC_checkValue(table, 0, &req, &text);
        },
        [&](long n, bool injected) {
            if (injected) {
                EXPECT_EQ(rc, 0) << "allocation " << n;
                EXPECT_EQ(std::string(reply),
                          "<" + value + "> is not valid value for the key <GROUP_ADMIN>")
                    << "allocation " << n;
                EXPECT_TRUE(LogCapture::saw("Memory allocation failed.") ||
                            LogCapture::saw("out of dynamic memory in the value scanner"))
                    << "allocation " << n;
            } else {
                EXPECT_EQ(rc, 1);
                EXPECT_STREQ(reply, "");
            }
        });
    EXPECT_GT(allocations, 4);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
