// The job record fill the two job queries share: one job read whole by the
// classic query and field by field by the selected-field query, at a
// current master and at an older one.
#include "batchlib/client/job_record_fill.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/records/job_info.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

// A job with a value in most members both forms carry.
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

}  // namespace
