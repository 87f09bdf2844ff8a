// Deep copies of queue entries and the release of caller-owned queue
// records: a copy shares nothing with its source, null texts become "",
// and every release can run twice (the sanitizer reports a leak or a
// double free).
#include "batchlib/client/queue_info_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/batchlib/codec/queue_samples.h"

namespace {

TEST(QueueInfoCopy, CopyOfAFullEntrySharesNothing) {
    QueueSample s;
    queueInfoEnt c{};
    ASSERT_EQ(copyQueueInfoEnt(&c, &s.e), 0);
    EXPECT_NE(c.queue, s.e.queue);
    EXPECT_STREQ(c.queue, "normal");
    EXPECT_STREQ(c.hostSpec, "hostM");
    for (const auto &[label, member] : queueTextMembers()) {
        SCOPED_TRACE(label);
        ASSERT_NE(c.*member, nullptr);
        EXPECT_NE(c.*member, s.e.*member);
        EXPECT_STREQ(c.*member, s.e.*member);
    }
    ASSERT_NE(c.loadSched, s.e.loadSched);
    EXPECT_EQ(c.loadSched[1], 1.5f);
    EXPECT_EQ(c.loadStop[1], 3.5f);
    ASSERT_EQ(c.numShareAccounts, 1);
    EXPECT_NE(c.shareAccounts[0].name, s.e.shareAccounts[0].name);
    EXPECT_STREQ(c.shareAccounts[0].name, "acct");
    EXPECT_EQ(c.shareAccounts[0].value5, 11.5f);
    ASSERT_EQ(c.numApsFactors, 1);
    EXPECT_STREQ(c.apsFactors[0].name, "FS");
    EXPECT_EQ(c.apsFactors[0].limit, 2.5f);
    EXPECT_STREQ(c.apsFactorPairs1[0].value, "b1");
    EXPECT_NE(c.apsFactorPairs2[0].key, s.e.apsFactorPairs2[0].key);
    EXPECT_STREQ(c.apsFactorPairs2[0].key, "a2");
    ASSERT_NE(c.jobSizeList, s.e.jobSizeList);
    EXPECT_EQ(c.jobSizeList[2], 4);
    ASSERT_EQ(c.queueKvs.numkvs, 1);
    EXPECT_NE(c.queueKvs.kvs, s.e.queueKvs.kvs);
    EXPECT_STREQ(c.queueKvs.kvs[0].value, "QV");
    EXPECT_EQ(c.maxLimits64[5], 51);
    EXPECT_EQ(c.signalActions[25], 125);
    EXPECT_EQ(c.preemptDelay, 1031);
    freeQueueInfoEntMembers(&c);
    for (const auto &[label, member] : queueTextMembers()) EXPECT_EQ(c.*member, nullptr) << label;
    EXPECT_EQ(c.queue, nullptr);
    EXPECT_EQ(c.loadSched, nullptr);
    EXPECT_EQ(c.numShareAccounts, 0);
    EXPECT_EQ(c.numApsFactors, 0);
    EXPECT_EQ(c.jobSizeList, nullptr);
    EXPECT_EQ(c.queueKvs.numkvs, 0);
    freeQueueInfoEntMembers(&c);
    freeQueueInfoEntMembers(nullptr);
}

TEST(QueueInfoCopy, EmptyMembersCopyAsEmpty) {
    QueueSample s;
    releaseQueueInfoEntOwned_(&s.e);
    s.e.queue = nullptr;
    s.e.nIdx = 0;
    s.e.numShareAccounts = 2;  // a count without its array copies as none
    queueInfoEnt c{};
    ASSERT_EQ(copyQueueInfoEnt(&c, &s.e), 0);
    EXPECT_STREQ(c.queue, "");
    EXPECT_STREQ(c.textFigure2, "");
    EXPECT_STREQ(c.successExitValues, "");
    EXPECT_EQ(c.loadSched, nullptr);
    EXPECT_EQ(c.numShareAccounts, 0);
    EXPECT_EQ(c.shareAccounts, nullptr);
    EXPECT_EQ(c.apsFactors, nullptr);
    EXPECT_EQ(c.queueKvs.kvs, nullptr);
    freeQueueInfoEntMembers(&c);
    s.e.numShareAccounts = 0;
    s.e.queue = s.name;
    EXPECT_EQ(copyQueueInfoEnt(nullptr, &s.e), -1);
    EXPECT_EQ(copyQueueInfoEnt(&c, nullptr), -1);
}

TEST(QueueInfoCopy, ReplyOfCopiesIsReleasedWhole) {
    QueueSample s;
    queueInfoReply reply{0, 2, 2, static_cast<queueInfoEnt *>(calloc(2, sizeof(queueInfoEnt)))};
    ASSERT_EQ(copyQueueInfoEnt(&reply.queues[0], &s.e), 0);
    ASSERT_EQ(copyQueueInfoEnt(&reply.queues[1], &s.e), 0);
    freeQueueInfoReply(&reply);
    EXPECT_EQ(reply.queues, nullptr);
    EXPECT_EQ(reply.numQueues, 0);
    freeQueueInfoReply(&reply);
    freeQueueInfoReply(nullptr);
}

TEST(QueueInfoCopy, EntryArraysAreDuplicatedEntryByEntry) {
    char name[] = "n", key[] = "k";
    queueCounterEnt shares[2] = {{name, 1, 2.0f, 3, 4.0f, 5, 6, 7.0f, 8, 9.0f, 10, 11, 12.0f},
                                 {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    queueCounterEnt *s = dupStrSevenIntArray(2, shares);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s[0].name, "n");
    EXPECT_NE(s[0].name, name);
    EXPECT_EQ(s[0].counter7, 11);
    EXPECT_STREQ(s[1].name, "");
    apsFactorEnt factors[1] = {{nullptr, 1.5f, 2.5f, 4}};
    apsFactorEnt *f = dupStrNumArray(1, factors);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f[0].name, "");
    EXPECT_EQ(f[0].gracePeriod, 4);
    keyVal pairs[1] = {{key, nullptr}};
    keyVal *p = dupKvPairArray(1, pairs);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p[0].key, "k");
    EXPECT_STREQ(p[0].value, "");
    for (void *block :
         {static_cast<void *>(s[0].name), static_cast<void *>(s[1].name), static_cast<void *>(s),
          static_cast<void *>(f[0].name), static_cast<void *>(f), static_cast<void *>(p[0].key),
          static_cast<void *>(p[0].value), static_cast<void *>(p)})
        free(block);
    EXPECT_EQ(dupStrSevenIntArray(0, shares), nullptr);
    EXPECT_EQ(dupStrNumArray(-1, factors), nullptr);
    EXPECT_EQ(dupKvPairArray(1, nullptr), nullptr);
}

}  // namespace
