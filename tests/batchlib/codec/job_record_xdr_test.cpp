// Full job record codec: hand-written records of older peers, round trips
// at every version gate, the compact form, the memory keys, the usage items,
// the reason codes of shared-reason jobs, the version-34 flag tail and every
// cut of a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/fakes/log_capture.h"

namespace {

// A submission request whose every text is a heap "" (so it encodes).
submitReq *newSubmit() {
    // calloc leaves every number 0 and every pointer null, so a member the loop below does not
    // list stays empty. The caller owns the result: it goes back through clearSubmitReq and then
    // free, or with the record that holds it.
    auto *s = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
    // The list holds the addresses of the members, so that each gets a strdup copy of its own. No
    // two members share a block, and a test can free one text and put another in its place, as
    // SentRecord does with chkpntDir.
    for (char **p : {&s->jobName,       &s->queue,
                     &s->resReq,        &s->hostSpec,
                     &s->dependCond,    &s->timeEvent,
                     &s->subHomeDir,    &s->inFile,
                     &s->outFile,       &s->errFile,
                     &s->command,       &s->inFileSpool,
                     &s->commandSpool,  &s->chkpntDir,
                     &s->jobFile,       &s->fromHost,
                     &s->cwd,           &s->preExecCmd,
                     &s->mailUser,      &s->projectName,
                     &s->loginShell,    &s->schedHostType,
                     &s->userGroup,     &s->exceptList,
                     &s->rsvId,         &s->extsched,
                     &s->warningAction, &s->jobGroup,
                     &s->sla,           &s->licenseProject,
                     &s->app,           &s->apsString,
                     &s->postExecCmd,   &s->requeueEValues,
                     &s->notifyCmd,     &s->jobDescription,
                     &s->flow_id,       &s->subcwd,
                     &s->outdir,        &s->vyqTmpls,
                     &s->vyqVmActions,  &s->allocHostfilePath,
                     &s->dataGrp})
        *p = strdup("");
    // The one text that is not empty, so that a decoded submission can be told from a blank one.
    free(s->jobName);
    s->jobName = strdup("job1");
    // The 32-bit limits are sent from these 64-bit ones, so an untouched limit goes out as -1
    // rather than 0; the wire-order test relies on this for rLimits[3].
    for (auto &l : s->rLimits64) l = -1;
    return s;
}

// Builds an array of fixed-size heap slots, the form in which the record keeps host names. The
// array has exactly one entry per name and no null at its end, so the caller has to set the
// matching count in the record. An empty list would give a count of 0.
char **hostList(std::initializer_list<const char *> names) {
    auto **a = static_cast<char **>(calloc(names.size(), sizeof(char *)));
    int i = 0;
    for (const char *n : names) {
        // strcpy checks nothing: a name and its terminator must fit in JOBREC_HOST_SLOT bytes. The
        // longest name used here has 64 characters and so needs 65 bytes.
        a[i] = static_cast<char *>(calloc(1, JOBREC_HOST_SLOT));
        std::strcpy(a[i++], n);
    }
    return a;
}

// Takes a slot list out of a record before it is encoded. Pointer and count are cleared together,
// so the encoder sends an empty list and the record's own release later finds nothing to free
// twice. A null array is accepted whatever the count says.
void freeSlotsForTest(char ***slots, std::int32_t *count) {
    for (int i = 0; *slots != nullptr && i < *count; i++) free((*slots)[i]);
    free(*slots);
    *slots = nullptr;
    *count = 0;
}

// A record to encode: every required text set.
struct SentRecord {
    // Value-initialised, so all that the constructor does not set, such as firstJobId, the usage
    // items or the external messages, is 0 or null.
    jobInfoReply r{};
    // These three arrays are part of the fixture, not of the heap, and the record points into
    // them. A test can change a value after construction, as with second.sched[0], but the fixture
    // must not be copied: the copy's record would still point into the original.
    std::int32_t codes[3] = {11, 22, 33};
    float sched[2] = {1.5f, 2.5f};
    float stop[2] = {3.5f, 4.5f};

    SentRecord() {
        // The array index is kept in the upper 32 bits and the job number in the lower: 5 and 1234
        // give 21474837714. An index other than 0 shows whether a version carries it, since a peer
        // before version 8 gets 1234 alone.
        r.jobId = (std::int64_t{5} << 32) | 1234;
        r.status = 4;
        r.numReasonCodes = 3;
        r.reasonCodes = codes;
        r.startTime = 1000;
        r.endTime = 2000;
        r.cpuTime = 1.25f;
        r.numExHosts = 2;
        r.exHosts = hostList({"hostA", "hostB"});
        r.numLoadIndices = 2;
        r.loadSched = sched;
        r.loadStop = stop;
        r.userId = 501;
        r.user = strdup("alice");
        r.execUserId = 502;
        r.exitStatus = 3;
        r.execHome = strdup("/home/a");
        r.execCwd = strdup("/cwd");
        r.execUser = strdup("alice");
        r.submit = newSubmit();
        r.reserveTime = 7;
        r.jobPid = 99;
        r.rusageTime = 8;
        r.jobType = JOBINFO_TYPE_JOB;
        r.parentGroup = strdup("/pg");
        r.groupName = strdup("grp");
        // Values that differ from one counter to the next show a shift by one word: counters[13]
        // must come back as 14 from version 19 on, and as 0 before.
        for (int i = 0; i < NUM_JOB_COUNTERS; i++) r.counters[i] = i + 1;
        r.value16 = 6;
        r.jobPriority = 50;
        r.clusterId = 2;
        r.detailReason = strdup("detail");
        r.idleFactor = 0.5f;
        r.exceptMask = 4;
        r.additionalInfo = strdup("info");
        r.execRusage = strdup("rusage[mem=1]");
        r.auxTime = 9;
        r.runRusage.nthreads = 12;
        r.apsPriority = 1.0f;
        r.runTime = 600;
        r.resizeMin = 1;
        r.resizeMax = 4;
        r.chargedGroupPath = strdup("/share");
        r.exitInfo = 5;
        r.maxMem = 1000;
        r.avgMem = 500;
        r.forwardTime = 10;
        r.dstCluster = strdup("dst");
        r.srcCluster = strdup("src");
        r.srcJobId = 77;
        // Job number 88 with index 2; the two halves travel in separate words, so both are made
        // non-zero.
        r.dstJobId = (std::int64_t{2} << 32) | 88;
        r.outDir = strdup("/out");
        r.provisioning = 1;
        r.clusterName = strdup("cl");
        r.numAllocSlots = 1;
        // One allocated slot and the vmInfo record above are part of the default record. Tests of
        // the one-pass decode that want neither have to take them out first.
        r.allocSlots = hostList({"hostA"});
        r.pendState = 2;
        r.pendTime = 30;
        r.apsText = strdup("aps");
        r.ext.flag = 1;
        r.ext.numReqSlot = 4;
        r.vmInfo = static_cast<timedStrLists *>(calloc(1, sizeof(timedStrLists)));
        r.vmInfo->provisionReq = strdup("vmreq");
        // newSubmit has already put a heap "" here, which must be freed before it is replaced. The
        // two directories get different texts so that a decoder that swaps them is noticed.
        free(r.submit->chkpntDir);
        r.submit->chkpntDir = strdup("/chk");
        free(r.submit->subHomeDir);
        r.submit->subHomeDir = strdup("/home/sub");
    }
    // The fixture's own arrays are taken out of the record first, because the release below frees
    // what the record still points at. A test that hangs stack data into the record must likewise
    // take it out before this destructor runs, also on the way out of a failed ASSERT.
    ~SentRecord() {
        r.reasonCodes = nullptr;
        r.loadSched = r.loadStop = nullptr;
        freeJobInfoReply(&r);
    }
};

// A record to decode into, released after the test.
struct RecvRecord {
    jobInfoReply r{};
    RecvRecord() {
        // The owner's name and the submission are the caller's storage: the decoder writes into
        // them and does not allocate them, so both must exist before a decode. The extra byte is
        // for the terminator.
        r.user = static_cast<char *>(calloc(1, JOBREC_USER_LEN + 1));
        r.submit = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
    }
    // The order matters. The submission's texts go through the codec's free mode while the struct
    // still exists, then the struct goes, and the pointer is cleared so that the two releases
    // after it cannot reach freed memory. The last call gives back the buffers that free mode
    // owns, such as the load thresholds.
    ~RecvRecord() {
        if (r.submit != nullptr) {
            freeRec(xdr_submitReq, r.submit);
            free(r.submit);
            r.submit = nullptr;
        }
        freeJobInfoReply(&r);
        freeRec(xdr_jobInfoReply, &r);
    }
};

// Encodes a submission by itself, to be embedded in a hand-written record. The failure check is an
// EXPECT because an ASSERT returns without a value and cannot be used in a function that returns
// Bytes.
Bytes submitBytes(submitReq *s, int version) {
    bool ok = false;
    Bytes b = encodeRec(xdr_submitReq, s, version, &ok);
    EXPECT_TRUE(ok);
    return b;
}

// Steps 3 to 10 of the hand-written records: job 1234, one host, one load
// index, two reason codes, owner "bob".
void handFirstPart(Wire &m, const Bytes &sub) {
    // Begins with the job number, as a version-4 record does; newer versions put step 1 in front
    // of it. The counts 1, 1 and 2 near the end announce the host, the load index and the reason
    // codes that follow the owner.
    m.i(1234).i(4).i(0).i(0).w(100).w(200).flt(2.0f).i(1).i(1).i(2).i(42).str("bob");
    // One value for loadSched, then one for loadStop: each threshold array has as many entries as
    // there are load indices.
    m.flt(0.25f).flt(0.75f);
    m.i(7).i(8);
    m.str("hostX");
    // The length in front of the submission counts its own word as well, hence the 4 added to the
    // size.
    m.i(static_cast<int>(sub.size()) + 4).bytes(sub);
}

TEST(JobRecordDecode, Version4PeerTakesDefaults) {
    submitReq *s = newSubmit();
    // The submission's layout depends on the version too, so it is encoded at the version that the
    // whole record claims.
    Bytes sub = submitBytes(s, 4);
    clearSubmitReq(s);
    free(s);
    Wire m;
    handFirstPart(m, sub);
    m.i(0).i(43).str("/h").str("/c").str("eu");  // step 11
    m.w(5).i(321);                               // step 12
    m.w(6);                                      // step 13
    m.i(10).i(20).i(1).i(2).i(0).i(0);           // usage: no processes, no groups
    RecvRecord got;
    // The stop position serves twice: printed on failure it shows which field broke the reading,
    // and compared with the size it proves that the decoder took exactly the bytes of this layout.
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, m, 4, 0, &pos)) << "stopped at " << pos;
    EXPECT_EQ(pos, m.get().size());
    // Version 4 sends no step 1, so the type, the parent group and the counters asserted here come
    // from the decoder's defaults and not from the bytes.
    EXPECT_EQ(got.r.jobType, JOBINFO_TYPE_JOB);
    EXPECT_EQ(got.r.parentGroup, nullptr);
    for (int c : got.r.counters) EXPECT_EQ(c, 0);
    EXPECT_EQ(got.r.jobId, 1234);
    EXPECT_EQ(got.r.lastTimedEvent, 0);
    EXPECT_EQ(got.r.predictedStartTime, 0);
    // The defaults are not all zero: priority, idle factor and exitInfo become -1, the charged
    // group path and the aps text become "", and the parent group stays null. Code that reads a
    // record from an old peer must expect all three kinds.
    EXPECT_EQ(got.r.jobPriority, -1);
    EXPECT_EQ(got.r.numExtMsgs, 0);
    EXPECT_EQ(got.r.extMsgs, nullptr);
    EXPECT_EQ(got.r.jobPid, 321);
    EXPECT_STREQ(got.r.user, "bob");
    EXPECT_STREQ(got.r.exHosts[0], "hostX");
    EXPECT_FLOAT_EQ(got.r.loadStop[0], 0.75f);
    EXPECT_EQ(got.r.reasonCodes[1], 8);
    EXPECT_STREQ(got.r.execUser, "eu");
    EXPECT_FLOAT_EQ(got.r.idleFactor, -1.0f);
    EXPECT_STREQ(got.r.chargedGroupPath, "");
    EXPECT_EQ(got.r.exitInfo, -1);
    EXPECT_STREQ(got.r.apsText, "");
}

// Version 12 is the last one before exceptMask and its neighbours appear, so the bytes end right
// after the detail reason. Reading one version-13 field would run past the end and fail the
// decode.
TEST(JobRecordDecode, Version12ReadsDetailReasonAndDefaultsTheVersion13Fields) {
    submitReq *s = newSubmit();
    Bytes sub = submitBytes(s, 12);
    clearSubmitReq(s);
    free(s);
    Wire m;
    // Step 1: job type, parent group, group name and eight counters. The further counters travel
    // from version 19 on.
    m.i(1).str("/p").str("g");
    for (int i = 0; i < 8; i++) m.i(i);
    handFirstPart(m, sub);
    m.i(0).i(43).str("/h").str("/c").str("eu");
    m.w(5).i(321).w(6);
    m.i(10).i(20).i(1).i(2).i(0).i(0);
    m.w(11).w(12).i(13);                               // step 15
    m.w(14);                                           // step 16
    m.i(6);                                            // step 17 (unsigned short as a word)
    m.i(60);                                           // priority
    // The message travels without its author, which follows two fields later; the decoder has to
    // go back to extMsgs[0] to fill in userName.
    m.i(1).str("hello").i(3).i(42).i(100).w(55).i(2);  // one message
    // The index arrives long after the job number, so the full ID can be put together only here: 9
    // and 1234 give 38654706898.
    m.i(9);                                            // array index
    m.str("bob");                                      // author
    m.i(4);                                            // cluster ID
    m.str("why");                                      // detail reason
    RecvRecord got;
    // Filled with a value that is not the default, so that the 0 expected below proves the decoder
    // writes the field instead of leaving what the record held before.
    got.r.runRusage.nthreads = 77;
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, m, 12, 0, &pos)) << "stopped at " << pos;
    EXPECT_EQ(pos, m.get().size());
    EXPECT_EQ(got.r.jobId, (std::int64_t{9} << 32) | 1234);
    EXPECT_STREQ(got.r.groupName, "g");
    EXPECT_EQ(got.r.counters[7], 7);
    ASSERT_EQ(got.r.numExtMsgs, 1);
    EXPECT_STREQ(got.r.extMsgs[0]->desc, "hello");
    EXPECT_STREQ(got.r.extMsgs[0]->userName, "bob");
    EXPECT_EQ(got.r.extMsgs[0]->dataStatus, 2);
    EXPECT_EQ(got.r.clusterId, 4);
    EXPECT_STREQ(got.r.detailReason, "why");
    EXPECT_EQ(got.r.runRusage.nthreads, 0);
    EXPECT_FLOAT_EQ(got.r.idleFactor, -1.0f);
    EXPECT_EQ(got.r.exceptMask, -1);
}

// Encodes the full record at the version; the header afterwards in *out.
Bytes encodeJob(jobInfoReply *r, int version, bool *ok, ZQVHeader *out = nullptr) {
    // The header is handed back because the encoder changes it: at version 34 it sets flag bits
    // that tell the reader which tail fields follow.
    return encodeRec(xdr_jobInfoReply, r, version, ok, out);
}

struct GateCase {
    // What a reader gets depends on the version and, at version 34 alone, on the header's flags
    // too. With bit 0x1 it reads apsText, with 0x3 the extension as well; at version 35 it reads
    // both with no flag set.
    int version;
    unsigned reserved0;
    bool aps;  // apsText read
    bool ext;  // extension read
};

TEST(JobRecordRoundTrip, EveryVersionGate) {
    const GateCase cases[] = {
        {4, 0, false, false},   {12, 0, false, false}, {20, 0, false, false},
        {25, 0, false, false},  {33, 0, false, false}, {34, 0, false, false},
        {34, 0x1, true, false}, {34, 0x3, true, true}, {35, 0, true, true},
    };
    for (const GateCase &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " flags " +
                     std::to_string(c.reserved0));
        // A fresh record for each case, so that nothing an earlier encode or decode did can carry
        // over.
        SentRecord sent;
        bool ok = false;
        ZQVHeader after{};
        Bytes b = encodeJob(&sent.r, c.version, &ok, &after);
        ASSERT_TRUE(ok);
        // The encoder announces its tail by the three low bits, and does so at version 34 only;
        // for all other versions in the table they must stay 0.
        EXPECT_EQ(after.reserved0 & 0x7, c.version == 34 ? 0x7 : 0);
        RecvRecord got;
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, c.version, c.reserved0, &pos));
        // Only a version-34 reader without the flags leaves the tail unread.
        if (c.version != 34 || c.ext)
            EXPECT_EQ(pos, b.size());
        else
            EXPECT_LT(pos, b.size());
        // Before version 8 there is no word for the array index, so the same job arrives as plain
        // 1234.
        EXPECT_EQ(got.r.jobId, c.version >= 8 ? sent.r.jobId : 1234);
        EXPECT_STREQ(got.r.user, "alice");
        EXPECT_STREQ(got.r.exHosts[1], "hostB");
        EXPECT_FLOAT_EQ(got.r.loadSched[1], 2.5f);
        EXPECT_EQ(got.r.reasonCodes[2], 33);
        EXPECT_STREQ(got.r.submit->jobName, "job1");
        EXPECT_EQ(got.r.jobPid, 99);
        // EXPECT_STREQ accepts two null pointers as equal but not null against "". The lines below
        // therefore also fix which absent texts are null (groupName, srcCluster, clusterName) and
        // which are "" (chargedGroupPath, outDir, apsText).
        EXPECT_STREQ(got.r.groupName, c.version >= 5 ? "grp" : nullptr);
        EXPECT_EQ(got.r.jobPriority, c.version >= 8 ? 50 : -1);
        EXPECT_EQ(got.r.exceptMask, c.version >= 13 ? 4 : -1);
        EXPECT_EQ(got.r.counters[13], c.version >= 19 ? 14 : 0);
        EXPECT_EQ(got.r.resizeMax, c.version >= 21 ? 4 : 0);
        EXPECT_STREQ(got.r.chargedGroupPath, c.version >= 22 ? "/share" : "");
        EXPECT_EQ(got.r.exitInfo, c.version >= 23 ? 5 : -1);
        EXPECT_EQ(got.r.maxMem, c.version >= 26 ? 1000 : 0);
        EXPECT_STREQ(got.r.srcCluster, c.version >= 26 ? "src" : nullptr);
        EXPECT_EQ(got.r.dstJobId, c.version >= 26 ? sent.r.dstJobId : 0);
        EXPECT_STREQ(got.r.outDir, c.version >= 26 ? "/out" : "");
        EXPECT_STREQ(got.r.clusterName, c.version >= 29 ? "cl" : nullptr);
        EXPECT_EQ(got.r.numAllocSlots, c.version >= 30 ? 1 : 0);
        EXPECT_EQ(got.r.pendTime, c.version >= 34 ? 30 : 0);
        EXPECT_STREQ(got.r.apsText, c.aps ? "aps" : "");
        EXPECT_EQ(got.r.ext.numReqSlot, c.ext ? 4 : 0);
        EXPECT_EQ(got.r.vmInfo != nullptr, c.version >= 25);
        // The EXPECT above lets the test go on when it fails, so the pointer is tested again
        // before it is followed.
        if (got.r.vmInfo != nullptr) {
            EXPECT_STREQ(got.r.vmInfo->provisionReq, "vmreq");
        }
        // At version 20 the two directories have an order of their own, which the next test
        // checks.
        if (c.version >= 21) {
            EXPECT_STREQ(got.r.submit->chkpntDir, "/chk");
        }
    }
}

TEST(JobRecordDecode, Version20ReadsTheCheckpointDirBeforeTheHomeDir) {
    SentRecord sent;
    bool ok = false;
    // The encoder's order is not assumed: the two texts are looked up in the raw bytes, and the
    // decoded members are compared with whichever came first there.
    Bytes b = encodeJob(&sent.r, 20, &ok);
    ASSERT_TRUE(ok);
    // Built from a range and not from a C string, because the encoded record is full of zero bytes
    // that would end the text early.
    std::string text(b.begin(), b.end());
    const size_t chk = text.find("/chk"), home = text.find("/home/sub");
    ASSERT_NE(chk, std::string::npos);
    ASSERT_NE(home, std::string::npos);
    RecvRecord got;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, 20));
    // Whichever of the two texts comes first on the wire is the checkpoint
    // directory for a version-20 peer.
    EXPECT_STREQ(got.r.submit->chkpntDir, chk < home ? "/chk" : "/home/sub");
    // The other half of the check: the second text on the wire must land in subHomeDir, so a
    // decoder that filled only one member would fail.
    EXPECT_STREQ(got.r.submit->subHomeDir, chk < home ? "/home/sub" : "/chk");
}

TEST(JobRecordRoundTrip, LargeMaxMemTravelsAsAKeyAndTheSendersListStays) {
    SentRecord sent;
    // 3000000000 is above 2147483647, the most a signed 32-bit word can hold, so the value has to
    // travel as text in a key/value pair of the usage record.
    sent.r.maxMem = 3000000000LL;
    bool ok = false;
    Bytes b = encodeJob(&sent.r, 35, &ok);
    ASSERT_TRUE(ok);
    // To send the pair the encoder has to put it among the sender's pairs for a moment. An empty
    // list afterwards shows that it was taken off again, and the value in maxMem must be untouched
    // too.
    EXPECT_EQ(sent.r.runRusage.numKVP, 0);
    EXPECT_EQ(sent.r.runRusage.kvps, nullptr);
    EXPECT_EQ(sent.r.maxMem, 3000000000LL);
    std::string text(b.begin(), b.end());
    EXPECT_NE(text.find("JOBINFORPLY_MAXMEM_KEY"), std::string::npos);
    // The value itself goes as decimal digits, not as a binary number.
    EXPECT_NE(text.find("3000000000"), std::string::npos);

    RecvRecord got;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, 35));
    EXPECT_EQ(got.r.maxMem, 3000000000LL);
    // 500 fits in its word and goes the ordinary way; the key for maxMem must not disturb it.
    EXPECT_EQ(got.r.avgMem, 500);
    // The decoder moves the value into maxMem and drops the pair, so that readers of the usage
    // pairs do not meet a key that belongs to the codec.
    for (int i = 0; i < got.r.runRusage.numKVP; i++)
        EXPECT_STRNE(got.r.runRusage.kvps[i].key, "JOBINFORPLY_MAXMEM_KEY");
}

// Where the words of needle start in hay (at a word boundary), or -1.
long wordsAt(const Bytes &hay, const Bytes &needle) {
    // XDR items begin at multiples of four bytes, so the search advances by whole words. A match
    // that starts inside a word would be chance and is not looked at. Adding on the left of the
    // comparison keeps it from wrapping when the needle is longer than the record.
    for (size_t i = 0; i + needle.size() <= hay.size(); i += 4)
        if (std::equal(needle.begin(), needle.end(), hay.begin() + i))
            return static_cast<long>(i);
    return -1;
}

TEST(JobRecordEncode, MemoryForwardingAndLimitFieldsInWireOrder) {
    SentRecord sent;
    sent.r.maxMem = 3000000000LL;  // too large for its word: 0 there
    sent.r.avgMem = 1000;
    // Indexes 4 and 2 and numbers 77 and 88 are four different values, so the expected words show
    // both the grouping (numbers first, then indexes) and source before destination.
    sent.r.srcJobId = jobIdOf(77, 4);
    sent.r.dstJobId = jobIdOf(88, 2);
    // Only this one of the four requirement texts is set; the other three are null in the record
    // and must still take their place on the wire.
    sent.r.appResReq = strdup("app");
    // Three cases around the 32-bit limit: too large, small, and exactly the largest value that
    // still fits.
    sent.r.submit->rLimits64[0] = 3000000000LL;
    sent.r.submit->rLimits64[1] = 1000;
    sent.r.submit->rLimits64[2] = 2147483647LL;
    // A value that none of the 64-bit limits has, so a 5 left after the encode would show that the
    // old array was sent as it stood.
    for (auto &l : sent.r.submit->rLimits) l = 5;
    bool ok = false;
    Bytes b = encodeJob(&sent.r, 34, &ok);
    ASSERT_TRUE(ok);
    // avgMem then maxMem, the forwarding time and cluster, the four
    // requirement texts (a missing one as ""), the two job numbers before
    // the two array indexes, then the source cluster.
    Bytes want = Wire()
                     .i(1000)
                     .i(0)
                     .w(10)
                     .str("dst")
                     .str("app")
                     .str("")
                     .str("")
                     .str("")
                     .i(77)
                     .i(88)
                     .i(4)
                     .i(2)
                     .str("src");
    // An offset of 0 or more means that all these words stand together in this order, with nothing
    // between them.
    EXPECT_GE(wordsAt(b, want), 0);
    // The 32-bit limits sent are those of the 64-bit twins, -1 where a value
    // does not fit.
    EXPECT_EQ(sent.r.submit->rLimits[0], -1);
    // The encoder writes the converted limits into the sender's own submission, which is why they
    // can be read here without a decode.
    EXPECT_EQ(sent.r.submit->rLimits[1], 1000);
    EXPECT_EQ(sent.r.submit->rLimits[2], 2147483647);
    EXPECT_EQ(sent.r.submit->rLimits[3], -1);
}

using UsagePairs = std::vector<std::pair<std::string, std::string>>;

UsagePairs usagePairsOf(const jRusage &ru) {
    // Copies the pairs into strings, in their order, so that lists can be compared by content and
    // the result does not depend on the record's lifetime. A null list counts as empty whatever
    // its count says.
    UsagePairs out;
    for (int i = 0; ru.kvps != nullptr && i < ru.numKVP; i++)
        out.emplace_back(ru.kvps[i].key, ru.kvps[i].value);
    return out;
}

// The pairs live in the usage record: the sender's pairs travel from there
// (with the memory key beside them, taken off again), the receiver gets
// them there, and the record's one release frees both sides' lists, which
// the leak checker confirms.
TEST(JobRecordRoundTrip, UsagePairsTravelInTheUsageRecordAndAreReleasedWithIt) {
    const UsagePairs mine = {{"gpu", "2"}, {"PIDS", "10 11"}};
    // The pairs begin with version 34. At 33 the receiver gets none, and a maxMem too large for
    // its word arrives as 0, since there is no key to carry it.
    for (int version : {33, 34, 35}) {
        SCOPED_TRACE(version);
        SentRecord sent;
        // Forces the memory key into the same list as the sender's two pairs, so that taking it
        // off again is tested on a list that is not empty.
        sent.r.maxMem = 3000000000LL;
        for (const auto &[k, v] : mine) {
            // kvsAdd works on a kvsList, while the usage record keeps the count and the array as
            // two members of its own. The view borrows both, and both must be written back,
            // because adding a pair can change the array's address as well as the count.
            kvsList view{sent.r.runRusage.numKVP, sent.r.runRusage.kvps};
            kvsAdd(&view, k.c_str(), v.c_str());
            sent.r.runRusage.numKVP = view.numkvs;
            sent.r.runRusage.kvps = view.kvs;
        }
        // Remembered as an address: the encoder must give back this very array, not an equal copy,
        // or the sender's owner would free the wrong block.
        const keyVal *before = sent.r.runRusage.kvps;
        bool ok = false;
        Bytes b = encodeJob(&sent.r, version, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(sent.r.runRusage.kvps, before);
        EXPECT_EQ(usagePairsOf(sent.r.runRusage), mine);

        RecvRecord got;
        ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, version, 0x3));
        EXPECT_EQ(usagePairsOf(got.r.runRusage), version >= 34 ? mine : UsagePairs{});
        EXPECT_EQ(got.r.maxMem, version >= 34 ? 3000000000LL : 0);
        // Released here by hand and again by the fixture's destructor, so the release has to leave
        // the count at 0 and the pointer null for the second round to be harmless.
        freeJobInfoReply(&got.r);
        EXPECT_EQ(got.r.runRusage.numKVP, 0);
        EXPECT_EQ(got.r.runRusage.kvps, nullptr);
    }
}

TEST(JobRecordRoundTrip, SharedReasonJobCarriesNoReasonCodes) {
    SentRecord withCodes;
    bool ok = false;
    Bytes full = encodeJob(&withCodes.r, 34, &ok);
    ASSERT_TRUE(ok);
    SentRecord shared;
    // A firstJobId other than 0 marks a job whose reasons are shared with another. That is why a
    // count of 4 with no codes is accepted here, while the same state without firstJobId fails the
    // encode.
    shared.r.firstJobId = 17;
    shared.r.numReasonCodes = 4;
    shared.r.reasonCodes = nullptr;
    Bytes b = encodeJob(&shared.r, 34, &ok);
    ASSERT_TRUE(ok);
    // Three codes fewer, and no pending-reason count word.
    EXPECT_EQ(full.size() - b.size(), 3u * 4 + 4);
    RecvRecord got;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, 34, 0x3));
    EXPECT_EQ(got.r.firstJobId, 17);
    // The count arrives although the array is null, so a reader must check reasonCodes, or
    // firstJobId, before it goes by numReasonCodes.
    EXPECT_EQ(got.r.numReasonCodes, 4);
    EXPECT_EQ(got.r.reasonCodes, nullptr);
    EXPECT_EQ(got.r.pendingReasonInfo, nullptr);
}

// Only one pending-reason record travels whatever count the peer sends, so
// the decoded count says how many the array holds: one.
TEST(JobRecordRoundTrip, PendingReasonCountDescribesTheArray) {
    int ids[] = {1, 2};
    // Both the identifier list and the entries are on the stack; the last number of the entry, 5,
    // is the reasonId looked for after the decode.
    reasonRefEntry entries[1] = {{ids, 2, 3, 4, 5}};
    pendingReasonInfo info{1, entries, 1, 0, 7, 0, nullptr};
    bool ok = false;
    // The same record encoded without the information gives the reference from which the place of
    // the count word is found, with no need to know its offset.
    SentRecord without;
    const Bytes plain = encodeJob(&without.r, 34, &ok);
    ASSERT_TRUE(ok);
    SentRecord with;
    with.r.numPendingReasonInfo = 1;
    with.r.pendingReasonInfo = &info;
    Bytes b = encodeJob(&with.r, 34, &ok);
    // Put back before the ASSERT below, which may leave the function and run the destructor at
    // once.
    with.r.numPendingReasonInfo = 0;
    with.r.pendingReasonInfo = nullptr;  // the stack record is not the sender's to free
    ASSERT_TRUE(ok);
    // The count word is the first word where the two records differ.
    std::size_t at = 0;
    while (at < plain.size() && plain[at] == b[at]) ++at;
    // The counts 0 and 1 are big-endian words that differ in their fourth byte, so the scan stops
    // three bytes into the word. For a word at 400 it stops at 403, and 403 - 3 gives 400.
    at -= at % 4;
    ASSERT_EQ(Bytes(b.begin() + at, b.begin() + at + 4), Bytes(Wire().i(1)));
    // The first round decodes the record as sent; the second claims three records while the bytes
    // hold one. The decoder must take one in both, and the rest of the record must still line up.
    for (int wireCount : {1, 3}) {
        SCOPED_TRACE(wireCount);
        const Bytes count = Wire().i(wireCount);
        std::copy(count.begin(), count.end(), b.begin() + at);
        RecvRecord got;
        ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, 34));
        EXPECT_EQ(got.r.numPendingReasonInfo, 1);
        ASSERT_NE(got.r.pendingReasonInfo, nullptr);
        EXPECT_EQ(got.r.pendingReasonInfo->entries[0].reasonId, 5);
    }
}

TEST(JobRecordRoundTrip, ExtensionGpuAllocationIsRecountedAfterDecode) {
    SentRecord sent;
    auto *a = static_cast<gpuAlloc *>(calloc(1, sizeof(gpuAlloc)));
    a->num_hosts = 1;
    a->hData = static_cast<gpuJobHostData *>(calloc(1, sizeof(gpuJobHostData)));
    a->hData[0].hostname = strdup("g1");
    // Deliberately not what the tasks below add up to, so that a decoder that kept the sent number
    // would be seen.
    a->hData[0].ngpus = 9;
    a->hData[0].num_task = 2;
    a->hData[0].tdata = static_cast<gpuJobTaskData *>(calloc(2, sizeof(gpuJobTaskData)));
    for (int t = 0; t < 2; t++) {
        a->hData[0].tdata[t].ngpus = 1;
        a->hData[0].tdata[t].gdata = static_cast<gpuData **>(calloc(1, sizeof(gpuData *)));
        a->hData[0].tdata[t].gdata[0] = static_cast<gpuData *>(calloc(1, sizeof(gpuData)));
        // Both tasks name the same GPU, number 3.
        a->hData[0].tdata[t].gdata[0]->id = 3;
    }
    sent.r.ext.gpuAlloc = a;
    bool ok = false;
    Bytes b = encodeJob(&sent.r, 35, &ok);
    ASSERT_TRUE(ok);
    RecvRecord got;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, 35));
    ASSERT_NE(got.r.ext.gpuAlloc, nullptr);
    EXPECT_STREQ(got.r.ext.gpuAlloc->hData[0].hostname, "g1");
    // Expected is 1: not the 9 that was sent, and not 2, the sum over the tasks, since both of
    // them use the same GPU.
    EXPECT_EQ(got.r.ext.gpuAlloc->hData[0].ngpus, 1);
}

TEST(JobRecordEncode, RefusesTheUnencodableFirstJobId) {
    SentRecord sent;
    sent.r.firstJobId = NOT_ENCODE_FIRST_JOB_ID;
    // Starts as true so that the check below sees a value set by the encoder and not the initial
    // one.
    bool ok = true;
    encodeJob(&sent.r, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(JobRecordEncode, ReasonCodesClaimedButMissingFailTheEncode) {
    SentRecord sent;
    // firstJobId is 0 here, so the codes are due on the wire. The encoder has to refuse, because a
    // count of 3 with nothing behind it would make the reader take the next fields for codes.
    sent.r.reasonCodes = nullptr;  // count 3, no codes: the reader would desynchronise
    bool ok = true;
    encodeJob(&sent.r, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(JobRecordEncode, UnusableUsageItemsAreSkippedWithoutTouchingTheSender) {
    SentRecord sent;
    jRusageItem items[3] = {};
    // Each item gets a heap text of its own, to be released by the codec's free mode at the end.
    for (auto &it : items) it.params.text = strdup("");
    items[0].hostName = strdup("h1");
    items[0].mem = 10;
    // The host name is the literal text NULL, not a null pointer; the encoder counts such an item
    // as unusable.
    items[1].hostName = strdup("NULL");
    items[2].hostName = strdup("h3");
    items[2].mem = 30;
    sent.r.numHostRusage = 3;
    sent.r.hostRusage = items;
    bool ok = false;
    Bytes b = encodeJob(&sent.r, 35, &ok);
    // The skipping must happen on the wire alone: the sender still has three items, with the
    // unusable one in its old place in the middle.
    EXPECT_EQ(sent.r.numHostRusage, 3);
    EXPECT_STREQ(sent.r.hostRusage[1].hostName, "NULL");
    // The items are a stack array, so they leave the record before an ASSERT can end the test and
    // run its destructor.
    sent.r.hostRusage = nullptr;
    sent.r.numHostRusage = 0;
    ASSERT_TRUE(ok);
    RecvRecord got;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, 35));
    // Three items less the unusable one: the count sent must already be 2, and h3 moves up to
    // index 1.
    ASSERT_EQ(got.r.numHostRusage, 2);
    EXPECT_STREQ(got.r.hostRusage[0].hostName, "h1");
    EXPECT_STREQ(got.r.hostRusage[1].hostName, "h3");
    EXPECT_EQ(got.r.hostRusage[1].mem, 30);
    for (auto &it : items) xdr_freeWith_(xdr_jRusageItem, &it, nullptr);
}

TEST(JobRecordCompact, KindTwoTravelsInTheCompactForm) {
    Wire m;
    // Even the compact form starts with the type, the two group texts and the eight counters; the
    // type read first decides how the rest is laid out.
    m.i(JOBINFO_TYPE_COMPACT).str("").str("");
    for (int i = 0; i < 8; i++) m.i(0);
    // The job's own fields: the word 5 is nextTimedEvent, and the 3 before the user ID is the
    // number of hosts, sent with no names after it.
    m.i(1234).i(1).i(0).i(0).w(1).w(2).w(3).w(4).w(5).i(6).flt(0.5f).i(3).i(42).str("carol");
    // These go into the submission, not the record: dependency condition, another text, submit
    // time and job name.
    m.str("done(1)").str("").w(77).str("cjob");  // from version 5
    m.i(2);                                      // from version 8
    // Source number 10, destination number 20, then the indexes 1 and 2 in the same order, which
    // gives (1 << 32) | 10 and (2 << 32) | 20.
    m.i(10).i(20).i(1).i(2).str("far");          // from version 26
    RecvRecord got;
    // A heap text from an earlier use of the record. The decoder has to release it when it stores
    // the new name, or the leak checker reports it.
    got.r.submit->jobName = strdup("previous job");
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, m, 26, 0, &pos));
    EXPECT_EQ(pos, m.get().size());
    EXPECT_EQ(got.r.jobId, (std::int64_t{2} << 32) | 1234);
    // The compact form gives a count without an array, so code that walks exHosts must test the
    // pointer and not rely on numExHosts.
    EXPECT_EQ(got.r.numExHosts, 3);
    EXPECT_EQ(got.r.exHosts, nullptr);
    EXPECT_EQ(got.r.nextTimedEvent, 5);
    EXPECT_STREQ(got.r.user, "carol");
    EXPECT_STREQ(got.r.submit->jobName, "cjob");
    EXPECT_STREQ(got.r.submit->dependCond, "done(1)");
    EXPECT_EQ(got.r.submit->submitTime, 77);
    EXPECT_EQ(got.r.srcJobId, (std::int64_t{1} << 32) | 10);
    EXPECT_EQ(got.r.dstJobId, (std::int64_t{2} << 32) | 20);
    EXPECT_STREQ(got.r.srcCluster, "far");

    // A version-7 peer: index 0, forwarding members untouched.
    RecvRecord old;
    Wire o;
    o.i(JOBINFO_TYPE_COMPACT).str("").str("");
    for (int i = 0; i < 8; i++) o.i(0);
    o.i(1234).i(1).i(0).i(0).w(1).w(2).w(3).w(4).w(5).i(6).flt(0.5f).i(0).i(42).str("carol");
    o.str("").str("").w(77).str("cjob");
    // A value set beforehand: version 7 carries no forwarding fields, and the compact decode must
    // leave the member as it was rather than clear it.
    old.r.srcJobId = 5;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &old.r, o, 7));
    EXPECT_EQ(old.r.jobId, 1234);
    EXPECT_EQ(old.r.srcJobId, 5);
    EXPECT_EQ(old.r.srcCluster, nullptr);

    // Every cut fails and leaves the submission texts released, and each job
    // ID whole or as it was.
    const std::int64_t before = jobIdOf(31, 3);
    const std::int64_t whole[] = {(std::int64_t{2} << 32) | 1234, (std::int64_t{1} << 32) | 10,
                                  (std::int64_t{2} << 32) | 20};
    // Stops one word short of the full length, since the complete record would decode.
    for (size_t n = 0; n < m.get().size(); n += 4) {
        RecvRecord cut;
        cut.r.jobId = cut.r.srcJobId = cut.r.dstJobId = before;
        // The header is built inside the call, so each cut starts from a clean version-26 header.
        EXPECT_FALSE(decodeWith(m, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(26);
            return xdr_jobInfoReply(x, &cut.r, &h);
        })) << n;
        EXPECT_TRUE(cut.r.jobId == before || cut.r.jobId == whole[0]) << n;
        EXPECT_TRUE(cut.r.srcJobId == before || cut.r.srcJobId == whole[1]) << n;
        EXPECT_TRUE(cut.r.dstJobId == before || cut.r.dstJobId == whole[2]) << n;
    }
}

TEST(JobRecordEncode, OwnerNameOfFortyCharactersTravelsAndFortyOneFails) {
    SentRecord sent;
    for (size_t len : {size_t{40}, size_t{41}}) {
        // One sender serves both lengths, so the previous name is freed before the next replaces
        // it.
        free(sent.r.user);
        sent.r.user = strdup(std::string(len, 'u').c_str());
        // The encoder holds to the same 40-character limit.
        bool ok = false;
        Bytes b = encodeJob(&sent.r, 35, &ok);
        EXPECT_EQ(ok, len == 40);
        // A refused encode leaves no complete record to decode.
        if (!ok)
            continue;
        RecvRecord got;
        ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &got.r, b, 35));
        // The receiver's buffer has JOBREC_USER_LEN + 1 bytes; the longest name allowed must
        // arrive whole, with its terminator.
        EXPECT_EQ(std::strlen(got.r.user), 40u);
    }
}

TEST(JobRecordDecode, EveryCutOfAFullRecordFailsCleanly) {
    // Versions on both sides of several gates, so that cuts fall into old and new layouts, into
    // the version-34 tail and into a record that needs no flags.
    for (int version : {12, 20, 34, 35}) {
        SCOPED_TRACE(version);
        SentRecord sent;
        jRusageItem item{};
        item.hostName = strdup("h1");
        item.params.text = strdup("");
        sent.r.numHostRusage = 1;
        sent.r.hostRusage = &item;
        // Brings the memory key into the versions that carry pairs, so that some cuts fall within
        // it.
        sent.r.maxMem = 3000000000LL;
        bool ok = false;
        Bytes b = encodeJob(&sent.r, version, &ok);
        // The item is on the stack: it is taken out of the record and its texts are released
        // before the ASSERT can return.
        sent.r.hostRusage = nullptr;
        sent.r.numHostRusage = 0;
        xdr_freeWith_(xdr_jRusageItem, &item, nullptr);
        ASSERT_TRUE(ok);
        // A job ID is either whole or as the record held it: never the job
        // number without its index.
        const std::int64_t before = jobIdOf(31, 3);
        for (size_t n = 0; n < b.size(); n += 4) {
            RecvRecord cut;
            cut.r.jobId = cut.r.srcJobId = cut.r.dstJobId = before;
            EXPECT_FALSE(decodeWith(b, n,
                                    [&](XDR *x) {
                                        ZQVHeader h = hdrOf(version);
                                        // Tells a version-34 reader to expect the whole tail.
                                        // Without the bits the decoder would stop before it, and a
                                        // cut inside the tail would succeed instead of failing.
                                        h.reserved0 = 0x3;
                                        return xdr_jobInfoReply(x, &cut.r, &h);
                                    }))
                << "cut at " << n;
            // The decoder must hold the job number back until the index has been read and store
            // both at once. With 31 and 3 set before, a record holding 1234 with index 3, or with
            // index 0, fails here.
            EXPECT_TRUE(cut.r.jobId == before || cut.r.jobId == sent.r.jobId) << "cut at " << n;
            EXPECT_TRUE(cut.r.srcJobId == before || cut.r.srcJobId == sent.r.srcJobId)
                << "cut at " << n;
            EXPECT_TRUE(cut.r.dstJobId == before || cut.r.dstJobId == sent.r.dstJobId)
                << "cut at " << n;
        }
    }
}

TEST(JobRecordDecode, HugeCountsFailBeforeAllocating) {
    SentRecord sent;
    bool ok = false;
    Bytes b = encodeJob(&sent.r, 35, &ok);
    ASSERT_TRUE(ok);
    // numExHosts is the 8th word after the 13 words of step 1.
    const size_t at = (13 + 7) * 4;
    // Changes the top byte of the big-endian count from 0 to 0x7f: 2 hosts become 2130706434. The
    // value stays positive, so a check for negative counts alone would not stop it.
    b[at] = 0x7f;
    RecvRecord got;
    EXPECT_FALSE(decodeRec(xdr_jobInfoReply, &got.r, b, 35));
    // The array must not have been allocated: the count has to be judged before it is used as a
    // size.
    EXPECT_EQ(got.r.exHosts, nullptr);
}

TEST(JobRecordFree, BuffersAreSharedBetweenRecordsAndFreeModeReleasesThem) {
    SentRecord first;
    first.r.numLoadIndices = 2;
    bool ok = false;
    Bytes b1 = encodeJob(&first.r, 35, &ok);
    ASSERT_TRUE(ok);
    SentRecord second;
    // The record points at this member, so the new value is what gets encoded.
    second.sched[0] = 9.0f;
    // Fewer indices than in the first record, so the second decode can use the buffer that the
    // first one needed.
    second.r.numLoadIndices = 1;
    Bytes b2 = encodeJob(&second.r, 35, &ok);
    ASSERT_TRUE(ok);
    RecvRecord a, c;
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &a.r, b1, 35));
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply, &c.r, b2, 35));
    // Both records point at one buffer that belongs to the decoder. Decoding the second therefore
    // overwrites the thresholds of the first, whose 1.5 has become 9.0: a caller that keeps a
    // record must copy them before the next decode.
    EXPECT_EQ(a.r.loadSched, c.r.loadSched);
    EXPECT_FLOAT_EQ(a.r.loadSched[0], 9.0f);
    EXPECT_NE(c.r.estResults, nullptr);
    // Gives back the shared buffers through one of the two records and clears that record's
    // pointers.
    freeRec(xdr_jobInfoReply, &c.r);
    EXPECT_EQ(c.r.loadSched, nullptr);
    EXPECT_EQ(c.r.estResults, nullptr);
    // The other record still holds the addresses just freed. They are cleared by hand, or its
    // destructor would release the same buffers again.
    a.r.loadSched = a.r.loadStop = nullptr;
    a.r.reasonCodes = nullptr;
}

TEST(JobRecordSize, BoundCoversTheEncodedRecord) {
    SentRecord sent;
    sent.r.maxMem = 3000000000LL;
    // Asked before the encode, as a caller does that has to size its buffer. The large maxMem
    // makes the encoder add a pair that is not yet in the record, and the bound must allow for it.
    int size = xdrsize_jobInfoReply(&sent.r);
    bool ok = false;
    Bytes b = encodeJob(&sent.r, 35, &ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(static_cast<size_t>(size), b.size());
    EXPECT_EQ(xdrsize_jobInfoReply(nullptr), 0);
}

// What a decode of the first n bytes gives: its result, where it stopped,
// the error and, when it succeeds, the record encoded again.
struct JobDecodeOutcome {
    // The defaulted comparison covers all four members, so two failed decodes are equal only if
    // they also stopped at the same byte with the same error. The record encoded again stands for
    // the record itself, whose pointers would differ between two decodes.
    bool ok;
    unsigned pos;
    int err;
    Bytes again;
    bool operator==(const JobDecodeOutcome &) const = default;
};

JobDecodeOutcome jobDecodeOutcome(const Bytes &b, size_t n, int version, unsigned reserved0,
                                  bool onePass, jobInfoReply *into) {
    JobDecodeOutcome o{};
    // Cleared first, so that an error from the decode before is not taken for one of this decode.
    zjqerrno = 0;
    // The flag chooses between the one pass and the steps. The reader takes effect by being bound
    // for the scope of this function, so the decode call itself is the same in both cases.
    jobDecodeReader reader(onePass);
    codecReaderScope_ bound(&reader);
    o.ok = decodeWith(
        b, n,
        [&](XDR *x) {
            ZQVHeader h = hdrOf(version);
            h.reserved0 = static_cast<std::uint16_t>(reserved0);
            return xdr_jobInfoReply(x, into, &h);
        },
        &o.pos);
    o.err = zjqerrno;
    if (o.ok) {
        bool encoded = false;
        // Encoded at version 34 whatever version was read, so both results are compared over the
        // same set of fields. A failed decode leaves this empty.
        o.again = encodeJob(into, 34, &encoded);
        EXPECT_TRUE(encoded);
    }
    return o;
}

// The shapes of a record sent at a version with the header's flag bits.
struct OnePassCase {
    const char *name;
    int version;
    unsigned reserved0;
    // A plain function pointer, which lambdas without captures convert to. It changes the default
    // SentRecord before the encode.
    void (*shape)(jobInfoReply &);
};

// Each record shaped and sent, decoded in one pass and by the steps at every
// cut, inside and outside a text arena: the same result, stop, error and
// record.
template <std::size_t N>
void expectOnePassAsTheSteps(const OnePassCase (&cases)[N]) {
    // One arena serves all cuts and is reset after each, so that texts of one decode cannot be
    // found by the next.
    PoolTextArena arena;
    for (const OnePassCase &c : cases) {
        SentRecord sent;
        c.shape(sent.r);
        bool ok = false;
        const Bytes b = encodeJob(&sent.r, c.version, &ok);
        ASSERT_TRUE(ok) << c.name;
        for (bool inArena : {false, true}) {
            // Runs in single bytes and up to the full length: cuts inside a word and inside the
            // padding of a text are tried too, and the last round is the complete record.
            for (size_t n = 0; n <= b.size(); n++) {
                // Declared outside the inner block because they are compared after the records and
                // the text scope are gone; they hold copies and point into neither.
                JobDecodeOutcome got, want;
                {
                    // The records go while the scope lasts, as a reader's do.
                    PoolRecordTexts texts(inArena ? &arena : nullptr, inArena);
                    // Declared after the text scope and so destroyed before it: the records' texts
                    // are released while the scope that supplied them is still in force.
                    RecvRecord fast, steps;
                    got = jobDecodeOutcome(b, n, c.version, c.reserved0, true, &fast.r);
                    want = jobDecodeOutcome(b, n, c.version, c.reserved0, false, &steps.r);
                }
                EXPECT_EQ(got, want)
                    << c.name << (inArena ? " in an arena" : "") << ", cut at " << n;
                // Without this, two decoders that both failed on the full record would count as
                // agreeing.
                if (n == b.size()) {
                    EXPECT_TRUE(got.ok) << c.name;
                    EXPECT_EQ(got.pos, b.size()) << c.name;
                }
            }
            poolResetRecordTexts(&arena);
        }
    }
}

// The one pass of the record's own fields against the steps: the same
// result, stop, error and record on every cut of records it reads, of
// records it leaves to the steps, and inside and outside a text arena.
TEST(JobRecordOnePass, SameRecordAndFailureAsTheSteps) {
    const OnePassCase cases[] = {
        {"plain", 34, 0x7, [](jobInfoReply &) {}},
        {"newer peer", 35, 0x3, [](jobInfoReply &) {}},
        {"older peer", 33, 0, [](jobInfoReply &) {}},
        {"no virtual-machine record", 34, 0x7,
         [](jobInfoReply &r) {
             // SentRecord gives each record a vmInfo, so it has to be freed and cleared to be
             // absent from the wire.
             freeTimedStrLists(r.vmInfo);
             r.vmInfo = nullptr;
         }},
        {"first hosts and slots, no virtual-machine record", 34, 0x7,
         [](jobInfoReply &r) {
             freeTimedStrLists(r.vmInfo);
             r.vmInfo = nullptr;
             r.numStartExHosts = 2;
             r.startExHosts = hostList({"hostA", "hostB"});
             r.numStartSlots = 1;
             r.startSlots = hostList({"hostA"});
         }},
        {"shared reasons, no hosts or thresholds", 34, 0x7,
         [](jobInfoReply &r) {
             // firstJobId makes it legal to drop the codes while numReasonCodes stays 3; without
             // it the encode would refuse the record.
             r.firstJobId = 17;
             r.reasonCodes = nullptr;
             // Only the count is cleared; the threshold pointers stay, as they lead into the
             // fixture.
             r.numLoadIndices = 0;
             freeSlotsForTest(&r.exHosts, &r.numExHosts);
         }},
        {"long texts", 34, 0x7,
         [](jobInfoReply &r) {
             free(r.groupName);
             // 300 and 5000 characters against the short texts elsewhere, with an empty one after
             // them, so that the one pass is tried on very different text lengths.
             r.groupName = strdup(std::string(300, 'g').c_str());
             free(r.execCwd);
             r.execCwd = strdup(std::string(5000, 'c').c_str());
             free(r.additionalInfo);
             r.additionalInfo = strdup("");
         }},
        {"posted message and external load names", 34, 0x7,
         [](jobInfoReply &r) {
             r.numExtMsgs = 1;
             r.extMsgs = static_cast<extMsgEnt **>(calloc(1, sizeof(extMsgEnt *)));
             r.extMsgs[0] = static_cast<extMsgEnt *>(calloc(1, sizeof(extMsgEnt)));
             r.extMsgs[0]->desc = strdup("note");
             r.extMsgs[0]->userName = strdup("alice");
             r.extMsgs[0]->msgId = 3;
             r.numExtLoadIndices = 1;
             // The names use the same fixed-size slots as hosts, so the same helper builds them.
             r.extLoadIndexNames = hostList({"gpu_ut"});
         }},
        {"external load names only", 34, 0x7,
         [](jobInfoReply &r) {
             r.numExtLoadIndices = 2;
             r.extLoadIndexNames = hostList({"a", "b"});
         }},
        {"compact", 34, 0x7, [](jobInfoReply &r) { r.jobType = JOBINFO_TYPE_COMPACT; }},
    };
    expectOnePassAsTheSteps(cases);
}

// The usage's process records and groups and the tail from the first slots
// on, read in one pass where they can be, against the steps.
TEST(JobRecordOnePass, UsageAndTailAsTheSteps) {
    const OnePassCase cases[] = {
        {"no allocated slots", 34, 0x7,
         [](jobInfoReply &r) { freeSlotsForTest(&r.allocSlots, &r.numAllocSlots); }},
        {"estimate, no allocated slots", 34, 0x7,
         [](jobInfoReply &r) {
             // Takes away the slot that SentRecord sets, so that the tail goes on directly to the
             // estimate.
             freeSlotsForTest(&r.allocSlots, &r.numAllocSlots);
             r.estResults = static_cast<estResults *>(calloc(1, sizeof(estResults)));
             r.estResults->flag = 2;
             r.estResults->estJobStartTime = 1700000100;
             r.estResults->estJobAlloc = strdup("hostA*2");
         }},
        {"pending-reason information, no allocated slots", 34, 0x7,
         [](jobInfoReply &r) {
             freeSlotsForTest(&r.allocSlots, &r.numAllocSlots);
             // On the heap this time, since the record keeps the entries and its destructor
             // releases them. The entry itself has no identifier list, which is the null and the 0
             // in front.
             auto *entries = static_cast<reasonRefEntry *>(calloc(1, sizeof(reasonRefEntry)));
             entries[0] = {nullptr, 0, 3, 4, 1301};
             r.pendingReasonInfo =
                 static_cast<pendingReasonInfo *>(calloc(1, sizeof(pendingReasonInfo)));
             *r.pendingReasonInfo = {1, entries, 1, 0, 7, 0, nullptr};
             r.numPendingReasonInfo = 1;
         }},
        {"shared reasons, no slots", 34, 0x7,
         [](jobInfoReply &r) {
             r.firstJobId = 17;
             r.reasonCodes = nullptr;
             freeSlotsForTest(&r.allocSlots, &r.numAllocSlots);
         }},
        {"process records and groups", 34, 0x7,
         [](jobInfoReply &r) {
             r.runRusage.mem = 4096;
             r.runRusage.swap = 8192;
             r.runRusage.utime = 31;
             // A negative time, to show that both ways of reading keep the sign.
             r.runRusage.stime = -1;
             r.runRusage.npids = 2;
             r.runRusage.pidInfo = static_cast<pidInfoEnt *>(calloc(2, sizeof(pidInfoEnt)));
             // The last of the four numbers is the jobid; the next test reads it back as 7.
             r.runRusage.pidInfo[0] = {100, 1, 100, 7};
             r.runRusage.pidInfo[1] = {101, 100, 100, 7};
             r.runRusage.npgids = 1;
             r.runRusage.pgid = static_cast<std::int32_t *>(calloc(1, sizeof(std::int32_t)));
             r.runRusage.pgid[0] = 100;
         }},
        {"process groups only, posted message", 34, 0x7,
         [](jobInfoReply &r) {
             // No process records but two groups: the first count is 0 and the groups must still
             // be found right behind it.
             r.runRusage.npgids = 2;
             r.runRusage.pgid = static_cast<std::int32_t *>(calloc(2, sizeof(std::int32_t)));
             r.runRusage.pgid[0] = 5;
             r.runRusage.pgid[1] = 6;
             r.numExtMsgs = 1;
             r.extMsgs = static_cast<extMsgEnt **>(calloc(1, sizeof(extMsgEnt *)));
             r.extMsgs[0] = static_cast<extMsgEnt *>(calloc(1, sizeof(extMsgEnt)));
             r.extMsgs[0]->desc = strdup("note");
             r.extMsgs[0]->userName = strdup("alice");
         }},
    };
    expectOnePassAsTheSteps(cases);
}

// The usage's process records and groups are length-prefixed elements: a
// longer one (a newer peer's) has its rest passed over, a shorter one
// fails.  The one pass gives the steps' result, stop, error and record at
// every cut; with the time trace on, the steps read the usage and log.
TEST(JobRecordOnePass, UsageElementsOfOtherLengthsAndTheTimeTrace) {
    // The length counts its own word: 4 + 4 * 4 = 20 for a process record, and 4 + 4 = 8 for a
    // group below. The table varies this number: 28 adds two words that have to be passed over, 16
    // leaves one out, and 3 is less than the length word itself.
    const Bytes pidElement = Wire().i(20).i(100).i(1).i(100).i(7);
    const Bytes groupElement = Wire().i(8).i(100);
    struct Case {
        const char *name;
        // A reference to one of the two elements above, which outlive the table; it names the
        // bytes to be replaced by the next member.
        const Bytes &from;
        Bytes to;
        bool ok;
    };
    const Case cases[] = {
        {"as sent", pidElement, pidElement, true},
        {"longer process record", pidElement, Wire().i(28).i(100).i(1).i(100).i(7).i(9).i(9), true},
        {"longer process group", groupElement, Wire().i(12).i(100).i(5), true},
        {"shorter process record", pidElement, Wire().i(16).i(100).i(1).i(100), false},
        {"shorter process group", groupElement, Wire().i(4), false},
        {"length below its word", groupElement, Wire().i(3).i(100), false},
    };
    for (const Case &c : cases) {
        SentRecord sent;
        jRusage &ru = sent.r.runRusage;
        // One process record and one group with the same numbers as the two elements above, so
        // that their bytes can be found in the encoded record.
        ru.npids = 1;
        ru.pidInfo = static_cast<pidInfoEnt *>(calloc(1, sizeof(pidInfoEnt)));
        ru.pidInfo[0] = {100, 1, 100, 7};
        ru.npgids = 1;
        ru.pgid = static_cast<std::int32_t *>(calloc(1, sizeof(std::int32_t)));
        ru.pgid[0] = 100;
        bool ok = false;
        Bytes b = encodeJob(&sent.r, 34, &ok);
        ASSERT_TRUE(ok) << c.name;
        // The element is looked up by its content, so the test does not depend on the offset of
        // the usage in the record.
        auto at = std::search(b.begin(), b.end(), c.from.begin(), c.from.end());
        ASSERT_NE(at, b.end()) << c.name;
        // erase and insert may move the bytes, so the iterator is taken anew from erase before it
        // is used again.
        at = b.erase(at, at + static_cast<std::ptrdiff_t>(c.from.size()));
        b.insert(at, c.to.begin(), c.to.end());
        PoolTextArena arena;
        for (size_t n = 0; n <= b.size(); n++) {
            JobDecodeOutcome got, want;
            {
                PoolRecordTexts texts(&arena, true);
                RecvRecord fast, steps;
                got = jobDecodeOutcome(b, n, 34, 0x7, true, &fast.r);
                want = jobDecodeOutcome(b, n, 34, 0x7, false, &steps.r);
                if (n == b.size() && got.ok) {
                    ASSERT_EQ(fast.r.runRusage.npids, 1) << c.name;
                    // For the longer elements these values also prove that the extra words were
                    // skipped: had they been read as the next field, the group count and the group
                    // would be wrong.
                    EXPECT_EQ(fast.r.runRusage.pidInfo[0].jobid, 7) << c.name;
                    ASSERT_EQ(fast.r.runRusage.npgids, 1) << c.name;
                    EXPECT_EQ(fast.r.runRusage.pgid[0], 100) << c.name;
                }
            }
            poolResetRecordTexts(&arena);
            EXPECT_EQ(got, want) << c.name << ", cut at " << n;
            if (n == b.size()) {
                // Equal outcomes are not enough here; the table also says whether the complete
                // record has to decode.
                EXPECT_EQ(got.ok, c.ok) << c.name;
            }
        }
    }

    SentRecord sent;
    // A number that is easy to find in the log: the trace line below prints the user time that was
    // decoded.
    sent.r.runRusage.utime = 4242;
    bool ok = false;
    const Bytes b = encodeJob(&sent.r, 34, &ok);
    ASSERT_TRUE(ok);
    const std::uint32_t savedClasses = logClassMask;
    JobDecodeOutcome got, want;
    {
        LogCapture capture;
        logClassMask = LC_TRACE;
        RecvRecord fast, steps;
        got = jobDecodeOutcome(b, b.size(), 34, 0x7, true, &fast.r);
        want = jobDecodeOutcome(b, b.size(), 34, 0x7, false, &steps.r);
        // The mask is global, so it is put back at once, before the check, and later tests log as
        // before.
        logClassMask = savedClasses;
        EXPECT_TRUE(LogCapture::saw("xdr_rusage_time_low_half: after decode, source 4242"));
    }
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got, want);
}

// Host names at the slot's limit: 64 bytes fit, 65 do not (the sender's
// name made one byte longer on the wire).  The one pass of the host lists
// gives the steps' result, stop, error and record at every cut.
TEST(JobRecordOnePass, HostNamesAtTheSlotLimit) {
    const std::string longest(64, 'h');
    for (bool tooLong : {false, true}) {
        SentRecord sent;
        freeSlotsForTest(&sent.r.exHosts, &sent.r.numExHosts);
        sent.r.numExHosts = 3;
        // The longest name stands in the middle, so that damage to the slot on either side would
        // show in its neighbours.
        sent.r.exHosts = hostList({"a", longest.c_str(), "hostC"});
        bool ok = false;
        Bytes b = encodeJob(&sent.r, 34, &ok);
        ASSERT_TRUE(ok);
        if (tooLong) {
            // In XDR form the 64 bytes take 4 + 64 = 68 bytes, and 65 take 4 + 65 + 3 of padding =
            // 72. No enclosing length has to be adjusted, because the host names lie in front of
            // the length-prefixed submission.
            const Bytes name = Wire().str(longest);
            auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
            ASSERT_NE(at, b.end());
            const Bytes longer = Wire().str(longest + "h");
            at = b.erase(at, at + static_cast<std::ptrdiff_t>(name.size()));
            b.insert(at, longer.begin(), longer.end());
        }
        PoolTextArena arena;
        for (size_t n = 0; n <= b.size(); n++) {
            JobDecodeOutcome got, want;
            {
                PoolRecordTexts texts(&arena, true);
                RecvRecord fast, steps;
                got = jobDecodeOutcome(b, n, 34, 0x7, true, &fast.r);
                want = jobDecodeOutcome(b, n, 34, 0x7, false, &steps.r);
                if (n == b.size() && got.ok) {
                    ASSERT_EQ(fast.r.numExHosts, 3);
                    // All 64 characters must arrive, with room left in the slot for the
                    // terminator.
                    EXPECT_EQ(std::string(fast.r.exHosts[1]), longest);
                }
            }
            poolResetRecordTexts(&arena);
            EXPECT_EQ(got, want) << (tooLong ? "65" : "64") << " bytes, cut at " << n;
            if (n == b.size()) {
                EXPECT_EQ(got.ok, !tooLong);
            }
        }
    }
}

// A record decoded twice from the same bytes, the second time last: the
// release by the decode's note (taken only where the one passes read all of
// it) and the full release of the first must leave both records, and their
// submissions, the same; LeakSanitizer checks that nothing stays behind.
// The texts and host slots are first replaced by heap copies, as the fill
// may replace them.
struct WholeReleaseCase {
    const char *name;
    int version;
    unsigned reserved0;
    bool onePass;
    void (*shape)(jobInfoReply &);
    bool whole;  // the note's release is taken for the whole record
};

// The full release a reader makes: caller storage first out of the record.
void fullRelease(jobInfoReply *r) {
    // Kept aside because the record's pointer is cleared before the submission's texts are
    // released. Only those texts are freed: the struct and the name buffer stay with the caller,
    // who has to put the two pointers back before the record is used again.
    submitReq *sub = r->submit;
    r->user = nullptr;
    r->submit = nullptr;
    freeJobInfoReply(r);
    freeRec(xdr_submitReq, sub);
}

void replaceByHeapCopies(jobInfoReply *r) {
    for (char **text : {&r->appResReq, &r->submit->queue}) {
        if (*text == nullptr)
            continue;
        // Copied before the old text is freed, since the copy reads it. The texts go through the
        // pool's functions because inside an arena they need not be heap blocks.
        char *copy = poolStrdup(*text);
        poolFree(*text);
        *text = copy;
    }
    // Jobs without hosts and the compact form, which has a count but no array, are left alone. The
    // new name is also a smaller block than a slot, which the release must cope with.
    if (r->numExHosts > 0 && r->exHosts != nullptr) {
        char *copy = poolStrdup("group1");
        poolFree(r->exHosts[0]);
        r->exHosts[0] = copy;
    }
}

// The caller storage of a record, which the releases take out of it, given
// back for the test's own release.
struct Storage {
    char *user;
    submitReq *submit;
    // Must be built before the decode and the releases, while the record still has both pointers.
    explicit Storage(const jobInfoReply &r) : user(r.user), submit(r.submit) {}
    void restore(jobInfoReply &r) const {
        r.user = user;
        r.submit = submit;
    }
};

// Takes out the two parts of the default SentRecord that keep the one pass from reading a record
// whole; the table of other records shows that with them in place the note's release is refused.
void noAllocatedSlotsNorVirtualMachine(jobInfoReply &r) {
    freeSlotsForTest(&r.allocSlots, &r.numAllocSlots);
    freeTimedStrLists(r.vmInfo);
    r.vmInfo = nullptr;
}

template <std::size_t N>
void expectReleasedAsTheFullRelease(const WholeReleaseCase (&cases)[N]) {
    PoolTextArena arena;
    for (const WholeReleaseCase &c : cases) {
        SentRecord sent;
        c.shape(sent.r);
        bool ok = false;
        const Bytes b = encodeJob(&sent.r, c.version, &ok);
        ASSERT_TRUE(ok) << c.name;
        for (bool inArena : {false, true}) {
            for (size_t n = 0; n <= b.size(); n++) {
                RecvRecord full, noted;
                // Taken straight after construction, because both kinds of release clear these
                // pointers in the record.
                const Storage fullStorage(full.r), notedStorage(noted.r);
                bool took = false, decoded = false;
                {
                    PoolRecordTexts texts(inArena ? &arena : nullptr, inArena);
                    jobDecodeReader reader(c.onePass);
                    codecReaderScope_ bound(&reader);
                    // The order is essential: the note names the record decoded last, so the one
                    // that is to be released by it comes second.
                    for (RecvRecord *r : {&full, &noted}) {
                        decoded = decodeWith(b, n, [&](XDR *x) {
                            ZQVHeader h = hdrOf(c.version);
                            h.reserved0 = static_cast<std::uint16_t>(c.reserved0);
                            return xdr_jobInfoReply(x, &r->r, &h);
                        });
                        if (decoded)
                            replaceByHeapCopies(&r->r);
                    }
                    // The releases run under a scope of their own, on the same arena but with the
                    // second argument false, unlike the decodes above.
                    PoolRecordTexts release(inArena ? &arena : nullptr, false);
                    took = releaseWholeJobInfoReply_(&noted.r);
                    // When the note does not cover the record nothing has been released yet, so
                    // the full release has to follow. Either way both records are empty afterwards
                    // and can be compared.
                    if (!took)
                        fullRelease(&noted.r);
                    fullRelease(&full.r);
                }
                poolResetRecordTexts(&arena);
                const std::string at = std::string(c.name) + (inArena ? " in an arena" : "") +
                                       ", cut at " + std::to_string(n);
                // (Without the extension's flag the decode stops before it:
                // longer cuts decode too.)
                EXPECT_EQ(took, c.whole && decoded) << at;
                if (n == b.size()) {
                    EXPECT_TRUE(decoded) << at;
                }
                // Compares the raw bytes, so a pointer or a count that one release clears and the
                // other leaves is found without naming the member.
                EXPECT_EQ(std::memcmp(&noted.r, &full.r, sizeof full.r), 0) << at;
                // The records no longer point at their submissions, so the saved addresses are
                // used.
                EXPECT_EQ(std::memcmp(notedStorage.submit, fullStorage.submit, sizeof(submitReq)),
                          0)
                    << at;
                // Gives the name buffer and the submission back to the records, whose destructors
                // have to free them.
                fullStorage.restore(full.r);
                notedStorage.restore(noted.r);
            }
        }
    }
}

// Records the one passes read whole: the note's release is taken.
TEST(JobRecordWholeRelease, WholeRecordsAsTheFullRelease) {
    // These differ in version, flags and usage but have one thing in common: no part of them has
    // to be read by a step. With flag 0x1 alone the decode ends before the extension, and the note
    // still covers all that was read.
    const WholeReleaseCase cases[] = {
        {"listing record", 34, 0x7, true, noAllocatedSlotsNorVirtualMachine, true},
        {"newer peer", 35, 0x3, true, noAllocatedSlotsNorVirtualMachine, true},
        {"without the extension's flag", 34, 0x1, true, noAllocatedSlotsNorVirtualMachine, true},
        {"process records, first hosts", 34, 0x7, true,
         [](jobInfoReply &r) {
             noAllocatedSlotsNorVirtualMachine(r);
             r.numStartExHosts = 1;
             r.startExHosts = hostList({"hostB"});
             r.runRusage.npids = 1;
             r.runRusage.pidInfo = static_cast<pidInfoEnt *>(calloc(1, sizeof(pidInfoEnt)));
             r.runRusage.pidInfo[0] = {100, 1, 100, 7};
             r.runRusage.npgids = 1;
             r.runRusage.pgid = static_cast<std::int32_t *>(calloc(1, sizeof(std::int32_t)));
             r.runRusage.pgid[0] = 100;
         },
         true},
    };
    expectReleasedAsTheFullRelease(cases);
}

// Records a step read some of, or that no one pass reads: the full release.
TEST(JobRecordWholeRelease, OtherRecordsLeftToTheFullRelease) {
    // A single part read by a step is enough to rule out the note: here the allocated slots with
    // the vmInfo record, a message or an estimate. So is a reader told to use the steps, an older
    // version or the compact form.
    const WholeReleaseCase cases[] = {
        {"by the steps", 34, 0x7, false, noAllocatedSlotsNorVirtualMachine, false},
        {"older peer", 33, 0, true, noAllocatedSlotsNorVirtualMachine, false},
        {"allocated slots and a virtual-machine record", 34, 0x7, true, [](jobInfoReply &) {},
         false},
        {"posted message", 34, 0x7, true,
         [](jobInfoReply &r) {
             noAllocatedSlotsNorVirtualMachine(r);
             r.numExtMsgs = 1;
             r.extMsgs = static_cast<extMsgEnt **>(calloc(1, sizeof(extMsgEnt *)));
             r.extMsgs[0] = static_cast<extMsgEnt *>(calloc(1, sizeof(extMsgEnt)));
             r.extMsgs[0]->desc = strdup("note");
             r.extMsgs[0]->userName = strdup("alice");
         },
         false},
        {"estimate", 34, 0x7, true,
         [](jobInfoReply &r) {
             noAllocatedSlotsNorVirtualMachine(r);
             r.estResults = static_cast<estResults *>(calloc(1, sizeof(estResults)));
             r.estResults->estJobAlloc = strdup("hostA*2");
         },
         false},
        {"compact", 34, 0x7, true, [](jobInfoReply &r) { r.jobType = JOBINFO_TYPE_COMPACT; },
         false},
    };
    expectReleasedAsTheFullRelease(cases);
}

// The note names only the record the thread decoded last, until it is
// released: a later decode, or the full release, takes it away.
TEST(JobRecordWholeRelease, OnlyTheLastDecodedRecordUntilReleased) {
    SentRecord sent;
    // Without the two parts this removes, the record is one for which the note's release is taken;
    // otherwise the refusals below would prove nothing.
    noAllocatedSlotsNorVirtualMachine(sent.r);
    bool ok = false;
    const Bytes b = encodeJob(&sent.r, 34, &ok);
    ASSERT_TRUE(ok);
    auto decode = [&](jobInfoReply *r) {
        // Decodes through whichever reader is bound at the time of the call, or none; the test
        // depends on that.
        return decodeAll(b, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            h.reserved0 = 0x7;
            return xdr_jobInfoReply(x, r, &h);
        });
    };
    RecvRecord first, second;
    const Storage firstStorage(first.r), secondStorage(second.r);
    // A decode with no reader bound notes nothing.
    ASSERT_TRUE(decode(&first.r));
    EXPECT_FALSE(releaseWholeJobInfoReply_(&first.r));
    // A refused release leaves the record as it was, so the full one is still due.
    fullRelease(&first.r);
    firstStorage.restore(first.r);
    jobDecodeReader reader;
    codecReaderScope_ bound(&reader);
    // Two decodes with the same reader: the second replaces the note of the first.
    ASSERT_TRUE(decode(&first.r));
    ASSERT_TRUE(decode(&second.r));
    {
        // The note is the reader's: another reader's release does not see it.
        jobDecodeReader other;
        codecReaderScope_ otherBound(&other);
        EXPECT_FALSE(releaseWholeJobInfoReply_(&second.r));
    }
    // The refusal must not use up the note either, as the next line still needs it for the second
    // record.
    EXPECT_FALSE(releaseWholeJobInfoReply_(&first.r)) << "not the last record decoded";
    EXPECT_TRUE(releaseWholeJobInfoReply_(&second.r));
    // The note went with the first release, so a repeated call does nothing instead of freeing
    // twice.
    EXPECT_FALSE(releaseWholeJobInfoReply_(&second.r)) << "released twice";
    secondStorage.restore(second.r);
    // The first record was refused above and still holds its texts.
    fullRelease(&first.r);
    firstStorage.restore(first.r);
    // The record's submission must be the one decoded into.
    ASSERT_TRUE(decode(&first.r));
    first.r.submit = nullptr;
    EXPECT_FALSE(releaseWholeJobInfoReply_(&first.r));
    // Restored before the full release, which reads the pointer to find the submission's texts.
    // Released with null in its place, they would be lost.
    firstStorage.restore(first.r);
    fullRelease(&first.r);
    firstStorage.restore(first.r);
    // The full release takes the note away.
    ASSERT_TRUE(decode(&first.r));
    // The release clears the record, and a note that outlived it would describe memory already
    // given back.
    fullRelease(&first.r);
    firstStorage.restore(first.r);
    // Tried with the user and submit pointers in place again, so the refusal is due to the note
    // being gone and not to a submission that does not match.
    EXPECT_FALSE(releaseWholeJobInfoReply_(&first.r));
}

}  // namespace
