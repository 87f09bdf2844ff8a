// Tests of the releases of the reservation command record and the policy
// entry: each member once, and a second release finds nothing.
#include "batchlib/records/rsv_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(RsvPolicyInfoEntFree, TextsReleasedOnceAndCleared) {
    rsvPolicyInfoEnt ent{{strdup("a"), nullptr, strdup("c"), strdup("")}};
    freeRsvPolicyInfoEnt(&ent);
    for (char *t : ent.text) EXPECT_EQ(t, nullptr);
    freeRsvPolicyInfoEnt(&ent);
    freeRsvPolicyInfoEnt(nullptr);
}

TEST(RsvExecCmdFree, ShiftsEventsCommandAndRecord) {
    struct Case {
        const char *what;
        int types[2];
        int shifted[2];
        int result;
    } cases[] = {
        {"no shifts", {1, 2}, {0, 0}, 0},
        {"both shifted", {1, 2}, {1, 1}, 0},
        {"unshifted event of another type", {1, 7}, {1, 0}, 0},
        {"shifted event of another type", {1, 7}, {1, 1}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *cmd = static_cast<rsvExecCmd *>(std::calloc(1, sizeof(rsvExecCmd)));
        cmd->command = strdup("/bin/true");
        cmd->numEvents = 2;
        cmd->events = static_cast<rsvExecEvent *>(std::calloc(2, sizeof(rsvExecEvent)));
        for (int i = 0; i < 2; i++) {
            cmd->events[i].type = c.types[i];
            cmd->events[i].hasShift = c.shifted[i];
            if (c.shifted[i])
                cmd->events[i].shift = static_cast<int *>(std::calloc(1, sizeof(int)));
        }
        rsvExecCmd *p = cmd;
        EXPECT_EQ(freeRsvExecCmd(&p), c.result);
        if (c.result == 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(freeRsvExecCmd(&p), 0);
            continue;
        }
        // The release stopped at the bad event: the owner still holds the
        // record, with the shifts before it released.
        ASSERT_EQ(p, cmd);
        EXPECT_EQ(cmd->events[0].shift, nullptr);
        cmd->events[1].type = 2;
        EXPECT_EQ(freeRsvExecCmd(&p), 0);
        EXPECT_EQ(p, nullptr);
    }
}

}  // namespace
