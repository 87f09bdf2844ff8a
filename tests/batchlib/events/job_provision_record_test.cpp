// Tests of the provisioning records: the embedded start record and the
// live-migration host behind it, the host lists of the end record, and the
// failures of their heads.
#include "batchlib/events/job_provision_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/zjq_errno.h"

namespace {

int readProv(const char *name, const char *version, const std::string &body, logRec *rec) {
    std::string line = std::string("\"") + name + "\" \"" + version + "\" 1000 " + body;
    return zjq_readeventrecord(line.data(), rec) == 0 ? 0 : zjqerrno;
}

std::string lineOf(const logRec &rec) {
    std::size_t len = 0;
    int err = 0;
    char *text = formatEventLine(&rec, &len, &err);
    EXPECT_NE(text, nullptr) << err;
    std::string s = text ? std::string(text, len) : "";
    std::free(text);
    return s;
}

TEST(JobProvisionStart, LiveMigrateHostAndTheEmbeddedStartRecord) {
    char req[] = "r1", live[] = "hostL", hA[] = "hostA", ug[] = "ug", empty[] = "";
    char *hosts[] = {hA};
    logRec w{};
    w.type = 74;
    w.eventTime = 5;
    jobProvisionStartLog &p = w.body.jobProvisionStart;
    p = {};
    p.jobId = 3;
    p.idx = 1;
    p.provision_reqid = req;
    p.provisionFlags = 0x80;
    p.liveMigrateHost = live;
    EXPECT_EQ(lineOf(w), "\"JOB_PROVISION_START\" \"10.108\" 5 3 1 \"r1\" 128 0 \"hostL\"\n");

    p.hasJobStartLog = 1;
    jobStartLog &s = p.jobStartLog;
    s.jobId = 3;
    s.hostFactor = 1.0f;
    s.numExHosts = 1;
    s.execHosts = hosts;
    s.queuePreCmd = s.queuePostCmd = s.srcCluster = s.dstCluster = empty;
    s.userGroup = ug;
    s.nextStatusNo = -1;
    const std::string line = lineOf(w);
    ASSERT_NE(line.find(" 128 1 3 0 0 0 1.0 1 \"hostA\""), std::string::npos) << line;
    ASSERT_EQ(line.substr(line.size() - 17), " 0 0 0 0 \"hostL\"\n");

    // Read back: the host is the one behind the start fields.
    std::string text = line.substr(0, line.size() - 1);
    logRec r;
    ASSERT_EQ(zjq_readeventrecord(text.data(), &r), 0) << eventErrMsg;
    const jobProvisionStartLog &b = r.body.jobProvisionStart;
    EXPECT_STREQ(b.provision_reqid, "r1");
    EXPECT_EQ(b.hasJobStartLog, 1);
    EXPECT_STREQ(b.liveMigrateHost, "hostL");
    EXPECT_STREQ(b.jobStartLog.execHosts[0], "hostA");
    EXPECT_STREQ(b.jobStartLog.userGroup, "ug");
    EXPECT_EQ(lineOf(r), line);
    freeLogRec(&r);
    EXPECT_EQ(r.body.jobProvisionStart.jobStartLog.execHosts, nullptr);
    EXPECT_EQ(r.body.jobProvisionStart.liveMigrateHost, nullptr);

    // Before 9.1 the bit reads no host; at 9.1 it does.
    ASSERT_EQ(readProv("JOB_PROVISION_START", "9.0", "3 1 \"r1\" 128 0 \"hostL\"", &r), 0);
    EXPECT_EQ(r.body.jobProvisionStart.liveMigrateHost, nullptr);
    freeLogRec(&r);
    ASSERT_EQ(readProv("JOB_PROVISION_START", "9.1", "3 1 \"r1\" 128 0 \"hostL\"", &r), 0);
    EXPECT_STREQ(r.body.jobProvisionStart.liveMigrateHost, "hostL");
    freeLogRec(&r);
}

TEST(JobProvisionStart, Failures) {
    struct Case {
        const char *body;
        int rc;
        const char *msg;
    } cases[] = {
        {"3 1", 46, "JOB_PROVISION_START 1000 offset[39:1]: provision_reqid"},
        {"3", 46, "JOB_PROVISION_START 1000 offset[37:2]: jodId idx"},
        {"3 1 \"r\" 0", 46,
         "JOB_PROVISION_START 1000 offset[44:2]: provisionFlags, hasJobStartLog"},
        {"3 1 \"r\" 128 0", 46, "JOB_PROVISION_START 1000 offset[49:1]: liveMigrateHost"},
        // The start record's own failure is the record's.
        {"3 1 \"r\" 0 1 3 0 0 0 1.0 0", 46, "JOB_PROVISION_START 1000"},
    };
    for (const Case &c : cases) {
        logRec r;
        EXPECT_EQ(readProv("JOB_PROVISION_START", "10.108", c.body, &r), c.rc) << c.body;
        EXPECT_STREQ(eventErrMsg, c.msg) << c.body;
        freeLogRec(&r);
    }
}

TEST(JobProvisionEnd, HostListsReadWholeAndWriteBack) {
    logRec r;
    ASSERT_EQ(readProv("JOB_PROVISION_END", "10.108", "3 1 \"r\" 0 2 0 2 \"a\" \"b\"", &r), 0)
        << eventErrMsg;
    const jobProvisionEndLog &e = r.body.jobProvisionEnd;
    EXPECT_EQ(e.numExecHosts, 0);
    EXPECT_EQ(e.execHosts, nullptr);
    ASSERT_EQ(e.numHosts, 2);
    EXPECT_STREQ(e.hosts[1], "b");
    EXPECT_EQ(e.liveMigrateHost, nullptr);
    freeLogRec(&r);

    // A counted list written with joining on reads back whole.
    char a[] = "a", b[] = "b", live[] = "L", req[] = "r";
    char *exec[] = {a, a, a, b};
    logRec w{};
    w.type = 75;
    w.eventTime = 1;
    w.body.jobProvisionEnd = {3, 0, req, 0x80, 4, 4, exec, 1, exec + 3, live};
    const int saved = eventLogOptions;
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    const std::string line = lineOf(w);
    setEventWriteOptions(saved);
    EXPECT_EQ(line,
              "\"JOB_PROVISION_END\" \"10.108\" 1 3 0 \"r\" 128 4 2 \"3*a\" \"b\" 1 \"b\" \"L\"\n");
    std::string text = line.substr(0, line.size() - 1);
    ASSERT_EQ(zjq_readeventrecord(text.data(), &r), 0) << eventErrMsg;
    ASSERT_EQ(r.body.jobProvisionEnd.numExecHosts, 4);
    EXPECT_STREQ(r.body.jobProvisionEnd.execHosts[2], "a");
    EXPECT_STREQ(r.body.jobProvisionEnd.liveMigrateHost, "L");
    freeLogRec(&r);

    // A failure inside a list keeps the names read so far.
    ASSERT_EQ(readProv("JOB_PROVISION_END", "10.108", "3 1 \"r\" 0 2 3 \"a\" \"b\" x", &r), 46);
    EXPECT_EQ(r.body.jobProvisionEnd.numExecHosts, 2);
    EXPECT_STREQ(eventErrMsg, "JOB_PROVISION_END 1000 offset[56:1]: execHosts[2]");
    freeLogRec(&r);
    ASSERT_EQ(readProv("JOB_PROVISION_END", "10.108", "3 1 \"r\" 0 2 0", &r), 46);
    EXPECT_STREQ(eventErrMsg, "JOB_PROVISION_END 1000 offset[48:1]: numHosts");
    freeLogRec(&r);
    ASSERT_EQ(readProv("JOB_PROVISION_END", "10.108", "3 1", &r), 46);
    EXPECT_STREQ(eventErrMsg, "JOB_PROVISION_END 1000 offset[37:1]: provision_reqid");
    freeLogRec(&r);
}

}  // namespace
