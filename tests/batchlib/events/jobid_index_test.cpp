// The job-ID index: which job numbers a back-up contributes, the blocks as
// written, the head, appending against rebuilding, a damaged index, and the
// search through the blocks.
#include "batchlib/events/jobid_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string &path, const std::string &text) {
    // Replaces what the file held. The stream is a temporary, closed at the end of the statement,
    // so the text is on file before the index code opens it.
    std::ofstream(path) << text;
}

std::string requeue(int t, int job) {
    return "\"JOB_REQUEUE\" \"10.108\" " + std::to_string(t) + " " + std::to_string(job) +
           " 0 16\n";
}

class JobIdIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/jobidindexXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        base = dir + "/zjq.events";
        index = dir + "/zjq.events.index";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Back-up k holding the given jobs, one requeue line each, time k*100.
    void backup(int k, const std::vector<int> &jobs) {
        // Back-up 3 thus begins with "#300" and its events have the time 301. The number after #
        // turns up again in the head of its block.
        std::string text = "#" + std::to_string(k * 100) + "\n";
        for (int j : jobs) text += requeue(k * 100 + 1, j);
        spit(base + "." + std::to_string(k), text);
    }
    // The index's lines after its head.
    std::vector<std::string> blockLines() {
        std::vector<std::string> lines;
        // Drops the head together with its line end. The index must exist by now: substr throws if
        // the text is shorter than the head.
        std::istringstream in(slurp(index).substr(JOBID_INDEX_HEAD_LEN));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::string dir, base, index;
};

// The oldest back-up has the highest number, so block 1 belongs to back-up 3. A block head gives
// the back-up's time, the count and the smallest and largest number: jobs 30 and 31 give "#300 2
// 30 31", then "31 30".
TEST_F(JobIdIndexTest, NewIndexHasAHeadOf80CharactersAndBlocksOldestFirst) {
    backup(3, {30, 31});
    backup(2, {20});
    backup(1, {10, 11, 12});
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 3), 0);
    const std::string text = slurp(index);
    ASSERT_GE(text.size(), 80u);
    EXPECT_EQ(text.find('\n'), 79u);
    // rfind from position 0 can match only at the start, so this asks whether the text begins so.
    // The 3 is the number of back-ups covered.
    EXPECT_EQ(text.rfind("#ZQV_JOBID_INDEX_FILE 10.108 3 ", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(blockLines(), (std::vector<std::string>{"#300 2 30 31", "31 30", "#200 1 20 20", "20",
                                                      "#100 3 10 12", "12 11 10"}));
}

TEST_F(JobIdIndexTest, OneNewBackupIsAppendedMoreAreRebuilt) {
    backup(3, {30});
    backup(2, {20});
    backup(1, {10});
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 3), 0);
    const std::string before = slurp(index);

    // A log switch: the back-ups move up by one and a new back-up 1 appears.
    backup(4, {30});
    // The jobs move up, but backup() gives each file a new time: job 20 stood under #200 and now
    // stands under #300. Reading the old back-ups again would change their blocks, which is how
    // the comparison below tells appending from rebuilding.
    backup(3, {20});
    backup(2, {10});
    backup(1, {40, 41});
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 4), 0);
    const std::string after = slurp(index);
    // The count in the head goes from 3 to 4 while the head keeps its 80 characters, so the blocks
    // behind it do not move.
    EXPECT_EQ(after.rfind("#ZQV_JOBID_INDEX_FILE 10.108 4 ", 0), 0u);
    // The earlier blocks are left as they were.
    EXPECT_EQ(after.substr(80, before.size() - 80), before.substr(80));
    EXPECT_EQ(after.substr(before.size()), "#100 2 40 41\n41 40\n");

    // Six back-ups against four blocks: rebuilt from scratch.
    backup(6, {60});
    backup(5, {50});
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 6), 0);
    const std::vector<std::string> lines = blockLines();
    // Six blocks of two lines each, a head and one line of numbers.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "#600 1 60 60");
    EXPECT_EQ(lines[10], "#100 2 40 41");
    EXPECT_EQ(slurp(index).rfind("#ZQV_JOBID_INDEX_FILE 10.108 6 ", 0), 0u);
}

// 101 to 123 are 23 numbers, and the second 105 adds none. They fill two lines of ten and one of
// three.
TEST_F(JobIdIndexTest, BlockHoldsDistinctNumbersTenToALineLargestFirst) {
    std::vector<int> jobs;
    for (int j = 101; j <= 123; ++j) jobs.push_back(j);
    jobs.push_back(105);  // a second event of one job
    backup(1, jobs);
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 1), 0);
    EXPECT_EQ(blockLines(), (std::vector<std::string>{
                                "#100 23 101 123", "123 122 121 120 119 118 117 116 115 114",
                                "113 112 111 110 109 108 107 106 105 104", "103 102 101"}));
}

// The place depends on the event: after the user ID in JOB_SWITCH, in front of the bracket in the
// quoted ID of JOB_MODIFY2, right after the time in JOB_REQUEUE. The other lines give nothing, be
// it for the event name, a job number of 0 or no number, a bad time or a bad version.
TEST_F(JobIdIndexTest, WhereTheJobNumberStands) {
    struct Case {
        const char *line;
        int id;  // 0: nothing indexed
    } cases[] = {
        {"\"JOB_SWITCH\" \"10.108\" 9 500 1234 \"night\" 3 \"alice\"", 1234},
        {"\"JOB_MODIFY2\" \"10.108\" 9 \"1234[1-10]\" 0 0", 1234},
        {"\"JOB_REQUEUE\" \"10.108\" 9 77 0 16", 77},
        {"\"QUEUE_CTRL\" \"10.108\" 9 1 \"normal\" 1001 \"ann\" \"x\"", 0},
        {"\"JOB_CHUNK\" \"10.108\" 9 5 6", 0},
        {"\"JOB_STATUS2\" \"10.108\" 9 5 6", 0},
        {"\"TASK_FINISH\" \"10.108\" 9 5 6", 0},
        {"\"JOB_REQUEUE\" \"10.108\" 9 0 0 16", 0},
        {"\"JOB_REQUEUE\" \"10.108\" 9 x 0 16", 0},
        {"\"JOB_REQUEUE\" \"10.108\" noon 77 0 16", 0},
        {"\"JOB_REQUEUE\" \"10.1080000000\" 9 77 0 16", 0},
        {"\"NO_SUCH_EVENT\" \"10.108\" 9 77", 0},
        {"_scrambled line 77", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        spit(base + ".1", std::string("#5\n") + c.line + "\n");
        indexIdList ids;
        // Starts at a value the file does not hold, so the 5 must come from the call.
        std::int64_t head = -1;
        ASSERT_EQ(getJobIdIndexFromEventFile((base + ".1").c_str(), &ids, &head), 0);
        // Success is a return of 0 with the end of file in zjqerrno. It is expected for the
        // unreadable lines too: they are passed over and do not stop the reading.
        EXPECT_EQ(zjqerrno, ZJQE_EOF);
        EXPECT_EQ(head, 5);
        EXPECT_EQ(ids.ids(),
                  c.id == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.id});
    }
}

// The block is written even so, with zeros and no line of numbers. Blocks are matched to back-ups
// by position, so leaving one out would shift the others.
TEST_F(JobIdIndexTest, BackupWithoutIdsGivesAnEmptyBlock) {
    spit(base + ".1", "#100\n\"JOB_STATUS2\" \"10.108\" 9 5 6\n");
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 1), 0);
    EXPECT_EQ(blockLines(), (std::vector<std::string>{"#100 0 0 0"}));
}

TEST_F(JobIdIndexTest, OldBackupWithoutHeadIsIndexedFromItsFirstLine) {
    spit(base + ".1", requeue(1, 7));
    indexIdList ids;
    std::int64_t head = -1;
    ASSERT_EQ(getJobIdIndexFromEventFile((base + ".1").c_str(), &ids, &head), 0);
    // The missing head gives time 0, and the first line, being an event, still counts.
    EXPECT_EQ(head, 0);
    EXPECT_EQ(ids.ids(), std::vector<std::int32_t>{7});
}

TEST_F(JobIdIndexTest, FileThatIsNoIndexIsRemoved) {
    backup(1, {10});
    // A valid block, but without the head that marks an index.
    spit(index, "#100 1 10 10\n10\n");
    EXPECT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 1), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_INDEX_FILE);
    EXPECT_FALSE(fs::exists(index));
}

// A back-up that cannot be read leaves no index with a wrong count: the
// blocks would be attributed to the wrong back-ups.
TEST_F(JobIdIndexTest, UnreadableBackupLeavesNoIndex) {
    // Back-up 2 is missing between two good ones.
    backup(3, {30});
    backup(1, {10});
    EXPECT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 3), -1);
    EXPECT_EQ(zjqerrno, ZJQE_SYS_CALL);
    EXPECT_FALSE(fs::exists(index));

    // The same when the one new back-up of an update is missing.
    backup(2, {20});
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 3), 0);
    // Four back-ups against three blocks leave one to append, but there is no back-up under this
    // base name. The whole index goes, with the three good blocks in it.
    EXPECT_EQ(updateJobIdIndexFile(index.c_str(), (dir + "/elsewhere").c_str(), 4), -1);
    EXPECT_FALSE(fs::exists(index));
}

// Opens a cursor on three blocks: 30, 31 and 5 from back-up 3, none from back-up 2, 10 and 5 from
// back-up 1. Job 5 is in the first and the last, so a search can be continued.
class JobIdSearchTest : public JobIdIndexTest {
  protected:
    void SetUp() override {
        JobIdIndexTest::SetUp();
        backup(3, {30, 31, 5});
        backup(2, {});
        backup(1, {10, 5});
        ASSERT_EQ(updateJobIdIndexFile(index.c_str(), base.c_str(), 3), 0);
        ASSERT_EQ(openJobIdIndexCursor(index.c_str(), &cursor), 0);
        ASSERT_EQ(cursor.numBlocks, 3);
    }
    void TearDown() override {
        // Runs also when a search has already closed the cursor, and before the directory is
        // removed.
        closeJobIdIndexCursor(&cursor);
        JobIdIndexTest::TearDown();
    }
    jobIdIndexCursor cursor{};
};

TEST_F(JobIdSearchTest, SearchGoesOnFromTheBlockItStoppedAt) {
    const std::int64_t wanted[] = {5};
    // The result is the back-up's number, not the block's: block 1 of 3 is back-up 3.
    EXPECT_EQ(findJobIdInIndex(&cursor, 1, wanted), 3);
    // Block 2 (back-up 2) is empty and passed over; block 3 is back-up 1.
    EXPECT_EQ(searchJobIdIndex(&cursor, 1, wanted), 1);
    // With no block left the result is 0, and the search has closed the file itself.
    EXPECT_EQ(findJobIdInIndex(&cursor, 1, wanted), 0);
    EXPECT_EQ(cursor.file, nullptr);
}

// Every block is searched, the newest back-up's included.
TEST_F(JobIdSearchTest, JobOnlyInTheNewestBackupIsFound) {
    // The wanted ID has 3 in its upper 32 bits and job 10 in the lower ones. The index holds bare
    // job numbers, so the lower half is what has to match.
    const std::int64_t wanted[] = {(std::int64_t{3} << 32) | 10, -1};
    EXPECT_EQ(findJobIdInIndex(&cursor, 2, wanted), 1);
    EXPECT_EQ(cursor.blocksRead, 3);
}

TEST_F(JobIdSearchTest, NoMatchReadsEveryBlockAndCloses) {
    // 99 is above and 1 below every number in the index.
    const std::int64_t wanted[] = {99, 1};
    EXPECT_EQ(findJobIdInIndex(&cursor, 2, wanted), 0);
    // One more than the three blocks, since the attempt that finds no further block is counted
    // too.
    EXPECT_EQ(cursor.blocksRead, 4);
    EXPECT_EQ(cursor.file, nullptr);
    EXPECT_EQ(cursor.jobIds, nullptr);
}

TEST_F(JobIdIndexTest, DamagedBlockEndsTheSearch) {
    struct Case {
        const char *name;
        std::string blocks;
    } cases[] = {
        {"head", "#100 x 1 2\n"},
        {"short full line", "#100 12 1 12\n12 11 10\n"},
        {"missing number", "#100 3 1 3\n3 2\n"},
        {"negative count", "#100 -3 1 3\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char head[81];
        // Pads the text to 79 characters and adds the line end, which makes the 80 of a valid
        // head; the 81st byte is for the closing null.
        std::snprintf(head, sizeof head, "%-79s\n", "#ZQV_JOBID_INDEX_FILE 10.108 1 0");
        spit(index, head + c.blocks);
        jobIdIndexCursor cur{};
        // Opening succeeds in every case, as the damage lies behind the head and comes to light
        // only in the search.
        ASSERT_EQ(openJobIdIndexCursor(index.c_str(), &cur), 0);
        // 1 lies within the limits each block head states, so those limits do not rule the block
        // out.
        const std::int64_t wanted[] = {1};
        // -1 keeps a damaged index apart from 0, which means the job was not found.
        EXPECT_EQ(findJobIdInIndex(&cur, 1, wanted), -1);
        EXPECT_EQ(zjqerrno, ZJQE_SYS_CALL);
        closeJobIdIndexCursor(&cur);
    }
}

}  // namespace
