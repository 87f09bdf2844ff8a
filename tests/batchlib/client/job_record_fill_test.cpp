// The job record fill the two job queries share: one job read whole by the
// classic query and field by field by the selected-field query, at a
// current master and at an older one.
#include "batchlib/client/job_record_fill.h"

#include <gtest/gtest.h>

#include <rpc/xdr.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/network_req.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/str_ref_table.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

// A job with a value in most members both forms carry.
// The host-group table a query builds from its head, read by every fill:
// hg1 condenses hostc and hostd; with remote, a group of the remote hosts
// as well.  The caller frees the table (freeHostGroupTab).
struct CondensedGroups {
    std::vector<groupInfoRec> recs;
    groupInfoReply groups{};
    jobInfoHeadGrpReply cell{};

    explicit CondensedGroups(bool remote = false) : recs(remote ? 2 : 1) {
        recs[0].groupName = const_cast<char *>("hg1");
        recs[0].memberList = const_cast<char *>("hostc hostd");
        recs[0].options = 0x2;
        if (remote) {
            recs[1].groupName = const_cast<char *>("remote");
            recs[1].memberList = const_cast<char *>("allremote");
            recs[1].options = 0x2;
        }
        groups = {static_cast<int>(recs.size()), recs.data()};
        cell.groups = &groups;
        buildHostGroupTab(&cell);
    }
    CondensedGroups(const CondensedGroups &) = delete;
    CondensedGroups &operator=(const CondensedGroups &) = delete;
};

fakes::SampleJob richJob(std::int64_t) {
    fakes::SampleJob j;
    j.jobNumber = 4242;
    j.user = "carol";
    j.status = JOB_STAT_RUN;
    j.queue = "night";
    j.fromHost = "subhost";
    j.exHosts = {"hostx", "hostx", "hosty"};
    j.jobName = "render";
    j.command = "render --all";
    j.project = "vfx";
    j.jobGroup = "/films";
    j.app = "blender";
    j.serviceClass = "gold";
    j.jobDescription = "frames 1-100";
    j.submitTime = 1700000100;
    j.startTime = 1700000200;
    j.reason = 0x4;
    j.subreasons = 3;
    j.exitStatus = 256;
    j.cpuTime = 42.5f;
    j.jobPid = 999;
    j.cwd = "/work/carol";
    j.numProcessors = 3;
    j.limits = {60, 2048, -1, 0, 4096, 10240, 7, 8, 3072, 9, 10, 11};
    j.usageMem = 2048;
    j.usageSwap = 4096;
    j.usageUtime = 30;
    j.usageStime = 5;
    j.processes = {{101, 100, 100}, {102, 101, 100}};
    j.processGroups = {100};
    j.threads = 4;
    j.usagePairs = {{"PIDS", "101 102"}, {"GPU_USAGE", "g0"}};
    j.rusageTime = 1700000250;
    j.fwdCluster = "far";
    j.fwdJobId = 77;
    j.forwardTime = 1700000150;
    j.externalMsgs = {{1, "half done"}};
    return j;
}

std::string text(const char *s) {
    return s != nullptr ? s : "(null)";
}

// The members of a record that both wire forms carry, as texts by name.
std::map<std::string, std::string> members(const jobInfoRec &j) {
    std::map<std::string, std::string> m;
    m["jobId"] = std::to_string(j.jobId);
    m["user"] = text(j.user);
    m["status"] = std::to_string(j.status);
    m["reason"] = std::to_string(j.reason);
    m["times"] = std::to_string(j.submitTime) + " " + std::to_string(j.startTime) + " " +
                 std::to_string(j.endTime);
    m["cpuTime"] = std::to_string(j.cpuTime);
    m["cwd"] = text(j.cwd);
    m["fromHost"] = text(j.fromHost);
    std::string hosts = std::to_string(j.numExHosts);
    for (int i = 0; i < j.numExHosts; i++) hosts += " " + text(j.exHosts[i]);
    m["exHosts"] = hosts;
    m["exitStatus"] = std::to_string(j.exitStatus);
    const submitJobReq &s = j.submit;
    m["submit.texts"] = text(s.jobName) + "|" + text(s.queue) + "|" + text(s.command) + "|" +
                        text(s.projectName) + "|" + text(s.jobGroup) + "|" + text(s.app) + "|" +
                        text(s.sla) + "|" + text(s.jobDescription);
    m["submit.numProcessors"] = std::to_string(s.numProcessors);
    std::string limits;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++)
        limits += std::to_string(s.rLimits[i]) + "/" + std::to_string(s.rLimits64[i]) + " ";
    m["submit.limits"] = limits;
    const jRusage &u = j.runRusage;
    std::string usage = std::to_string(u.mem) + " " + std::to_string(u.swap) + " " +
                        std::to_string(u.utime) + " " + std::to_string(u.stime) + " " +
                        std::to_string(u.nthreads) + " pids";
    for (int i = 0; i < u.npids; i++) usage += " " + std::to_string(u.pidInfo[i].pid);
    usage += " pgids";
    for (int i = 0; i < u.npgids; i++) usage += " " + std::to_string(u.pgid[i]);
    usage += " pairs";
    for (int i = 0; i < u.numKVP; i++)
        usage += " " + text(u.kvps[i].key) + "=" + text(u.kvps[i].value);
    m["runRusage"] = usage;
    m["forwarding"] = text(j.fwdCluster) + " " + std::to_string(j.dstJobId) + " " +
                      std::to_string(j.forwardTime) + " src " + std::to_string(j.srcJobId);
    m["apsDetail"] = text(j.apsDetail);
    m["idleFactor"] = std::to_string(j.idleFactor) + " " + std::to_string(j.exceptMask);
    m["exitInfo"] = std::to_string(j.exitInfo);
    return m;
}

class JobRecordFillTest : public QhbTest {
  protected:
    void TearDown() override {
        zjq_closejobinfo();
        stream_.reset();
        QhbTest::TearDown();
    }

    // A streaming master answering both queries with the job at the version.
    void serve(int version) {
        fakes::StreamOptions opts;
        opts.version = version;
        fakes::FieldQueryOptions fieldOpts;
        fieldOpts.version = version;
        fakes::streamFieldQuery(&opts, fieldOpts);
        stream_ = std::make_unique<fakes::StreamingJobMaster>(1, richJob, opts);
        ASSERT_TRUE(stream_->ok());
        setBatch(BT_ZJQ_QHB_PORT, std::to_string(stream_->port()).c_str());
        resetDaemonPorts_();
    }

    // The members of the record read (none when the read failed); the query
    // is closed.
    static std::map<std::string, std::string> membersThenClose(const jobInfoRec *rec) {
        EXPECT_NE(rec, nullptr) << zjqerrno;
        std::map<std::string, std::string> m;
        if (rec != nullptr)
            m = members(*rec);
        zjq_closejobinfo();
        return m;
    }

    // The job as the classic query fills it.
    std::map<std::string, std::string> readWhole() {
        static char empty[] = "";
        jobQueryReq req{};
        req.options = 0x1;
        req.userName = const_cast<char *>("all");
        for (char **t : {&req.jobName, &req.queue, &req.hosts, &req.application,
                         &req.jobDescription, &req.projectName, &req.jobGroup, &req.serviceClass,
                         &req.licenseProject, &req.clusterName, &req.rsvId})
            *t = empty;
        EXPECT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
        return membersThenClose(zjq_readjobinfo(nullptr));
    }

    // The job as the selected-field query fills it, every key asked for.
    std::map<std::string, std::string> readSelected() {
        std::vector<int> keys;
        for (int k = 0; k < JOB_FIELD_COUNT; k++) keys.push_back(k);
        jobInfoHeadGrpReply *cell =
            queryJobInfoFields(static_cast<int>(keys.size()), keys.data(), const_cast<char *>(""));
        EXPECT_NE(cell, nullptr) << zjqerrno;
        return membersThenClose(fetchJobInfoExt(nullptr, static_cast<int>(keys.size()), keys.data(),
                                                const_cast<char *>("")));
    }

    std::unique_ptr<fakes::StreamingJobMaster> stream_;
};

// The members in which a selected record is meant to differ from a whole
// one at a version, with the selected record's value; every other member of
// the list is the same in both.
struct FormCase {
    int version;
    std::map<std::string, std::string> selectedOnly;
};

TEST_F(JobRecordFillTest, BothFormsOfOneJobFillTheSameMembersAlike) {
    const FormCase cases[] = {
        {ZQV_HDR_VERSION, {}},
        // Below version 34 a whole record has "-" for the priority detail, a
        // selected one the text as decoded.
        {26, {{"apsDetail", ""}}},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.version);
        serve(c.version);
        const std::map<std::string, std::string> whole = readWhole();
        const std::map<std::string, std::string> selected = readSelected();
        ASSERT_EQ(whole.size(), selected.size());
        // The usage pairs travel from version 34.
        EXPECT_EQ(whole.at("runRusage").find("PIDS=101 102 GPU_USAGE=g0") != std::string::npos,
                  c.version >= 34);
        for (const auto &[name, value] : whole) {
            auto differs = c.selectedOnly.find(name);
            EXPECT_EQ(selected.at(name), differs != c.selectedOnly.end() ? differs->second : value)
                << name << " (whole record: " << value << ")";
        }
        stream_.reset();
    }
}

// ---- Readers filled on several threads at once ----

// One decoded job in a reader of its own, whole or field-selected.
struct DecodedJob {
    JobRecordReader rd;
    WholeRecordBuffers buffers{};
    std::vector<int> keys;  // empty: a whole record
    jobInfoFieldList list{};
    ZQVHeader hdr{};
    std::string bytes;
    submitNetworkAlloc wireNetwork{};  // the decoded network part, put back before the release
    std::uint32_t wireOptions4 = 0;
    bool decodedOk = false;
    bool filled = false;
    int error = 0;
    std::string text;  // the filled record as text

    bool whole() const { return keys.empty(); }
};

// The job of index i: hosts of a condensed group (named once per slot), of
// another cluster (condensed by "allremote") and of none, an older master
// for some (the whole record's "-" priority detail), a force-run marker
// for others.
fakes::SampleJob variedJob(int i) {
    fakes::SampleJob j = richJob(0);
    j.jobNumber = 1000 + i;
    j.user = i % 2 == 0 ? "carol" : "dave";
    const std::vector<std::vector<std::string>> hostSets = {
        {"hostc", "hostc", "hostd"},
        {"nodeA", "r1@c2", "r1@c2"},
        {},
        {"hostd", "nodeB", "hostc", "hostc"},
    };
    j.exHosts = hostSets[static_cast<std::size_t>(i) % hostSets.size()];
    j.status = j.exHosts.empty() ? JOB_STAT_PEND : JOB_STAT_RUN;
    if (i % 3 == 0)
        j.additionalInfo = "x VQFORCEJOB[time=" + std::to_string(1700000000 + i) + ":user=op" +
                           std::to_string(i) + "]y";
    j.jobName = "job" + std::to_string(i);
    return j;
}

char networkProtocols[] = "mpi,abc(2)";

// Decodes the job into the reader, as the queries do (texts in its arena);
// with cutInHalf only the first half of the record reaches the decoder.
// keys: the selected record's key list (empty: every key).
void decodeJob(DecodedJob *dj, const fakes::SampleJob &job, int version, bool whole,
               bool cutInHalf = false, const std::vector<int> &keys = {}) {
    dj->hdr = ZQVHeader{};
    dj->hdr.version = static_cast<std::uint8_t>(version);
    if (whole) {
        unsigned reserved0 = 0;
        dj->bytes = fakes::encodeJobRecord(job, version, &reserved0);
        dj->hdr.reserved0 = static_cast<std::uint16_t>(reserved0);
        dj->rd.buffers = &dj->buffers;
        attachRecordBuffers(&dj->rd);
    } else {
        dj->keys = keys;
        for (int k = 0; dj->keys.empty() && k < JOB_FIELD_COUNT; k++) dj->keys.push_back(k);
        dj->list = jobInfoFieldList{static_cast<int>(dj->keys.size()), dj->keys.data(), nullptr};
        dj->bytes = fakes::encodeFieldRecord(job, dj->keys, version);
        releaseDecodedJob(&dj->rd, &dj->list, &dj->hdr);  // readies the record
    }
    XDR x;
    const std::size_t decoded = cutInHalf ? dj->bytes.size() / 2 : dj->bytes.size();
    xdrmem_create(&x, dj->bytes.data(), static_cast<unsigned>(decoded), XDR_DECODE);
    {
        PoolRecordTexts texts(&dj->rd.texts, true);
        codecReaderScope_ bound(&dj->rd.codec);
        if (whole) {
            dj->decodedOk = xdr_jobInfoReply(&x, &dj->rd.reply, &dj->hdr) != 0;
        } else {
            jobInfoQueryReply frame{&dj->list, &dj->rd.reply};
            dj->decodedOk = xdr_jobInfoQueryReply(&x, &frame, &dj->hdr) != 0;
        }
    }
    xdr_destroy(&x);
    dj->rd.decoded = true;
    // A network requirement, formatted by the fill into the reader's own
    // buffer; the decoded part goes back before the release.
    submitReq &sub = dj->rd.submit;
    dj->wireNetwork = sub.network;
    dj->wireOptions4 = static_cast<std::uint32_t>(sub.options4);
    sub.options4 |= static_cast<std::int32_t>(ZJQ_SUB4_NETWORK);
    sub.network = submitNetworkAlloc{NET_OPT_MODE_US, 1 + job.jobNumber % 5, 3, networkProtocols};
}

// Fills the record and keeps it as text (its members, the network
// requirement, the force-run members and every execution host).
void fillAndKeep(DecodedJob *dj, const jobInfoHeadGrpReply *cell) {
    dj->filled =
        fillJobRecord(&dj->rd, dj->hdr, dj->whole() ? nullptr : &dj->list, cell, &dj->error);
    const jobInfoRec &j = dj->rd.rec;
    std::string t;
    for (const auto &[name, value] : members(j)) t += name + "=" + value + "\n";
    t += "network=" + text(j.submit.networkReq) + "\n";
    t += "forceRun=" + std::to_string(j.forceRunTime) + " " + text(j.forceRunUser) + " " +
         text(j.additionalInfo) + "\n";
    dj->text = t;
}

void releaseJob(DecodedJob *dj) {
    dj->rd.submit.network = dj->wireNetwork;
    dj->rd.submit.options4 = static_cast<std::int32_t>(dj->wireOptions4);
    releaseDecodedJob(&dj->rd, dj->whole() ? nullptr : &dj->list, &dj->hdr);
    freeJRusageArrays(&dj->rd.usage);
    freeJRusagePairs(&dj->rd.usage);
    std::free(dj->rd.forceRunUser);
    dj->rd.forceRunUser = nullptr;
}

// Every job of the list once in each form and at two versions, decoded on
// this thread.
std::vector<std::unique_ptr<DecodedJob>> decodeAll(int jobs) {
    std::vector<std::unique_ptr<DecodedJob>> all;
    for (int i = 0; i < jobs; i++) {
        for (bool whole : {true, false}) {
            auto dj = std::make_unique<DecodedJob>();
            decodeJob(dj.get(), variedJob(i), i % 4 == 1 ? 26 : ZQV_HDR_VERSION, whole);
            all.push_back(std::move(dj));
        }
    }
    return all;
}

TEST(JobRecordFillThreads, ReadersFilledAtOnceMatchTheSerialFill) {
    // A condensed group of two hosts and one of the remote hosts.
    CondensedGroups table(true);
    jobInfoHeadGrpReply &cell = table.cell;

    constexpr int kJobs = 48;
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<DecodedJob>> serial = decodeAll(kJobs);
    for (auto &dj : serial) {
        ASSERT_TRUE(dj->decodedOk);
        fillAndKeep(dj.get(), &cell);
        releaseJob(dj.get());
    }
    // The serial records are what the fill is meant to give.
    EXPECT_NE(serial[0]->text.find("exHosts=3 hg1 hg1 hg1"), std::string::npos) << serial[0]->text;
    EXPECT_NE(serial[2]->text.find("exHosts=3 nodeA remote remote"), std::string::npos)
        << serial[2]->text;
    EXPECT_NE(serial[0]->text.find("network=type=sn_single:protocol=mpi,abc(2):mode=US"),
              std::string::npos)
        << serial[0]->text;
    EXPECT_NE(serial[0]->text.find("forceRun=1700000000 op0 x y"), std::string::npos)
        << serial[0]->text;

    // The same jobs decoded again, then filled and released by several
    // threads at once, each taking every kThreads-th reader, under a table
    // built anew (as the next query builds its own) that no fill has used.
    freeHostGroupTab();
    buildHostGroupTab(&cell);
    std::vector<std::unique_ptr<DecodedJob>> parallel = decodeAll(kJobs);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (std::size_t i = static_cast<std::size_t>(t); i < parallel.size(); i += kThreads) {
                fillAndKeep(parallel[i].get(), &cell);
                releaseJob(parallel[i].get());
            }
        });
    }
    for (std::thread &th : threads) th.join();
    freeHostGroupTab();

    ASSERT_EQ(parallel.size(), serial.size());
    for (std::size_t i = 0; i < serial.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(parallel[i]->filled);
        EXPECT_EQ(parallel[i]->error, 0);
        EXPECT_EQ(parallel[i]->text, serial[i]->text);
    }
}

// ---- Records filled one after another ----

// One reader fills record after record, as a listing does: each record is
// the one a fresh reader fills from the same job, whatever came before it
// (a force-run marker or none, an older master, other hosts, a decode cut
// short and so never filled).
TEST(JobRecordFillSequence, EachRecordIsTheOneAFreshReaderFills) {
    CondensedGroups table;
    jobInfoHeadGrpReply &cell = table.cell;

    // Jobs by index of variedJob (0 and 3 carry a marker), at a version;
    // cut: the decode gets half of the record.
    struct Step {
        int job;
        int version;
        bool cut;
    };
    const Step steps[] = {
        {0, ZQV_HDR_VERSION, false},
        {1, ZQV_HDR_VERSION, false},
        {3, ZQV_HDR_VERSION, false},
        {6, ZQV_HDR_VERSION, true},
        {2, ZQV_HDR_VERSION, false},
        {9, 26, false},
        {4, 12, false},
        {5, ZQV_HDR_VERSION, false},
        {7, ZQV_HDR_VERSION, true},
        {8, ZQV_HDR_VERSION, false},
    };
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole records" : "selected records");
        DecodedJob reader;
        for (std::size_t i = 0; i < std::size(steps); i++) {
            const Step &st = steps[i];
            SCOPED_TRACE(i);
            const fakes::SampleJob job = variedJob(st.job);
            // Selected records of the oldest masters are not made here.
            const int version = whole ? st.version : std::max(st.version, 26);
            reader.keys.clear();
            decodeJob(&reader, job, version, whole, st.cut);
            if (st.cut) {
                EXPECT_FALSE(reader.decodedOk);
            } else {
                ASSERT_TRUE(reader.decodedOk);
                fillAndKeep(&reader, &cell);
                DecodedJob fresh;
                decodeJob(&fresh, job, version, whole);
                ASSERT_TRUE(fresh.decodedOk);
                fillAndKeep(&fresh, &cell);
                EXPECT_TRUE(reader.filled);
                EXPECT_EQ(reader.text, fresh.text);
                releaseJob(&fresh);
            }
            // Readied for the next record as the query readies it.
            reader.rd.submit.network = reader.wireNetwork;
            reader.rd.submit.options4 = static_cast<std::int32_t>(reader.wireOptions4);
            releaseDecodedJob(&reader.rd, whole ? nullptr : &reader.list, &reader.hdr);
        }
        releaseJob(&reader);
    }
    freeHostGroupTab();
}

// ---- The release of a record the one pass took whole ----

// A selected-record reader readied as the query readies it.
struct NotedReader {
    JobRecordReader rd;
    std::vector<int> keys;
    jobInfoFieldList list{};
    ZQVHeader hdr{};
    std::string bytes;
    jobInfoQueryDecodeNote note{};
    bool ok = false;

    explicit NotedReader(std::vector<int> k, int version) : keys(std::move(k)) {
        list = jobInfoFieldList{static_cast<int>(keys.size()), keys.data(), nullptr};
        hdr.version = static_cast<std::uint8_t>(version);
        releaseDecodedJob(&rd, &list, &hdr);
    }

    // Decodes the job's record (its first cut bytes when cut is not
    // negative) with the note, texts in the reader's arena, the codecs'
    // state in codec (null: the reader's own).
    void decode(const fakes::SampleJob &job, long cut = -1, jobDecodeReader *codec = nullptr) {
        bytes = fakes::encodeFieldRecord(job, keys, hdr.version);
        const std::size_t n = cut < 0 ? bytes.size() : static_cast<std::size_t>(cut);
        XDR x;
        xdrmem_create(&x, bytes.data(), static_cast<unsigned>(n), XDR_DECODE);
        jobInfoQueryReply frame{&list, &rd.reply};
        {
            PoolRecordTexts texts(&rd.texts, true);
            codecReaderScope_ bound(codec != nullptr ? codec : &rd.codec);
            ok = decodeJobInfoQueryReplyNoted_(&x, &frame, &hdr, &note) != 0;
        }
        xdr_destroy(&x);
        rd.decoded = true;
    }
};

// True when the reader's decoded record reads as a freshly readied one,
// byte for byte (the submission pointer aside, which points at each
// reader's own).
::testing::AssertionResult readiedLikeAFreshReader(const JobRecordReader &rd) {
    NotedReader fresh({0}, ZQV_HDR_VERSION);
    jobInfoReply a = rd.reply;
    jobInfoReply b = fresh.rd.reply;
    if (a.submit != &rd.submit)
        return ::testing::AssertionFailure() << "the submission pointer moved";
    a.submit = b.submit = nullptr;
    const auto *pa = reinterpret_cast<const unsigned char *>(&a);
    const auto *pb = reinterpret_cast<const unsigned char *>(&b);
    for (std::size_t i = 0; i < sizeof a; i++)
        if (pa[i] != pb[i])
            return ::testing::AssertionFailure() << "reply byte " << i << " left set";
    const auto *sa = reinterpret_cast<const unsigned char *>(&rd.submit);
    const auto *sb = reinterpret_cast<const unsigned char *>(&fresh.rd.submit);
    for (std::size_t i = 0; i < sizeof rd.submit; i++)
        if (sa[i] != sb[i])
            return ::testing::AssertionFailure() << "submission byte " << i << " left set";
    return ::testing::AssertionSuccess();
}

// Each key list, decoded and filled (host groups condensed into copies of
// the fill's own) then released with the decode's note: the record reads
// as a fresh reader's again, and nothing is lost (LeakSanitizer) whether
// the one pass took the record whole or a key's routine ran.
TEST(JobRecordNotedRelease, LeavesTheRecordAsTheFullReleaseDoes) {
    CondensedGroups table;
    jobInfoHeadGrpReply &cell = table.cell;

    std::vector<int> allKeys;
    for (int k = 0; k < JOB_FIELD_COUNT; k++) allKeys.push_back(k);
    struct Case {
        const char *name;
        std::vector<int> keys;
        int version;
        bool onePass;  // the pass takes every record of variedJob whole
    };
    const Case cases[] = {
        {"default list", {0, 2, 1, 3, 4, 5, 6, 7, 8, 10}, ZQV_HDR_VERSION, true},
        {"default list, version 26", {0, 2, 1, 3, 4, 5, 6, 7, 8, 10}, 26, true},
        {"default list, version 24", {0, 2, 1, 3, 4, 5, 6, 7, 8, 10}, 24, true},
        {"numbers, times, job IDs and texts",
         {0, 16, 22, 14, 84, 85, 87, 62, 57, 13, 15, 18, 53, 20, 101, 60, 12},
         ZQV_HDR_VERSION,
         true},
        {"submission and hosts last", {1, 4, 5, 3}, ZQV_HDR_VERSION, true},
        {"usage with processes", {0, 58, 87}, ZQV_HDR_VERSION, false},
        {"every key", allKeys, ZQV_HDR_VERSION, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NotedReader reader(c.keys, c.version);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            reader.decode(variedJob(i));
            ASSERT_TRUE(reader.ok);
            EXPECT_EQ(reader.note.plan != 0, c.onePass);
            {
                PoolRecordTexts texts(&reader.rd.texts, false);
                ASSERT_TRUE(fillJobRecord(&reader.rd, reader.hdr, &reader.list, &cell));
            }
            const bool hosts = std::find(c.keys.begin(), c.keys.end(), 5) != c.keys.end();
            if (i == 0 && hosts) {
                ASSERT_NE(reader.rd.rec.exHosts, nullptr);
                EXPECT_STREQ(reader.rd.rec.exHosts[0], "hg1");
            }
            releaseDecodedJob(&reader.rd, &reader.list, &reader.hdr, &reader.note);
            EXPECT_TRUE(readiedLikeAFreshReader(reader.rd));
        }
        freeJRusageArrays(&reader.rd.usage);
        freeJRusagePairs(&reader.rd.usage);
    }
    freeHostGroupTab();
}

// A note that no longer describes the record is not trusted: after a
// decode cut short, or once its reader has planned another key list in
// between, the release walks the record as the full release does.  The
// plan is the reader's: another reader's listing in between leaves it.
TEST(JobRecordNotedRelease, FallsBackWhenTheNoteNoLongerHolds) {
    const std::vector<int> keys = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
    const fakes::SampleJob job = variedJob(0);
    {
        SCOPED_TRACE("cut inside the submission");
        NotedReader reader(keys, ZQV_HDR_VERSION);
        reader.decode(job);
        ASSERT_TRUE(reader.ok);
        const long whole = static_cast<long>(reader.bytes.size());
        releaseDecodedJob(&reader.rd, &reader.list, &reader.hdr, &reader.note);
        for (long cut : {whole / 2, whole - 4, 12L}) {
            SCOPED_TRACE(cut);
            reader.decode(job, cut);
            EXPECT_FALSE(reader.ok);
            EXPECT_EQ(reader.note.plan, 0u);
            releaseDecodedJob(&reader.rd, &reader.list, &reader.hdr, &reader.note);
            EXPECT_TRUE(readiedLikeAFreshReader(reader.rd));
        }
    }
    {
        SCOPED_TRACE("another list planned in between");
        NotedReader first(keys, ZQV_HDR_VERSION);
        NotedReader other({0, 2, 13, 15}, ZQV_HDR_VERSION);
        first.decode(job);
        ASSERT_NE(first.note.plan, 0u);
        other.decode(job, -1, &first.rd.codec);
        ASSERT_NE(other.note.plan, 0u);
        jobInfoQueryReply frame{&first.list, &first.rd.reply};
        {
            PoolRecordTexts texts(&first.rd.texts, false);
            codecReaderScope_ bound(&first.rd.codec);
            EXPECT_FALSE(releaseNotedJobInfoQueryReply_(&frame, &first.hdr, &first.note));
        }
        releaseDecodedJob(&first.rd, &first.list, &first.hdr, &first.note);
        EXPECT_TRUE(readiedLikeAFreshReader(first.rd));
        releaseDecodedJob(&other.rd, &other.list, &other.hdr, &other.note);
        EXPECT_TRUE(readiedLikeAFreshReader(other.rd));
    }
    {
        SCOPED_TRACE("another reader's list in between");
        NotedReader first(keys, ZQV_HDR_VERSION);
        NotedReader other({0, 2, 13, 15}, ZQV_HDR_VERSION);
        first.decode(job);
        ASSERT_NE(first.note.plan, 0u);
        other.decode(job);
        ASSERT_NE(other.note.plan, 0u);
        jobInfoQueryReply frame{&first.list, &first.rd.reply};
        {
            PoolRecordTexts texts(&first.rd.texts, false);
            // Not with no reader bound, nor with the other reader.
            EXPECT_FALSE(releaseNotedJobInfoQueryReply_(&frame, &first.hdr, &first.note));
            {
                codecReaderScope_ otherBound(&other.rd.codec);
                EXPECT_FALSE(releaseNotedJobInfoQueryReply_(&frame, &first.hdr, &first.note));
            }
            // Its own reader still holds the plan of its decode.
            codecReaderScope_ firstBound(&first.rd.codec);
            EXPECT_TRUE(releaseNotedJobInfoQueryReply_(&frame, &first.hdr, &first.note));
        }
        poolResetRecordTexts(&first.rd.texts);
        first.rd.decoded = false;
        releaseDecodedJob(&first.rd, &first.list, &first.hdr);
        EXPECT_TRUE(readiedLikeAFreshReader(first.rd));
        releaseDecodedJob(&other.rd, &other.list, &other.hdr, &other.note);
        EXPECT_TRUE(readiedLikeAFreshReader(other.rd));
    }
    {
        SCOPED_TRACE("decoded under another header");
        NotedReader reader(keys, ZQV_HDR_VERSION);
        reader.decode(job);
        ASSERT_NE(reader.note.plan, 0u);
        ZQVHeader older = reader.hdr;
        older.version = 26;
        jobInfoQueryReply frame{&reader.list, &reader.rd.reply};
        {
            PoolRecordTexts texts(&reader.rd.texts, false);
            codecReaderScope_ bound(&reader.rd.codec);
            EXPECT_FALSE(releaseNotedJobInfoQueryReply_(&frame, &older, &reader.note));
        }
        releaseDecodedJob(&reader.rd, &reader.list, &reader.hdr, &reader.note);
        EXPECT_TRUE(readiedLikeAFreshReader(reader.rd));
    }
}

// ---- The fill in runs against the fill member by member ----

// The filled record word by word, so that the records of two readers filled
// from the same bytes compare alike: a word that equals one of the decoded
// record, its submission or the rest of the reader reads as that place (the
// pointers into each reader's own decode), a pointer into the reader as its
// offset there, any other word as its value.
std::vector<std::string> recordWords(const JobRecordReader &rd) {
    struct Area {
        const char *name;
        const void *at;
        std::size_t size;
    };
    const Area areas[] = {{"reply", &rd.reply, sizeof rd.reply},
                          {"submit", &rd.submit, sizeof rd.submit},
                          {"reader", &rd, sizeof rd}};
    const auto readerAt = reinterpret_cast<std::uintptr_t>(&rd);
    const auto recAt = reinterpret_cast<std::uintptr_t>(&rd.rec);
    const auto planAt = reinterpret_cast<std::uintptr_t>(&rd.plan.filled);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < sizeof rd.rec / 8; i++) {
        std::uint64_t w = 0;
        std::memcpy(&w, reinterpret_cast<const char *>(&rd.rec) + 8 * i, 8);
        std::string t = "value " + std::to_string(w);
        if (w >= readerAt && w < readerAt + sizeof rd) {
            t = "into reader+" + std::to_string(w - readerAt);
        } else {
            for (const Area &a : areas) {
                for (std::size_t k = 0; k < a.size / 8 && t[0] == 'v'; k++) {
                    const auto at = reinterpret_cast<std::uintptr_t>(a.at) + 8 * k;
                    if ((at >= recAt && at < recAt + sizeof rd.rec) ||
                        (at >= planAt && at < planAt + sizeof rd.plan.filled))
                        continue;  // the record itself, or the plan's copy of one
                    std::uint64_t v = 0;
                    std::memcpy(&v, reinterpret_cast<const void *>(at), 8);
                    if (v == w && w != 0)
                        t = std::string("as ") + a.name + "@" + std::to_string(8 * k);
                }
            }
        }
        words.push_back("word " + std::to_string(i) + ": " + t);
    }
    return words;
}

// The varied jobs, some with empty texts and some with long ones.
fakes::SampleJob fillCaseJob(int i) {
    fakes::SampleJob j = variedJob(i);
    if (i % 5 == 2) {
        j.jobName.clear();
        j.command.clear();
        j.project.clear();
        j.jobDescription.clear();
        j.cwd.clear();
        j.externalMsgs.clear();
        j.usagePairs.clear();
        j.processes.clear();
        j.processGroups.clear();
    } else if (i % 5 == 4) {
        j.jobName = std::string(300, 'n');
        j.command = std::string(2000, 'c');
        j.jobDescription = std::string(500, 'd');
        j.fwdCluster = std::string(60, 'f');
    }
    return j;
}

// Two readers take the same jobs one after another, one filled member by
// member and the other in runs: each record reads alike word by word and
// in its texts, whatever the form, key list, version and host groups.
TEST(JobRecordFillInRuns, FillsTheRecordTheMemberByMemberFillDoes) {
    const std::vector<int> defaultKeys = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
    struct Case {
        const char *name;
        bool whole;
        std::vector<int> keys;  // empty: every key
        int version;
    };
    const Case cases[] = {
        {"whole records", true, {}, ZQV_HDR_VERSION},
        {"whole records of version 34", true, {}, 34},
        {"whole records of an older master", true, {}, 26},
        {"every key", false, {}, ZQV_HDR_VERSION},
        {"every key, version 34", false, {}, 34},
        {"every key, older master", false, {}, 26},
        {"default list", false, defaultKeys, ZQV_HDR_VERSION},
        {"numbers, times, job IDs and texts",
         false,
         {0, 16, 22, 14, 84, 85, 87, 62, 57, 13, 15, 18, 53, 20, 101, 60, 12},
         ZQV_HDR_VERSION},
        {"submission and hosts last", false, {1, 4, 5, 3}, ZQV_HDR_VERSION},
        {"usage with processes", false, {0, 58, 87}, ZQV_HDR_VERSION},
    };
    enum Groups { kNone, kCondensed, kWithRemote };
    for (const Case &c : cases) {
        for (Groups g : {kNone, kCondensed, kWithRemote}) {
            SCOPED_TRACE(std::string(c.name) + ", groups " + std::to_string(g));
            std::unique_ptr<CondensedGroups> table;
            if (g != kNone)
                table = std::make_unique<CondensedGroups>(g == kWithRemote);
            const jobInfoHeadGrpReply *cell = table != nullptr ? &table->cell : nullptr;
            DecodedJob byMember;
            DecodedJob inRuns;
            for (int i = 0; i < 10; i++) {
                SCOPED_TRACE(i);
                const fakes::SampleJob job = fillCaseJob(i);
                for (DecodedJob *dj : {&byMember, &inRuns}) {
                    dj->keys.clear();
                    decodeJob(dj, job, c.version, c.whole, false, c.keys);
                    ASSERT_TRUE(dj->decodedOk);
                    jobRecordFillInRuns = dj == &inRuns;
                    fillAndKeep(dj, cell);
                    jobRecordFillInRuns = true;
                    EXPECT_TRUE(dj->filled);
                }
                EXPECT_EQ(inRuns.text, byMember.text);
                EXPECT_EQ(recordWords(inRuns.rd), recordWords(byMember.rd));
                for (DecodedJob *dj : {&byMember, &inRuns}) {
                    dj->rd.submit.network = dj->wireNetwork;
                    dj->rd.submit.options4 = static_cast<std::int32_t>(dj->wireOptions4);
                    releaseDecodedJob(&dj->rd, c.whole ? nullptr : &dj->list, &dj->hdr);
                }
            }
            releaseJob(&byMember);
            releaseJob(&inRuns);
            freeHostGroupTab();
        }
    }
}

// ---- Selected records of one key list, filled as planned ----

// Numbers the sample jobs do not carry, set in the decoded record behind the
// listed keys as a decode of them would (i: the job), so that a record of
// the list that kept an earlier record's value shows.
void varyDecodedNumbers(JobRecordReader *rd, const std::vector<int> &keys, int i) {
    jobInfoReply &r = rd->reply;
    submitReq &d = rd->submit;
    auto listed = [&keys](int k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
    if (listed(10))
        r.provisioning = 1 + i;
    if (listed(14))
        r.avgMem = 100 + i;
    if (listed(40))
        r.maxMem = i % 2 == 0 ? 200 + i : std::int64_t{1} << 40;
    if (listed(16))
        for (int c = 0; c < NUM_JOB_COUNTERS; c++) r.counters[c] = i * 100 + c;
    if (listed(24))
        r.predictedStartTime = 1700000300 + i;
    if (listed(37))
        r.jobPriority = 5 + i;
    if (listed(39))
        r.jobType = i % 3;
    if (listed(57))
        r.runTime = 60 * i;
    if (listed(12))
        d.warningTimePeriod = 30 + i;
    if (listed(60))
        d.beginTime = 1700000400 + i;
    if (listed(61))
        d.termTime = 1700000500 + i;
    if (listed(101))
        d.numAskedHosts = i;
}

// One reader takes key list after key list, rich jobs and plain ones in
// turn, and the caller writes into each record it gets: every record reads
// word by word and in its texts as the one a fresh reader fills from the
// same bytes (its list's first record, filled whole), whether the one pass
// took the record whole or a key's routine ran.
TEST(JobRecordPlannedFill, EachRecordOfAListIsTheOneAFreshReaderFills) {
    CondensedGroups table;
    const jobInfoHeadGrpReply *cell = &table.cell;
    struct Case {
        const char *name;
        std::vector<int> keys;
        bool planned;  // some record of the list starts as an earlier one
    };
    const Case cases[] = {
        {"default list", {0, 2, 1, 3, 4, 5, 6, 7, 8, 10}, true},
        {"custom columns", {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 16, 17, 32, 33, 39, 53, 58}, true},
        {"numbers, times, job IDs and texts",
         {0, 16, 22, 14, 84, 85, 87, 62, 57, 13, 15, 18, 53, 20, 101, 60, 12},
         true},
        {"forwarding, memory and the rest of the planned keys",
         {86, 9, 24, 29, 30, 31, 37, 40, 61, 63, 2},
         true},
        {"host count without the hosts", {0, 4}, true},
        {"a key filled whole", {0, 2, 21, 48}, false},
        {"a member decoded twice", {0, 86, 2}, false},
        {"usage with processes", {0, 58, 87}, true},
        {"default list again", {0, 2, 1, 3, 4, 5, 6, 7, 8, 10}, true},
    };
    NotedReader reader({0}, ZQV_HDR_VERSION);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reader.keys = c.keys;
        reader.list =
            jobInfoFieldList{static_cast<int>(c.keys.size()), reader.keys.data(), nullptr};
        releaseDecodedJob(&reader.rd, &reader.list, &reader.hdr);
        int planned = 0;
        for (int i = 0; i < 6; i++) {
            SCOPED_TRACE(i);
            const fakes::SampleJob job = i % 2 == 0 ? fillCaseJob(i) : fakes::SampleJob{};
            NotedReader fresh(c.keys, ZQV_HDR_VERSION);
            const bool primed = reader.rd.plan.primed;
            for (NotedReader *nr : {&reader, &fresh}) {
                nr->decode(job);
                ASSERT_TRUE(nr->ok);
                varyDecodedNumbers(&nr->rd, c.keys, i);
                PoolRecordTexts texts(&nr->rd.texts, false);
                ASSERT_TRUE(fillNotedJobRecord(&nr->rd, nr->hdr, nr->list, cell, &nr->note));
            }
            if (primed && reader.rd.plan.primed && reader.note.plan != 0)
                planned++;
            EXPECT_EQ(recordWords(reader.rd), recordWords(fresh.rd));
            std::map<std::string, std::string> got = members(reader.rd.rec);
            std::map<std::string, std::string> want = members(fresh.rd.rec);
            EXPECT_EQ(got, want);
            EXPECT_STREQ(reader.rd.rec.submit.networkReq, fresh.rd.rec.submit.networkReq);
            // What the caller writes into the members the fill sets goes with
            // the next record.
            reader.rd.rec.endTime = 7;
            reader.rd.rec.submit.queue = const_cast<char *>("mine");
            reader.rd.rec.ext.numReqSlot = 4;
            reader.rd.rec.runRusage.mem = 9;
            reader.rd.rec.counters[3] = 11;
            releaseDecodedJob(&fresh.rd, &fresh.list, &fresh.hdr, &fresh.note);
            freeJRusageArrays(&fresh.rd.usage);
            freeJRusagePairs(&fresh.rd.usage);
            releaseDecodedJob(&reader.rd, &reader.list, &reader.hdr, &reader.note);
        }
        EXPECT_EQ(planned > 0, c.planned);
    }
    freeJRusageArrays(&reader.rd.usage);
    freeJRusagePairs(&reader.rd.usage);
    freeHostGroupTab();
}

// The GPU merge's lines of the log.
std::vector<std::string> gpuMergeLines() {
    std::vector<std::string> found;
    for (const auto &line : LogCapture::lines())
        if (line.second.find("mergeGpuData4Job") != std::string::npos)
            found.push_back(line.second);
    return found;
}

// A whole record's GPU allocation is merged when it has one; one without
// logs, with GPU logging on, the line the merge itself logs for none.
TEST(JobRecordFillGpuMerge, LogsAMissingAllocationAsTheMergeDoes) {
    const char saved = logClassFlags[LC2_GPU];
    for (const bool gpuLog : {false, true}) {
        for (const bool withGpu : {false, true}) {
            SCOPED_TRACE(std::string(gpuLog ? "GPU log" : "no GPU log") +
                         (withGpu ? ", allocation" : ", none"));
            fakes::SampleJob job = variedJob(1);
            if (withGpu) {
                fakes::SampleGpu gpu{3, "TeslaV100", 16384, 7, 0, "0", {}};
                job.gpuHosts = {{"nodeA", 1024, {{0, {gpu}, {}, {}}}}};
            }
            DecodedJob dj;
            std::vector<std::string> fromFill;
            {
                LogCapture capture;
                logClassFlags[LC2_GPU] = gpuLog ? '1' : '\0';
                decodeJob(&dj, job, ZQV_HDR_VERSION, true);
                ASSERT_TRUE(dj.decodedOk);
                fillAndKeep(&dj, nullptr);
                fromFill = gpuMergeLines();
                logClassFlags[LC2_GPU] = saved;
            }
            EXPECT_TRUE(dj.filled);
            ASSERT_EQ(dj.rd.rec.ext.gpuAlloc != nullptr, withGpu);
            if (withGpu) {
                EXPECT_STREQ(dj.rd.rec.ext.gpuAlloc->hData[0].hostname, "nodeA");
                EXPECT_EQ(dj.rd.rec.ext.gpuAlloc->hData[0].ngpus, 1);
            } else {
                LogCapture capture;
                logClassFlags[LC2_GPU] = gpuLog ? '1' : '\0';
                EXPECT_EQ(mergeGpuData4Job(nullptr, 0), -1);
                const std::vector<std::string> fromMerge = gpuMergeLines();
                logClassFlags[LC2_GPU] = saved;
                EXPECT_EQ(fromMerge.empty(), !gpuLog);
                EXPECT_EQ(fromFill, fromMerge);
            }
            releaseJob(&dj);
        }
    }
}

// The start-time estimate keeps all it carries: the long display prints
// when the simulation started and when the estimate was made.
TEST(JobRecordFillEstimate, KeepsTheSimulationTimes) {
    auto rd = std::make_unique<JobRecordReader>();
    WholeRecordBuffers buffers{};
    rd->buffers = &buffers;
    attachRecordBuffers(rd.get());
    char hosts[] = "<h1> <h2>";
    estResults est{0x1, 1700000300, hosts, 1700000100, 1700000200};
    rd->reply.estResults = &est;
    ZQVHeader hdr{};
    hdr.version = ZQV_HDR_VERSION;
    ASSERT_TRUE(fillJobRecord(rd.get(), hdr, nullptr, nullptr));
    const jobEstimation *e = rd->rec.estimation;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, 0x1);
    EXPECT_EQ(e->startTime, 1700000300);
    EXPECT_STREQ(e->hosts, "<h1> <h2>");
    EXPECT_EQ(e->simulationTime, 1700000100);
    EXPECT_EQ(e->estimationTime, 1700000200);
    rd->reply.estResults = nullptr;
}

}  // namespace
