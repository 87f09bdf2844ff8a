// Tests of the occupy-request and vacate records.
#include "batchlib/events/occupy_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "batchlib/events/event_bodies.h"
#include "tests/batchlib/events/record_lines.h"
#include "tests/batchlib/events/uid_lookup.h"
#include "tests/fakes/log_capture.h"
#include "winlib/user_map.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadLine;

namespace {

// Installs a user-ID lookup for the test; the process's comes back after.
class OccupyRecords : public ::testing::Test {
  protected:
    void SetUp() override { lookup_.emplace(false); }
    void TearDown() override { lookup_.reset(); }
    // From here on every user-ID lookup fails.
    void failLookups() {
        lookup_.reset();
        lookup_.emplace(true);
    }

  private:
    std::optional<evrec_test::uidLookup> lookup_;
};

// A request on the heap, as the list's destructor releases it.
occupyReqEnt *occTestRequest(const char *cluster, std::int64_t execJid,
                             const std::vector<const char *> &hosts) {
    auto *e = static_cast<occupyReqEnt *>(std::calloc(1, sizeof(occupyReqEnt)));
    e->execJid = execJid;
    e->execCluster = cluster ? strdup(cluster) : nullptr;
    e->numOccupyHosts = static_cast<std::int32_t>(hosts.size());
    if (!hosts.empty()) {
        e->occupyHosts = static_cast<char **>(std::calloc(hosts.size(), sizeof(char *)));
        for (std::size_t i = 0; i < hosts.size(); ++i)
            e->occupyHosts[i] = hosts[i] ? strdup(hosts[i]) : nullptr;
    }
    return e;
}

// An occupy record of its own list; released with freeLogRec.
struct occTestRecord {
    logRec rec{};
    occTestRecord(std::int32_t count, const std::vector<occupyReqEnt *> &requests) {
        rec.type = 29;
        rec.eventTime = 9;
        jobOccupyReqLog &o = rec.body.jobOccupyReq;
        o.userId = 501;
        o.jobId = 42;
        o.numOccupyRequests = count;
        tsListCreate(&o.occupyReqList, matchOccupyReqEnt, freeOccupyReqEnt);
        for (occupyReqEnt *e : requests) tsListPushBack(e, o.occupyReqList);
        o.idx = 3;
        std::strcpy(o.userName, "alice");
    }
    ~occTestRecord() { freeLogRec(&rec); }
    occTestRecord(const occTestRecord &) = delete;
    occTestRecord &operator=(const occTestRecord &) = delete;
};

const occupyReqEnt *occTestNth(const logRec &rec, int n) {
    return static_cast<const occupyReqEnt *>(tsListNth(n, rec.body.jobOccupyReq.occupyReqList));
}

int occTestCount(const logRec &rec) {
    int n = 0;
    while (tsListNth(n, rec.body.jobOccupyReq.occupyReqList)) ++n;
    return n;
}

}  // namespace

TEST_F(OccupyRecords, RequestsRoundTripInListOrder) {
    // The first request names no hosts: the next word starts the next one.
    occTestRecord w(2, {occTestRequest("clusterB", 5, {}),
                        occTestRequest("clusterA", 1234567890123LL, {"h1", "h2"})});
    const std::string line = familyLineOf(w.rec);
    EXPECT_EQ(line,
              "\"JOB_OCCUPY_REQ\" \"10.108\" 9 42 501 2 clusterB 5 0 clusterA 1234567890123 2 h1 "
              "h2 3 \"alice\"\n");
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const jobOccupyReqLog &o = r.rec.body.jobOccupyReq;
    EXPECT_EQ(o.jobId, 42);
    EXPECT_EQ(o.userId, 501);
    EXPECT_EQ(o.numOccupyRequests, 2);
    EXPECT_EQ(o.idx, 3);
    EXPECT_STREQ(o.userName, "alice");
    ASSERT_EQ(occTestCount(r.rec), 2);
    const occupyReqEnt *b = occTestNth(r.rec, 0);
    EXPECT_EQ(b->jobId, 42);
    EXPECT_STREQ(b->execCluster, "clusterB");
    EXPECT_EQ(b->execJid, 5);
    EXPECT_EQ(b->numOccupyHosts, 0);
    EXPECT_EQ(b->occupyHosts, nullptr);
    const occupyReqEnt *a = occTestNth(r.rec, 1);
    EXPECT_STREQ(a->execCluster, "clusterA");
    EXPECT_EQ(a->execJid, 1234567890123LL);
    ASSERT_EQ(a->numOccupyHosts, 2);
    EXPECT_STREQ(a->occupyHosts[0], "h1");
    EXPECT_STREQ(a->occupyHosts[1], "h2");
    // The record is written back as it was read.
    EXPECT_EQ(familyLineOf(r.rec), line);

    // No requests: an empty list, and the fields after it.
    familyReadLine none("\"JOB_OCCUPY_REQ\" \"10.108\" 9 -7 501 0 4 \"bob\"");
    ASSERT_EQ(none.rc, 0) << none.msg;
    EXPECT_NE(none.rec.body.jobOccupyReq.occupyReqList, nullptr);
    EXPECT_EQ(occTestCount(none.rec), 0);
    EXPECT_EQ(none.rec.body.jobOccupyReq.idx, 4);
    EXPECT_STREQ(none.rec.body.jobOccupyReq.userName, "bob");

    // The element's job id is the record's, widened with its sign.
    familyReadLine neg("\"JOB_OCCUPY_REQ\" \"10.108\" 9 -7 501 1 c 5 0 4 \"bob\"");
    ASSERT_EQ(neg.rc, 0) << neg.msg;
    EXPECT_EQ(occTestNth(neg.rec, 0)->jobId, -7);
}

TEST_F(OccupyRecords, VacatedRoundTrips) {
    logRec rec{};
    rec.type = 30;
    rec.eventTime = 9;
    rec.body.jobVacated = {501, 42, 3, "alice"};
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line, "\"JOB_VACATED\" \"10.108\" 9 42 501 3 \"alice\"\n");
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const jobVacatedLog &v = r.rec.body.jobVacated;
    EXPECT_EQ(v.jobId, 42);
    EXPECT_EQ(v.userId, 501);
    EXPECT_EQ(v.idx, 3);
    EXPECT_STREQ(v.userName, "alice");
}

TEST_F(OccupyRecords, OldLinesTakeIndexZeroAndLookTheUserUp) {
    struct {
        const char *line;
        int idx;
        const char *userName;
    } cases[] = {
        {"\"JOB_OCCUPY_REQ\" \"3\" 9 42 501 1 c1 5 1 h1", 0, "user501"},
        {"\"JOB_OCCUPY_REQ\" \"4\" 9 42 501 1 c1 5 1 h1 6", 6, "user501"},
        {"\"JOB_OCCUPY_REQ\" \"4.1\" 9 42 501 1 c1 5 1 h1 6 \"bob\"", 6, "bob"},
        {"\"JOB_VACATED\" \"3\" 9 42 501", 0, "user501"},
        {"\"JOB_VACATED\" \"4\" 9 42 501 6", 6, "user501"},
        {"\"JOB_VACATED\" \"5\" 9 42 501 6 \"bob\"", 6, "bob"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << c.line << " " << r.msg;
        const bool occupy = r.rec.type == 29;
        EXPECT_EQ(occupy ? r.rec.body.jobOccupyReq.idx : r.rec.body.jobVacated.idx, c.idx)
            << c.line;
        EXPECT_STREQ(occupy ? r.rec.body.jobOccupyReq.userName : r.rec.body.jobVacated.userName,
                     c.userName)
            << c.line;
    }

    failLookups();
    for (const char *reader : {"readJobOccupyReq", "readJobVacated"}) {
        LogCapture log;
        familyReadLine r(reader[7] == 'O' ? "\"JOB_OCCUPY_REQ\" \"3\" 9 42 501 1 c1 5 1 h1"
                                          : "\"JOB_VACATED\" \"3\" 9 42 501");
        EXPECT_EQ(r.err, ZJQE_QWZ_LIB) << reader;
        bool found = false;
        for (const auto &[level, text] : LogCapture::lines())
            if (level == LOG_ERR && text.find(std::string(reader) +
                                              ": getZQVUserByUid_() failed.") != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << reader;
    }
}

TEST_F(OccupyRecords, BadLinesNameTheirField) {
    const std::string w1023(1023, 'w'), w1024(1024, 'w');
    const std::string head = "\"JOB_OCCUPY_REQ\" \"10.108\" 9 42 501 ";
    struct {
        std::string line;
        const char *diag;
        int kept;  // requests on the list after the failure
    } cases[] = {
        {head + "", "First 3 fields: jobId userId numOccupyRequests", 0},
        {head + "-1 3 \"bob\"", "3]: First 3 fields: jobId userId numOccupyRequests", 0},
        {head + "1 c1", "2]: execCluster execJid numOccupyHosts", 0},
        {head + "1 c1 5", "3]: execCluster execJid numOccupyHosts", 0},
        {head + "1 c1 5 -1 3 \"bob\"", "3]: execCluster execJid numOccupyHosts", 0},
        {head + "2 c1 5 0 c2 6 2 h1", "occupyHosts[1]", 1},
        {head + "2 c1 5 2000000000 h1", "occupyHosts[1]", 0},
        {head + "1 " + w1024 + " 5 0 3 \"bob\"", "1]: execCluster execJid numOccupyHosts", 0},
        {head + "1 c1 5 1 " + w1024 + " 3 \"bob\"", "occupyHosts[0]", 0},
        {head + "1 c1 5 1 h1", ": idx", 1},
        {head + "1 c1 5 1 h1 3", ": userName", 1},
        {head + "1 c1 5 1 h1 3 \"\"", ": userName", 1},
        {"\"JOB_VACATED\" \"10.108\" 9 42", "jobId userId", 0},
        {"\"JOB_VACATED\" \"10.108\" 9 42 501", ": idx", 0},
        {"\"JOB_VACATED\" \"10.108\" 9 42 501 3", ": userName", 0},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.rc, -1) << c.line;
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line.substr(0, 80) << " -> " << r.msg;
        if (r.rec.type == 29) {
            EXPECT_EQ(occTestCount(r.rec), c.kept) << c.line;
        }
    }
    // The longest word the reader takes.
    familyReadLine longest(head + "1 " + w1023 + " 5 1 " + w1023 + " 3 \"bob\"");
    ASSERT_EQ(longest.rc, 0) << longest.msg;
    EXPECT_EQ(std::string(occTestNth(longest.rec, 0)->execCluster), w1023);
    EXPECT_EQ(std::string(occTestNth(longest.rec, 0)->occupyHosts[0]), w1023);
}

TEST_F(OccupyRecords, WriterChecksTheListBeforeWritingAnything) {
    struct {
        std::int32_t count;
        std::vector<occupyReqEnt *> requests;
        int rc;
    } cases[] = {
        {3, {occTestRequest("c1", 5, {"h1"}), occTestRequest("c2", 6, {})}, ZJQE_QHB_INTERNAL},
        {1, {occTestRequest("c1", 5, {"h1"}), occTestRequest("c2", 6, {})}, ZJQE_QHB_INTERNAL},
        {1, {occTestRequest(nullptr, 5, {"h1"})}, ZJQE_SYS_CALL},
        {1, {occTestRequest("", 5, {"h1"})}, ZJQE_SYS_CALL},
        {1, {occTestRequest("c 1", 5, {"h1"})}, ZJQE_SYS_CALL},
        {1, {occTestRequest("c1", 5, {"h1", nullptr})}, ZJQE_SYS_CALL},
        {1, {occTestRequest("c1", 5, {"h\t1"})}, ZJQE_SYS_CALL},
        {1, {occTestRequest(std::string(1024, 'w').c_str(), 5, {})}, ZJQE_SYS_CALL},
    };
    for (auto &c : cases) {
        occTestRecord w(c.count, c.requests);
        char *buf = nullptr;
        std::size_t len = 0;
        FILE *fp = open_memstream(&buf, &len);
        EXPECT_EQ(writeJobOccupyReqBody(fp, &w.rec), c.rc);
        std::fclose(fp);
        EXPECT_EQ(len, 0u) << std::string(buf, len);
        std::free(buf);
        int err = 0;
        EXPECT_EQ(familyLineOf(w.rec, &err), "");
        EXPECT_EQ(err, c.rc);
    }
    // Without a list the record has no requests to write.
    logRec bare{};
    bare.type = 29;
    bare.body.jobOccupyReq.jobId = 42;
    std::strcpy(bare.body.jobOccupyReq.userName, "bob");
    EXPECT_EQ(familyLineOf(bare), "\"JOB_OCCUPY_REQ\" \"10.108\" 0 42 0 0 0 \"bob\"\n");
    bare.body.jobOccupyReq.numOccupyRequests = 1;
    int err = 0;
    EXPECT_EQ(familyLineOf(bare, &err), "");
    EXPECT_EQ(err, ZJQE_QHB_INTERNAL);
}

// The list a line is read into finds its requests with the element matcher.
TEST_F(OccupyRecords, MatcherComparesJobNumberOrClusterName) {
    familyReadLine r(
        "\"JOB_OCCUPY_REQ\" \"10.108\" 9 42 501 2 clusterA 5 0 clusterB 6 0 3 \"bob\"");
    ASSERT_EQ(r.rc, 0) << r.msg;
    tsList *list = r.rec.body.jobOccupyReq.occupyReqList;
    const auto byJob = [](std::int64_t id) {
        return reinterpret_cast<void *>(static_cast<std::intptr_t>(id));
    };
    void *const modeJob = nullptr;
    void *const modeCluster = reinterpret_cast<void *>(std::intptr_t{1});
    // The array index in the high half of the key does not count.
    tsListEntry *e = tsListFind(byJob((std::int64_t{7} << 32) | 6), list, modeJob);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(static_cast<occupyReqEnt *>(e->data)->execCluster, "clusterB");
    EXPECT_EQ(tsListFind(byJob(7), list, modeJob), nullptr);
    char exact[] = "clusterA", prefix[] = "cluster", other[] = "clustera";
    e = tsListFind(exact, list, modeCluster);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<occupyReqEnt *>(e->data)->execJid, 5);
    EXPECT_EQ(tsListFind(prefix, list, modeCluster), nullptr);
    EXPECT_EQ(tsListFind(other, list, modeCluster), nullptr);
    EXPECT_EQ(tsListFind(exact, list, reinterpret_cast<void *>(std::intptr_t{2})), nullptr);
}
