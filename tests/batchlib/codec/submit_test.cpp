// Submission request codec: hand-written messages of older peers, the long
// strings and their kinds, caller storage, version gates and every cut of a
// full message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

using LongStrs = std::vector<std::pair<int, std::string>>;

// A message as a peer of version 17 to 20 writes it, steps 1 to 51 (and 52
// to 58 from version 20).
Bytes handMsg(int version, const LongStrs &longs, int numXf = 0) {
    Wire m;
    m.w(0x12).str("normal").str("select[mem>1]").i(2).str("hostA").str("").str("job1");
    m.str("sleep 10").str("jobfile").str("in").str("out").str("err").str("pre").str("spec");
    m.i(1).str("h1");
    m.i(12);
    for (int i = 0; i < 12; i++) m.i(100 + i);
    m.w(1000).w(2000).w(3000).i(022).i(9).i(0).w(60);
    m.str("/chk").str("/home/u");  // older than 21: chkpntDir first
    m.str("/cwd");
    m.i(numXf);
    for (int i = 0; i < numXf; i++) {
        Wire e;
        e.str("s" + std::to_string(i)).str("e" + std::to_string(i)).i(1).i(0);
        m.i(static_cast<int>(e.get().size()) + 4).bytes(e);
    }
    m.i(0);                                                // tokens
    m.str("mail").str("proj");                             // 28, 29
    m.i(7).i(4).str("/bin/sh").str("type");                // 30-33
    m.str("te").str("ug").str("ex").i(0x40000);            // 34-37
    m.str("ispool").str("cspool").i(5);                    // 38-40
    m.str("rsv");                                          // 41
    m.str("grp").str("sla").str("ext").str("warn").i(30);  // 42-46
    m.str("lic");                                          // 47
    m.i(0).i(0x2080000).str("app");                        // 48-50
    m.i(static_cast<int>(longs.size()));
    for (const auto &[kind, text] : longs) m.i(kind).str(text);
    if (version >= 20) {
        m.str("aps").str("post").i(600).str("99 100");
        m.i(2);
        m.i(16).i(99).i(0).i(0);
        m.i(16).i(100).i(1).i(2);
        m.i(120).i(50);
    }
    return m;
}

// A zero-filled record decoded from bytes at the version; the caller frees
// it with the codec's free mode.
bool decodeInto(submitReq *req, const Bytes &b, int version, unsigned reserved0 = 0,
                unsigned *pos = nullptr) {
    return decodeRec(xdr_submitReq, req, b, version, reserved0, pos);
}

TEST(SubmitReqDecode, OlderPeerVersion17TakesDefaultsAndReadsCheckpointDirFirst) {
    submitReq r{};
    unsigned pos = 0;
    Bytes b = handMsg(17, {});
    ASSERT_TRUE(decodeInto(&r, b, 17, 0, &pos));
    EXPECT_EQ(pos, b.size());
    EXPECT_STREQ(r.queue, "normal");
    EXPECT_STREQ(r.fromHost, "hostA");
    EXPECT_STREQ(r.chkpntDir, "/chk");
    EXPECT_STREQ(r.subHomeDir, "/home/u");
    EXPECT_EQ(r.rLimits[11], 111);
    EXPECT_EQ(r.numAskedHosts, 1);
    EXPECT_STREQ(r.askedHosts[0], "h1");
    EXPECT_EQ(r.maxNumProcessors, 4);
    // Steps from version 18 on take their defaults.
    EXPECT_STREQ(r.apsString, "");
    EXPECT_STREQ(r.postExecCmd, "");
    EXPECT_EQ(r.runtimeEstimation, -1);
    EXPECT_EQ(r.migThreshold, -1);
    EXPECT_EQ(r.requeueExitValues.numValues, 0);
    EXPECT_STREQ(r.notifyCmd, "");
    EXPECT_STREQ(r.subcwd, "/cwd");
    EXPECT_STREQ(r.jobDescription, "");
    // Below 21 the resize command bit goes, below 23 the description bit.
    EXPECT_EQ(r.options3 & 0x80000, 0);
    EXPECT_EQ(r.options3 & 0x2000000, 0);
    for (auto l : r.rLimits64) EXPECT_EQ(l, -1);
    freeRec(xdr_submitReq, &r);
}

TEST(SubmitReqDecode, OlderPeerVersion3TakesTheDefaultsOfTheLaterSteps) {
    Wire m;
    m.w(0x12).str("normal").str("").i(2).str("hostA").str("").str("job1");
    m.str("cmd").str("jf").str("").str("").str("").str("").str("");
    m.i(0).i(12);
    for (int i = 0; i < 12; i++) m.i(-1);
    m.w(1000).w(0).w(0).i(022).i(0).i(0).w(0);
    m.str("/chk").str("/home").str("/cwd").i(0).i(0);  // 24 to 27
    m.str("mail").str("proj");                         // 28, 29: the last of version 3
    submitReq r{};
    r.qwioPort = 5;  // the caller's values do not survive
    r.options2 = 9;
    r.userPriority = 7;
    r.warningTimePeriod = 8;
    unsigned pos = 0;
    ASSERT_TRUE(decodeInto(&r, m, 3, 0, &pos));
    EXPECT_EQ(pos, m.get().size());
    EXPECT_STREQ(r.projectName, "proj");
    EXPECT_EQ(r.qwioPort, 0);
    EXPECT_EQ(r.maxNumProcessors, 2);  // the minimum task count
    EXPECT_EQ(r.options2, 0);
    EXPECT_EQ(r.userPriority, -1);
    EXPECT_EQ(r.warningTimePeriod, -1);
    EXPECT_EQ(r.options3, 0);
    for (char *text : {r.loginShell, r.timeEvent, r.userGroup, r.exceptList, r.inFileSpool, r.rsvId,
                       r.jobGroup, r.extsched, r.licenseProject, r.app})
        EXPECT_STREQ(text, "");
    freeRec(xdr_submitReq, &r);
}

TEST(SubmitReqDecode, Version20RequeueValuesFollowTheirText) {
    submitReq r{};
    unsigned pos = 0;
    Bytes b = handMsg(20, {});
    ASSERT_TRUE(decodeInto(&r, b, 20, 0, &pos));
    EXPECT_EQ(pos, b.size());
    EXPECT_STREQ(r.requeueEValues, "99 100");
    ASSERT_EQ(r.requeueExitValues.numValues, 2);
    EXPECT_EQ(r.requeueExitValues.values[0].value1, 99);
    EXPECT_EQ(r.requeueExitValues.values[1].value3, 2);
    EXPECT_EQ(r.initChkpntPeriod, 120);
    EXPECT_EQ(r.migThreshold, 50);
    EXPECT_EQ(r.runtimeEstimation, 600);
    EXPECT_STREQ(r.notifyCmd, "");  // step 59 starts at 21
    EXPECT_EQ(r.options4, 0);
    freeRec(xdr_submitReq, &r);
}

TEST(SubmitReqDecode, LongStringKindsLandInTheirMembers) {
    std::string longName(300, 'n');
    std::string longDir(5000, 'd');
    LongStrs longs = {
        {1, "/long/in"},     {2, "/long/out"},    {3, "/long/err"},  {4, "/long/cwd"},
        {8, "1 sub side"},   {9, "0 exec name"},  {9, "7 ignored"},  {10, "long command"},
        {11, longName},      {12, "/l/ispool"},   {13, "/l/cspool"}, {22, longDir},
        {23, "long group"},  {24, "description"}, {1062, "bigproj"}, {1086, "1 2 3 4 5"},
        {5000, "extension"},
    };
    submitReq r{};
    ASSERT_TRUE(decodeInto(&r, handMsg(20, longs, 2), 20));
    EXPECT_STREQ(r.inFile, "/long/in");
    EXPECT_STREQ(r.outFile, "/long/out");
    EXPECT_STREQ(r.errFile, "/long/err");
    EXPECT_STREQ(r.cwd, "/long/cwd");
    EXPECT_STREQ(r.xf[1].subFn, "sub side");
    EXPECT_STREQ(r.xf[0].execFn, "exec name");
    EXPECT_STREQ(r.xf[0].subFn, "s0");
    EXPECT_STREQ(r.command, "long command");
    EXPECT_EQ(std::string(r.jobName), longName);
    EXPECT_STREQ(r.inFileSpool, "/l/ispool");
    EXPECT_STREQ(r.commandSpool, "/l/cspool");
    EXPECT_EQ(std::string(r.chkpntDir), longDir.substr(0, 4095));
    EXPECT_STREQ(r.userGroup, "long group");
    EXPECT_STREQ(r.jobDescription, "");  // a version-20 peer carries none
    EXPECT_STREQ(r.projectName, "bigproj");
    EXPECT_STREQ(findIdValue(r.submitExt, 1062), "bigproj");
    EXPECT_STREQ(findIdValue(r.submitExt, 5000), "extension");
    const std::int64_t want[12] = {1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 12; i++) EXPECT_EQ(r.rLimits64[i], want[i]) << i;
    freeRec(xdr_submitReq, &r);
}

// The 64-bit limits text is read as strtoll reads it, number by number,
// up to the first that is not one.
TEST(SubmitReqDecode, LimitsTextReadAsStrtollReadsIt) {
    struct Case {
        const char *text;
        std::int64_t want[12];
    } cases[] = {
        {"1 2 3 4 5", {1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1}},
        {"  -7 +8\t9 0012 -0 ", {-7, 8, 9, 12, 0, -1, -1, -1, -1, -1, -1, -1}},
        {"123456789012345678 1234567890123456789 -9223372036854775808 9223372036854775807",
         {123456789012345678LL, 1234567890123456789LL, INT64_MIN, INT64_MAX, -1, -1, -1, -1, -1, -1,
          -1, -1}},
        {"99999999999999999999 -99999999999999999999 5",
         {INT64_MAX, INT64_MIN, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"4x 5", {4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"- 5 6", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    // Each text twice in a row: the second record meets the text the first
    // one left, whose numbers the decoder keeps.
    for (const Case &c : cases) {
        for (int pass = 0; pass < 2; pass++) {
            submitReq r{};
            ASSERT_TRUE(decodeInto(&r, handMsg(20, {{1086, c.text}}), 20)) << c.text;
            for (int i = 0; i < 12; i++)
                EXPECT_EQ(r.rLimits64[i], c.want[i]) << c.text << " " << i << " pass " << pass;
            freeRec(xdr_submitReq, &r);
        }
    }
}

TEST(SubmitReqDecode, LimitCountsOtherThanTwelve) {
    for (int n : {10, 14}) {
        Bytes b = handMsg(17, {});
        // Rewrite step 16: the count word sits after the asked hosts.
        Wire head;
        head.w(0x12).str("normal").str("select[mem>1]").i(2).str("hostA").str("").str("job1");
        head.str("sleep 10").str("jobfile").str("in").str("out").str("err").str("pre").str("spec");
        head.i(1).str("h1");
        size_t at = head.get().size();
        Bytes tail(b.begin() + static_cast<long>(at) + 4 + 48, b.end());
        Wire m;
        m.bytes(head).i(n);
        for (int i = 0; i < n; i++) m.i(100 + i);
        m.bytes(tail);
        submitReq r{};
        ASSERT_TRUE(decodeInto(&r, m, 17)) << n;
        EXPECT_EQ(r.rLimits[9], 109);
        EXPECT_EQ(r.rLimits[11], n == 10 ? -1 : 111);
        EXPECT_STREQ(r.cwd, "/cwd");
        freeRec(xdr_submitReq, &r);
    }
}

// A record as the submission client fills it; every text is heap memory.
struct FullReq {
    submitReq r{};
    FullReq() {
        r.options = 0x1;
        r.queue = dupText("normal");
        r.resReq = dupText("rusage[mem=100]");
        r.numProcessors = 1;
        r.fromHost = dupText("hostA");
        r.dependCond = dupText("done(1)");
        r.jobName = dupText("job");
        r.command = dupText("sleep 1");
        r.jobFile = dupText("jf");
        r.inFile = dupText("in");
        r.outFile = dupText("out");
        r.errFile = dupText("err");
        r.preExecCmd = dupText("pre");
        r.hostSpec = dupText("spec");
        r.numAskedHosts = 2;
        r.askedHosts = static_cast<char **>(calloc(2, sizeof(char *)));
        r.askedHosts[0] = dupText("h1");
        r.askedHosts[1] = dupText("h2");
        for (int i = 0; i < 12; i++) {
            r.rLimits[i] = -1;
            r.rLimits64[i] = i == 9 ? 4294967296LL : -1;
        }
        r.subHomeDir = dupText("/home/u");
        r.chkpntDir = dupText("/chk");
        r.cwd = dupText("/cwd");
        r.nxf = 2;
        r.xf = static_cast<xfRequest *>(calloc(2, sizeof(xfRequest)));
        r.xf[0] = {dupText("a"), dupText("b"), 1};
        r.xf[1] = {dupText("c"), dupText((std::string(300, 'x') + " with blanks").c_str()), 2};
        r.userGroup = dupText("ug");
        r.jobDescription = dupText("desc");
        r.requeueEValues = dupText("3");
        r.requeueExitValues.numValues = 1;
        r.requeueExitValues.values =
            static_cast<requeueExitValue *>(calloc(1, sizeof(requeueExitValue)));
        r.requeueExitValues.values[0] = {3, 0, 0};
        addIdValuePair(&r.submitExt, 1045, "8");
        r.numAskedClusters = 1;
        r.askedClusters = static_cast<char **>(calloc(1, sizeof(char *)));
        r.askedClusters[0] = dupText("c1");
        r.network = {1, 2, 1, dupText("mpi")};
        r.allocHosts = static_cast<allocHostInfo *>(calloc(1, sizeof(allocHostInfo)));
        r.allocHosts->count = 1;
        r.allocHosts->allocHosts = static_cast<char **>(calloc(1, sizeof(char *)));
        r.allocHosts->allocHosts[0] = dupText("hf1");
        r.allocHosts->numSlots = static_cast<int *>(calloc(1, sizeof(int)));
        r.allocHosts->numSlots[0] = 4;
        r.nStinFile = 1;
        r.stinFile = static_cast<stinFile *>(calloc(1, sizeof(stinFile)));
        r.stinFile[0] = {1, dupText("dh"), dupText("/data"), dupText("abc"), 1LL << 33, 77};
        r.numExcludeUsrGroups = 1;
        r.excludeUsrGroups = static_cast<char **>(calloc(1, sizeof(char *)));
        r.excludeUsrGroups[0] = dupText("bad");
    }
    ~FullReq() { clearSubmitReq(&r); }
};

Bytes encodeFull(FullReq &f, ZQVHeader *after = nullptr) {
    bool ok = false;
    Bytes b = encodeRec(xdr_submitReq, &f.r, 34, &ok, after);
    EXPECT_TRUE(ok);
    return b;
}

TEST(SubmitReqRoundTrip, FullRecordAtVersion34) {
    FullReq f;
    ZQVHeader after{};
    Bytes b = encodeFull(f, &after);
    EXPECT_EQ(after.reserved0 & 0x8, 0x8);  // step 73 announced
    submitReq r{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeInto(&r, b, 34, after.reserved0, &pos));
    EXPECT_EQ(pos, b.size());
    EXPECT_STREQ(r.resReq, "rusage[mem=100]");
    EXPECT_STREQ(r.askedHosts[1], "h2");
    EXPECT_EQ(std::string(r.xf[1].execFn), std::string(300, 'x') + " with blanks");
    EXPECT_STREQ(r.xf[1].subFn, "c");
    EXPECT_STREQ(r.jobDescription, "desc");
    EXPECT_EQ(r.rLimits64[9], 4294967296LL);
    EXPECT_EQ(r.rLimits64[0], -1);
    EXPECT_STREQ(findIdValue(r.submitExt, 1045), "8");
    EXPECT_EQ(r.requeueExitValues.values[0].value1, 3);
    EXPECT_STREQ(r.network.protocols, "mpi");
    ASSERT_NE(r.allocHosts, nullptr);
    EXPECT_STREQ(r.allocHosts->allocHosts[0], "hf1");
    EXPECT_EQ(r.stinFile[0].size, 1LL << 33);
    EXPECT_EQ(r.stinFile[0].modifyTime, 77);
    EXPECT_STREQ(r.excludeUsrGroups[0], "bad");
    EXPECT_STREQ(r.askedClusters[0], "c1");
    // Decoding again into the same record releases the first decode.
    ASSERT_TRUE(decodeInto(&r, b, 34, after.reserved0));
    freeRec(xdr_submitReq, &r);
    EXPECT_EQ(r.askedHosts, nullptr);
    EXPECT_EQ(r.fromHost, nullptr);  // the codec's own storage is gone
}

// A data file takes at least 28 bytes on the wire (its length word, three
// empty texts, the 64-bit size and the time): eight of them with empty
// texts, near the end of the request, are read back.
TEST(SubmitReqRoundTrip, DataFilesWithEmptyTextsAreRead) {
    FullReq f;
    for (int i = 0; i < f.r.nStinFile; i++) {
        std::free(f.r.stinFile[i].host);
        std::free(f.r.stinFile[i].name);
        std::free(f.r.stinFile[i].hash);
    }
    std::free(f.r.stinFile);
    f.r.nStinFile = 8;
    f.r.stinFile = static_cast<stinFile *>(calloc(8, sizeof(stinFile)));
    for (int i = 0; i < 8; i++) f.r.stinFile[i] = {0, dupText(""), dupText(""), dupText(""), i, 0};
    std::free(f.r.excludeUsrGroups[0]);
    std::free(f.r.excludeUsrGroups);
    f.r.excludeUsrGroups = nullptr;
    f.r.numExcludeUsrGroups = 0;
    ZQVHeader after{};
    Bytes b = encodeFull(f, &after);
    submitReq r{};
    ASSERT_TRUE(decodeInto(&r, b, 34, after.reserved0));
    ASSERT_EQ(r.nStinFile, 8);
    EXPECT_EQ(r.stinFile[7].size, 7);
    freeRec(xdr_submitReq, &r);
}

TEST(SubmitReqRoundTrip, Version34WithoutFlagStopsAfterStep72) {
    FullReq f;
    Bytes b = encodeFull(f);
    submitReq r{};
    unsigned pos = 0;
    EXPECT_TRUE(decodeInto(&r, b, 34, 0, &pos));
    EXPECT_EQ(pos, b.size() - 12);  // the count and one string "bad"
    EXPECT_EQ(r.numExcludeUsrGroups, 0);
    EXPECT_EQ(r.excludeUsrGroups, nullptr);
    freeRec(xdr_submitReq, &r);
}

TEST(SubmitReqEncode, LongTextsLeaveTheirPlace) {
    struct Case {
        const char *what;
        int jobNameLen;
        int userGroupLen;
        bool nameInline;
        bool groupInline;
    } cases[] = {
        {"limits", 255, 59, true, true},
        {"one over", 256, 60, false, false},
    };
    for (const auto &c : cases) {
        FullReq f;
        std::string name(static_cast<size_t>(c.jobNameLen), 'j');
        std::string group(static_cast<size_t>(c.userGroupLen), 'g');
        free(f.r.jobName);
        f.r.jobName = dupText(name.c_str());
        free(f.r.userGroup);
        f.r.userGroup = dupText(group.c_str());
        Bytes b = encodeFull(f);
        // Steps 1 to 7 by hand: the job name in place or "".
        Wire head;
        head.w(0x1).str("normal").str("rusage[mem=100]").i(1).str("hostA").str("done(1)");
        head.str(c.nameInline ? name : "");
        ASSERT_GE(b.size(), head.get().size());
        EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<long>(head.get().size())), head.get())
            << c.what;
        submitReq r{};
        ZQVHeader h = hdrOf(34);
        h.reserved0 = 0x8;
        ASSERT_TRUE(decodeAll(b, [&](XDR *x) { return xdr_submitReq(x, &r, &h); })) << c.what;
        EXPECT_EQ(std::string(r.jobName), name);
        EXPECT_EQ(std::string(r.userGroup), group);
        freeRec(xdr_submitReq, &r);
    }
}

TEST(SubmitReqEncode, AFullLongStringListFailsTheEncode) {
    FullReq f;
    for (unsigned id = 2000; id < 2040; id++) addIdValuePair(&f.r.submitExt, id, "v");
    bool ok = true;
    encodeRec(xdr_submitReq, &f.r, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(SubmitReqStorage, CallerBuffersAreFilledAndNeverFreed) {
    // A host of the full 64 characters needs the 65-byte buffer; heap
    // buffers of exactly the documented size let the sanitizer see an
    // overflow.
    std::string host(64, 'h');
    std::string longIn(400, 'i');
    Bytes b = handMsg(17, {{1, longIn}});
    // Put the 64-character host in step 5.
    Wire m;
    m.w(0x12).str("normal").str("select[mem>1]").i(2).str(host);
    size_t skip = Wire().w(0x12).str("normal").str("select[mem>1]").i(2).str("hostA").get().size();
    m.bytes(Bytes(b.begin() + static_cast<long>(skip), b.end()));

    std::vector<char *> buffers;
    submitReq r{};
    auto give = [&](char *&member, int cap) {
        member = static_cast<char *>(malloc(static_cast<size_t>(cap) + 1));
        strcpy(member, "stale");
        buffers.push_back(member);
    };
    give(r.fromHost, SUBREQ_HOST_LEN);
    give(r.hostSpec, SUBREQ_HOST_LEN);
    give(r.inFile, SUBREQ_PATH_LEN);
    give(r.outFile, SUBREQ_PATH_LEN);
    give(r.chkpntDir, SUBREQ_CHKDIR_LEN);
    char *callerIn = r.inFile;
    ASSERT_TRUE(decodeInto(&r, m, 17));
    EXPECT_EQ(std::string(r.fromHost), host);
    EXPECT_EQ(r.outFile, buffers[3]);
    EXPECT_STREQ(r.outFile, "out");
    EXPECT_EQ(std::string(r.inFile), longIn);  // the whole long text
    EXPECT_NE(r.inFile, callerIn);
    // Free mode gives the caller's buffer back, emptied.
    freeRec(xdr_submitReq, &r);
    EXPECT_EQ(r.inFile, callerIn);
    EXPECT_STREQ(callerIn, "");
    EXPECT_EQ(r.fromHost, buffers[0]);
    for (char *p : buffers) free(p);
}

// The storage-member buffers a decode allocated belong to the record: the
// codec reads who owns what from the record itself, never from its address.
TEST(SubmitReqStorage, OwnershipGoesWithTheRecordNotItsAddress) {
    // A host of the full 64 characters: the codec's copy of it is a block
    // the size of caller storage.
    const std::string host64(64, 'h');
    const Bytes firstMsg = Wire().str("j").str("q").str(host64).w(42);
    const Bytes shortMsg = Wire().str("j").str("q").str("decodedHost").w(42);
    const Bytes fullMsg = handMsg(17, {});
    enum Next { FREE_ONLY, SHORT_DECODE, FULL_DECODE };
    struct Case {
        const char *what;
        Next next;
        const char *host;       // fromHost after the second record's decode
        const char *afterFree;  // the caller's buffer after the free mode
    } cases[] = {
        {"free", FREE_ONLY, "mine", "mine"},
        // The short form's host replaces the caller's storage, which comes
        // back emptied.
        {"short decode, free", SHORT_DECODE, "decodedHost", ""},
        {"full decode, free", FULL_DECODE, "hostA", "hostA"},
    };
    for (const Case &c : cases) {
        // One address for both records.
        alignas(submitReq) unsigned char block[sizeof(submitReq)];
        auto *r = new (block) submitReq{};
        ASSERT_TRUE(decodeRec(xdr_submitReqShort, r, firstMsg, 34)) << c.what;
        ASSERT_EQ(std::string(r->fromHost), host64);
        // The caller frees the record by hand and mallocs its own host
        // buffer.  glibc hands the block just freed back to the next malloc
        // of its size; the sanitizer's quarantine would not, so the test
        // keeps the block instead of freeing and allocating it again.
        std::free(r->jobName);
        std::free(r->queue);
        char *mine = r->fromHost;
        std::strcpy(mine, "mine");

        // A new record at the same address, with the caller's storage.
        r = new (block) submitReq{};
        r->fromHost = mine;
        bool ok = true;
        if (c.next == SHORT_DECODE)
            ok = decodeRec(xdr_submitReqShort, r, shortMsg, 34);
        else if (c.next == FULL_DECODE)
            ok = decodeRec(xdr_submitReq, r, fullMsg, 17);
        ASSERT_TRUE(ok) << c.what;
        if (c.next != SHORT_DECODE) {
            // Storage the caller gave is written in place.
            ASSERT_EQ(r->fromHost, mine) << c.what;
        }
        EXPECT_STREQ(r->fromHost, c.host) << c.what;
        freeRec(xdr_submitReq, r);
        // The caller's buffer is back in the member, alive.
        ASSERT_EQ(r->fromHost, mine) << c.what;
        EXPECT_STREQ(mine, c.afterFree) << c.what;
        std::free(mine);
    }
}

// Decode and free leave nothing behind (the leak checker runs at exit), also
// for a record moved to another address between the two.
TEST(SubmitReqStorage, DecodeAndFreeReleaseEveryCodecBuffer) {
    const Bytes msg = handMsg(20, {{1, std::string(400, 'i')}, {4, std::string(300, 'c')}}, 1);
    for (bool moved : {false, true}) {
        submitReq r{};
        ASSERT_TRUE(decodeInto(&r, msg, 20)) << moved;
        EXPECT_EQ(std::string(r.inFile), std::string(400, 'i'));
        EXPECT_STREQ(r.fromHost, "hostA");
        submitReq other = r;
        submitReq *owner = moved ? &other : &r;
        if (moved)
            r = submitReq{};
        // A second decode into the same record releases the first one's.
        ASSERT_TRUE(decodeInto(owner, msg, 20)) << moved;
        freeRec(xdr_submitReq, owner);
        EXPECT_EQ(owner->fromHost, nullptr) << moved;
        EXPECT_EQ(owner->inFile, nullptr) << moved;
        EXPECT_EQ(owner->cwd, nullptr) << moved;
    }
}

TEST(SubmitReqShort, TextsAllocatedAndReleased) {
    submitReq in{};
    in.jobName = dupText("j");
    in.queue = dupText("q");
    in.fromHost = dupText("h");
    in.submitTime = 42;
    Bytes b = encodeRec(xdr_submitReqShort, &in, 34);
    EXPECT_EQ(b, Bytes(Wire().str("j").str("q").str("h").w(42)));
    submitReq r{};
    char callerHost[SUBREQ_HOST_LEN + 1] = "keep";
    r.fromHost = callerHost;
    ASSERT_TRUE(decodeRec(xdr_submitReqShort, &r, b, 34));
    EXPECT_STREQ(r.fromHost, "h");
    EXPECT_EQ(r.submitTime, 42);
    freeRec(xdr_submitReqShort, &r);
    EXPECT_EQ(r.fromHost, callerHost);
    EXPECT_EQ(r.jobName, nullptr);
    clearSubmitReq(&in);
}

TEST(SubmitReqSizes, ExtraAndNetwork) {
    submitReq r{};
    std::string p255(255, 'p');
    r.cwd = p255.data();
    r.inFile = const_cast<char *>("short");
    EXPECT_EQ(xdrsize_submitReqExtra(&r), 1288 + 264);
    submitNetworkAlloc net{0, 0, 1, const_cast<char *>("mpi")};
    EXPECT_EQ(xdrsize_submitReqTextRec(&net), 12 + 12);
    net.protocols = nullptr;
    EXPECT_EQ(xdrsize_submitReqTextRec(&net), 20);
}

TEST(SubmitReqDamage, EveryCutFailsAndReleases) {
    FullReq f;
    ZQVHeader after{};
    Bytes b = encodeFull(f, &after);
    for (size_t n = 0; n < b.size(); n++) {
        submitReq r{};
        ZQVHeader h = hdrOf(34);
        h.reserved0 = after.reserved0;
        bool ok = decodeWith(b, n, [&](XDR *x) { return xdr_submitReq(x, &r, &h); });
        EXPECT_FALSE(ok) << n;
        // A failed decode has released everything already.
        EXPECT_EQ(r.queue, nullptr) << n;
        EXPECT_EQ(r.askedHosts, nullptr) << n;
        EXPECT_EQ(r.fromHost, nullptr) << n;
        freeRec(xdr_submitReq, &r);
    }
    for (size_t n = 0; n < handMsg(20, {{1, "x"}}, 1).size(); n++) {
        Bytes h20 = handMsg(20, {{1, "x"}}, 1);
        submitReq r{};
        EXPECT_FALSE(decodeWith(h20, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(20);
            return xdr_submitReq(x, &r, &h);
        })) << n;
        freeRec(xdr_submitReq, &r);
    }
}

// ---- The one-pass read beside the step-by-step decode ----

// The usual submission: no name lists, transfer entries, tokens, requeue
// values, host file or data files; long texts, blocks and a network as
// asked.
struct PlainReq : FullReq {
    explicit PlainReq(bool longTexts) {
        auto dropList = [](char **&list, int &count) {
            for (int i = 0; i < count; i++) std::free(list[i]);
            std::free(list);
            list = nullptr;
            count = 0;
        };
        dropList(r.askedHosts, r.numAskedHosts);
        dropList(r.askedClusters, r.numAskedClusters);
        dropList(r.excludeUsrGroups, r.numExcludeUsrGroups);
        for (int i = 0; i < r.nxf; i++) {
            std::free(r.xf[i].subFn);
            std::free(r.xf[i].execFn);
        }
        std::free(r.xf);
        r.xf = nullptr;
        r.nxf = 0;
        std::free(r.requeueExitValues.values);
        r.requeueExitValues = {};
        freeAllocHostInfo(&r.allocHosts);
        for (int i = 0; i < r.nStinFile; i++) {
            std::free(r.stinFile[i].host);
            std::free(r.stinFile[i].name);
            std::free(r.stinFile[i].hash);
        }
        std::free(r.stinFile);
        r.stinFile = nullptr;
        r.nStinFile = 0;
        // Every text and number its own, so a field read into another shows.
        char *submitReq::*const texts[] = {&submitReq::mailUser,      &submitReq::projectName,
                                           &submitReq::loginShell,    &submitReq::schedHostType,
                                           &submitReq::timeEvent,     &submitReq::exceptList,
                                           &submitReq::rsvId,         &submitReq::jobGroup,
                                           &submitReq::sla,           &submitReq::extsched,
                                           &submitReq::warningAction, &submitReq::licenseProject,
                                           &submitReq::app,           &submitReq::apsString,
                                           &submitReq::postExecCmd,   &submitReq::notifyCmd,
                                           &submitReq::flow_id,       &submitReq::subcwd,
                                           &submitReq::outdir,        &submitReq::vyqTmpls,
                                           &submitReq::vyqVmActions,  &submitReq::allocHostfilePath,
                                           &submitReq::dataGrp,       &submitReq::inFileSpool,
                                           &submitReq::commandSpool};
        int k = 0;
        for (auto m : texts) {
            std::free(r.*m);
            r.*m = dupText(("t" + std::to_string(k++)).c_str());
        }
        std::int32_t *numbers[] = {&r.qwioPort,
                                   &r.maxNumProcessors,
                                   &r.options2,
                                   &r.userPriority,
                                   &r.warningTimePeriod,
                                   &r.options3,
                                   &r.runtimeEstimation,
                                   &r.initChkpntPeriod,
                                   &r.migThreshold,
                                   &r.options4,
                                   &r.umask,
                                   &r.sigValue,
                                   &r.restartPid};
        for (std::int32_t *n : numbers) *n = 1000 + k++;
        r.submitTime = 11;
        r.beginTime = 12;
        r.termTime = 13;
        r.chkpntPeriod = 14;
        for (int i = 0; i < 12; i++) r.rLimits[i] = 200 + i;
        if (!longTexts)
            return;
        // Long texts travel in the long-string list, some into storage.
        std::free(r.jobName);
        r.jobName = dupText(std::string(300, 'j').c_str());
        std::free(r.inFile);
        r.inFile = dupText(std::string(280, 'i').c_str());
        r.extraData.len = 5;
        r.extraData.data = static_cast<char *>(std::calloc(6, 1));
        std::memcpy(r.extraData.data, "abcde", 5);
        r.extraData2.len = 3;
        r.extraData2.data = static_cast<char *>(std::calloc(3, 1));
        std::memcpy(r.extraData2.data, "xyz", 3);
    }
};

// The step-by-step decode: a reader made without the submission's one pass.
struct OnePassOff {
    jobDecodeReader reader{true, false};
    codecReaderScope_ bound{&reader};
};

// What a decode of the first n bytes gives: its result, where it stopped,
// the error and, when it succeeds, the record encoded again.
struct DecodeOutcome {
    bool ok;
    unsigned pos;
    int err;
    Bytes again;
    bool operator==(const DecodeOutcome &) const = default;
};

DecodeOutcome decodeOutcome(const Bytes &b, size_t n, int version, unsigned reserved0,
                            submitReq *into) {
    DecodeOutcome o{};
    zjqerrno = 0;
    ZQVHeader h = hdrOf(version);
    h.reserved0 = static_cast<std::uint16_t>(reserved0);
    o.ok = decodeWith(
        b, n, [&](XDR *x) { return xdr_submitReq(x, into, &h); }, &o.pos);
    o.err = zjqerrno;
    if (o.ok) {
        bool encoded = false;
        o.again = encodeRec(xdr_submitReq, into, 34, &encoded);
        EXPECT_TRUE(encoded);
    }
    return o;
}

TEST(SubmitReqOnePass, SameRecordAndFailureAsTheSteps) {
    struct Case {
        const char *name;
        int kind;  // 0 plain, 1 plain with long texts and blocks, 2 with every list
        int version;
        bool excludeFlag;
    };
    const Case cases[] = {
        {"plain", 0, 34, true},
        {"plain, no exclusion step", 0, 34, false},
        {"long texts and blocks", 1, 34, true},
        {"every list", 2, 34, true},
        {"newer peer", 0, 35, false},
        {"older peer", 0, 33, false},
    };
    for (const Case &c : cases) {
        Bytes b;
        unsigned reserved0 = 0;
        {
            ZQVHeader after{};
            bool ok = false;
            if (c.kind == 2) {
                FullReq f;
                b = encodeRec(xdr_submitReq, &f.r, c.version, &ok, &after);
            } else {
                PlainReq f(c.kind == 1);
                b = encodeRec(xdr_submitReq, &f.r, c.version, &ok, &after);
            }
            ASSERT_TRUE(ok) << c.name;
            reserved0 = c.excludeFlag ? after.reserved0 : (after.reserved0 & ~0x8u);
        }
        for (size_t n = 0; n <= b.size(); n++) {
            submitReq fast{}, steps{};
            const DecodeOutcome got = decodeOutcome(b, n, c.version, reserved0, &fast);
            DecodeOutcome want;
            {
                OnePassOff off;
                want = decodeOutcome(b, n, c.version, reserved0, &steps);
            }
            EXPECT_EQ(got, want) << c.name << " cut at " << n;
            // The whole record decodes; a decode into a record that holds
            // one releases it first.
            if (n == b.size()) {
                EXPECT_TRUE(got.ok) << c.name;
                const DecodeOutcome second = decodeOutcome(b, n, c.version, reserved0, &fast);
                EXPECT_EQ(second, want) << c.name << " decoded twice";
            }
            freeRec(xdr_submitReq, &fast);
            freeRec(xdr_submitReq, &steps);
        }
    }
}

// The bytes with the first limit text from replaced by to.
Bytes withLimitsText(const Bytes &b, const std::string &from, const std::string &to) {
    const Bytes old = Wire().i(SUBREQ_LS_RLIMITS64).str(from);
    const Bytes repl = Wire().i(SUBREQ_LS_RLIMITS64).str(to);
    auto at = std::search(b.begin(), b.end(), old.begin(), old.end());
    EXPECT_NE(at, b.end()) << from;
    if (at == b.end())
        return b;
    Bytes out(b.begin(), at);
    out.insert(out.end(), repl.begin(), repl.end());
    out.insert(out.end(), at + static_cast<long>(old.size()), b.end());
    return out;
}

// The decoder keeps the numbers of the last limit text it read, and the one
// pass passes over a limit text that is the kept one.  Wherever the
// record's limit texts stand against the kept one (the first, a later one,
// none, a text of fewer numbers, the same text twice), the one pass gives
// the steps' record, at every cut.
TEST(SubmitReqOnePass, KeptLimitTextsGiveTheStepsLimits) {
    const std::string own = "1 2 3 4 5 6 7 8 9 10 11 12 ";  // the encoder's text of 1..12
    struct Case {
        const char *name;
        const char *first;  // the record's first limit text, null for its own
        std::vector<std::string> later;
        std::string kept;
    };
    const Case cases[] = {
        {"its own text kept", nullptr, {}, own},
        {"no text kept", nullptr, {}, "77"},
        {"a later text of fewer numbers kept", nullptr, {"5 6"}, "5 6"},
        {"the first kept, a later one read", nullptr, {"5 6"}, own},
        {"the last of two later texts kept", nullptr, {"5 6", "7"}, "7"},
        {"the same text twice, kept", nullptr, {own}, own},
        {"a first text of fewer numbers kept", "5 6", {}, "5 6"},
        {"a first text of no number kept", "", {}, ""},
        {"a first text of fewer numbers, a later kept", "5", {own}, own},
    };
    for (const Case &c : cases) {
        Bytes b;
        ZQVHeader after{};
        {
            PlainReq f(false);
            for (int i = 0; i < 12; i++) f.r.rLimits64[i] = i + 1;
            for (const std::string &t : c.later) addIdValuePair(&f.r.submitExt, 1086, t.c_str());
            bool ok = false;
            b = encodeRec(xdr_submitReq, &f.r, 34, &ok, &after);
            ASSERT_TRUE(ok) << c.name;
        }
        if (c.first != nullptr)
            b = withLimitsText(b, own, c.first);
        // A record whose last limit text is the one to keep, read by the
        // steps.
        auto keep = [&] {
            Bytes k;
            {
                PlainReq f(false);
                addIdValuePair(&f.r.submitExt, 1086, c.kept.c_str());
                k = encodeRec(xdr_submitReq, &f.r, 34);
            }
            OnePassOff off;
            submitReq r{};
            EXPECT_TRUE(decodeInto(&r, k, 34, after.reserved0)) << c.name;
            freeRec(xdr_submitReq, &r);
        };
        for (size_t n = 0; n <= b.size(); n++) {
            submitReq fast{}, steps{};
            keep();
            const DecodeOutcome got = decodeOutcome(b, n, 34, after.reserved0, &fast);
            DecodeOutcome want;
            {
                OnePassOff off;
                want = decodeOutcome(b, n, 34, after.reserved0, &steps);
            }
            EXPECT_EQ(got, want) << c.name << " cut at " << n;
            if (n == b.size()) {
                for (int i = 0; i < 12; i++)
                    EXPECT_EQ(fast.rLimits64[i], steps.rLimits64[i]) << c.name << " limit " << i;
            }
            freeRec(xdr_submitReq, &fast);
            freeRec(xdr_submitReq, &steps);
        }
    }
}

// The one pass reads caller storage in place and gives storage texts too
// long for it, and a record read from a buffer the stream does not hold
// whole, back to the steps.
TEST(SubmitReqOnePass, CallerStorageAndTheRecordTextArena) {
    PlainReq f(true);
    ZQVHeader after{};
    bool ok = false;
    Bytes b = encodeRec(xdr_submitReq, &f.r, 34, &ok, &after);
    ASSERT_TRUE(ok);
    char store[SUBREQ_NUM_STORAGE][SUBREQ_CHKDIR_LEN + 1];
    submitReq r{};
    char **cells[] = {&r.hostSpec, &r.subHomeDir,  &r.inFile,       &r.outFile,
                      &r.errFile,  &r.inFileSpool, &r.commandSpool, &r.chkpntDir,
                      &r.jobFile,  &r.fromHost,    &r.cwd};
    for (int i = 0; i < SUBREQ_NUM_STORAGE; i++) *cells[i] = store[i];
    PoolTextArena arena;
    {
        PoolRecordTexts texts(&arena, true);
        ASSERT_TRUE(decodeInto(&r, b, 34, after.reserved0));
    }
    EXPECT_EQ(r.fromHost, store[9]);
    EXPECT_STREQ(r.fromHost, "hostA");
    EXPECT_STREQ(r.cwd, "/cwd");
    // The long input file does not fit its 257 bytes: the codec's own text.
    EXPECT_NE(r.inFile, store[2]);
    EXPECT_EQ(std::string(r.inFile), std::string(280, 'i'));
    EXPECT_EQ(std::string(r.jobName), std::string(300, 'j'));
    EXPECT_TRUE(block_pool_detail::inTexts(arena, r.queue));
    EXPECT_EQ(r.extraData.len, 5);
    EXPECT_EQ(std::memcmp(r.extraData.data, "abcde", 6), 0);
    {
        PoolRecordTexts texts(&arena, false);
        freeRec(xdr_submitReq, &r);
    }
    EXPECT_EQ(r.inFile, store[2]);
    EXPECT_EQ(r.queue, nullptr);
    poolResetRecordTexts(&arena);
}

// Caller storage, as a listing gives it: the one pass writes every buffer
// whole (they are not emptied first), and gives the same result, stop,
// error and record as the steps at every cut, also when the buffers still
// hold an earlier record's texts.
TEST(SubmitReqOnePass, CallerStorageGivesTheStepsRecord) {
    struct Storage {
        char cells[SUBREQ_NUM_STORAGE][SUBREQ_CHKDIR_LEN + 1];
        submitReq r{};
        Storage() {
            char **members[] = {&r.hostSpec, &r.subHomeDir,  &r.inFile,       &r.outFile,
                                &r.errFile,  &r.inFileSpool, &r.commandSpool, &r.chkpntDir,
                                &r.jobFile,  &r.fromHost,    &r.cwd};
            for (int i = 0; i < SUBREQ_NUM_STORAGE; i++) {
                std::memset(cells[i], 'z', sizeof cells[i] - 1);  // an earlier record's text
                cells[i][sizeof cells[i] - 1] = '\0';
                *members[i] = cells[i];
            }
        }
    };
    const struct {
        const char *name;
        int kind;  // 0 plain, 1 long texts and blocks, 2 every list
    } cases[] = {{"plain", 0}, {"long texts and blocks", 1}, {"every list", 2}};
    for (const auto &c : cases) {
        ZQVHeader after{};
        bool ok = false;
        Bytes b;
        if (c.kind == 2) {
            FullReq f;
            b = encodeRec(xdr_submitReq, &f.r, 34, &ok, &after);
        } else {
            PlainReq f(c.kind == 1);
            b = encodeRec(xdr_submitReq, &f.r, 34, &ok, &after);
        }
        ASSERT_TRUE(ok) << c.name;
        for (size_t n = 0; n <= b.size(); n++) {
            Storage fast, steps;
            const DecodeOutcome got = decodeOutcome(b, n, 34, after.reserved0, &fast.r);
            DecodeOutcome want;
            {
                OnePassOff off;
                want = decodeOutcome(b, n, 34, after.reserved0, &steps.r);
            }
            EXPECT_EQ(got, want) << c.name << " cut at " << n;
            if (n == b.size()) {
                EXPECT_TRUE(got.ok) << c.name;
                EXPECT_EQ(fast.r.fromHost, fast.cells[9]) << c.name;
            }
            freeRec(xdr_submitReq, &fast.r);
            freeRec(xdr_submitReq, &steps.r);
        }
    }
}

TEST(SubmitReqDamage, HugeCountsAreRefusedBeforeAllocating) {
    Wire m;
    m.w(0).str("q").str("r").i(1).str("h").str("").str("j").str("c").str("f").str("i").str("o");
    m.str("e").str("p").str("s").i(0x7fffffff);
    submitReq r{};
    EXPECT_FALSE(decodeInto(&r, m, 34, 0x8));
    freeRec(xdr_submitReq, &r);
}

}  // namespace
