// Tests of the job query reply head and its combined replies: golden bytes,
// version gates of the tables and the plan, shared buffers, damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// A malloc'd copy of the bytes, as a reply body comes from the channel.
char *mallocBody(const Bytes &bytes) {
    char *body = static_cast<char *>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty())
        std::memcpy(body, bytes.data(), bytes.size());
    return body;
}

bool_t headBody(XDR *xdrs, void *head, ZQVHeader *hdr) {
    return xdr_jobInfoHead(xdrs, static_cast<jobInfoHead *>(head), hdr);
}

bool_t headReplyBody(XDR *xdrs, void *reply, ZQVHeader *hdr) {
    return xdr_jobInfoHeadReply(xdrs, static_cast<jobInfoHeadReply *>(reply), hdr);
}

bool_t headGrpReplyBody(XDR *xdrs, void *reply, ZQVHeader *hdr) {
    return xdr_jobInfoHeadGrpReply(xdrs, static_cast<jobInfoHeadGrpReply *>(reply), hdr);
}

// Decodes the bytes with the head's job IDs built in the body.
bool decodeInBody(const Bytes &bytes, int version, ZQVBodyFunc code, void *reply) {
    ZQVHeader h = hdrOf(version);
    char *body = mallocBody(bytes);
    const bool ok =
        decodeJobInfoHeadInBody_(&body, static_cast<unsigned>(bytes.size()), &h, code, reply) != 0;
    EXPECT_EQ(body, nullptr);
    return ok;
}

// Job i of the in-body cases: numbers and indexes with their high bits set
// now and then, so that a swapped half or a lost sign shows.
int numberOf(int i) {
    return i % 7 == 3 ? -(i + 1) : 1000 + 3 * i;
}
int indexOf(int i) {
    return i % 5 == 2 ? 0x40000000 | i : i % 3;
}

// A head of n jobs and the host names, with one named list after the IDs.
Bytes headOfJobs(int n, const std::vector<std::string> &hosts) {
    Wire w;
    w.i(n).i(static_cast<int>(hosts.size()));
    for (int i = 0; i < n; i++) w.i(numberOf(i));
    for (const std::string &h : hosts) w.str(h.c_str());
    for (int i = 0; i < n; i++) w.i(indexOf(i));
    w.i(1).str("L").i(1).str("a");
    w.i(0).i(0).i(0);
    return w;
}

void expectJobs(const jobInfoHead *head, int n, const std::vector<std::string> &hosts) {
    ASSERT_EQ(head->numJobs, n);
    for (int i = 0; i < n; i++) {
        if (head->jobIds[i] != jobIdOf(numberOf(i), indexOf(i))) {
            ADD_FAILURE() << "job " << i << " of " << n;
            return;
        }
    }
    ASSERT_EQ(head->numHosts, static_cast<int>(hosts.size()));
    for (std::size_t i = 0; i < hosts.size(); i++) EXPECT_EQ(hosts[i], head->hostNames[i]);
    ASSERT_EQ(head->numStrLists, 1);
    EXPECT_STREQ(head->strLists[0][0], "a");
}

// The IDs built in the body come out as the stream decode gives them, for
// counts around the point where the interleaving stops copying and
// rotates, with and without host names between the numbers and the
// indexes, in each of the three replies that open with a head.
TEST(JobInfoHeadInBody, BuildsTheJobIdsOfEveryReplyForm) {
    const std::vector<std::string> noHosts, twoHosts = {"hostA", "h"};
    for (int n : {0, 1, 2, 3, 255, 256, 257, 258, 1000, 4099}) {
        for (const std::vector<std::string> *hosts : {&noHosts, &twoHosts}) {
            SCOPED_TRACE(std::to_string(n) + " jobs, " + std::to_string(hosts->size()) + " hosts");
            const Bytes head = headOfJobs(n, *hosts);

            jobInfoHead plain{};
            ASSERT_TRUE(decodeInBody(head, 34, headBody, &plain));
            expectJobs(&plain, n, *hosts);
            freeRec(xdr_jobInfoHead, &plain);
            EXPECT_EQ(plain.jobIds, nullptr);

            jobInfoHeadReply reply{};
            ASSERT_TRUE(decodeInBody(Wire().bytes(head).i(77), 34, headReplyBody, &reply));
            ASSERT_NE(reply.head, nullptr);
            expectJobs(reply.head, n, *hosts);
            EXPECT_EQ(reply.numJobFields, 77);
            freeRec(xdr_jobInfoHeadReply, &reply);

            Wire grp;
            grp.bytes(head).i(1).i(44).str("g").str("h1 h2").i(0).i(2).str("").i(0).i(0).i(50);
            jobInfoHeadGrpReply withGroups{};
            ASSERT_TRUE(decodeInBody(grp, 34, headGrpReplyBody, &withGroups));
            ASSERT_NE(withGroups.head, nullptr);
            expectJobs(withGroups.head, n, *hosts);
            ASSERT_NE(withGroups.groups, nullptr);
            EXPECT_EQ(withGroups.groups->numGroups, 1);
            EXPECT_EQ(withGroups.numJobFields, 50);
            freeRec(xdr_jobInfoHeadGrpReply, &withGroups);
        }
    }
}

// The hand-written head decodes in the body as every section of the stream
// decode, and a head of a peer before version 8 (one word a job) as that.
TEST(JobInfoHeadInBody, AgreesWithTheStreamDecode) {
    jobInfoHead head{};
    ASSERT_TRUE(decodeInBody(headWire(), 34, headBody, &head));
    ASSERT_EQ(head.numJobs, 2);
    EXPECT_EQ(head.jobIds[0], 101);
    EXPECT_EQ(head.jobIds[1], jobIdOf(102, 3));
    EXPECT_STREQ(head.hostNames[0], "hostA");
    ASSERT_EQ(head.numReasonMsgConf, 1);
    EXPECT_STREQ(head.reasonMsgConf[0].message, "m");
    freeRec(xdr_jobInfoHead, &head);

    Bytes old = Wire().i(2).i(1).i(7).i(-8).str("hostA").i(0);
    ASSERT_TRUE(decodeInBody(old, 7, headBody, &head));
    ASSERT_EQ(head.numJobs, 2);
    EXPECT_EQ(head.jobIds[0], 7);
    EXPECT_EQ(head.jobIds[1], jobIdOf(-8, 0));
    freeRec(xdr_jobInfoHead, &head);
}

// A body cut anywhere, or with stray bytes after the head, fails in the
// body exactly where the stream decode fails, and a failed decode leaves
// the head without job IDs; hostile counts fail before the IDs are built.
TEST(JobInfoHeadInBody, CutOrOddBodiesFailAsTheStreamDecode) {
    const Bytes whole = headOfJobs(5, {"hostA"});
    for (int version : {34, 7}) {
        for (std::size_t len = 0; len <= whole.size() + 4; len++) {
            Bytes cut(whole.begin(),
                      whole.begin() + static_cast<long>(std::min(len, whole.size())));
            cut.resize(len, 0);
            SCOPED_TRACE(std::to_string(len) + " bytes at version " + std::to_string(version));
            jobInfoHeadReply stream{};
            const bool streamOk = decodeRec(xdr_jobInfoHeadReply, &stream, cut, version);
            freeRec(xdr_jobInfoHeadReply, &stream);
            jobInfoHeadReply inBody{};
            const bool inBodyOk = decodeInBody(cut, version, headReplyBody, &inBody);
            EXPECT_EQ(inBodyOk, streamOk);
            if (inBodyOk && version == 34) {
                expectJobs(inBody.head, 5, {"hostA"});
            } else if (!inBodyOk && inBody.head != nullptr) {
                EXPECT_EQ(inBody.head->numJobs, 0);
            }
            freeRec(xdr_jobInfoHeadReply, &inBody);
        }
    }
    for (Bytes wire : {Bytes(Wire().i(0x7fffffff).i(0)), Bytes(Wire().i(-1).i(0)),
                       Bytes(Wire().i(3).i(0).i(1).i(2).i(3))}) {
        jobInfoHead head{};
        EXPECT_FALSE(decodeInBody(wire, 34, headBody, &head));
        EXPECT_EQ(head.numJobs, 0);
        freeRec(xdr_jobInfoHead, &head);
    }
}

}  // namespace
