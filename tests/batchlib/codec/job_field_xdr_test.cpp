// Job-field codec table: the key lookup, the wire form of the keys with
// rules of their own (golden bytes, both directions), decoding from older
// or newer peers, and failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/job_field_xdr.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// A reply with its own submission; every key's free mode runs at the end, so
// a member a key leaves allocated, or releases twice, shows up under the
// sanitizers.
struct Rec {
    jobInfoReply r{};
    submitReq s{};
    // The reply points into the same object, so a Rec must stay where it was made; a copy would
    // refer to the other object's submission.
    Rec() { r.submit = &s; }
    ~Rec() {
        ZQVHeader h = hdrOf(35);
        // A pointer member may have been set by the test or by a decode, and both are released
        // here. It must therefore come from malloc or be null when a Rec goes out of scope. Keys
        // without a routine are passed over.
        for (int key = 0; key < JOBINFO_NUM_FIELDS; key++) {
            jobInfoFieldProc proc = jobInfoFieldProcOf(key);
            if (proc != nullptr)
                xdr_freeWith_(proc, &r, &h);
        }
        // Several keys, among them 73, 88, 89, 93 and 97, store into this one list, and it is
        // released in one call after they have all run.
        freeIdValueList(&s.submitExt);
        free(s.fromHost);  // a sender's; a decoded one is released above
    }
};

// A missing routine is reported but still returned, since a function with a result cannot use
// ASSERT. Callers should pass only keys that have an entry, which leaves out 65.
jobInfoFieldProc procOf(int key) {
    jobInfoFieldProc proc = jobInfoFieldProcOf(key);
    EXPECT_NE(proc, nullptr) << "key " << key;
    return proc;
}

// The header is made anew for each call, so nothing a key writes into it can reach the next call.
// decodeKey() does the same.
Bytes encodeKey(int key, jobInfoReply *r, int version, bool *ok) {
    jobInfoFieldProc proc = procOf(key);
    ZQVHeader h = hdrOf(version);
    return encodeWith([&](XDR *x) { return proc(x, r, &h); }, ok);
}

bool decodeKey(int key, jobInfoReply *r, const Bytes &b, int version, unsigned *pos = nullptr) {
    jobInfoFieldProc proc = procOf(key);
    ZQVHeader h = hdrOf(version);
    return decodeAll(
        b, [&](XDR *x) { return proc(x, r, &h); }, pos);
}

TEST(JobFieldTable, EveryKeyButSixtyFiveFindsItsOwnEntry) {
    for (int key = 0; key < JOBINFO_NUM_FIELDS; key++) {
        // The lookup gives an index into the table, not the routine. Both ways to reach an entry
        // are checked, because the index and the key need not be equal.
        const int i = getJobInfoFieldIndex(key);
        if (key == 65) {
            EXPECT_EQ(i, -1);
            EXPECT_EQ(jobInfoFieldProcOf(key), nullptr);
            continue;
        }
        ASSERT_GE(i, 0) << "key " << key;
        EXPECT_EQ(jobInfoFieldCodecs[i].key, key);
        EXPECT_NE(jobInfoFieldCodecs[i].proc, nullptr);
        // The first entry of the key, for 97 too.
        for (int j = 0; j < i; j++) EXPECT_NE(jobInfoFieldCodecs[j].key, key);
    }
    // One below the first key, one above the last and both ends of int: the lookup must compare or
    // check bounds before it indexes anything.
    for (int key : {-1, 108, INT_MAX, INT_MIN}) EXPECT_EQ(getJobInfoFieldIndex(key), -1);
    int nineSeven = 0;
    for (const auto &e : jobInfoFieldCodecs)
        if (e.key == 97) {
            EXPECT_EQ(e.proc, jobInfoFieldProcOf(97));
            nineSeven++;
        }
    // Key 97 appears twice in the table with the same routine, so it does not matter for coding
    // which entry is met. The lookup has to return the first.
    EXPECT_EQ(nineSeven, 2);
}

TEST(JobFieldTable, SubmissionKeysAreThoseThatNeedTheSubmission) {
    // A key that codes a submission member fails at once on a record
    // without one, reading nothing; every other key reads its member from
    // the zeroes (or fails on them).  Key 3 is the submission itself.
    std::vector<char> zeroes(4096, 0);
    for (int key = 0; key < JOBINFO_NUM_FIELDS; key++) {
        jobInfoFieldProc proc = jobInfoFieldProcOf(key);
        if (proc == nullptr || key == JOBINFO_FIELD_SUBMIT) {
            EXPECT_FALSE(jobInfoFieldInSubmission_(key)) << key;
            continue;
        }
        // The submission pointer is null here, unlike in a Rec, and that absence is what the test
        // works with.
        jobInfoReply r{};
        ZQVHeader hdr = hdrOf(34);
        XDR x;
        xdrmem_create(&x, zeroes.data(), static_cast<u_int>(zeroes.size()), XDR_DECODE);
        const bool ok = proc(&x, &r, &hdr);
        // Failure alone proves nothing, as a key may also reject the zeroes. Only a key that fails
        // with the stream still at position 0 has stopped because the submission is missing.
        const bool untouched = !ok && xdr_getpos(&x) == 0;
        xdr_destroy(&x);
        // Some keys allocate even from zeroes, for example the empty estimate of key 72, so each
        // decode is followed by its release.
        xdr_freeWith_(proc, &r, &hdr);
        EXPECT_EQ(jobInfoFieldInSubmission_(key), untouched) << "key " << key;
    }
}

TEST(JobFieldTable, NumberKeysReleaseNothing) {
    // The keys a release passes over: their free mode must not touch the
    // record (a release or a cleared pointer in one shows up as changed
    // bytes, or as a free of the pattern's pointers).
    for (int key = 0; key < JOBINFO_NUM_FIELDS; key++) {
        if (!jobInfoFieldFreesNothing_(key))
            continue;
        jobInfoFieldProc proc = procOf(key);
        for (int version : {23, 35}) {
            jobInfoReply r;
            submitReq s;
            // Every pointer in the two records becomes an invalid non-null address, so a routine
            // that frees or follows one is caught at once. Only submit is then set to a real
            // address, since submission keys have to get through it.
            std::memset(&r, 0xA5, sizeof r);
            std::memset(&s, 0x5A, sizeof s);
            r.submit = &s;
            jobInfoReply rBefore;
            submitReq sBefore;
            // Copied as raw bytes, padding included, because memcmp below compares the padding as
            // well; a member-wise copy might not keep it.
            std::memcpy(&rBefore, &r, sizeof r);
            std::memcpy(&sBefore, &s, sizeof s);
            ZQVHeader h = hdrOf(version);
            xdr_freeWith_(proc, &r, &h);
            EXPECT_EQ(std::memcmp(&r, &rBefore, sizeof r), 0) << "key " << key;
            EXPECT_EQ(std::memcmp(&s, &sBefore, sizeof s), 0) << "key " << key;
        }
    }
    // Keys that own memory, such as the user name (2), the host names (5) or the signal pairs
    // (95), must not be listed as freeing nothing, or a release would skip them. Numbers without
    // an entry (-1, 65, 108) answer false as well.
    for (int key : {-1, 2, 3, 5, 8, 58, 65, 94, 95, 108})
        EXPECT_FALSE(jobInfoFieldFreesNothing_(key));
}

// ---- Golden bytes, both directions ----

struct GoldenCase {
    const char *name;
    int key;
    std::function<void(jobInfoReply &)> fill;            // the sender's members
    std::function<void(Wire &)> wire;                    // what travels
    std::function<void(const jobInfoReply &)> check;     // the decoded members
    // Set only for keys whose wire holds no count of its own, such as 5 and 71. In a real reply
    // the count arrives with another key, so the test has to supply it before decoding.
    std::function<void(jobInfoReply &)> prep = nullptr;  // the decoder's count members
};

// Execution host names live in blocks of a fixed size, JOBREC_HOST_SLOT, and not in blocks fitted
// to the text. The name must leave room for its terminator.
char *slot(const char *name) {
    auto *s = static_cast<char *>(calloc(1, JOBREC_HOST_SLOT));
    std::strcpy(s, name);
    return s;
}

extMsgEnt *msg(int id, const char *desc) {
    auto *m = static_cast<extMsgEnt *>(calloc(1, sizeof(extMsgEnt)));
    m->msgId = id;
    m->desc = strdup(desc);
    return m;
}

// It still fits in 32 unsigned bits, so as two words it is sent as 3000000000 and 0. A key that
// sends a single int cannot carry it: key 14 sends 0 instead, key 55 sends -1.
const std::int64_t kBig = 3000000000LL;  // above 2147483647

// Each case is coded at version 34. Values of 64 bits travel as the low word first, then the high:
// job id 5 * 2^32 + 1234 goes out as 1234, 5. The job id -1 is special, sent as -1, 0, while a
// limit of -1 is two words of all ones.
const GoldenCase kGolden[] = {
    {"JobId", 0, [](jobInfoReply &r) { r.jobId = (std::int64_t{5} << 32) | 1234; },
     [](Wire &w) { w.i(1234).i(5); },
     [](const jobInfoReply &r) { EXPECT_EQ(r.jobId, (std::int64_t{5} << 32) | 1234); }},
    {"JobIdMinusOne", 86, [](jobInfoReply &r) { r.jobId = -1; }, [](Wire &w) { w.i(-1).i(0); },
     [](const jobInfoReply &r) { EXPECT_EQ(r.jobId, -1); }},
    {"User", 2, [](jobInfoReply &r) { r.user = strdup("alice"); }, [](Wire &w) { w.str("alice"); },
     [](const jobInfoReply &r) { EXPECT_STREQ(r.user, "alice"); }},
    {"ShortSubmission", 3,
     [](jobInfoReply &r) {
         r.recipientVersion = 34;
         // The texts are heap copies because the record's release frees them. On the wire the
         // submission is framed by a length that counts itself: 4 + 8 + 12 + 4 + 4 = 32.
         r.submit->jobName = strdup("j1");
         r.submit->queue = strdup("normal");
         r.submit->fromHost = strdup("");
         r.submit->submitTime = 1700000000;
     },
     [](Wire &w) { w.i(4 + 8 + 12 + 4 + 4).str("j1").str("normal").str("").w(1700000000); },
     [](const jobInfoReply &r) {
         EXPECT_STREQ(r.submit->jobName, "j1");
         EXPECT_STREQ(r.submit->queue, "normal");
         EXPECT_EQ(r.submit->submitTime, 1700000000);
     }},
    {"ExecHosts", 5,
     [](jobInfoReply &r) {
         r.numExHosts = 2;
         r.exHosts = static_cast<char **>(calloc(2, sizeof(char *)));
         r.exHosts[0] = slot("hostA");
         r.exHosts[1] = slot("hostB");
     },
     [](Wire &w) { w.str("hostA").str("hostB"); },
     [](const jobInfoReply &r) {
         ASSERT_EQ(r.numExHosts, 2);
         EXPECT_STREQ(r.exHosts[0], "hostA");
         EXPECT_STREQ(r.exHosts[1], "hostB");
     },
     [](jobInfoReply &r) { r.numExHosts = 2; }},
    {"NoVmRecord", 11, [](jobInfoReply &) {}, [](Wire &w) { w.i(0); },
     [](const jobInfoReply &r) { EXPECT_EQ(r.vmInfo, nullptr); }},
    {"AvgMemTooBigForAnInt", 14, [](jobInfoReply &r) { r.avgMem = kBig; }, [](Wire &w) { w.i(0); },
     [](const jobInfoReply &r) { EXPECT_EQ(r.avgMem, 0); }},
    {"AvgMemWhole", 99, [](jobInfoReply &r) { r.avgMem = kBig; },
     [](Wire &w) { w.w(static_cast<std::uint32_t>(kBig)).w(0); },
     [](const jobInfoReply &r) { EXPECT_EQ(r.avgMem, kBig); }},
    {"MaxMemWhole", 100, [](jobInfoReply &r) { r.maxMem = (std::int64_t{7} << 32) | 9; },
     [](Wire &w) { w.w(9).w(7); },
     [](const jobInfoReply &r) { EXPECT_EQ(r.maxMem, (std::int64_t{7} << 32) | 9); }},
    {"Counters", 16,
     [](jobInfoReply &r) {
         for (int i = 0; i < NUM_JOB_COUNTERS; i++) r.counters[i] = 100 + i;
     },
     [](Wire &w) {
         for (int i = 0; i < NUM_JOB_COUNTERS; i++) w.i(100 + i);
     },
     [](const jobInfoReply &r) { EXPECT_EQ(r.counters[13], 113); }},
    {"Network", 43,
     [](jobInfoReply &r) {
         r.submit->network = {1, 2, 1, strdup("mpi")};
     },
     [](Wire &w) { w.i(1).i(2).i(1).str("mpi"); },
     [](const jobInfoReply &r) {
         EXPECT_EQ(r.submit->network.nInstance, 2);
         EXPECT_STREQ(r.submit->network.protocols, "mpi");
     }},
    {"ProcessLimitFromItsTwin", 52, [](jobInfoReply &r) { r.submit->rLimits64[10] = 64; },
     [](Wire &w) { w.i(64); }, [](const jobInfoReply &r) { EXPECT_EQ(r.submit->rLimits[10], 64); }},
    {"LimitsRefreshedFromTheTwins", 55,
     [](jobInfoReply &r) {
         // The 32-bit limits are taken from their 64-bit twins when sent. 1000 fits and goes as it
         // is, 3000000000 does not and becomes -1, and the old 77 at index 5 gives way to its
         // twin's -1.
         for (auto &l : r.submit->rLimits64) l = -1;
         r.submit->rLimits64[0] = 1000;
         r.submit->rLimits64[3] = kBig;
         r.submit->rLimits[5] = 77;  // stale: the twin says -1
     },
     [](Wire &w) {
         w.i(12).i(1000).i(-1).i(-1).i(-1);
         for (int i = 4; i < 12; i++) w.i(-1);
     },
     [](const jobInfoReply &r) {
         EXPECT_EQ(r.submit->rLimits[0], 1000);
         EXPECT_EQ(r.submit->rLimits[3], -1);
         EXPECT_EQ(r.submit->rLimits[5], -1);
     }},
    {"Limits64", 98,
     [](jobInfoReply &r) {
         for (auto &l : r.submit->rLimits64) l = -1;
         r.submit->rLimits64[2] = kBig;
     },
     [](Wire &w) {
         // The count comes first, then a low and a high word per limit. The four words of ones are
         // limits 0 and 1, and index 2 follows with its high word 0.
         w.i(12).w(~0u).w(~0u).w(~0u).w(~0u).w(static_cast<std::uint32_t>(kBig)).w(0);
         for (int i = 3; i < 12; i++) w.w(~0u).w(~0u);
     },
     [](const jobInfoReply &r) {
         EXPECT_EQ(r.submit->rLimits64[2], kBig);
         EXPECT_EQ(r.submit->rLimits64[11], -1);
     }},
    {"ApsAndResize", 66,
     [](jobInfoReply &r) {
         r.apsPriority = 1.5f;
         r.apsAdminFactor = 2.0f;
         r.apsFactor3 = 0.25f;
         r.resizeMin = 3;
         r.resizeReqTime = 99;
     },
     [](Wire &w) { w.flt(1.5f).flt(2.0f).flt(0.25f).i(3).w(99); },
     [](const jobInfoReply &r) {
         EXPECT_EQ(r.apsFactor3, 0.25f);
         EXPECT_EQ(r.resizeReqTime, 99);
     }},
    {"AllocSlots", 71,
     [](jobInfoReply &r) {
         r.numAllocSlots = 1;
         r.allocSlots = static_cast<char **>(calloc(1, sizeof(char *)));
         // Unlike the execution hosts of key 5, these names are allocated to their own length.
         r.allocSlots[0] = strdup("a-rather-long-host-name");
     },
     [](Wire &w) { w.str("a-rather-long-host-name"); },
     [](const jobInfoReply &r) { EXPECT_STREQ(r.allocSlots[0], "a-rather-long-host-name"); },
     [](jobInfoReply &r) { r.numAllocSlots = 1; }},
    {"NoEstimate", 72, [](jobInfoReply &) {}, [](Wire &w) { w.i(0); },
     [](const jobInfoReply &r) {
         // The decoder attaches an empty estimate whatever the flag says.
         ASSERT_NE(r.estResults, nullptr);
         EXPECT_EQ(r.estResults->flag, 0);
     }},
    {"ExtensionValue", 73,
     [](jobInfoReply &r) { addIdValuePair(&r.submit->submitExt, 1025, "v1"); },
     [](Wire &w) { w.i(1).i(1025).str("v1"); },
     [](const jobInfoReply &r) { EXPECT_STREQ(findIdValue(r.submit->submitExt, 1025), "v1"); }},
    {"ExtensionValueAbsent", 79,
     [](jobInfoReply &r) { addIdValuePair(&r.submit->submitExt, 1025, "other id"); },
     [](Wire &w) { w.i(0); },
     [](const jobInfoReply &r) { EXPECT_EQ(findIdValue(r.submit->submitExt, 1032), nullptr); }},
    {"GpuReportIsTheOnlyMessageSent", 91,
     [](jobInfoReply &r) {
         r.numExtMsgs = 2;
         r.extMsgs = static_cast<extMsgEnt **>(calloc(2, sizeof(extMsgEnt *)));
         r.extMsgs[0] = msg(0, "plain note");
         // A GPU report is picked by both its id 0 and the form of its text. The first message has
         // the id but not the form, so it is dropped and the count sent is 1, not 2.
         r.extMsgs[1] = msg(0, "host1:gpus=0,1");
     },
     [](Wire &w) { w.i(1).str("host1:gpus=0,1").i(0); },
     [](const jobInfoReply &r) {
         ASSERT_EQ(r.numExtMsgs, 1);
         EXPECT_STREQ(r.extMsgs[0]->desc, "host1:gpus=0,1");
     }},
    {"NoGpuReportNoMessage", 91,
     [](jobInfoReply &r) {
         r.numExtMsgs = 1;
         r.extMsgs = static_cast<extMsgEnt **>(calloc(1, sizeof(extMsgEnt *)));
         r.extMsgs[0] = msg(3, "h:gpus=1");  // a report, but not message 0
     },
     [](Wire &w) { w.i(0); },
     [](const jobInfoReply &r) {
         EXPECT_EQ(r.numExtMsgs, 0);
         EXPECT_EQ(r.extMsgs, nullptr);
     }},
    {"NoGpuAllocation", 94, [](jobInfoReply &) {}, [](Wire &w) { w.i(0); },
     [](const jobInfoReply &r) {
         // As with the estimate, the decoder attaches an empty record even if none was sent.
         // Readers have to look at num_hosts, not at the pointer.
         ASSERT_NE(r.ext.gpuAlloc, nullptr);
         EXPECT_EQ(r.ext.gpuAlloc->num_hosts, 0);
     }},
    {"SignalPairs", 95,
     [](jobInfoReply &r) {
         r.ext.sigExt.numkvs = 1;
         r.ext.sigExt.kvs = static_cast<keyVal *>(calloc(1, sizeof(keyVal)));
         r.ext.sigExt.kvs[0] = {strdup("KILL_REASON"), strdup("admin")};
     },
     [](Wire &w) { w.i(1).str("KILL_REASON").str("admin"); },
     [](const jobInfoReply &r) {
         ASSERT_EQ(r.ext.sigExt.numkvs, 1);
         EXPECT_STREQ(r.ext.sigExt.kvs[0].value, "admin");
     }},
    {"NoSignalPairs", 95, [](jobInfoReply &) {}, [](Wire &w) { w.i(0); },
     [](const jobInfoReply &r) { EXPECT_EQ(r.ext.sigExt.kvs, nullptr); }},
    {"PlannedStart", 104,
     [](jobInfoReply &r) {
         // Bit 1 of the flag says that a plan exists; without it the start time is not sent, even
         // if set. The time travels as a value list of one pair, with id 1099 and the number in
         // decimal text.
         r.ext.flag = 1;
         r.ext.futureAlloc.allocStartTime = 1700000000;
     },
     [](Wire &w) { w.i(1).i(1099).str("1700000000"); },
     [](const jobInfoReply &r) {
         EXPECT_EQ(r.ext.flag & 1, 1);
         EXPECT_EQ(r.ext.futureAlloc.allocStartTime, 1700000000);
     }},
    {"NoPlanWithoutTheFlag", 104, [](jobInfoReply &r) { r.ext.futureAlloc.allocStartTime = 5; },
     [](Wire &w) { w.i(0); }, [](const jobInfoReply &r) { EXPECT_EQ(r.ext.flag, 0); }},
    {"ContainerName", 107, [](jobInfoReply &r) { r.containerName = strdup("c1"); },
     [](Wire &w) { w.str("c1"); },
     [](const jobInfoReply &r) { EXPECT_STREQ(r.containerName, "c1"); }},
};

class JobFieldGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(JobFieldGolden, EncodesToTheBytesAndDecodesBack) {
    const GoldenCase &c = GetParam();
    Wire expected;
    c.wire(expected);
    {
        // The inner block ends the sender's life before decoding starts, so a decoded record that
        // still pointed into it would show up under the sanitizers.
        Rec sent;
        c.fill(sent.r);
        bool ok = false;
        Bytes b = encodeKey(c.key, &sent.r, 34, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(b, expected.get());
    }
    Rec got;
    if (c.prep)
        c.prep(got.r);
    unsigned pos = 0;
    ASSERT_TRUE(decodeKey(c.key, &got.r, expected, 34, &pos));
    EXPECT_EQ(pos, expected.get().size());
    c.check(got.r);
    // Every shorter prefix fails and leaves nothing the record's free mode
    // cannot release.
    for (size_t n = 0; n < expected.get().size(); n++) {
        Rec cut;
        // Needed for the cut records too: with a count of 0 a host-name key would read nothing and
        // succeed, and the expected failure would not come.
        if (c.prep)
            c.prep(cut.r);
        ZQVHeader h = hdrOf(34);
        jobInfoFieldProc proc = procOf(c.key);
        EXPECT_FALSE(decodeWith(expected, n, [&](XDR *x) { return proc(x, &cut.r, &h); }))
            << "cut at " << n;
    }
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Keys, JobFieldGolden, ::testing::ValuesIn(kGolden),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Words read in one step ----

// The counters key reads its words from a memory stream in one step: the
// values, the result and the position are those of the stream's own int
// routine word by word, for the whole words and for every cut of them.
TEST(JobFieldWords, CountersReadAsTheStreamReadsThemOneByOne) {
    Wire w;
    // Negative and large values alternate (-1, 100000, -3, 300000 and so on), so a wrong byte
    // order or a lost sign cannot go unnoticed.
    for (int i = 0; i < NUM_JOB_COUNTERS; i++) w.i(i % 2 == 0 ? -1 - i : 100000 * i);
    const Bytes whole = w.get();
    for (std::size_t n = 0; n <= whole.size(); n++) {
        SCOPED_TRACE(n);
        // The buffer is made exactly as long as the cut. Reading even one byte too many leaves its
        // heap block, which the address sanitizer reports.
        std::vector<char> buf(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        jobInfoReply fast{}, plain{};
        ZQVHeader h = hdrOf(34);
        XDR a;
        xdrmem_create(&a, buf.data(), static_cast<unsigned>(n), XDR_DECODE);
        const bool okFast = procOf(16)(&a, &fast, &h) != 0;
        XDR b;
        xdrmem_create(&b, buf.data(), static_cast<unsigned>(n), XDR_DECODE);
        bool okPlain = true;
        for (int i = 0; okPlain && i < NUM_JOB_COUNTERS; i++)
            okPlain = xdr_int(&b, &plain.counters[i]) != 0;
        EXPECT_EQ(okFast, okPlain);
        EXPECT_EQ(okFast, n == whole.size());
        if (okFast) {
            EXPECT_EQ(xdr_getpos(&a), xdr_getpos(&b));
        }
        // Compared after failures too: the counters before the cut must be stored and the rest
        // left alone. With 10 bytes both ways keep -1 and 100000, and the third counter stays 0.
        EXPECT_EQ(std::memcmp(fast.counters, plain.counters, sizeof fast.counters), 0);
        xdr_destroy(&a);
        xdr_destroy(&b);
    }
}

// The short submission's element frame, read by the key itself from a
// memory stream: the same result, members and position as the element
// routine, for an exact element, one with bytes after the submission, one
// too short for it and lengths that cannot be, and every cut of them.
TEST(JobFieldWords, ShortSubmissionFrameAsTheElementRoutineReadsIt) {
    // len is written as given, whether or not it fits the contents, so that false lengths can be
    // built. The 77 at the end belongs to the next key and shows whether the position after the
    // element is right.
    auto frame = [](int len, int pad) {
        Wire w;
        w.i(len).str("j1").str("normal").str("hostq").w(1700000000);
        for (int i = 0; i < pad; i++) w.w(0xABCDEF01u);
        w.i(77);  // the next key's word
        return w.get();
    };
    // The length word itself, "j1", "normal", "hostq" with its padding, and the time: 40 bytes.
    // Against it stand 48 with two more words to skip, 36, which ends before the time, and 3, -8
    // and 4, which cannot hold a submission.
    const int exact = 4 + 8 + 12 + 12 + 4;
    const Bytes cases[] = {frame(exact, 0), frame(exact + 8, 2), frame(exact - 4, 1),
                           frame(3, 0),     frame(-8, 0),        frame(4, 0)};
    auto text = [](const char *t) { return std::string(t != nullptr ? t : "(null)"); };
    for (const Bytes &whole : cases) {
        for (std::size_t n = 0; n <= whole.size(); n++) {
            SCOPED_TRACE(::testing::Message()
                         << "length word " << static_cast<int>(whole[3]) << " cut at " << n);
            std::vector<char> buf(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            Rec fast, plain;
            ZQVHeader h = hdrOf(34);
            XDR a;
            xdrmem_create(&a, buf.data(), static_cast<unsigned>(n), XDR_DECODE);
            const bool okFast = procOf(3)(&a, &fast.r, &h) != 0;
            XDR b;
            xdrmem_create(&b, buf.data(), static_cast<unsigned>(n), XDR_DECODE);
            // The element routine fills a submission directly, whereas key 3 reaches its
            // submission through the reply. Both end up in the s of their Rec, where they can be
            // compared.
            const bool okPlain = xdr_arrayElement(&b, &plain.s, &h, xdr_submitReqShort) != 0;
            ASSERT_EQ(okFast, okPlain);
            if (okFast) {
                EXPECT_EQ(xdr_getpos(&a), xdr_getpos(&b));
            }
            // The members are compared after a failure as well, so both ways must have stored the
            // same texts before they stopped.
            EXPECT_EQ(text(fast.s.jobName), text(plain.s.jobName));
            EXPECT_EQ(text(fast.s.queue), text(plain.s.queue));
            EXPECT_EQ(text(fast.s.fromHost), text(plain.s.fromHost));
            EXPECT_EQ(fast.s.submitTime, plain.s.submitTime);
            xdr_destroy(&a);
            xdr_destroy(&b);
        }
    }
}

// ---- Usage items ----

TEST(JobFieldUsageItems, ItemsWithoutAHostAreLeftOutAndTheSenderIsUntouched) {
    Rec sent;
    // Only h1 and h4 travel: no name, the name "NULL" and a negative memory
    // amount are left out.
    struct ItemCase {
        const char *name;
        std::int64_t mem;
    };
    const ItemCase rows[] = {{"h1", 100}, {"NULL", 5}, {nullptr, 6}, {"h4", 400}, {"h5", -1}};
    jRusageItem items[5] = {};
    for (int i = 0; i < 5; i++) {
        items[i].hostName = rows[i].name != nullptr ? strdup(rows[i].name) : nullptr;
        items[i].mem = rows[i].mem;
        items[i].params.text = strdup("");
    }
    sent.r.numHostRusage = 5;
    sent.r.hostRusage = items;
    bool ok = false;
    Bytes b = encodeKey(33, &sent.r, 34, &ok);
    ASSERT_TRUE(ok);
    // The encoder has to filter without compacting the sender's array: count, pointer and the
    // skipped "NULL" entry are all as before. Only the count on the wire is 2.
    EXPECT_EQ(sent.r.numHostRusage, 5);
    EXPECT_EQ(sent.r.hostRusage, items);
    EXPECT_STREQ(items[1].hostName, "NULL");
    ASSERT_GE(b.size(), 4u);
    // The count is the first big-endian word, so its low byte is at index 3.
    EXPECT_EQ(b[3], 2);  // the count of items sent

    Rec got;
    ASSERT_TRUE(decodeKey(33, &got.r, b, 34));
    ASSERT_EQ(got.r.numHostRusage, 2);
    EXPECT_STREQ(got.r.hostRusage[0].hostName, "h1");
    EXPECT_STREQ(got.r.hostRusage[1].hostName, "h4");
    EXPECT_EQ(got.r.hostRusage[1].mem, 400);
    for (auto &item : items) xdr_freeWith_(xdr_jRusageItem, &item, nullptr);
    // The items are a local array, so the pointer must be taken out of the record before its
    // destructor would free it. The texts inside were released one by one just above.
    sent.r.hostRusage = nullptr;
    sent.r.numHostRusage = 0;

    // A cut inside the second item releases the first and leaves none.
    Rec cut;
    ZQVHeader h = hdrOf(34);
    EXPECT_FALSE(decodeWith(b, b.size() - 4, [&](XDR *x) { return procOf(33)(x, &cut.r, &h); }));
    EXPECT_EQ(cut.r.numHostRusage, 0);
    EXPECT_EQ(cut.r.hostRusage, nullptr);
}

// ---- Usage pairs ----

// Key 58 carries the usage record's own pairs from version 34 on; the key's
// free mode releases them whatever version the header names.
TEST(JobFieldUsagePairs, TravelInTheUsageRecordFromVersion34) {
    for (int version : {33, 34}) {
        SCOPED_TRACE(version);
        Rec sent;
        sent.r.runRusage.mem = 1048576;
        kvsList view{};
        kvsAdd(&view, "gpu", "2");
        // The pairs pass to the usage record without a copy, and view must not be freed as well.
        // The destructor of sent releases them through key 58.
        sent.r.runRusage.numKVP = view.numkvs;
        sent.r.runRusage.kvps = view.kvs;
        bool ok = false;
        Bytes b = encodeKey(58, &sent.r, version, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(sent.r.runRusage.numKVP, 1);

        Rec got;
        ASSERT_TRUE(decodeKey(58, &got.r, b, version));
        EXPECT_EQ(got.r.runRusage.mem, 1048576);
        // A version-33 sender omits the pairs without failing, so the receiver gets the other
        // members and an empty list.
        if (version < 34) {
            EXPECT_EQ(got.r.runRusage.numKVP, 0);
            EXPECT_EQ(got.r.runRusage.kvps, nullptr);
            continue;
        }
        ASSERT_EQ(got.r.runRusage.numKVP, 1);
        EXPECT_STREQ(got.r.runRusage.kvps[0].key, "gpu");
        EXPECT_STREQ(got.r.runRusage.kvps[0].value, "2");
        // The pairs were decoded under version 34 and are released under 33. If the free mode
        // obeyed the version test of the coding modes, they would leak. The destructor's later
        // pass then finds nothing.
        ZQVHeader older = hdrOf(33);
        xdr_freeWith_(procOf(58), &got.r, &older);
        EXPECT_EQ(got.r.runRusage.numKVP, 0);
        EXPECT_EQ(got.r.runRusage.kvps, nullptr);
    }
}

// ---- Decoding from other peers ----

TEST(JobFieldDecode, LimitCountsOtherThanTwelve) {
    struct Case {
        int sent;
        int key;
    };
    // The record has twelve limits. From 14 the last two must be read and thrown away, from 10 the
    // missing two become -1, and from 0 all of them do.
    for (Case c : {Case{14, 55}, Case{10, 55}, Case{0, 55}, Case{14, 98}, Case{10, 98}}) {
        SCOPED_TRACE(std::to_string(c.key) + " with " + std::to_string(c.sent));
        Wire w;
        w.i(c.sent);
        for (int i = 0; i < c.sent; i++) {
            if (c.key == 55)
                w.i(i + 1);
            else
                w.w(static_cast<std::uint32_t>(i + 1)).w(0);
        }
        Rec got;
        // Filled beforehand, so that a limit the peer did not send shows as 5 if the decoder
        // leaves it alone instead of setting -1.
        for (auto &l : got.s.rLimits) l = 5;
        for (auto &l : got.s.rLimits64) l = 5;
        unsigned pos = 0;
        ASSERT_TRUE(decodeKey(c.key, &got.r, w, 34, &pos));
        // Surplus limits have to be consumed, or the next key would start in the middle: 14 limits
        // take 4 + 56 = 60 bytes under key 55 and 4 + 112 = 116 under key 98.
        EXPECT_EQ(pos, w.get().size());
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
            const std::int64_t value = c.key == 55 ? got.s.rLimits[i] : got.s.rLimits64[i];
            EXPECT_EQ(value, i < c.sent ? i + 1 : -1) << "limit " << i;
        }
    }
}

TEST(JobFieldDecode, VersionGatedKeysAgainstAVersion25Peer) {
    // Key 7 puts nothing on the wire for a version-25 peer; key 84 puts two
    // words that the decoder reads and drops; key 8 reads nothing.
    Rec sent;
    sent.r.srcJobId = 42;
    bool ok = false;
    EXPECT_TRUE(encodeKey(7, &sent.r, 25, &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(encodeKey(84, &sent.r, 25, &ok), Bytes(Wire().i(42).i(0)));

    Rec got;
    // A value set in advance tells "read and dropped" from "stored": at version 25 it stays 9
    // although 42 arrives, and at 26 the same bytes replace it.
    got.r.srcJobId = 9;
    unsigned pos = 0;
    ASSERT_TRUE(decodeKey(84, &got.r, Wire().i(42).i(0), 25, &pos));
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(got.r.srcJobId, 9);
    ASSERT_TRUE(decodeKey(84, &got.r, Wire().i(42).i(0), 26));
    EXPECT_EQ(got.r.srcJobId, 42);
    ASSERT_TRUE(decodeKey(8, &got.r, Bytes{}, 25));
    EXPECT_EQ(got.r.srcCluster, nullptr);
    // Thread count before version 13: nothing read, 0 stored.
    got.r.runRusage.nthreads = 7;
    ASSERT_TRUE(decodeKey(87, &got.r, Bytes{}, 12));
    EXPECT_EQ(got.r.runRusage.nthreads, 0);
}

TEST(JobFieldDecode, HostNamesFollowTheCountOfTheKeyBefore) {
    Rec got;
    // Without key 4 the count is 0 and no names are read.
    unsigned pos = 1;
    // The position starts at 1, so the 0 expected next must have been written by the decode. A
    // count of 0 is no error here; the name in the stream is just left unread.
    ASSERT_TRUE(decodeKey(5, &got.r, Wire().str("h"), 34, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(got.r.exHosts, nullptr);

    // Two announced, the second too long for its slot: the list is dropped.
    got.r.numExHosts = 2;
    // The failure also resets the count that another key had set. Otherwise a later release or
    // reader would walk two names behind a null pointer.
    EXPECT_FALSE(decodeKey(5, &got.r, Wire().str("h1").str(std::string(65, 'x')), 34));
    EXPECT_EQ(got.r.numExHosts, 0);
    EXPECT_EQ(got.r.exHosts, nullptr);

    // A count far beyond what the stream holds is refused before allocating.
    got.s.numAskedHosts = 1 << 20;
    // 1048576 names are announced and the stream holds 8 bytes. The count of this key sits in the
    // submission and is reset there.
    EXPECT_FALSE(decodeKey(102, &got.r, Wire().str("h1"), 34));
    EXPECT_EQ(got.s.numAskedHosts, 0);
    EXPECT_EQ(got.s.askedHosts, nullptr);
}

TEST(JobFieldDecode, ClearingKeysEmptyAValueThePeerDidNotSend) {
    Rec got;
    addIdValuePair(&got.s.submitExt, 1025, "kept");
    addIdValuePair(&got.s.submitExt, 1060, "cleared");
    addIdValuePair(&got.s.submitExt, 1042, "replaced");
    const Bytes empty = Wire().i(0);
    // Three keys meet a list without their value or with a foreign one. Key 73 leaves its old
    // value, key 93 sets its own to an empty text, and key 97 takes id 1042 and ignores id 7.
    // Clearing is thus a property of the single key, not of the list format.
    ASSERT_TRUE(decodeKey(73, &got.r, empty, 34));
    ASSERT_TRUE(decodeKey(93, &got.r, empty, 34));
    ASSERT_TRUE(decodeKey(97, &got.r, Wire().i(2).i(7).str("other").i(1042).str("new"), 34));
    EXPECT_STREQ(findIdValue(got.s.submitExt, 1025), "kept");
    EXPECT_STREQ(findIdValue(got.s.submitExt, 1060), "");
    EXPECT_STREQ(findIdValue(got.s.submitExt, 1042), "new");
    EXPECT_EQ(findIdValue(got.s.submitExt, 7), nullptr);
}

TEST(JobFieldWholeExtension, SendsEveryValueAndKeepsOnlyItsOwnId) {
    Rec sent;
    addIdValuePair(&sent.s.submitExt, 1030, "60");
    addIdValuePair(&sent.s.submitExt, 1031, "30");
    bool ok = false;
    Bytes b = encodeKey(88, &sent.r, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b, Bytes(Wire().i(2).i(1030).str("60").i(1031).str("30")));
    Rec got88, got89;
    // Both keys send the whole list, but each stores only its own id: 1031 for key 88 and 1030 for
    // key 89. Both must be decoded to restore the pair.
    ASSERT_TRUE(decodeKey(88, &got88.r, b, 34));
    ASSERT_TRUE(decodeKey(89, &got89.r, b, 34));
    EXPECT_EQ(findIdValue(got88.s.submitExt, 1030), nullptr);
    EXPECT_STREQ(findIdValue(got88.s.submitExt, 1031), "30");
    EXPECT_STREQ(findIdValue(got89.s.submitExt, 1030), "60");
    EXPECT_EQ(findIdValue(got89.s.submitExt, 1031), nullptr);

    // A list of more than 40 values cannot travel.
    for (unsigned id = 2000; id < 2040; id++) addIdValuePair(&sent.s.submitExt, id, "x");
    // The loop above adds 40 values to the two already there, so 42 stand against the limit of 40
    // and the key fails instead of sending part of the list.
    encodeKey(89, &sent.r, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(JobFieldDecode, RecordsBehindPresenceFlags) {
    // The virtual-machine record, an estimate and a pending-reason record.
    Rec got;
    Wire vm;
    vm.i(1).i(0x2).w(10).w(20).i(1).i(0).str("req").str("vm1");
    ASSERT_TRUE(decodeKey(11, &got.r, vm, 34));
    ASSERT_NE(got.r.vmInfo, nullptr);
    ASSERT_EQ(got.r.vmInfo->numVmHosts, 1);
    EXPECT_STREQ(got.r.vmInfo->vmHosts[0], "vm1");

    Wire est;
    // The leading 1 announces the estimate, and the 3 is its first member. Without that
    // announcement the decoder would still attach a record, but an empty one.
    est.i(1).i(3).w(500).str("hA hB").w(600).w(700);
    ASSERT_TRUE(decodeKey(72, &got.r, est, 34));
    ASSERT_NE(got.r.estResults, nullptr);
    EXPECT_STREQ(got.r.estResults->estJobAlloc, "hA hB");

    Wire pend;
    pend.i(0).i(0).i(1).i(0).i(1).i(2).i(3).i(4);
    ASSERT_TRUE(decodeKey(78, &got.r, pend, 34));
    ASSERT_NE(got.r.pendingReasonInfo, nullptr);
    EXPECT_EQ(got.r.pendingReasonInfo->strTableId, 3);

    // A cut virtual-machine record leaves no record behind.
    Rec cut;
    ZQVHeader h = hdrOf(34);
    // The last four bytes are the padded characters of "vm1", so its length is read and its text
    // is missing. The record is almost complete by then and must be released in full.
    EXPECT_FALSE(
        decodeWith(vm, vm.get().size() - 4, [&](XDR *x) { return procOf(11)(x, &cut.r, &h); }));
    EXPECT_EQ(cut.r.vmInfo, nullptr);
}

TEST(JobFieldSubmissionKeys, NeedTheSubmissionRecord) {
    jobInfoReply bare{};
    ZQVHeader h = hdrOf(34);
    for (int key : {3, 12, 13, 43, 52, 55, 73, 88, 98, 102}) {
        // Starts as true, so the expected false can only have come from the encode.
        bool ok = true;
        encodeWith([&](XDR *x) { return procOf(key)(x, &bare, &h); }, &ok);
        EXPECT_FALSE(ok) << "key " << key;
        // Two zero words are enough for a count or a short value, so the failure comes from the
        // missing submission rather than from a lack of bytes.
        EXPECT_FALSE(decodeKey(key, &bare, Wire().i(0).i(0), 34)) << "key " << key;
        // Nothing to release: free mode goes on.
        EXPECT_TRUE(xdr_freeWith_(procOf(key), &bare, &h)) << "key " << key;
    }
}

TEST(JobFieldEncode, NullTextFailsTheKey) {
    // Nothing is filled in, so the texts are null. The encoder refuses a null text rather than
    // sending an empty one, which means a sender has to set each text, if only to "".
    Rec sent;
    bool ok = true;
    encodeKey(21, &sent.r, 34, &ok);  // effectiveResReq
    EXPECT_FALSE(ok);
    encodeKey(15, &sent.r, 34, &ok);  // the submission's command
    EXPECT_FALSE(ok);
}

}  // namespace
