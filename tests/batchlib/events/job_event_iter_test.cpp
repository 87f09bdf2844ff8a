// The next-job-event iterator over the walk fixture (zjq.events, whose head
// holds the byte offset where reading starts, and zjq.events.1 to 3): the
// walk from back-up to back-up, the index that skips back-ups, a log switch
// while reading, the job-number rules, jobs that came from another cluster,
// scrambled lines, and the same walk over the event search service.
#include "batchlib/events/job_event_iter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/comm/channel.h"
#include "batchlib/events/event_scramble.h"
#include "batchlib/events/event_service.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/http_service.h"
#include "tests/fakes/log_capture.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(ZQV_FIXTURES_DIR) + "/events/walk";

// Every job event of the fixture, oldest first.
const std::vector<std::int64_t> kAllTimes = {1001, 1003, 2001, 2002, 3001, 3003, 4001, 4002};

std::string requeue(int t, int job, const char *version = "10.108") {
    return "\"JOB_REQUEUE\" \"" + std::string(version) + "\" " + std::to_string(t) + " " +
           std::to_string(job) + " 0 16\n";
}

// A JOB_NEW line of job `job` that came from cluster src under id srcJob.
std::string jobNew(int t, int job, const char *src, int srcJob) {
    return "\"JOB_NEW\" \"10.108\" " + std::to_string(t) + " " + std::to_string(job) +
           " 2 0 3 100 0 0 0 0 0 \"u\" 1 2 3 4 5 6 7 8 9 10 11 \"\" 1.0 18 \"q\" \"\" \"fh\" "
           "\"/cwd\" \"\" \"\" \"\" \"\" \"/h\" \"jf\" 0 \"\" \"\" \"\" \"cmd\" 0 \"mu\" \"pn\" 4 "
           "\"sht\" \"ls\" \"te\" \"ug\" \"el\" 0 0 \"\" \"\" \"\" -1 8 -1 0 \"app\" \"\" -1 \"\" "
           "0 -1 \"\" \"jd\" 0 4096 \"" +
           src + "\" " + std::to_string(srcJob) +
           " \"dc\" 5 \"fl\" \"/sub\" \"od\" \"vt\" \"va\" 1 2 3 \"tcp\" \"ahp\" 0 2 \"g1\" "
           "\"g2\"\n";
}

class JobEventIterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/jobeventiterXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        for (const char *f : {"zjq.events", "zjq.events.1", "zjq.events.2", "zjq.events.3"})
            fs::copy_file(kFixture + "/" + f, dir + "/" + f);
        resetJobEventWalk();
        setJobEventOpenPause(0);
        vtgChannel = -1;
    }
    void TearDown() override {
        if (cursor.file)
            std::fclose(cursor.file);
        closeJobIdIndexCursor(&index);
        fs::remove_all(dir);
    }
    void openAt(int backup) {
        const std::string path =
            dir + (backup == 0 ? "/zjq.events" : "/zjq.events." + std::to_string(backup));
        cursor = eventFileCursor{};
        cursor.file = std::fopen(path.c_str(), "r");
        ASSERT_NE(cursor.file, nullptr);
        std::snprintf(cursor.path, sizeof cursor.path, "%s", path.c_str());
        cursor.curNum = backup;
        cursor.lastNum = -1;
    }
    // The times of the records the walk returns until it ends; the files
    // they came from in *from.
    std::vector<std::int64_t> walk(std::vector<std::int64_t> ids, jobIdIndexCursor *idx = nullptr,
                                   std::vector<int> *from = nullptr) {
        std::vector<std::int64_t> times;
        int lineNum = 0;
        while (const logRec *rec =
                   zjqGetNextJobEvent(&cursor, &lineNum, static_cast<int>(ids.size()), ids.data(),
                                      idx, nullptr, nullptr, nullptr)) {
            times.push_back(rec->eventTime);
            if (from)
                from->push_back(cursor.curNum);
        }
        last = zjqerrno;
        return times;
    }
    std::string dir;
    eventFileCursor cursor{};
    jobIdIndexCursor index{};
    int last = 0;
};

TEST_F(JobEventIterTest, WalkGoesFromTheOldestBackupToTheCurrentFile) {
    openAt(3);
    std::vector<int> from;
    EXPECT_EQ(walk({}, nullptr, &from), kAllTimes);
    EXPECT_EQ(from, (std::vector<int>{3, 3, 2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(last, ZJQE_EOF);
    EXPECT_EQ(cursor.curNum, 0);
    // The current file is read from the offset on its head line.
    EXPECT_EQ(std::string(cursor.path), dir + "/zjq.events");
}

TEST_F(JobEventIterTest, WantedJobIsFollowedThroughTheFiles) {
    openAt(3);
    EXPECT_EQ(walk({5}), (std::vector<std::int64_t>{1001, 2002, 4001}));
    // Only the low 32 bits of a wanted id are compared.
    resetJobEventWalk();
    openAt(3);
    EXPECT_EQ(walk({(std::int64_t{7} << 32) | 8}), (std::vector<std::int64_t>{3001}));
}

TEST_F(JobEventIterTest, IndexSendsTheWalkStraightToTheBackupWithTheJob) {
    const std::string indexPath = dir + "/index";
    ASSERT_EQ(updateJobIdIndexFile(indexPath.c_str(), (dir + "/zjq.events").c_str(), 3), 0);
    ASSERT_EQ(openJobIdIndexCursor(indexPath.c_str(), &index), 0);
    // Without the index the walk would have to open back-up 2.
    fs::remove(dir + "/zjq.events.2");
    openAt(3);
    std::vector<int> from;
    EXPECT_EQ(walk({8}, &index, &from), (std::vector<std::int64_t>{3001}));
    EXPECT_EQ(from, std::vector<int>{1});
    EXPECT_EQ(last, ZJQE_EOF);
    EXPECT_EQ(cursor.curNum, 0);
}

// The index cursor starts at the oldest block while the walk has read
// back-up 3 already: a block naming that back-up again is passed over.
TEST_F(JobEventIterTest, IndexNeverSendsTheWalkBack) {
    const std::string indexPath = dir + "/index";
    ASSERT_EQ(updateJobIdIndexFile(indexPath.c_str(), (dir + "/zjq.events").c_str(), 3), 0);
    ASSERT_EQ(openJobIdIndexCursor(indexPath.c_str(), &index), 0);
    openAt(3);
    std::vector<int> from;
    EXPECT_EQ(walk({5}, &index, &from), (std::vector<std::int64_t>{1001, 2002, 4001}));
    EXPECT_EQ(from, (std::vector<int>{3, 2, 0}));
}

TEST_F(JobEventIterTest, IndexWithoutTheJobGoesOnWithTheCurrentFile) {
    const std::string indexPath = dir + "/index";
    ASSERT_EQ(updateJobIdIndexFile(indexPath.c_str(), (dir + "/zjq.events").c_str(), 3), 0);
    ASSERT_EQ(openJobIdIndexCursor(indexPath.c_str(), &index), 0);
    fs::remove(dir + "/zjq.events.2");
    fs::remove(dir + "/zjq.events.1");
    openAt(3);
    EXPECT_EQ(walk({10}, &index), (std::vector<std::int64_t>{4002}));
}

// A log switch between two calls renames every file; the walk goes on with
// the file that now holds the next records and reads none twice.
TEST_F(JobEventIterTest, LogSwitchWhileReadingReadsNoRecordTwice) {
    openAt(2);
    std::vector<std::int64_t> times;
    int lineNum = 0;
    for (int i = 0; i < 2; ++i) {
        const logRec *rec =
            zjqGetNextJobEvent(&cursor, &lineNum, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(rec, nullptr);
        times.push_back(rec->eventTime);
    }
    for (int k = 3; k >= 1; --k)
        fs::rename(dir + "/zjq.events." + std::to_string(k),
                   dir + "/zjq.events." + std::to_string(k + 1));
    fs::rename(dir + "/zjq.events", dir + "/zjq.events.1");
    const std::string line = requeue(5001, 11);
    std::ofstream(dir + "/zjq.events") << "#12        \n" << line;
    while (const logRec *rec = zjqGetNextJobEvent(&cursor, &lineNum, 0, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr))
        times.push_back(rec->eventTime);
    EXPECT_EQ(times, (std::vector<std::int64_t>{2001, 2002, 3001, 3003, 4001, 4002, 5001}));
}

// Neither a change of the file's mode nor a new link is a log switch.
TEST_F(JobEventIterTest, ModeChangeIsNoLogSwitch) {
    openAt(2);
    int lineNum = 0;
    ASSERT_NE(zjqGetNextJobEvent(&cursor, &lineNum, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    fs::permissions(dir + "/zjq.events.2", fs::perms::owner_read);
    fs::create_hard_link(dir + "/zjq.events.2", dir + "/linked");
    std::vector<std::int64_t> times;
    while (const logRec *rec = zjqGetNextJobEvent(&cursor, &lineNum, 0, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr))
        times.push_back(rec->eventTime);
    EXPECT_EQ(times, (std::vector<std::int64_t>{2002, 3001, 3003, 4001, 4002}));
}

TEST_F(JobEventIterTest, CurrentFileWithoutItsHeadIsReadFromItsStart) {
    std::ofstream(dir + "/zjq.events", std::ios::trunc) << requeue(4001, 5) << requeue(4002, 6);
    openAt(1);
    LogCapture log;
    EXPECT_EQ(walk({}), (std::vector<std::int64_t>{3001, 3003, 4001, 4002}));
    bool warned = false;
    for (const auto &l : LogCapture::lines())
        warned |= l.second.find("zjqGetNextJobEvent: fscanf(" + dir +
                                "/zjq.events) warning: old event file format") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(JobEventIterTest, NextFileThatCannotBeOpenedEndsWith54) {
    fs::remove(dir + "/zjq.events.2");
    openAt(3);
    EXPECT_EQ(walk({}), (std::vector<std::int64_t>{1001, 1003}));
    EXPECT_EQ(last, ZJQE_SYS_CALL);
}

// One file read by zjqGetNextJobRecFromFile.
class JobRecFromFileTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (fp)
            std::fclose(fp);
    }
    void lines(const std::string &text) {
        fp = tmpfile();
        std::fputs(text.c_str(), fp);
        std::rewind(fp);
    }
    const logRec *next(std::vector<std::int64_t> ids, char **clusters = nullptr,
                       localJobIdList *local = nullptr, char **orig = nullptr) {
        return zjqGetNextJobRecFromFile(fp, &lineNum, static_cast<int>(ids.size()), ids.data(),
                                        clusters, local, orig);
    }
    FILE *fp = nullptr;
    int lineNum = 0;
};

TEST_F(JobRecFromFileTest, UnknownNameIsSkippedBrokenVersionEndsTheCall) {
    lines("\"NO_SUCH\" \"x\" 1 5\n" + requeue(2, 5) + "\"JOB_REQUEUE\" \"0\" 3 5 0 16\n" +
          requeue(4, 5));
    const logRec *rec = next({5});
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventTime, 2);
    EXPECT_EQ(next({5}), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
    // The walk does not move on: the next call reads the next line.
    rec = next({5});
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventTime, 4);
    EXPECT_EQ(lineNum, 4);
}

TEST_F(JobRecFromFileTest, NonJobEventsAreNeverReturned) {
    lines(
        "\"QUEUE_CTRL\" \"10.108\" 5 1 \"normal\" 1001 \"ann\" \"x\"\n"
        "\"JOB_STATUS2\" \"10.108\" 6 5\n" +
        requeue(7, 5));
    const logRec *rec = next({});
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventTime, 7);
    EXPECT_EQ(rec->body.requeue.jobId, 5);
    EXPECT_EQ(next({}), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
}

TEST_F(JobRecFromFileTest, WhereTheJobNumberStands) {
    struct Case {
        const char *line;
        bool matches42;
    } cases[] = {
        {"\"JOB_SWITCH\" \"10.108\" 9 501 42 \"night\" 3 \"alice\" \"srcC\" 7000000000 \"dstC\" 8 "
         "2 1 \"c1\" \"r1\" 1 5 1 6 7 2 1 10 1 20 30 2",
         true},
        {"\"JOB_SWITCH\" \"10.108\" 9 42 501 \"night\" 3 \"alice\" \"srcC\" 7000000000 \"dstC\" 8 "
         "2 1 \"c1\" \"r1\" 1 5 1 6 7 2 1 10 1 20 30 2",
         false},
        {"\"JOB_EXCEPTION\" \"10.108\" 9 42 8 16 -2147483647 7 2", true},
        {"\"JOB_EXCEPTION\" \"10.108\" 9 43 8 16 -2147483647 7 2", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        if (fp)
            std::fclose(fp);
        lines(std::string(c.line) + "\n");
        const logRec *rec = next({42});
        EXPECT_EQ(rec != nullptr, c.matches42);
        if (!c.matches42) {
            EXPECT_EQ(zjqerrno, ZJQE_EOF);
        }
    }
    // A body whose number does not scan is handed to its reader, which
    // reports the fault.
    std::fclose(fp);
    lines("\"JOB_REQUEUE\" \"10.108\" 9 x 0 16\n");
    EXPECT_EQ(next({42}), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
}

TEST_F(JobRecFromFileTest, OldLinesMatchTheNumberWhateverTheClusters) {
    char *clusters[] = {strdup("C")};
    char *orig[] = {strdup("C")};
    localJobIdList local[] = {{0, 100, static_cast<std::int64_t *>(std::calloc(100, 8))}};
    lines(requeue(1, 5, "3") + requeue(2, 5));
    const logRec *rec = next({5}, clusters, local, orig);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventTime, 1);
    // A newer line of job 5 is C's job 5, not the local one.
    EXPECT_EQ(next({5}, clusters, local, orig), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    std::free(clusters[0]);
    std::free(orig[0]);
    std::free(local[0].ids);
}

// Job 17 of cluster C runs here as job 300: its JOB_NEW records the local id,
// and later records of job 300 match, also after other jobs' JOB_NEW lines.
TEST_F(JobRecFromFileTest, JobFromAnotherClusterIsFollowedUnderItsLocalId) {
    char *clusters[] = {strdup("C")};
    char *orig[] = {strdup("C")};
    localJobIdList local[] = {{0, 1, static_cast<std::int64_t *>(std::calloc(1, 8))}};
    local[0].ids[0] = 999;
    local[0].count = 1;
    lines(requeue(1, 17) + jobNew(2, 300, "C", 17) + jobNew(3, 301, "", 0) + requeue(4, 300) +
          requeue(5, 301));
    std::vector<std::int64_t> times;
    while (const logRec *rec = next({17}, clusters, local, orig)) {
        times.push_back(rec->eventTime);
        if (rec->type == 1) {
            EXPECT_EQ(rec->body.jobNew.jobId, 300);
            EXPECT_STREQ(rec->body.jobNew.srcCluster, "C");
        }
    }
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    EXPECT_EQ(times, (std::vector<std::int64_t>{2, 4}));
    // The full list grew by 100.
    ASSERT_EQ(local[0].count, 2);
    EXPECT_EQ(local[0].size, 101);
    EXPECT_EQ(local[0].ids[1], 300);
    std::free(clusters[0]);
    std::free(orig[0]);
    std::free(local[0].ids);
}

TEST_F(JobRecFromFileTest, ScrambledLinesAreRestoredAndMatched) {
    fp = tmpfile();
    for (int job : {4, 5}) {
        logRec rec{};
        std::strcpy(rec.version, "10.108");
        rec.type = getEventTypeByName("JOB_REQUEUE", nullptr);
        rec.eventTime = 100 + job;
        rec.body.requeue.jobId = job;
        ASSERT_EQ(zjq_puteventrec_encrypt(fp, &rec), 0);
    }
    std::fputs("_garbage\n", fp);
    std::rewind(fp);
    const logRec *rec = next({5});
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventTime, 105);
    EXPECT_EQ(rec->body.requeue.jobId, 5);
    EXPECT_EQ(next({5}), nullptr);
    EXPECT_NE(zjqerrno, 0);
}

// The same walk over the event search service: the fixture's lines served
// in pages of three.
TEST_F(JobEventIterTest, WalkOverTheSearchServiceGivesTheSameRecords) {
    std::vector<std::string> lines;
    for (const char *f : {"zjq.events.3", "zjq.events.2", "zjq.events.1", "zjq.events"}) {
        std::ifstream in(kFixture + "/" + f);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    ASSERT_EQ(chanTableInit_(), 0);
    fakes::HttpService service;
    service.setKeepAlive(true);
    service.setHandler("/events", fakes::eventPagesHandler(lines, 3));
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(service.port());
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    vtgChannel = chanAdoptStream_(sock, CHAN_OPT_NOQUEUE);
    vtgRequestHead = "POST /events HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    vtgRequestBody = strdup("{\"query\":{\"size\":3}}");
    resetVtgQuery();

    EXPECT_EQ(walk({}), kAllTimes);
    EXPECT_EQ(last, ZJQE_EOF);
    resetVtgQuery();
    EXPECT_EQ(walk({5}), (std::vector<std::int64_t>{1001, 2002, 4001}));

    chanClose_(vtgChannel);
    vtgChannel = -1;
    resetVtgQuery();
    std::free(vtgRequestBody);
    vtgRequestBody = nullptr;
    vtgRequestHead = nullptr;
}

}  // namespace
