// Allocation failures along live change requests: the key check alone, one
// request and a list against the test master.  A run that meets the failing
// allocation either gives what a clean run gives, or ends with -1 and the
// memory error (or the transport's error for a reply it could not read), or
// is refused locally (431) where the failure hit a value the checks could
// not store or parse.  The caller's actions are always put back, and
// LeakSanitizer checks every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_requests.h"
#include "batchlib/liveconf/live_vocab.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

struct LiveRun {
    int result = 0;
    int zjqErr = 0;
    std::string text;
    bool actionsKept = true;
};

// A request whose texts the sweep owns.
struct LiveSweepReq {
    std::string identity, keyValues;
    liveConfReq req{};
    LiveSweepReq(int action, int type, const char *id, const char *kv)
        : identity(id), keyValues(kv) {
        req.actions = action;
        req.object_type = type;
        req.identity = identity.data();
        req.key_value = keyValues.data();
        req.seqNumber = 1;
    }
    LiveSweepReq(const LiveSweepReq &) = delete;
    LiveSweepReq &operator=(const LiveSweepReq &) = delete;
};

// The ways a failed allocation may end a request: memory, a reply that did
// not decode, a reply or connection that failed below (53, 54, 23).
bool liveStopErrorOk(int err) {
    return err == ZJQE_NO_MEM || err == ZJQE_XDR || err == ZJQE_QWZ_LIB || err == ZJQE_SYS_CALL ||
           err == ZJQE_BAD_HOST;
}

class LiveRequestSweep : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        hxd = std::make_unique<fakes::FakeHxd>(0, kLifetimeMs);
        ASSERT_TRUE(hxd->ok());
        hxd->setMaster("localhost", hxd->port());
        setBase(BP_ZQV_HXD_PORT, std::to_string(hxd->port()).c_str());
        setBase(BP_ZAN_HXD_PORT, std::to_string(hxd->port()).c_str());
        qhb = std::make_unique<fakes::FakeQhb>(0, kLifetimeMs);
        ASSERT_TRUE(qhb->ok());
        setBatch(BT_ZJQ_QHB_PORT, std::to_string(qhb->port()).c_str());
        resetDaemonPorts_();
        resetHxdCallState_();
    }
    static constexpr int kLifetimeMs = 300000;

    // Sweeps run(), checking each run against the clean one.
    void sweep(const std::function<LiveRun()> &run) {
        faults::clearErrors();
        const LiveRun clean = run();
        LiveRun got;
        const long allocations = faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                got = run();
            },
            [&](long n, bool injected) {
                SCOPED_TRACE("allocation " + std::to_string(n));
                EXPECT_TRUE(got.actionsKept);
                if (!injected || (got.result == clean.result && got.zjqErr == clean.zjqErr)) {
                    EXPECT_EQ(got.result, clean.result);
                    EXPECT_EQ(got.text, clean.text);
                    return;
                }
                if (got.result == -1) {
                    EXPECT_TRUE(liveStopErrorOk(got.zjqErr)) << got.zjqErr << " " << got.text;
                } else {
                    EXPECT_EQ(got.zjqErr, ZJQE_LIVE_REJECTED) << got.result << " " << got.text;
                    EXPECT_GE(got.result, 1);
                    EXPECT_FALSE(got.text.empty());
                }
            });
        EXPECT_GT(allocations, 0);
        RecordProperty("allocations", static_cast<int>(allocations));
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
};

TEST_F(LiveRequestSweep, OneRequest) {
    qhb->scriptRepeat(fakes::QHB_LIVE_CONF,
                      fakes::liveConfReply(430,
                                           "Unknown user <u1> cannot join the group; Unknown "
                                           "user <u2> cannot join the group"),
                      -1);
    sweep([] {
        LiveSweepReq r(LIC_ACT_ADDMEMBER, LIC_OBJ_USERGROUP, "ug1", "GROUP_MEMBER=u1 u2");
        char *reply = nullptr;
        LiveRun run;
        run.result = zjq_sendLiveConfReq(&r.req, &reply);
        run.zjqErr = zjqerrno;
        run.text = reply != nullptr ? reply : "";
        run.actionsKept = r.req.actions == LIC_ACT_ADDMEMBER;
        std::free(reply);
        return run;
    });
}

TEST_F(LiveRequestSweep, ListOfRequests) {
    qhb->scriptRepeat(fakes::QHB_LIVE_CONF_LIST, fakes::liveConfReply(0, "done"), -1);
    sweep([] {
        std::deque<LiveSweepReq> reqs;
        reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1",
                          "UJOB_LIMIT=5; FAIRSHARE=USER_SHARES[[a, 1]]");
        reqs.emplace_back(LIC_ACT_DELETE2, LIC_OBJ_LIMIT, "l1", "");
        reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_LIMIT, "l2", "MEM=10G; SLOTS=4");
        liveConfReq entries[3] = {reqs[0].req, reqs[1].req, reqs[2].req};
        liveConfReqList list{3, entries};
        char *reply = nullptr;
        LiveRun run;
        run.result = zjq_sendLiveConfReqList(&list, &reply);
        run.zjqErr = zjqerrno;
        run.text = reply != nullptr ? reply : "";
        run.actionsKept = entries[0].actions == LIC_ACT_UPDATE &&
                          entries[1].actions == LIC_ACT_DELETE2 &&
                          entries[2].actions == LIC_ACT_UPDATE;
        std::free(reply);
        return run;
    });
}

TEST(LiveKeyCheckSweep, KeyTableCopyFailsAsMemory) {
    auto run = [](sectKey **keys, char *reply) {
        LiveSweepReq r(LIC_ACT_UPDATE, LIC_OBJ_LIMIT, "l1", "SLOTS=4; MEM=1G; USERS=u1 u2");
        reply[0] = '\0';
        return LiC_parseCheckKeyValues(&r.req, keys, 1, &reply);
    };
    char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    sectKey *keys = nullptr;
    ASSERT_EQ(run(&keys, reply), 0) << reply;
    LiC_freeKeyTable(keys);
    int result = 0;
    const long allocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            keys = nullptr;
            result = run(&keys, reply);
        },
        [&](long n, bool injected) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            if (keys == nullptr && result == -1) {
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);  // no table copy
            } else if (result == -1) {
                EXPECT_TRUE(injected);
                EXPECT_EQ(zjqerrno, ZJQE_LIVE_REJECTED);
                EXPECT_NE(reply[0], '\0');
            } else {
                EXPECT_EQ(result, 0);
            }
            LiC_freeKeyTable(keys);
        });
    EXPECT_GT(allocations, 0);
    std::free(reply);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
