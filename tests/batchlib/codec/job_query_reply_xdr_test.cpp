// Field-selected job record frame: golden records walked in key order, the
// key checks, the GPU form switch, the trailing signal extension, the empty
// key list, and records that fail or repeat without leaking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/job_query_reply_xdr.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// A key list the frame walks.
struct Keys {
    std::vector<int> keys;
    jobInfoFieldList list{};
    Keys(std::initializer_list<int> k) : keys(k) {
        list.numFields = static_cast<int>(keys.size());
        list.fields = keys.empty() ? nullptr : keys.data();
    }
    static Keys all() {
        Keys k{};
        for (int key = 0; key < JOBINFO_NUM_FIELDS; key++) k.keys.push_back(key);
        k.list.numFields = JOBINFO_NUM_FIELDS;
        k.list.fields = k.keys.data();
        return k;
    }
};

// A reply with its submission, decoded through the frame and released by
// the frame's free mode over the same keys and header.
struct Recv {
    jobInfoReply r{};
    submitReq s{};
    jobInfoQueryReply frame{};
    ZQVHeader hdr{};
    explicit Recv(Keys &k, int version = 34, unsigned reserved0 = 0) {
        r.submit = &s;
        frame = {&k.list, &r};
        hdr = hdrOf(version);
        hdr.reserved0 = static_cast<std::uint16_t>(reserved0);
    }
    bool decode(const Bytes &b, size_t n, unsigned *pos = nullptr) {
        return decodeWith(
            b, n, [&](XDR *x) { return xdr_jobInfoQueryReply(x, &frame, &hdr); }, pos);
    }
    bool decode(const Bytes &b, unsigned *pos = nullptr) { return decode(b, b.size(), pos); }
    ~Recv() {
        freeJobInfoQueryReply(&frame, &hdr);
        freeIdValueList(&s.submitExt);
    }
};

Bytes encodeFrame(Keys &k, jobInfoReply *r, int version, bool *ok, unsigned reserved0 = 0,
                  ZQVHeader *out = nullptr) {
    jobInfoQueryReply frame{&k.list, r};
    return encodeRec(xdr_jobInfoQueryReply, &frame, version, ok, out, reserved0);
}

keyVal *pairs(std::initializer_list<std::pair<const char *, const char *>> kv) {
    auto *a = static_cast<keyVal *>(calloc(kv.size(), sizeof(keyVal)));
    int i = 0;
    for (auto [k, v] : kv) a[i++] = {strdup(k), strdup(v)};
    return a;
}

gpuAlloc *oneHostGpu(const char *host) {
    auto *g = static_cast<gpuAlloc *>(calloc(1, sizeof(gpuAlloc)));
    g->num_hosts = 1;
    g->hData = static_cast<gpuJobHostData *>(calloc(1, sizeof(gpuJobHostData)));
    g->hData[0].hostname = strdup(host);
    g->hData[0].memrsv = 512;
    return g;
}

char *replySlot(const char *name) {
    auto *s = static_cast<char *>(calloc(1, JOBREC_HOST_SLOT));
    std::strcpy(s, name);
    return s;
}

// A sender's record that can answer every key: each text set, one entry in
// each list and record.  Released by the frame's free mode over all keys.
struct Sent {
    jobInfoReply r{};
    submitReq s{};
    Sent() {
        r.submit = &s;
        r.recipientVersion = 34;
        r.jobId = (std::int64_t{3} << 32) | 4321;
        r.status = 4;
        r.user = strdup("alice");
        r.numExHosts = 2;
        r.exHosts = static_cast<char **>(calloc(2, sizeof(char *)));
        r.exHosts[0] = replySlot("hostA");
        r.exHosts[1] = replySlot("hostB");
        r.suspReasons = 0x40;
        r.srcJobId = 77;
        r.dstJobId = (std::int64_t{2} << 32) | 88;
        r.provisioning = 1;
        r.vmInfo = static_cast<timedStrLists *>(calloc(1, sizeof(timedStrLists)));
        r.vmInfo->flags = 2;
        r.vmInfo->provisionReq = strdup("vmreq");
        r.avgMem = 500;
        r.maxMem = 3000000000LL;
        for (int i = 0; i < NUM_JOB_COUNTERS; i++) r.counters[i] = i;
        r.cpuTime = 12.5f;
        r.endTime = 2000;
        r.predictedStartTime = 1500;
        r.exceptMask = 2;
        r.exitInfo = 7;
        r.exitStatus = 256;
        r.forwardTime = 30;
        r.numHostRusage = 1;
        r.hostRusage = static_cast<jRusageItem *>(calloc(1, sizeof(jRusageItem)));
        r.hostRusage[0].hostName = strdup("hostA");
        r.hostRusage[0].mem = 4096;
        r.hostRusage[0].params.text = strdup("");
        r.idleFactor = 0.5f;
        r.jobPriority = 10;
        r.jobType = JOBINFO_TYPE_JOB;
        r.runTime = 60;
        r.runRusage.mem = 1024;
        r.runRusage.nthreads = 8;
        r.startTime = 1700000000;
        r.apsPriority = 1.5f;
        r.resizeMin = 2;
        r.flags2 = 5;
        r.numAllocSlots = 1;
        r.allocSlots = static_cast<char **>(calloc(1, sizeof(char *)));
        r.allocSlots[0] = strdup("hostA");
        r.estResults = static_cast<estResults *>(calloc(1, sizeof(estResults)));
        r.estResults->flag = 1;
        r.estResults->estJobAlloc = strdup("hostA");
        r.pendState = 1;
        r.ineligiblePendTime = 3;
        r.pendTime = 40;
        r.pendingReasonInfo =
            static_cast<pendingReasonInfo *>(calloc(1, sizeof(pendingReasonInfo)));
        r.pendingReasonInfo->strTableId = 6;
        r.numPendingReasonInfo = 1;
        r.numExtMsgs = 1;
        r.extMsgs = static_cast<extMsgEnt **>(calloc(1, sizeof(extMsgEnt *)));
        r.extMsgs[0] = static_cast<extMsgEnt *>(calloc(1, sizeof(extMsgEnt)));
        r.extMsgs[0]->desc = strdup("hostA:gpus=0");
        r.ext.gpuAlloc = oneHostGpu("hostA");
        r.ext.sigExt.numkvs = 1;
        r.ext.sigExt.kvs = pairs({{"KILL_REASON", "admin"}});
        r.ext.numReqSlot = 4;
        r.ext.flag = 1;
        r.ext.futureAlloc.allocStartTime = 1800000000;
        for (char **t : {&r.srcCluster, &r.dstCluster, &r.effectiveResReq, &r.execCwd, &r.execHome,
                         &r.outDir, &r.combinedResReq, &r.apsText, &r.chargedGroupPath,
                         &r.containerImage, &r.containerUser, &r.containerName})
            *t = strdup("r-text");
        free(r.dstCluster);
        r.dstCluster = strdup("dst");

        s.jobName = strdup("job1");
        s.queue = strdup("normal");
        s.fromHost = strdup("subhost");
        s.submitTime = 1600000000;
        s.warningTimePeriod = 5;
        s.maxNumProcessors = 8;
        s.numProcessors = 2;
        s.options = 0x80000001u;
        s.options4 = 9;
        s.network = {1, 2, 1, strdup("mpi")};
        for (auto &l : s.rLimits64) l = -1;
        s.rLimits64[10] = 32;
        s.rLimits64[0] = 5000000000LL;
        s.runtimeEstimation = 90;
        s.beginTime = 10;
        s.termTime = 20;
        s.numAskedHosts = 1;
        s.askedHosts = static_cast<char **>(calloc(1, sizeof(char *)));
        s.askedHosts[0] = replySlot("hostC");
        for (char **t : {&s.app,
                         &s.command,
                         &s.cwd,
                         &s.dependCond,
                         &s.errFile,
                         &s.hostSpec,
                         &s.inFile,
                         &s.jobGroup,
                         &s.jobDescription,
                         &s.outFile,
                         &s.postExecCmd,
                         &s.preExecCmd,
                         &s.projectName,
                         &s.notifyCmd,
                         &s.sla,
                         &s.subcwd,
                         &s.warningAction,
                         &s.userGroup,
                         &s.allocHostfilePath,
                         &s.licenseProject,
                         &s.rsvId})
            *t = strdup("s-text");
        free(s.command);
        s.command = strdup("sleep 60");
        for (unsigned id : {1025u, 1030u, 1031u, 1032u, 1033u, 1021u, 1060u, 1042u, 1098u})
            addIdValuePair(&s.submitExt, id, ("v" + std::to_string(id)).c_str());
    }
    ~Sent() {
        Keys k = Keys::all();
        jobInfoQueryReply frame{&k.list, &r};
        ZQVHeader h = hdrOf(35);
        freeJobInfoQueryReply(&frame, &h);
        freeIdValueList(&s.submitExt);
        free(s.fromHost);
    }
};

// ---- Golden records ----

TEST(JobQueryReplyFrame, KeysTravelInListOrderWithoutKeyNumbers) {
    Sent sent;
    Keys k{2, 0, 62};
    Wire expected;
    expected.str("alice").i(4321).i(3).w(1700000000);
    bool ok = false;
    EXPECT_EQ(encodeFrame(k, &sent.r, 34, &ok), expected.get());
    EXPECT_TRUE(ok);

    Recv got(k);
    unsigned pos = 0;
    ASSERT_TRUE(got.decode(expected, &pos));
    EXPECT_EQ(pos, expected.get().size());
    EXPECT_STREQ(got.r.user, "alice");
    EXPECT_EQ(got.r.jobId, (std::int64_t{3} << 32) | 4321);
    EXPECT_EQ(got.r.startTime, 1700000000);
    for (size_t n = 0; n < expected.get().size(); n++) {
        Recv cut(k);
        EXPECT_FALSE(cut.decode(expected, n)) << "cut at " << n;
    }

    // The same bytes under another order do not make a record.
    Keys other{0, 2, 62};
    Recv wrong(other);
    EXPECT_FALSE(wrong.decode(expected, &pos) && pos == expected.get().size());
}

TEST(JobQueryReplyFrame, KeysOutsideTheTableFailAfterTheKeysBefore) {
    Sent sent;
    for (int bad : {108, -1, 1000}) {
        SCOPED_TRACE(bad);
        Keys k{2, bad, 1};
        bool ok = true;
        Bytes b = encodeFrame(k, &sent.r, 34, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(b, Bytes(Wire().str("alice")));  // nothing after the bad key
        Recv got(k);
        EXPECT_FALSE(got.decode(Wire().str("alice").i(4)));
        EXPECT_STREQ(got.r.user, "alice");  // released by the frame's free mode
        EXPECT_EQ(got.r.status, 0);
    }
    // Key 65 has no routine: nothing travels for it on either side.
    Keys k{65, 1};
    bool ok = false;
    EXPECT_EQ(encodeFrame(k, &sent.r, 34, &ok), Bytes(Wire().i(4)));
    EXPECT_TRUE(ok);
    Recv got(k);
    ASSERT_TRUE(got.decode(Wire().i(4)));
    EXPECT_EQ(got.r.status, 4);
}

TEST(JobQueryReplyFrame, DescriptorFlagSwitchesTheGpuForm) {
    Sent sent;
    Keys k{94};
    bool ok = false;
    Bytes plain = encodeFrame(k, &sent.r, 34, &ok);
    ASSERT_TRUE(ok);
    // hasGpuAlloc, num_hosts, hostname, flag, ngpus, memrsv, no pairs, no tasks.
    EXPECT_EQ(plain, Bytes(Wire().i(1).i(1).str("hostA").i(0).i(0).i(512).i(0).i(0)));
    Bytes complex = encodeFrame(k, &sent.r, 34, &ok, GPU_HDR_COMPLEX);
    ASSERT_TRUE(ok);
    EXPECT_NE(complex, plain);

    for (auto [bytes, flags] : {std::pair{plain, 0u}, std::pair{complex, GPU_HDR_COMPLEX}}) {
        Recv got(k, 34, flags);
        ASSERT_TRUE(got.decode(bytes));
        ASSERT_NE(got.r.ext.gpuAlloc, nullptr);
        ASSERT_EQ(got.r.ext.gpuAlloc->num_hosts, 1);
        EXPECT_STREQ(got.r.ext.gpuAlloc->hData[0].hostname, "hostA");
        EXPECT_EQ(got.r.ext.gpuAlloc->hData[0].memrsv, 512);
    }
    // The descriptor bytes are not the field-by-field form.
    Recv wrong(k);
    unsigned pos = 0;
    EXPECT_FALSE(wrong.decode(complex, &pos) && pos == complex.size());
}

TEST(JobQueryReplyFrame, SignalExtensionTravelsOnceMoreForCurrentPeers) {
    const Bytes sig = Wire().i(1).str("KILL_REASON").str("admin");
    struct Case {
        int version;
        unsigned reserved0;
        bool again;
    };
    for (Case c : {Case{34, 0, false}, Case{34, JQR_HDR_SIG_AGAIN, true}, Case{35, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.reserved0));
        Sent sent;
        Keys k{1};
        bool ok = false;
        Wire expected;
        expected.i(4);
        if (c.again)
            expected.bytes(sig);
        EXPECT_EQ(encodeFrame(k, &sent.r, c.version, &ok, c.reserved0), expected.get());
        EXPECT_TRUE(ok);
        Recv got(k, c.version, c.reserved0);
        unsigned pos = 0;
        ASSERT_TRUE(got.decode(expected, &pos));
        EXPECT_EQ(pos, expected.get().size());
        EXPECT_EQ(got.r.ext.sigExt.numkvs, c.again ? 1 : 0);
    }
    // A broken trailing extension fails the record and is left empty.
    Keys k{1};
    Recv got(k, 35);
    EXPECT_FALSE(got.decode(Wire().i(4).i(2).str("K").str("V").str("K2")));
    EXPECT_EQ(got.r.ext.sigExt.numkvs, 0);
    EXPECT_EQ(got.r.ext.sigExt.kvs, nullptr);
}

TEST(JobQueryReplyFrame, RepeatedMembersKeepTheLaterCopy) {
    // Keys 20 and 30 both carry dstCluster; key 95 listed at version 35 also
    // comes once more at the end.  The earlier copies are released.
    Keys k{20, 30, 95};
    Recv got(k, 35);
    Wire w;
    w.str("first").str("second").i(1).str("a").str("1").i(1).str("b").str("2");
    ASSERT_TRUE(got.decode(w));
    EXPECT_STREQ(got.r.dstCluster, "second");
    ASSERT_EQ(got.r.ext.sigExt.numkvs, 1);
    EXPECT_STREQ(got.r.ext.sigExt.kvs[0].key, "b");
}

TEST(JobQueryReplyFrame, WholeSubmissionAndItsMemberKeysKeepTheLaterValue) {
    // Below version 24 key 3 carries the whole submission, so it and the
    // keys of its members (18 the working directory, 15 the command, 102 the
    // asked hosts) write the same members: the later wins and what the
    // earlier decoded is released (each later value is longer, so an
    // earlier text taken as storage would be overrun).
    struct Case {
        std::vector<int> keys;
        int cwd, command, host;  // the position whose value is kept
    };
    const Case cases[] = {
        {{3, 18}, 1, 0, 0},       {{18, 3}, 1, 1, 1},      {{3, 15, 3}, 2, 2, 2},
        {{101, 102, 3}, 2, 2, 2}, {{3, 102, 18}, 2, 0, 1}, {{3, 101, 102}, 0, 0, 2},
    };
    auto tag = [](const char *what, int i) {
        return what + std::to_string(i) + std::string(static_cast<std::size_t>(8 * i), 'x');
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        Bytes wire;
        for (std::size_t i = 0; i < c.keys.size(); i++) {
            Sent sent;
            sent.r.recipientVersion = 23;
            free(sent.s.cwd);
            sent.s.cwd = strdup(tag("cwd", static_cast<int>(i)).c_str());
            free(sent.s.command);
            sent.s.command = strdup(tag("cmd", static_cast<int>(i)).c_str());
            std::snprintf(sent.s.askedHosts[0], JOBREC_HOST_SLOT, "%s",
                          tag("host", static_cast<int>(i)).c_str());
            Keys one{c.keys[i]};
            bool ok = false;
            Bytes piece = encodeFrame(one, &sent.r, 23, &ok);
            ASSERT_TRUE(ok);
            wire.insert(wire.end(), piece.begin(), piece.end());
        }
        Keys k{};
        k.keys = c.keys;
        k.list = {static_cast<int>(k.keys.size()), k.keys.data(), nullptr};
        Recv got(k, 23);
        ASSERT_TRUE(got.decode(wire));
        EXPECT_EQ(std::string(got.s.cwd), tag("cwd", c.cwd));
        EXPECT_EQ(std::string(got.s.command), tag("cmd", c.command));
        ASSERT_EQ(got.s.numAskedHosts, 1);
        EXPECT_EQ(std::string(got.s.askedHosts[0]), tag("host", c.host));
    }
}

TEST(JobQueryReplyFrame, ListLengthsAndTheirListsStayInStep) {
    // Key 4 carries the length of key 5's host list.  Given again with
    // another length, the list read by the old one is released first, with
    // the length its array has.
    const int lengths[] = {1, 3, 2};
    Keys k{};
    Bytes wire;
    for (int n : lengths) {
        Sent sent;
        for (int i = 0; i < sent.r.numExHosts; i++) free(sent.r.exHosts[i]);
        free(sent.r.exHosts);
        sent.r.numExHosts = n;
        sent.r.exHosts = static_cast<char **>(calloc(static_cast<std::size_t>(n), sizeof(char *)));
        for (int i = 0; i < n; i++)
            sent.r.exHosts[i] = replySlot(("h" + std::to_string(n) + std::to_string(i)).c_str());
        Keys pair{4, 5};
        bool ok = false;
        Bytes piece = encodeFrame(pair, &sent.r, 34, &ok);
        ASSERT_TRUE(ok);
        wire.insert(wire.end(), piece.begin(), piece.end());
        k.keys.insert(k.keys.end(), {4, 5});
    }
    k.list = {static_cast<int>(k.keys.size()), k.keys.data(), nullptr};
    Recv got(k, 34);
    ASSERT_TRUE(got.decode(wire));
    ASSERT_EQ(got.r.numExHosts, 2);
    EXPECT_STREQ(got.r.exHosts[0], "h20");
    EXPECT_STREQ(got.r.exHosts[1], "h21");
}

TEST(JobQueryReplyFrame, EmptyKeyListCarriesOnlyTheExtension) {
    Sent sent;
    Keys none{};
    ZQVHeader out{};
    bool ok = false;
    Bytes b = encodeFrame(none, &sent.r, 34, &ok, 0, &out);
    ASSERT_TRUE(ok);
    EXPECT_NE(out.reserved0 & JQR_HDR_EXT, 0);
    EXPECT_FALSE(b.empty());

    // A version-34 peer without the flag sent nothing.
    {
        Recv got(none, 34, 0);
        unsigned pos = 1;
        ASSERT_TRUE(got.decode(b, &pos));
        EXPECT_EQ(pos, 0u);
        EXPECT_EQ(got.r.ext.numReqSlot, 0);
    }
    for (auto [version, flags] : {std::pair{34, JQR_HDR_EXT}, std::pair{35, 0u}}) {
        Recv got(none, version, flags);
        unsigned pos = 0;
        ASSERT_TRUE(got.decode(b, &pos));
        EXPECT_EQ(pos, b.size());
        EXPECT_EQ(got.r.ext.numReqSlot, 4);
        ASSERT_EQ(got.r.ext.sigExt.numkvs, 1);
        EXPECT_STREQ(got.r.ext.sigExt.kvs[0].value, "admin");
        ASSERT_NE(got.r.ext.gpuAlloc, nullptr);
        // A cut extension fails and leaves it released.
        Recv cut(none, version, flags);
        EXPECT_FALSE(cut.decode(b, b.size() - 4));
        EXPECT_EQ(cut.r.ext.gpuAlloc, nullptr);
    }
}

// ---- Every key at once ----

TEST(JobQueryReplyFrame, EveryKeyRoundTripsAndEveryCutFailsCleanly) {
    for (int version : {34, 35}) {
        SCOPED_TRACE(version);
        Sent sent;
        Keys k = Keys::all();
        bool ok = false;
        Bytes b = encodeFrame(k, &sent.r, version, &ok);
        ASSERT_TRUE(ok);
        // The sender's usage items, messages and limits are as they were.
        EXPECT_EQ(sent.r.numHostRusage, 1);
        EXPECT_EQ(sent.r.numExtMsgs, 1);

        Recv got(k, version);
        unsigned pos = 0;
        ASSERT_TRUE(got.decode(b, &pos));
        EXPECT_EQ(pos, b.size());
        const jobInfoReply &r = got.r;
        EXPECT_EQ(r.jobId, sent.r.jobId);
        EXPECT_STREQ(r.user, "alice");
        EXPECT_STREQ(got.s.jobName, "job1");
        ASSERT_EQ(r.numExHosts, 2);
        EXPECT_STREQ(r.exHosts[1], "hostB");
        EXPECT_EQ(r.srcJobId, 77);
        EXPECT_EQ(r.dstJobId, sent.r.dstJobId);
        ASSERT_NE(r.vmInfo, nullptr);
        EXPECT_STREQ(r.vmInfo->provisionReq, "vmreq");
        EXPECT_EQ(r.avgMem, 500);
        EXPECT_EQ(r.maxMem, 3000000000LL);  // key 100 after key 40's 0
        EXPECT_STREQ(r.dstCluster, "dst");
        ASSERT_EQ(r.numHostRusage, 1);
        EXPECT_EQ(r.hostRusage[0].mem, 4096);
        EXPECT_EQ(r.runRusage.nthreads, 8);
        EXPECT_EQ(r.resizeMin, 2);
        ASSERT_EQ(r.numAllocSlots, 1);
        ASSERT_NE(r.estResults, nullptr);
        EXPECT_STREQ(r.estResults->estJobAlloc, "hostA");
        ASSERT_NE(r.pendingReasonInfo, nullptr);
        EXPECT_EQ(r.pendingReasonInfo->strTableId, 6);
        ASSERT_EQ(r.numExtMsgs, 1);
        EXPECT_STREQ(r.extMsgs[0]->desc, "hostA:gpus=0");
        ASSERT_NE(r.ext.gpuAlloc, nullptr);
        EXPECT_EQ(r.ext.numReqSlot, 4);
        EXPECT_EQ(r.ext.futureAlloc.allocStartTime, 1800000000);
        EXPECT_STREQ(r.containerName, "r-text");
        EXPECT_STREQ(got.s.command, "sleep 60");
        EXPECT_EQ(got.s.options, 0x80000001u);
        EXPECT_STREQ(got.s.network.protocols, "mpi");
        EXPECT_EQ(got.s.rLimits[10], 32);
        EXPECT_EQ(got.s.rLimits[0], -1);
        EXPECT_EQ(got.s.rLimits64[0], 5000000000LL);
        ASSERT_EQ(got.s.numAskedHosts, 1);
        EXPECT_STREQ(got.s.askedHosts[0], "hostC");
        for (unsigned id : {1025u, 1030u, 1031u, 1032u, 1033u, 1021u, 1060u, 1042u, 1098u})
            EXPECT_STREQ(findIdValue(got.s.submitExt, id), ("v" + std::to_string(id)).c_str())
                << id;

        // Every cut fails the record, also one inside the signal extension
        // that a current peer sends once more at the end.
        for (size_t n = 0; n < b.size(); n += 4) {
            Recv cut(k, version);
            EXPECT_FALSE(cut.decode(b, n)) << "cut at " << n;
        }
    }
}

// Each fetch decodes into the same record after releasing the previous
// job; the estimate and GPU record that every decode attaches, the lists
// and the usage items are released each time.
TEST(JobQueryReplyFrame, DecodingJobAfterJobReleasesThePrevious) {
    Sent sent;
    Keys k{0, 4, 5, 33, 70, 71, 72, 91, 94, 11, 58, 78, 73, 89};
    bool ok = false;
    Bytes b = encodeFrame(k, &sent.r, 35, &ok);
    ASSERT_TRUE(ok);
    Recv got(k, 35);
    for (int job = 0; job < 3; job++) {
        freeJobInfoQueryReply(&got.frame, &got.hdr);
        EXPECT_EQ(got.r.estResults, nullptr);
        EXPECT_EQ(got.r.ext.gpuAlloc, nullptr);
        EXPECT_EQ(got.r.exHosts, nullptr);
        EXPECT_EQ(got.r.allocSlots, nullptr);
        EXPECT_EQ(got.r.hostRusage, nullptr);
        EXPECT_EQ(got.r.extMsgs, nullptr);
        EXPECT_EQ(got.r.vmInfo, nullptr);
        EXPECT_EQ(got.r.pendingReasonInfo, nullptr);
        EXPECT_EQ(got.s.submitExt, nullptr);  // no value of the last job stays
        ASSERT_TRUE(got.decode(b));
        EXPECT_STREQ(findIdValue(got.s.submitExt, 1025), "v1025");
        EXPECT_STREQ(findIdValue(got.s.submitExt, 1030), "v1030");
        ASSERT_NE(got.r.estResults, nullptr);
        ASSERT_NE(got.r.ext.gpuAlloc, nullptr);
        EXPECT_EQ(got.r.numExHosts, 2);
    }
    // A second release in a row finds nothing left to release.
    freeJobInfoQueryReply(&got.frame, &got.hdr);
}

TEST(JobQueryReplyFrame, MissingPiecesFailWithoutCrashing) {
    Keys k{1};
    jobInfoReply r{};
    jobInfoQueryReply noList{nullptr, &r};
    jobInfoQueryReply noReply{&k.list, nullptr};
    ZQVHeader h = hdrOf(34);
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_jobInfoQueryReply(x, &noList, &h); }, &ok);
    EXPECT_FALSE(ok);
    encodeWith([&](XDR *x) { return xdr_jobInfoQueryReply(x, &noReply, &h); }, &ok);
    EXPECT_FALSE(ok);
    Keys holey{1};
    holey.list.fields = nullptr;
    jobInfoQueryReply frame{&holey.list, &r};
    encodeWith([&](XDR *x) { return xdr_jobInfoQueryReply(x, &frame, &h); }, &ok);
    EXPECT_FALSE(ok);
    freeJobInfoQueryReply(nullptr, &h);
}

}  // namespace

// ---- One pass over a memory stream ----

// Every key once, counts before their lists, without the second key of a
// member and without the signal extension a current peer sends again: a
// list whose routines run back to back, which a memory stream decodes in
// one pass.  Below version 26 the source cluster, and below 25 the
// virtual-machine record, are sent but not read, so a record with them
// does not come back whole: they are left out there.
Keys plainKeys(int version) {
    Keys k{};
    for (int key = 0; key < JOBINFO_NUM_FIELDS; key++)
        if (key != 9 && key != 30 && key != 84 && key != 86 && key != 95 &&
            (key != 8 || version >= 26) && (key != 11 || version >= 25))
            k.keys.push_back(key);
    k.list.numFields = static_cast<int>(k.keys.size());
    k.list.fields = k.keys.data();
    return k;
}

// fn on a stdio decode stream over the first n bytes (n > 0): a stream that
// is not a memory stream, so the frame runs every key's routine.
bool decodeStdio(const Bytes &bytes, size_t n, const XdrFn &fn, unsigned *pos = nullptr) {
    std::vector<unsigned char> copy(bytes.begin(), bytes.begin() + static_cast<long>(n));
    FILE *f = fmemopen(copy.data(), n, "rb");
    if (f == nullptr)
        return false;
    XDR xdrs;
    xdrstdio_create(&xdrs, f, XDR_DECODE);
    const bool ok = fn(&xdrs);
    if (pos != nullptr)
        *pos = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    std::fclose(f);
    return ok;
}

// The record re-encoded as it was sent.
Bytes resent(Keys &k, Recv &got, int version) {
    got.r.recipientVersion = version;
    bool ok = false;
    Bytes b = encodeFrame(k, &got.r, version, &ok);
    EXPECT_TRUE(ok);
    return b;
}

// The one pass gives what the routines give, at the versions where keys
// change form (24 the short submission, 26 the source cluster, 34 the usage
// pairs), for records whose every member it can take and records with a
// usage pair, a virtual-machine record and usage items it leaves to the
// routines; the stream stops at the same place, and a record cut anywhere
// fails both ways.  The routines run on the same bytes after a key more
// at the list's start (a member listed twice), which the frame decodes key
// by key.
TEST(JobQueryReplyFrame, OnePassDecodesAsTheRoutines) {
    for (int version : {24, 25, 26, 33, 34, 35}) {
        Keys k = plainKeys(version);
        Keys twice = plainKeys(version);
        twice.keys.insert(twice.keys.begin(), 9);
        twice.list.numFields = static_cast<int>(twice.keys.size());
        twice.list.fields = twice.keys.data();
        for (bool extras : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << " extras " << extras);
            Sent sent;
            if (extras) {
                sent.r.runRusage.numKVP = 1;
                sent.r.runRusage.kvps = pairs({{"GPU_MEM", "512"}});
            } else {
                freeTimedStrLists(sent.r.vmInfo);
                sent.r.vmInfo = nullptr;
                xdr_freeWith_(xdr_jRusageItem, &sent.r.hostRusage[0], nullptr);
                free(sent.r.hostRusage);
                sent.r.hostRusage = nullptr;
                sent.r.numHostRusage = 0;
            }
            bool ok = false;
            Bytes b = encodeFrame(twice, &sent.r, version, &ok);
            ASSERT_TRUE(ok);
            const Bytes plain(b.begin() + 4, b.end());  // the bytes of the plain list
            // Twice in place: the first one keeps the empty usage pairs the
            // second takes without the engine.
            for (int round = 0; round < 2; round++) {
                Recv fast(k, version);
                Recv slow(twice, version);
                unsigned fastPos = 0;
                unsigned slowPos = 0;
                ASSERT_TRUE(fast.decode(plain, &fastPos));
                ASSERT_TRUE(slow.decode(b, &slowPos));
                EXPECT_EQ(fastPos, plain.size());
                EXPECT_EQ(slowPos, b.size());
                EXPECT_EQ(fast.r.runRusage.numKVP, extras && version >= 34 ? 1 : 0);
                ASSERT_EQ(fast.r.numExHosts, 2);
                for (int i = 0; i < 2; i++)
                    EXPECT_EQ(std::memcmp(fast.r.exHosts[i], slow.r.exHosts[i], JOBREC_HOST_SLOT),
                              0);
                EXPECT_EQ(fast.r.srcJobId, slow.r.srcJobId);
                EXPECT_EQ(fast.r.dstJobId, slow.r.dstJobId);
                EXPECT_EQ(fast.s.submitTime, slow.s.submitTime);
                EXPECT_EQ(resent(k, fast, version), resent(k, slow, version));
            }
            for (size_t n = 0; n < plain.size(); n++) {
                Recv fast(k, version);
                Recv slow(twice, version);
                ASSERT_FALSE(fast.decode(plain, n)) << "cut at " << n;
                ASSERT_FALSE(slow.decode(b, n + 4)) << "cut at " << n;
            }
        }
    }
}

// A stream that is not a memory stream runs the routines of the list.
TEST(JobQueryReplyFrame, OtherStreamsRunTheRoutines) {
    const int version = 33;  // the usage pairs need a memory stream
    Keys k = plainKeys(version);
    Sent sent;
    bool ok = false;
    Bytes b = encodeFrame(k, &sent.r, version, &ok);
    ASSERT_TRUE(ok);
    Recv mem(k, version);
    Recv other(k, version);
    ASSERT_TRUE(mem.decode(b));
    unsigned pos = 0;
    ASSERT_TRUE(decodeStdio(
        b, b.size(), [&](XDR *x) { return xdr_jobInfoQueryReply(x, &other.frame, &other.hdr); },
        &pos));
    EXPECT_EQ(pos, b.size());
    EXPECT_EQ(resent(k, mem, version), resent(k, other, version));
    Recv cut(k, version);
    EXPECT_FALSE(decodeStdio(
        b, b.size() - 1, [&](XDR *x) { return xdr_jobInfoQueryReply(x, &cut.frame, &cut.hdr); }));
}

// As a listing reads: record after record decoded in one pass into the
// reader's record-text arena and released inside its scope.  The host
// slots, their array and the texts go with the arena's reset; a cell the
// host-group fill replaced by a block of its own is given back; the
// submission's host goes back to the caller's buffer, emptied.
// The default listing's members as a release leaves them: its texts and
// hosts gone, the submission host the caller's (fromHost) or none.
void expectListingReleased(const jobInfoReply &r, const submitReq &s, const char *fromHost) {
    EXPECT_EQ(r.user, nullptr);
    EXPECT_EQ(r.srcCluster, nullptr);
    EXPECT_EQ(r.exHosts, nullptr);
    EXPECT_EQ(r.numExHosts, 0);
    EXPECT_EQ(s.jobName, nullptr);
    EXPECT_EQ(s.queue, nullptr);
    EXPECT_EQ(s.fromHost, fromHost);
}

TEST(JobQueryReplyFrame, OnePassRecordsGoWithTheirTextArena) {
    Keys k{0, 2, 1, 3, 4, 5, 6, 7, 8, 10};  // the default listing's keys
    Sent sent;
    bool ok = false;
    Bytes b = encodeFrame(k, &sent.r, 35, &ok);
    ASSERT_TRUE(ok);
    PoolTextArena arena;
    jobInfoReply r{};
    submitReq s{};
    r.submit = &s;
    char callerHost[SUBREQ_HOST_LEN + 1] = "old";
    s.fromHost = callerHost;
    jobInfoQueryReply frame{&k.list, &r};
    ZQVHeader h = hdrOf(35);
    for (int job = 0; job < 3; job++) {
        SCOPED_TRACE(job);
        PoolRecordTexts scope(&arena, false);
        {
            PoolRecordTexts decoding(&arena, true);
            ASSERT_TRUE(decodeAll(b, [&](XDR *x) { return xdr_jobInfoQueryReply(x, &frame, &h); }));
        }
        EXPECT_STREQ(r.user, "alice");
        EXPECT_STREQ(s.jobName, "job1");
        EXPECT_STREQ(s.fromHost, "subhost");
        EXPECT_NE(s.fromHost, callerHost);
        ASSERT_EQ(r.numExHosts, 2);
        EXPECT_STREQ(r.exHosts[1], "hostB");
        if (job == 2) {
            r.exHosts[0] = static_cast<char *>(poolMalloc(JOBREC_HOST_SLOT));
            std::strcpy(r.exHosts[0], "group1");
        }
        freeJobInfoQueryReply(&frame, &h);
        expectListingReleased(r, s, callerHost);
        EXPECT_EQ(callerHost[0], '\0');
        poolResetRecordTexts(&arena);
    }
}

// The key routines in free mode over the list, as the frame's free mode
// runs them: the record a release must leave.
void releaseByRoutines(const Keys &k, Recv *rv) {
    XDR x{};
    x.x_op = XDR_FREE;
    for (int key : k.keys) {
        jobInfoFieldProc proc = key == JOBINFO_FIELD_GPU_ALLOC && (rv->hdr.reserved0 & 0x200) != 0
                                    ? xdr_jobInfoReply_gpuAllocComplex
                                    : jobInfoFieldProcOf(key);
        if (proc != nullptr)
            (void)proc(&x, &rv->r, &rv->hdr);
    }
    if (codecHasFlagField_(&rv->hdr, JQR_HDR_SIG_AGAIN))
        (void)jobInfoFieldProcOf(JOBINFO_FIELD_SIG_EXT)(&x, &rv->r, &rv->hdr);
}

// The members of a released record, the submission's extension list by
// its entries (each record has a list of its own).
void expectSameRelease(const Recv &a, const Recv &b) {
    jobInfoReply ra = a.r;
    jobInfoReply rb = b.r;
    ra.submit = rb.submit = nullptr;
    submitReq sa = a.s;
    submitReq sb = b.s;
    sa.submitExt = sb.submitExt = nullptr;
    EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0);
    EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
    const int na = a.s.submitExt != nullptr ? a.s.submitExt->count : 0;
    const int nb = b.s.submitExt != nullptr ? b.s.submitExt->count : 0;
    EXPECT_EQ(na, nb);
}

// A listing releases its record with the plan its decode made, without a
// free stream: the record is left as the key routines leave it, after a
// whole record and after a record cut anywhere, for the headers that
// change the plan (the trailing signal extension at 34 with its flag and
// from 35, the short submission from 24, the source fields from 26).
TEST(JobQueryReplyFrame, PlannedReleaseLeavesWhatTheRoutinesLeave) {
    struct Case {
        int version;
        unsigned reserved0;
    };
    for (Case c :
         {Case{24, 0}, Case{26, 0}, Case{34, 0}, Case{34, JQR_HDR_SIG_AGAIN}, Case{35, 0}}) {
        for (bool listing : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "version " << c.version << " flags " << c.reserved0
                                              << (listing ? " listing keys" : " plain keys"));
            Keys k = listing ? Keys{0, 2, 1, 3, 4, 5, 6, 7, 8, 10} : plainKeys(c.version);
            Sent sent;
            bool ok = false;
            const Bytes b = encodeFrame(k, &sent.r, c.version, &ok, c.reserved0);
            ASSERT_TRUE(ok);
            for (size_t n = 0; n <= b.size(); n++) {
                Recv planned(k, c.version, c.reserved0);
                Recv routines(k, c.version, c.reserved0);
                // Below 26 the source cluster is sent but not read: a record
                // cut inside it is whole.
                const bool whole = planned.decode(b, n);
                ASSERT_EQ(routines.decode(b, n), whole) << "cut at " << n;
                if (n == b.size()) {
                    ASSERT_TRUE(whole);
                }
                freeJobInfoQueryReply(&planned.frame, &planned.hdr);
                releaseByRoutines(k, &routines);
                expectSameRelease(planned, routines);
                if (testing::Test::HasFailure())
                    FAIL() << "cut at " << n;
            }
        }
    }
}

// One key list, record after record under headers that differ in what the
// plan holds: each record is decoded as the routines decode it under its
// own header (the same members, the same stop), not as the plan of the
// record before.
TEST(JobQueryReplyFrame, EachRecordIsDecodedUnderItsOwnHeader) {
    struct Case {
        int version;
        unsigned reserved0;
    };
    const Case order[] = {{34, 0}, {34, JQR_HDR_SIG_AGAIN}, {35, 0},   {34, 0}, {25, 0}, {26, 0},
                          {35, 0}, {34, JQR_HDR_SIG_AGAIN}, {24, 0x2}, {23, 0}, {35, 0}};
    Keys k{0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
    for (const Case &c : order) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << " flags " << c.reserved0);
        Sent sent;
        // The encoder writes the submission in the form of the recipient's
        // version (whole below 24).
        sent.r.recipientVersion = c.version;
        bool ok = false;
        const Bytes b = encodeFrame(k, &sent.r, c.version, &ok, c.reserved0);
        ASSERT_TRUE(ok);
        Recv mem(k, c.version, c.reserved0);
        Recv other(k, c.version, c.reserved0);
        unsigned memPos = 0;
        unsigned otherPos = 0;
        ASSERT_TRUE(mem.decode(b, &memPos));
        ASSERT_TRUE(decodeStdio(
            b, b.size(), [&](XDR *x) { return xdr_jobInfoQueryReply(x, &other.frame, &other.hdr); },
            &otherPos));
        EXPECT_EQ(memPos, otherPos);
        EXPECT_EQ(otherPos, c.version >= 26 ? b.size() : b.size() - 12);  // srcCluster unread
        EXPECT_EQ(mem.r.ext.sigExt.numkvs, other.r.ext.sigExt.numkvs);
        EXPECT_STREQ(mem.r.user, other.r.user);
        EXPECT_STREQ(mem.s.jobName, other.s.jobName);
        EXPECT_STREQ(mem.s.fromHost, other.s.fromHost);
        ASSERT_EQ(mem.r.numExHosts, other.r.numExHosts);
        if (c.version >= 26) {
            EXPECT_EQ(resent(k, mem, c.version), resent(k, other, c.version));
        }
        // A record one byte short of what is read fails under every header.
        Recv cut(k, c.version, c.reserved0);
        EXPECT_FALSE(cut.decode(b, otherPos - 1));
    }
}

// Host lists of other lengths record after record, decoded in one pass
// into the reader's arena with the plan's release between, as a listing
// reads them: each record's slots are those the routines decode from the
// same bytes, whether its list is longer or shorter than the one before,
// and a record cut inside its slots fails as the routines fail.  A slot
// written past its array, or an array lost or given back twice, shows up
// under the sanitizers.
TEST(JobQueryReplyFrame, HostListsOfOtherLengthsRecordAfterRecord) {
    Keys k{0, 2, 1, 3, 4, 5, 6, 7, 8, 10};  // the default listing's keys
    PoolTextArena arena;
    jobInfoReply r{};
    submitReq s{};
    r.submit = &s;
    jobInfoQueryReply frame{&k.list, &r};
    ZQVHeader h = hdrOf(35);
    for (int hosts : {1, 3, 2, 0, 6, 6, 1, 9, 4}) {
        for (bool cut : {false, true}) {
            SCOPED_TRACE(::testing::Message() << hosts << " hosts" << (cut ? ", cut" : ""));
            Sent sent;
            for (int i = 0; i < sent.r.numExHosts; i++) free(sent.r.exHosts[i]);
            free(sent.r.exHosts);
            sent.r.numExHosts = hosts;
            sent.r.exHosts = static_cast<char **>(calloc(hosts > 0 ? hosts : 1, sizeof(char *)));
            for (int i = 0; i < hosts; i++)
                sent.r.exHosts[i] = replySlot(("host" + std::to_string(i * 7)).c_str());
            bool ok = false;
            const Bytes b = encodeFrame(k, &sent.r, 35, &ok);
            ASSERT_TRUE(ok);
            // Inside the last slot: the suspension reasons, source job ID,
            // source cluster ("r-text") and provisioning come after it.
            const size_t n = cut ? b.size() - 28 - 2 : b.size();
            Recv routines(k, 35);
            const bool whole = decodeStdio(
                b, n, [&](XDR *x) { return xdr_jobInfoQueryReply(x, &routines.frame, &h); });
            EXPECT_EQ(whole, !cut);
            PoolRecordTexts scope(&arena, false);
            bool got;
            {
                PoolRecordTexts decoding(&arena, true);
                got =
                    decodeWith(b, n, [&](XDR *x) { return xdr_jobInfoQueryReply(x, &frame, &h); });
            }
            EXPECT_EQ(got, whole);
            if (got) {
                ASSERT_EQ(r.numExHosts, hosts);
                for (int i = 0; i < hosts; i++)
                    EXPECT_EQ(std::memcmp(r.exHosts[i], routines.r.exHosts[i], JOBREC_HOST_SLOT),
                              0);
                EXPECT_EQ(resent(k, routines, 35), [&] {
                    Recv copy(k, 35);
                    copy.r = r;
                    copy.r.submit = &copy.s;
                    copy.s = s;
                    Bytes again = resent(k, copy, 35);
                    copy.r = jobInfoReply{};
                    copy.r.submit = &copy.s;
                    copy.s = submitReq{};
                    return again;
                }());
            }
            freeJobInfoQueryReply(&frame, &h);
            EXPECT_EQ(r.exHosts, nullptr);
            EXPECT_EQ(r.numExHosts, 0);
            poolResetRecordTexts(&arena);
        }
    }
}

// A listing's records decoded with the note and released by it, host lists
// of other lengths one after the other (longer and shorter than the arrays
// kept between records): each record's slots are those the routines decode
// from the same bytes, and the release leaves no slot behind.  A slot
// written past its array shows up under the sanitizers.
TEST(JobQueryReplyFrame, NotedRecordsWithHostListsOfOtherLengths) {
    Keys k{0, 2, 1, 3, 4, 5, 6, 7, 8, 10};  // the default listing's keys
    PoolTextArena arena;
    jobInfoReply r{};
    submitReq s{};
    r.submit = &s;
    jobInfoQueryReply frame{&k.list, &r};
    // Version 34 without the flag: no signal extension after the keys.
    ZQVHeader h = hdrOf(34);
    // The listing's reader keeps the plan and the spare host-slot array.
    jobDecodeReader reader;
    codecReaderScope_ bound(&reader);
    for (int hosts : {1, 8, 3, 9, 0, 12, 2, 12, 13, 1, 8}) {
        SCOPED_TRACE(::testing::Message() << hosts << " hosts");
        Sent sent;
        for (int i = 0; i < sent.r.numExHosts; i++) free(sent.r.exHosts[i]);
        free(sent.r.exHosts);
        sent.r.numExHosts = hosts;
        sent.r.exHosts = static_cast<char **>(calloc(hosts > 0 ? hosts : 1, sizeof(char *)));
        for (int i = 0; i < hosts; i++)
            sent.r.exHosts[i] = replySlot(("node" + std::to_string(i * 11)).c_str());
        bool ok = false;
        const Bytes b = encodeFrame(k, &sent.r, 34, &ok);
        ASSERT_TRUE(ok);
        Recv routines(k, 34);
        ASSERT_TRUE(decodeStdio(
            b, b.size(), [&](XDR *x) { return xdr_jobInfoQueryReply(x, &routines.frame, &h); }));
        PoolRecordTexts scope(&arena, false);
        jobInfoQueryDecodeNote note{};
        bool got;
        {
            PoolRecordTexts decoding(&arena, true);
            got = decodeWith(b, b.size(), [&](XDR *x) {
                return decodeJobInfoQueryReplyNoted_(x, &frame, &h, &note);
            });
        }
        ASSERT_TRUE(got);
        EXPECT_NE(note.plan, 0u);
        ASSERT_EQ(r.numExHosts, hosts);
        for (int i = 0; i < hosts; i++)
            EXPECT_EQ(std::memcmp(r.exHosts[i], routines.r.exHosts[i], JOBREC_HOST_SLOT), 0);
        // A host-group copy in a cell goes back with the release.
        if (hosts > 1) {
            r.exHosts[1] = static_cast<char *>(poolMalloc(JOBREC_HOST_SLOT));
            std::strcpy(r.exHosts[1], "group1");
        }
        ASSERT_TRUE(releaseNotedJobInfoQueryReply_(&frame, &h, &note));
        EXPECT_EQ(r.exHosts, nullptr);
        EXPECT_EQ(r.numExHosts, 0);
        EXPECT_EQ(r.user, nullptr);
        EXPECT_EQ(s.jobName, nullptr);
        poolResetRecordTexts(&arena);
    }
}

// A listing's record decoded with the note whatever the reader's arena has
// left before it: no chunk yet, room to spare, room for only a few texts (the
// record's texts and slots go on in a new chunk), or a record too long to
// be sure of the room at all (a user name longer than the pool's largest
// block).  Each gives the texts and slots sent, and the noted release
// leaves the members empty; a text or slot written past its bytes shows up
// under the sanitizers.
TEST(JobQueryReplyFrame, NotedRecordsWhateverRoomTheArenaHasLeft) {
    struct Case {
        const char *name;
        std::size_t room;        // about the bytes left free in the arena's chunk
        std::size_t userLength;  // 0: "alice"
        int hosts;
    };
    const std::size_t noChunk = SIZE_MAX;
    const std::size_t spare = block_pool_detail::kFirstTextChunk;
    const Case cases[] = {
        {"no chunk yet", noChunk, 0, 3},      {"room to spare", spare, 0, 3},
        {"room for a few texts", 48, 0, 3},   {"room for the texts, not the slots", 160, 0, 6},
        {"long user name", noChunk, 9000, 2}, {"long user name, little room", 48, 9000, 2},
    };
    Keys k{0, 2, 1, 3, 4, 5, 6, 7, 8, 10};  // the default listing's keys
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sent sent;
        const std::string user = c.userLength > 0 ? std::string(c.userLength, 'u') : "alice";
        free(sent.r.user);
        sent.r.user = strdup(user.c_str());
        for (int i = 0; i < sent.r.numExHosts; i++) free(sent.r.exHosts[i]);
        free(sent.r.exHosts);
        sent.r.numExHosts = c.hosts;
        sent.r.exHosts = static_cast<char **>(calloc(c.hosts, sizeof(char *)));
        std::vector<std::string> hosts;
        for (int i = 0; i < c.hosts; i++) {
            hosts.push_back("exec-node-" + std::to_string(i * 13));
            sent.r.exHosts[i] = replySlot(hosts.back().c_str());
        }
        bool ok = false;
        // Version 34 without the flag: no signal extension after the keys.
        const Bytes b = encodeFrame(k, &sent.r, 34, &ok);
        ASSERT_TRUE(ok);

        PoolTextArena arena;
        jobDecodeReader reader;
        codecReaderScope_ bound(&reader);
        jobInfoReply r{};
        submitReq s{};
        r.submit = &s;
        jobInfoQueryReply frame{&k.list, &r};
        ZQVHeader h = hdrOf(34);
        PoolRecordTexts scope(&arena, false);
        jobInfoQueryDecodeNote note{};
        bool got;
        {
            PoolRecordTexts decoding(&arena, true);
            // Texts of the arena's chunk taken until about the room is left.
            if (c.room != noChunk) {
                ASSERT_NE(poolRecordText(1), nullptr);
                for (std::size_t free = arena.end - arena.next; free > c.room + 32;
                     free = arena.end - arena.next)
                    ASSERT_NE(poolRecordText(std::min<std::size_t>(free - c.room - 16, 4096)),
                              nullptr);
            }
            got = decodeWith(b, b.size(), [&](XDR *x) {
                return decodeJobInfoQueryReplyNoted_(x, &frame, &h, &note);
            });
        }
        ASSERT_TRUE(got);
        EXPECT_NE(note.plan, 0u);
        EXPECT_EQ(r.user, user);
        EXPECT_STREQ(s.jobName, "job1");
        EXPECT_STREQ(s.queue, "normal");
        EXPECT_STREQ(s.fromHost, "subhost");
        EXPECT_STREQ(r.srcCluster, "r-text");
        ASSERT_EQ(r.numExHosts, c.hosts);
        for (int i = 0; i < c.hosts; i++) {
            char slot[JOBREC_HOST_SLOT] = {};
            std::memcpy(slot, hosts[i].data(), hosts[i].size());
            EXPECT_EQ(std::memcmp(r.exHosts[i], slot, JOBREC_HOST_SLOT), 0) << "slot " << i;
        }
        ASSERT_TRUE(releaseNotedJobInfoQueryReply_(&frame, &h, &note));
        expectListingReleased(r, s, nullptr);
        poolResetRecordTexts(&arena);
    }
}

// A listing's record whose submission still holds a job name when it is
// decoded: the pass leaves the submission to its routine (which releases
// the old name) and goes on with the keys after it.  The record is the one
// the routines decode, the note tells the release to walk the routines,
// and nothing is lost.
TEST(JobQueryReplyFrame, ListingRecordWithAnOldJobNameTakesTheRoutine) {
    Keys k{0, 2, 1, 3, 4, 5, 6, 7, 8, 10};  // the default listing's keys
    Sent sent;
    bool ok = false;
    const Bytes b = encodeFrame(k, &sent.r, 34, &ok);
    ASSERT_TRUE(ok);
    jobDecodeReader reader;
    codecReaderScope_ bound(&reader);
    PoolTextArena arena;
    PoolRecordTexts scope(&arena, false);
    Recv noted(k, 34);
    noted.s.jobName = strdup("old-job");
    Recv routines(k, 34);
    ASSERT_TRUE(decodeStdio(b, b.size(), [&](XDR *x) {
        return xdr_jobInfoQueryReply(x, &routines.frame, &routines.hdr);
    }));
    jobInfoQueryDecodeNote note{};
    unsigned pos = 0;
    {
        // A chunk with room to spare, as a listing's reader has.
        PoolRecordTexts decoding(&arena, true);
        ASSERT_NE(poolRecordText(1), nullptr);
        ASSERT_TRUE(decodeWith(
            b, b.size(),
            [&](XDR *x) {
                return decodeJobInfoQueryReplyNoted_(x, &noted.frame, &noted.hdr, &note);
            },
            &pos));
    }
    EXPECT_EQ(pos, b.size());
    EXPECT_EQ(note.plan, 0u);
    EXPECT_STREQ(noted.s.jobName, "job1");
    EXPECT_STREQ(noted.s.queue, "normal");
    EXPECT_STREQ(noted.r.user, "alice");
    EXPECT_EQ(noted.r.suspReasons, 0x40);
    EXPECT_EQ(noted.r.provisioning, 1);
    ASSERT_EQ(noted.r.numExHosts, 2);
    EXPECT_STREQ(noted.r.exHosts[1], "hostB");
    EXPECT_EQ(resent(k, noted, 34), resent(k, routines, 34));
    EXPECT_FALSE(releaseNotedJobInfoQueryReply_(&noted.frame, &noted.hdr, &note));
}
