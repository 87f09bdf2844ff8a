// Tests of the job query reply head and its combined replies: golden bytes,
// version gates of the tables and the plan, shared buffers, damaged input.
#include <gtest/gtest.h>

#include <string>

#include "batchlib/codec/job_query_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Jobs 101 and 102[3], host "hostA", one named list, one entry per table.
Wire headUpToLists() {
    Wire w;
    w.i(2).i(1).i(101).i(102).str("hostA").i(0).i(3);
    w.i(1).str("L").i(2).str("a").str("b");
    return w;
}

Wire headTables() {
    Wire w;
    w.i(1).i(24).i(5).i(1).i(9).str("s");
    w.i(1).i(24).i(1).i(8).i(62).str("m");
    w.i(1).i(20).str("mem").str("msg");
    return w;
}

Bytes headWire() {
    return Wire().bytes(headUpToLists()).bytes(headTables());
}

// The same head as a record (texts owned by the fixture).
struct HeadFixture {
    jobInfoHead head{};
    std::int64_t ids[2] = {101, (static_cast<std::int64_t>(3) << 32) | 102};
    char host[8] = "hostA";
    char *hosts[1] = {host};
    char lname[2] = "L", a[2] = "a", b[2] = "b";
    char *names[1] = {lname};
    int counts[1] = {2};
    char *list0[2] = {a, b};
    char **lists[1] = {list0};
    char s[2] = "s", m[2] = "m", mem[4] = "mem", msg[4] = "msg";
    strRefEntry strs[1] = {{9, s}};
    StrRefTable tables[1] = {{5, 1, strs}};
    int reasonIds[1] = {62};
    ReasonMsgConf reasons[1] = {{1, reasonIds, m}};
    ResourceMsgConf rsrcs[1] = {{mem, 0, msg}};
    jobInfoPlan plan{1700000000, 3};
    HeadFixture() {
        head.numJobs = 2;
        head.jobIds = ids;
        head.numHosts = 1;
        head.hostNames = hosts;
        head.numStrLists = 1;
        head.strListNames = names;
        head.strListCounts = counts;
        head.strLists = lists;
        head.numStrRefTables = 1;
        head.strRefTable = tables;
        head.numReasonMsgConf = 1;
        head.reasonMsgConf = reasons;
        head.numRsrcMsgConf = 1;
        head.rsrcMsgConf = rsrcs;
    }
};

TEST(JobInfoHead, EncodesTheHandWrittenWire) {
    HeadFixture f;
    bool ok = false;
    ZQVHeader after{};
    Bytes got = encodeRec(xdr_jobInfoHead, &f.head, 34, &ok, &after);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, headWire());
    EXPECT_EQ(after.reserved0 & JQ_HDR_PLAN, 0);
    EXPECT_GE(xdrsize_jobInfoHead(&f.head), static_cast<int>(got.size()));
}

TEST(JobInfoHead, DecodesEverySection) {
    jobInfoHead head{};
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &head, headWire(), 34));
    ASSERT_EQ(head.numJobs, 2);
    EXPECT_EQ(head.jobIds[0], 101);
    EXPECT_EQ(head.jobIds[1], (static_cast<std::int64_t>(3) << 32) | 102);
    ASSERT_EQ(head.numHosts, 1);
    EXPECT_STREQ(head.hostNames[0], "hostA");
    ASSERT_EQ(head.numStrLists, 1);
    EXPECT_STREQ(head.strListNames[0], "L");
    ASSERT_EQ(head.strListCounts[0], 2);
    EXPECT_STREQ(head.strLists[0][1], "b");
    ASSERT_EQ(head.numStrRefTables, 1);
    EXPECT_EQ(head.strRefTable[0].tableId, 5);
    EXPECT_STREQ(head.strRefTable[0].strings[0].str, "s");
    ASSERT_EQ(head.numReasonMsgConf, 1);
    EXPECT_EQ(head.reasonMsgConf[0].reasonIds[0], 62);
    EXPECT_STREQ(head.reasonMsgConf[0].message, "m");
    ASSERT_EQ(head.numRsrcMsgConf, 1);
    EXPECT_STREQ(head.rsrcMsgConf[0].rsrcMsg, "msg");
    EXPECT_EQ(head.plan, nullptr);
    freeRec(xdr_jobInfoHead, &head);
    EXPECT_EQ(head.jobIds, nullptr);
    EXPECT_EQ(head.numStrRefTables, 0);
}

TEST(JobInfoHead, Version33StopsAfterTheNamedLists) {
    jobInfoHead head{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &head, headWire(), 33, 0, &pos));
    EXPECT_EQ(pos, Bytes(headUpToLists()).size());  // table bytes are not consumed
    EXPECT_EQ(head.numStrRefTables, 0);
    EXPECT_EQ(head.strRefTable, nullptr);
    EXPECT_EQ(head.numReasonMsgConf, 0);
    EXPECT_EQ(head.numRsrcMsgConf, 0);
    EXPECT_EQ(head.plan, nullptr);
    freeRec(xdr_jobInfoHead, &head);
}

TEST(JobInfoHead, PlanTravelsOnlyWhenAnnounced) {
    HeadFixture f;
    f.head.plan = &f.plan;
    f.head.planFlags = JQ_PLAN_SEND;
    bool ok = false;
    ZQVHeader after{};
    Bytes withPlan = encodeRec(xdr_jobInfoHead, &f.head, 34, &ok, &after);
    ASSERT_TRUE(ok);
    EXPECT_NE(after.reserved0 & JQ_HDR_PLAN, 0);
    EXPECT_GT(withPlan.size(), headWire().size());

    jobInfoHead head{};
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &head, withPlan, 34, JQ_HDR_PLAN));
    ASSERT_NE(head.plan, nullptr);
    EXPECT_EQ(head.plan->planTime, 1700000000);
    EXPECT_EQ(head.plan->options, 3);
    free(head.plan);
    head.plan = nullptr;

    // Without the flag bit a version-34 decoder stops before the plan.
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &head, withPlan, 34, 0, &pos));
    EXPECT_EQ(pos, headWire().size());
    EXPECT_EQ(head.plan, nullptr);
    freeRec(xdr_jobInfoHead, &head);

    // Without planFlags nothing is sent to a version-34 peer.
    f.head.planFlags = 0;
    EXPECT_EQ(encodeRec(xdr_jobInfoHead, &f.head, 34, &ok, &after), headWire());
    EXPECT_EQ(after.reserved0 & JQ_HDR_PLAN, 0);
}

// From version 35 the plan always travels: a head without a plan record sends
// an empty one, so the peer's decoder, which always reads it, stays framed.
TEST(JobInfoHead, PlanAlwaysTravelsFromVersion35) {
    HeadFixture f;
    f.head.plan = &f.plan;
    bool ok = false;
    ZQVHeader after{};
    const Bytes withPlan = encodeRec(xdr_jobInfoHead, &f.head, 35, &ok, &after);
    ASSERT_TRUE(ok);
    f.head.plan = nullptr;
    const Bytes noPlan = encodeRec(xdr_jobInfoHead, &f.head, 35, &ok, &after);
    ASSERT_TRUE(ok);

    // The plan in the descriptor engine's form: its field descriptions, the
    // 12-byte data block (planTime in 8 bytes, then options), the end marks.
    const Bytes fields = Wire().i(1).i(0).i(2).i(0).i(8).i(-1).i(1).i(4).i(-1).i(0).i(0).i(1).i(12);
    const Bytes ends = Wire().i(-1).i(-1).i(-1).i(-1);
    EXPECT_EQ(noPlan, Bytes(Wire().bytes(headWire()).bytes(fields).i(0).i(0).i(0).bytes(ends)));
    EXPECT_EQ(withPlan,
              Bytes(Wire().bytes(headWire()).bytes(fields).w(1700000000u).i(0).i(3).bytes(ends)));

    jobInfoHead decoded{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &decoded, noPlan, 35, 0, &pos));
    EXPECT_EQ(pos, noPlan.size());
    ASSERT_NE(decoded.plan, nullptr);
    EXPECT_EQ(decoded.plan->planTime, 0);
    EXPECT_EQ(decoded.plan->options, 0);
    free(decoded.plan);
    decoded.plan = nullptr;
    freeRec(xdr_jobInfoHead, &decoded);
}

TEST(JobInfoHead, EncoderTableRules) {
    {
        HeadFixture f;
        f.head.numReasonMsgConf = -1;  // suppresses all three tables
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_jobInfoHead, &f.head, 34, &ok), Bytes(headUpToLists()));
        EXPECT_TRUE(ok);
    }
    {
        HeadFixture f;
        char n1[] = "r1", n2[] = "r2", n3[] = "r3", m1[] = "x", m3[] = "z";
        ResourceMsgConf three[3] = {{n1, 0, m1}, {n2, 0, nullptr}, {n3, 0, m3}};
        f.head.rsrcMsgConf = three;
        f.head.numRsrcMsgConf = 3;
        bool ok = false;
        Bytes got = encodeRec(xdr_jobInfoHead, &f.head, 34, &ok);
        ASSERT_TRUE(ok);
        Wire tail;
        tail.i(2).i(20).str("r1").str("x").i(20).str("r3").str("z");
        Bytes t = tail;
        ASSERT_GE(got.size(), t.size());
        EXPECT_EQ(Bytes(got.end() - t.size(), got.end()), t);
    }
}

TEST(JobInfoHead, HostNamesUpToSixtyFourBytes) {
    HeadFixture f;
    std::string longest(64, 'h');
    std::string tooLong(65, 'h');
    f.hosts[0] = longest.data();
    bool ok = false;
    Bytes got = encodeRec(xdr_jobInfoHead, &f.head, 34, &ok);
    ASSERT_TRUE(ok);
    jobInfoHead head{};
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &head, got, 34));
    EXPECT_EQ(std::string(head.hostNames[0]), longest);
    freeRec(xdr_jobInfoHead, &head);

    f.hosts[0] = tooLong.data();
    encodeRec(xdr_jobInfoHead, &f.head, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(JobInfoHead, SecondDecodeReusesTheLargerBuffers) {
    jobInfoHead head{};
    Bytes three = Wire().i(3).i(0).i(1).i(2).i(3).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &head, three, 34));
    std::int64_t *buffer = head.jobIds;
    Bytes one = Wire().i(1).i(0).i(9).i(0).i(0).i(0).i(0).i(0);
    ASSERT_TRUE(decodeRec(xdr_jobInfoHead, &head, one, 34));
    EXPECT_EQ(head.jobIds, buffer);
    EXPECT_EQ(head.jobIds[0], 9);
    freeRec(xdr_jobInfoHead, &head);
}

TEST(JobInfoHead, HostileCountsAreRefusedBeforeAllocating) {
    for (Bytes wire : {Bytes(Wire().i(0x7fffffff).i(0)), Bytes(Wire().i(0).i(0x10000000)),
                       Bytes(Wire().i(-1).i(0))}) {
        jobInfoHead head{};
        EXPECT_FALSE(decodeRec(xdr_jobInfoHead, &head, wire, 34));
        freeRec(xdr_jobInfoHead, &head);
    }
}

TEST(JobInfoHeadReply, NumJobFieldsIsZeroWhenTheReplyEndsAfterTheHead) {
    Bytes head = Wire().i(0).i(0).i(0).i(0).i(0).i(0);
    struct Case {
        Bytes wire;
        int want;
    } cases[] = {{head, 0}, {Wire().bytes(head).i(108), 108}};
    for (const Case &c : cases) {
        jobInfoHeadReply reply{};
        ASSERT_TRUE(decodeRec(xdr_jobInfoHeadReply, &reply, c.wire, 34));
        EXPECT_EQ(reply.numJobFields, c.want);
        ASSERT_NE(reply.head, nullptr);
        freeRec(xdr_jobInfoHeadReply, &reply);
        EXPECT_EQ(reply.head, nullptr);
    }
}

TEST(JobInfoHeadGrpReply, CarriesTheHostGroupsBetweenHeadAndFieldCount) {
    Wire w;
    w.i(0).i(0).i(0).i(0).i(0).i(0);
    w.i(1).i(44).str("g").str("h1 h2").i(0).i(2).str("").i(0).i(0);  // one group
    w.i(50);
    jobInfoHeadGrpReply reply{};
    ASSERT_TRUE(decodeRec(xdr_jobInfoHeadGrpReply, &reply, w, 34));
    ASSERT_NE(reply.groups, nullptr);
    ASSERT_EQ(reply.groups->numGroups, 1);
    EXPECT_STREQ(reply.groups->groupEntries[0].memberList, "h1 h2");
    EXPECT_EQ(reply.groups->groupEntries[0].options, 2);
    EXPECT_EQ(reply.numJobFields, 50);
    freeRec(xdr_jobInfoHeadGrpReply, &reply);
    EXPECT_EQ(reply.groups, nullptr);
}

}  // namespace
