// The reservation -exec option parser, its shift reader and the deep copy
// of the record.
#include "batchlib/rsv/rsv_exec_cmd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "batchlib/records/zjq_errno.h"

namespace {

struct ExecCmdDeleter {
    void operator()(rsvExecCmd *cmd) const { freeRsvExecCmd(&cmd); }
};
using ExecCmdPtr = std::unique_ptr<rsvExecCmd, ExecCmdDeleter>;

TEST(RsvExecCmdParse, EventsShiftsAndCommand) {
    struct Event {
        int type;
        int hasShift;
        int shift;
    };
    struct Case {
        const char *text;
        int rc;
        const char *command;
        std::vector<Event> events;
    } cases[] = {
        {"pre[shift=30],post = /bin/cmd", 0, "/bin/cmd", {{1, 1, 30}, {2, 0, 0}}},
        {"  post [ shift = -5 ] =   run it ", 0, "run it ", {{2, 1, -5}}},
        {"pre=c", 0, "c", {{1, 0, 0}}},
        {"post,pre[shift=-2147483646]=x", 0, "x", {{2, 0, 0}, {1, 1, -2147483646}}},
        {"pre,,post = cmd", 306, nullptr, {}},
        {"pre[shift 30] = cmd", 306, nullptr, {}},
        {"pre post = cmd", 306, nullptr, {}},
        {"mid = cmd", 306, nullptr, {}},
        {"prefix = cmd", 306, nullptr, {}},
        {"pre = ", 306, nullptr, {}},
        {"pre", 306, nullptr, {}},
        {"pre, = cmd", 306, nullptr, {}},
        {"pre[shift=] = cmd", 306, nullptr, {}},
        {"pre[shift=2147483647] = cmd", 306, nullptr, {}},
        {"pre[shift=-2147483647] = cmd", 306, nullptr, {}},
        {"pre[shift=3x] = cmd", 306, nullptr, {}},
        {"pre[shift=3 4] = cmd", 306, nullptr, {}},
        {"pre[shift=30", 306, nullptr, {}},
        // The only "=" lies inside the shift: the event runs past it.
        {"pre[shift=30]", 306, nullptr, {}},
        {"pre[shift=30],post[shift=99999999999999999999999] = cmd", 306, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        rsvExecCmd *raw = nullptr;
        EXPECT_EQ(parseRsvExecCmd(c.text, &raw), c.rc);
        ExecCmdPtr cmd(raw);
        if (c.rc != 0) {
            EXPECT_EQ(raw, nullptr);
            continue;
        }
        ASSERT_NE(raw, nullptr);
        EXPECT_STREQ(cmd->command, c.command);
        ASSERT_EQ(cmd->numEvents, static_cast<int>(c.events.size()));
        for (std::size_t i = 0; i < c.events.size(); i++) {
            EXPECT_EQ(cmd->events[i].type, c.events[i].type);
            EXPECT_EQ(cmd->events[i].hasShift, c.events[i].hasShift);
            if (c.events[i].hasShift) {
                ASSERT_NE(cmd->events[i].shift, nullptr);
                EXPECT_EQ(*cmd->events[i].shift, c.events[i].shift);
            } else {
                EXPECT_EQ(cmd->events[i].shift, nullptr);
            }
        }
    }
}

TEST(RsvExecCmdParse, NoTextAndBadRecordAddress) {
    rsvExecCmd *cmd = nullptr;
    EXPECT_EQ(parseRsvExecCmd(nullptr, &cmd), 0);
    EXPECT_EQ(parseRsvExecCmd("", &cmd), 0);
    EXPECT_EQ(cmd, nullptr);
    EXPECT_EQ(parseRsvExecCmd("pre = c", nullptr), ZJQE_QWZ_LIB);
    // A record already there is neither replaced nor lost.
    ASSERT_EQ(parseRsvExecCmd("pre = c", &cmd), 0);
    rsvExecCmd *held = cmd;
    EXPECT_EQ(parseRsvExecCmd("post = d", &cmd), ZJQE_QWZ_LIB);
    EXPECT_EQ(cmd, held);
    EXPECT_STREQ(cmd->command, "c");
    EXPECT_EQ(freeRsvExecCmd(&cmd), 0);
}

TEST(RsvEventShift, CursorTypeAndPosition) {
    int has = 0;
    int *shift = nullptr;
    const char *text = "[shift=15] rest";
    const char *p = text + 1;
    EXPECT_EQ(parseRsvEventShift(&p, 1, &has, &shift), ZJQE_INTERNAL);
    p = text;
    EXPECT_EQ(parseRsvEventShift(&p, 3, &has, &shift), ZJQE_INTERNAL);
    EXPECT_EQ(parseRsvEventShift(nullptr, 1, &has, &shift), ZJQE_INTERNAL);
    EXPECT_EQ(p, text);
    EXPECT_EQ(shift, nullptr);
    ASSERT_EQ(parseRsvEventShift(&p, 2, &has, &shift), 0);
    EXPECT_EQ(has, 1);
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(*shift, 15);
    EXPECT_STREQ(p, " rest");
    std::free(shift);
}

rsvExecCmd *makeExecCmd(int type2, int shifted2) {
    rsvExecCmd *cmd = nullptr;
    EXPECT_EQ(parseRsvExecCmd("pre[shift=7],post = /bin/x", &cmd), 0);
    cmd->events[1].type = type2;
    if (shifted2) {
        cmd->events[1].hasShift = 1;
        cmd->events[1].shift = static_cast<int *>(std::malloc(sizeof(int)));
        *cmd->events[1].shift = 9;
    }
    return cmd;
}

TEST(RsvExecCmdDup, DeepCopyAndRefusals) {
    ExecCmdPtr orig(makeExecCmd(2, 0));
    ExecCmdPtr copy(dupRsvExecCmd(orig.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->command, orig->command);
    EXPECT_STREQ(copy->command, "/bin/x");
    ASSERT_EQ(copy->numEvents, 2);
    EXPECT_NE(copy->events, orig->events);
    EXPECT_NE(copy->events[0].shift, orig->events[0].shift);
    EXPECT_EQ(*copy->events[0].shift, 7);
    EXPECT_EQ(copy->events[1].type, 2);
    EXPECT_EQ(copy->events[1].shift, nullptr);
    orig.reset();
    EXPECT_EQ(*copy->events[0].shift, 7);

    zjqerrno = 0;
    EXPECT_EQ(dupRsvExecCmd(nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    // An unshifted event of an unknown type is copied; a shifted one is not.
    ExecCmdPtr odd(makeExecCmd(5, 0));
    ExecCmdPtr oddCopy(dupRsvExecCmd(odd.get()));
    ASSERT_NE(oddCopy, nullptr);
    EXPECT_EQ(oddCopy->events[1].type, 5);
    rsvExecCmd *bad = makeExecCmd(5, 1);
    EXPECT_EQ(dupRsvExecCmd(bad), nullptr);
    EXPECT_EQ(zjqerrno, 307);
    bad->events[1].type = 2;
    EXPECT_EQ(freeRsvExecCmd(&bad), 0);
}

}  // namespace
