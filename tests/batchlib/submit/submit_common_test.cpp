// Tests of the common part of a submission request.
#include "batchlib/submit/submit_common.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"

namespace {

struct CommonRun {
    int rc;
    int err;
    int item;
    submitReq wire;
};

// Converts a request that only has a command, changed by edit; zjqerrno is
// preset to 35 as the driver does.
CommonRun convert(const std::function<void(submitJobReq &)> &edit) {
    static char command[] = "sleep 1";
    submitJobReq req;
    initSubmitJobReq(&req);
    req.command = command;
    edit(req);
    submitJobReply reply{};
    reply.errorItem = -1;
    CommonRun run{0, 0, 0, submitReq{}};
    zjqerrno = ZJQE_BAD_ARG;
    run.rc = getCommonParams(&req, &run.wire, &reply);
    run.err = zjqerrno;
    run.item = reply.errorItem;
    std::free(run.wire.dataGrp);
    std::free(run.wire.network.protocols);
    run.wire.dataGrp = nullptr;
    return run;
}

TEST(CommonParams, RefusalsTheirNumbersAndTheRefusedItem) {
    static std::string h62(62, 'h'), h63(63, 'h'), range = std::string(70, 'h') + "[1-4]",
                                                   spec63(63, 's');
    static char *hosts62[] = {h62.data()};
    static char *hosts63[] = {h62.data(), h63.data()};
    static char *hostsRange[] = {range.data()};
    static char groupAB[] = "a/b", groupDouble[] = "/a//b", groupTrail[] = "/a/",
                groupOk[] = "/a/b";
    auto withHosts = [](int n, char **hosts) {
        return [=](submitJobReq &r) {
            r.options |= ZJQ_SUB_HOSTS;
            r.numAskedHosts = n;
            r.askedHosts = hosts;
        };
    };
    auto withGroup = [](char *g) {
        return [=](submitJobReq &r) {
            r.options2 |= ZJQ_SUB2_JOB_GROUP;
            r.jobGroup = g;
        };
    };
    struct Case {
        const char *name;
        std::function<void(submitJobReq &)> edit;
        int rc;
        int err;
        int item;
    };
    const std::vector<Case> cases = {
        {"host of 62", withHosts(1, hosts62), 0, 35, -1},
        {"host of 63", withHosts(2, hosts63), -1, 23, 1},
        {"host range", withHosts(1, hostsRange), 0, 35, -1},
        {"group a/b", withGroup(groupAB), -1, 129, -1},
        {"group /a//b", withGroup(groupDouble), -1, 129, -1},
        {"group /a/", withGroup(groupTrail), -1, 129, -1},
        {"group /a/b", withGroup(groupOk), 0, 35, -1},
        {"term before begin",
         [](submitJobReq &r) {
             r.beginTime = 100;
             r.termTime = 50;
         },
         -1, 37, -1},
        {"no term time", [](submitJobReq &r) { r.beginTime = 100; }, 0, 35, -1},
        {"host spec of 63",
         [](submitJobReq &r) {
             r.options |= ZJQ_SUB_HOST_SPEC;
             r.hostSpec = spec63.data();
         },
         -1, 35, -1},
        {"queue without text", [](submitJobReq &r) { r.options |= ZJQ_SUB_QUEUE; }, -1, 18, -1},
        {"group and excluded groups",
         [](submitJobReq &r) {
             static char g[] = "g";
             r.options |= ZJQ_SUB_USER_GROUP;
             r.userGroup = g;
             r.options4 |= ZJQ_SUB4_EXCLUDE_USER_GROUPS;
         },
         -1, 830, -1},
        {"orphans without dependency",
         [](submitJobReq &r) { r.options4 |= ZJQ_SUB4_ORPHAN_TERM_NO_WAIT; }, -1, 725, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommonRun run = convert(c.edit);
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.item, c.item);
    }
}

TEST(CommonParams, LimitsTravelByTheirIndexRules) {
    ASSERT_TRUE(limitUnit == 0 || limitUnit == -1);
    const CommonRun zero = convert([](submitJobReq &r) {
        r.rLimits[ZQV_RLIMIT_CPU] = 0;
        r.rLimits[ZQV_RLIMIT_FSIZE] = 0;
        r.rLimits[ZQV_RLIMIT_CORE] = 0;
        r.rLimits64[ZQV_RLIMIT_CORE] = 0;
        r.rLimits[ZQV_RLIMIT_RUN] = 0;
        r.rLimits[ZQV_RLIMIT_NOFILE] = 0;
    });
    ASSERT_EQ(zero.rc, 0);
    EXPECT_EQ(zero.wire.rLimits[ZQV_RLIMIT_CPU], 0);
    EXPECT_EQ(zero.wire.rLimits[ZQV_RLIMIT_FSIZE], -1);
    EXPECT_EQ(zero.wire.rLimits64[ZQV_RLIMIT_FSIZE], -1);
    EXPECT_EQ(zero.wire.rLimits[ZQV_RLIMIT_CORE], 0);
    EXPECT_EQ(zero.wire.rLimits64[ZQV_RLIMIT_CORE], 0);
    EXPECT_EQ(zero.wire.rLimits[ZQV_RLIMIT_RUN], 0);
    EXPECT_EQ(zero.wire.rLimits[ZQV_RLIMIT_NOFILE], -1);
    EXPECT_EQ(zero.wire.rLimits64[ZQV_RLIMIT_CPU], -1);

    const CommonRun gig = convert([](submitJobReq &r) {
        r.rLimits[ZQV_RLIMIT_DATA] = 1048576;
        r.rLimits64[ZQV_RLIMIT_DATA] = 1048576;
        r.rLimits[ZQV_RLIMIT_NOFILE] = 100;
    });
    ASSERT_EQ(gig.rc, 0);
    EXPECT_EQ(gig.wire.rLimits[ZQV_RLIMIT_DATA], 1073741824);
    EXPECT_EQ(gig.wire.rLimits64[ZQV_RLIMIT_DATA], 1073741824);
    EXPECT_EQ(gig.wire.rLimits[ZQV_RLIMIT_NOFILE], 100);
    EXPECT_EQ(gig.wire.options & ZJQ_SUB_RLIMIT_UNIT_KB, 0u);

    const CommonRun big = convert([](submitJobReq &r) {
        r.rLimits[ZQV_RLIMIT_DATA] = 2097152;
        r.rLimits[ZQV_RLIMIT_STACK] = 8;
    });
    ASSERT_EQ(big.rc, 0);
    EXPECT_EQ(big.wire.rLimits[ZQV_RLIMIT_DATA], 2097152);
    EXPECT_EQ(big.wire.rLimits[ZQV_RLIMIT_STACK], 8);
    EXPECT_NE(big.wire.options & ZJQ_SUB_RLIMIT_UNIT_KB, 0u);
}

TEST(CommonParams, UnsetItemsTravelEmptyAndNullArgumentsAreRefused) {
    const CommonRun run = convert([](submitJobReq &) {});
    ASSERT_EQ(run.rc, 0);
    for (char *t : {run.wire.queue, run.wire.dependCond, run.wire.timeEvent, run.wire.preExecCmd,
                    run.wire.hostSpec, run.wire.userGroup, run.wire.jobGroup, run.wire.extsched,
                    run.wire.sla, run.wire.notifyCmd, run.wire.jobDescription, run.wire.flow_id}) {
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, "");
    }
    EXPECT_EQ(run.wire.userPriority, -1);
    EXPECT_EQ(run.wire.warningTimePeriod, -1);
    EXPECT_EQ(run.wire.runtimeEstimation, -1);
    EXPECT_EQ(run.wire.network.nInstance, -1);
    EXPECT_GT(run.wire.submitTime, 0);
    submitJobReq req;
    initSubmitJobReq(&req);
    submitReq wire{};
    EXPECT_EQ(getCommonParams(&req, &wire, nullptr), -1);
    submitJobReply reply{};
    EXPECT_EQ(getCommonParams(nullptr, &wire, &reply), -1);
}

}  // namespace
