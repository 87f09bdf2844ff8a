// Allocation failures in the reservation query and the pool query against
// the test master daemon: each either gives its whole answer or fails with
// an error number, and nothing the call took is left behind.
#include <gtest/gtest.h>

#include "batchlib/rsv/rsv_requests.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/faults/alloc_countdown.h"

namespace {

class RsvRequestSweep : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        fakes::serveReservations(*qhb);
    }
};

TEST_F(RsvRequestSweep, QueryGivesEveryEntryOrFails) {
    int n = 0;
    rsvInfoEnt *ents = nullptr;
    faults::sweepAllocations(
        [&] {
            zjqerrno = 0;
            ents = zjq_reservationInfo(nullptr, &n);
            if (ents != nullptr) {
                EXPECT_EQ(n, 2);
                EXPECT_STREQ(ents[1].kvs->entries[0].value, "normal");
                freeRsvInfoEnts(ents, n);
            }
        },
        [&](long k, bool injected) {
            if (injected && ents == nullptr) {
                EXPECT_NE(zjqerrno, 0) << "allocation " << k;
                EXPECT_EQ(n, 0);
            }
        },
        400);
}

TEST_F(RsvRequestSweep, PoolsGiveEveryPoolOrFail) {
    guarPoolInfoReq req{};
    guarPoolEnt *pools = nullptr;
    int n = 0, rc = 0, noBuffer = 0;
    faults::sweepAllocations(
        [&] {
            zjqerrno = 0;
            qwzerrno = 0;
            rc = zjq_guaranteedResourcePoolInfo(&req, &pools, &n);
            if (rc == 0) {
                EXPECT_EQ(n, 2);
                freeGuarPoolEntArray(pools, n);
            } else {
                EXPECT_EQ(pools, nullptr);
                EXPECT_NE(zjqerrno, 0);
                // The request buffer reports through the base library.
                if (zjqerrno == ZJQE_QWZ_LIB && qwzerrno == QWZE_MALLOC)
                    noBuffer++;
            }
        },
        [&](long k, bool injected) {
            if (!injected) {
                EXPECT_EQ(rc, 0) << "allocation " << k;
            }
        },
        400);
    EXPECT_GT(noBuffer, 0);
}

}  // namespace
