// Allocation failures while following jobs through the event log: the
// history reader, the stream reader and the walk over the event files each
// end in their result or in 55, leaving nothing half made and leaking
// nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/job_event_iter.h"
#include "batchlib/events/live_conf_history.h"
#include "batchlib/events/stream_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

namespace fs = std::filesystem;

// One record on one line. The test below relies on its second result naming "ann" and on its last
// field being "r", so change them together.
const char kHistLine[] =
    "\"1.0\" 5 \"alice\" 2 1 \"bob\" \"MAX_JOBS=20\" \"c\" 1 2 1 \"bob\" 2 \"MAX_JOBS=20\" "
    "\"zjq.users\" 1 \"ann\" 2 \"K=v\" \"zjq.users\" \"r\"\n";

FILE *memoryFile(const std::string &text) {
    // The caller closes the stream, and closing it deletes the temporary file. The rewind leaves
    // it ready for reading from the start.
    FILE *fp = tmpfile();
    std::fputs(text.c_str(), fp);
    std::rewind(fp);
    return fp;
}

TEST(EventFollowSweep, HistoryRecordIsWholeOrRefusedWith55) {
    // The comment line ahead of the record makes the reader pass over a line before it finds one
    // to parse. The file is opened once, outside the sweep, and each run rewinds it.
    FILE *fp = memoryFile(std::string("# comment\n") + kHistLine);
    const long allocations = faults::sweepAllocations(
        [&] {
            std::rewind(fp);
            faults::clearErrors();
            int lineNum = 0;
            char *msg = nullptr;
            liveConfHistRec *rec = zjq_getVqliveHistRec(fp, &lineNum, &msg);
            // A record that comes back has to be complete, even in a run where an allocation
            // failed. The caller releases its contents first and then the record.
            if (rec != nullptr) {
                EXPECT_EQ(rec->numResult, 2);
                EXPECT_STREQ(rec->results[1].identity, "ann");
                EXPECT_STREQ(rec->reserved, "r");
                freeLiveConfHistRec(rec);
                std::free(rec);
            } else {
                // The file holds one good record and each run reads just the first, so null can
                // only mean that memory ran out; reaching the end of the file is no excuse here.
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
                // The parser's failure is said in the text; the line
                // reader's is not.
                if (msg != nullptr && msg[0] != '\0') {
                    EXPECT_STREQ(msg, "Memory allocation failed");
                }
            }
            // The text is the caller's to free after success and failure alike; it starts as null,
            // so a run that sets no text is fine too.
            std::free(msg);
        },
        [](long, bool) {});
    std::fclose(fp);
    // Shows that the reader allocated at all; with no allocation there would have been no failure
    // to test.
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(EventFollowSweep, StreamRecordIsReadOrRefusedWith55) {
    char path[] = "/tmp/followsweepXXXXXX";
    const int fd = mkstemp(path);
    // The values 42 and the line text are checked below; the copy must come back without the
    // comment line and without the newline.
    const std::string text = "# c\n\"JOB_REQUEUE\" \"10.108\" 7 42 0 16\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    const long allocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            // The stream is opened inside the sweep, so its own allocations fail in turn as well.
            // When it cannot be opened the run ends here, with nothing to close.
            bufStream *bs = openBufStream(path, "r", 0, 0, 0);
            if (bs == nullptr)
                return;
            int lineNum = 0;
            char *copy = nullptr;
            const logRec *rec = getEventRecordFromStream(bs, &lineNum, &copy);
            if (rec != nullptr) {
                EXPECT_EQ(rec->body.requeue.jobId, 42);
                EXPECT_STREQ(copy, "\"JOB_REQUEUE\" \"10.108\" 7 42 0 16");
            } else {
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
            }
            // Only the line copy and the stream are released by the caller; the record is returned
            // as const and is not freed here. copy stays null if the reader never set it.
            std::free(copy);
            closeBufStream(bs);
        },
        [](long, bool) {});
    std::remove(path);
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

class FollowDirSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/followdirXXXXXX";
        // mkdtemp replaces the X characters in place, so tmpl holds the real name only after this
        // call. A failed assertion in SetUp keeps the test body from running.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const std::string fixture = std::string(ZQV_FIXTURES_DIR) + "/events/walk";
        for (const char *f : {"zjq.events", "zjq.events.1", "zjq.events.2", "zjq.events.3"})
            fs::copy_file(fixture + "/" + f, dir + "/" + f);
        setJobEventOpenPause(0);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

TEST_F(FollowDirSweep, WalkEndsInItsRecordsOrIn55) {
    // The event times a complete walk yields, in this order. A record skipped, repeated or read
    // out of turn makes the comparison fail.
    const std::vector<std::int64_t> all = {1001, 1003, 2001, 2002, 3001, 3003, 4001, 4002};
    const long allocations = faults::sweepAllocations(
        [&] {
            // A run may stop anywhere in the walk, so the next one begins anew: walk reset, errors
            // cleared, and a zeroed cursor opened on zjq.events.3 again.
            resetJobEventWalk();
            faults::clearErrors();
            eventFileCursor cursor{};
            const std::string first = dir + "/zjq.events.3";
            cursor.file = std::fopen(first.c_str(), "r");
            ASSERT_NE(cursor.file, nullptr);
            std::snprintf(cursor.path, sizeof cursor.path, "%s", first.c_str());
            // Must agree with the suffix of the file opened above, zjq.events.3.
            cursor.curNum = 3;
            cursor.lastNum = -1;
            std::vector<std::int64_t> times;
            int lineNum = 0;
            // Only the time is kept from each record, so no pointer to a record is used after the
            // next call.
            while (const logRec *rec = zjqGetNextJobEvent(&cursor, &lineNum, 0, nullptr, nullptr,
                                                          nullptr, nullptr, nullptr))
                times.push_back(rec->eventTime);
            // The result is judged here and not in the second lambda, because a failed allocation
            // need not end the walk: a run that still reaches the end passes if it has all eight
            // times. A run that stops early must report lack of memory, and its shorter list is
            // not compared.
            if (zjqerrno == ZJQE_EOF)
                EXPECT_EQ(times, all);
            else
                EXPECT_TRUE(faults::outOfMemoryReported()) << zjqerrno;
            // The walk is given the cursor by address and may have changed its file, so whatever
            // stream it holds now is the one to close, if there is one.
            if (cursor.file)
                std::fclose(cursor.file);
        },
        [](long, bool) {});
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
