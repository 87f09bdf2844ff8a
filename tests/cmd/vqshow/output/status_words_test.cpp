// Tests of the status words of job records and array summaries, and of the
// header block of the long job display.
#include "cmd/vqshow/output/status_words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "batchlib/records/id_lists.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Status is matched as a whole value, not by its lowest bit. 0x40 gives DONE with or without 0x80,
// 0x100 or 0x200, while 0x20 with 0x80 or 0x100 gives ERROR. The provisioning flag turns 0x4 into
// PROV but does not rescue 0x5, and 0x20 becomes ZOMBI with reason 0x2 but not with 0x1.
TEST(StatusLabel, JobStatusValues) {
    const struct {
        int status;
        int provisioning;
        int suspReasons;
        const char *word;
    } cases[] = {
        {0x0, 0, 0, "NULL"},     {0x1, 0, 0, "PEND"},      {0x2, 0, 0, "PSUSP"},
        {0x4, 0, 0, "RUN"},      {0x4, 1, 0, "PROV"},      {0x8, 0, 0, "SSUSP"},
        {0x10, 0, 0, "USUSP"},   {0x20, 0, 0, "EXIT"},     {0x20, 0, 0x2, "ZOMBI"},
        {0x20, 0, 0x1, "EXIT"},  {0x40, 0, 0, "DONE"},     {0xc0, 0, 0, "DONE"},
        {0x140, 0, 0, "DONE"},   {0x240, 0, 0, "DONE"},    {0x204, 0, 0, "WAIT"},
        {0x20004, 0, 0, "PROV"}, {0x10001, 0, 0, "UNKWN"}, {0xa0, 0, 0, "ERROR"},
        {0x120, 0, 0, "ERROR"},  {0x5, 1, 0, "ERROR"},     {0x10000, 0, 0, "UNKWN"},
    };
    for (const auto &c : cases) {
        // The trace is decimal, so a failure of the 0x20004 case is reported as 131076.
        SCOPED_TRACE(std::to_string(c.status));
        jobInfoRec job{};
        // With this record type the word comes from the status bits; the counters stay zero.
        job.recordType = 1;
        job.status = c.status;
        job.provisionFlag = c.provisioning;
        job.reason = c.suspReasons;
        EXPECT_STREQ(getStatusLabel(&job), c.word);
        EXPECT_EQ(statusLabelLength(getStatusLabel(&job)), std::strlen(c.word));
    }
}

// A word stands for the whole array when its counter equals the total, such as 5 pending of 5.
// Otherwise the summary is a dash, as for 2 pending and 3 running, unless an element has exited: 2
// pending, 2 running and 1 exited give EXIT.
TEST(StatusLabel, ArraySummaryFromItsCounters) {
    // Counters: total, pending, psusp, running, ssusp, ususp, exited, done.
    const struct {
        int c[8];
        const char *word;
    } cases[] = {
        {{5, 2, 0, 3, 0, 0, 0, 0}, "-"},     {{5, 2, 0, 2, 0, 0, 1, 0}, "EXIT"},
        {{5, 5, 0, 0, 0, 0, 0, 0}, "PEND"},  {{4, 0, 0, 0, 0, 0, 0, 4}, "DONE"},
        {{3, 0, 0, 3, 0, 0, 0, 0}, "RUN"},   {{2, 0, 0, 0, 2, 0, 0, 0}, "SSUSP"},
        {{2, 0, 0, 0, 0, 2, 0, 0}, "USUSP"}, {{2, 0, 2, 0, 0, 0, 0, 0}, "PSUSP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        jobInfoRec job{};
        job.recordType = JOB_RECORD_ARRAY;
        // On a single job this value would give RUN. Setting it in all cases shows that the
        // counters decide for an array.
        job.status = 0x4;
        // Copies the eight numbers as they lie in memory, so the record must keep its counters as
        // ints in the order listed above.
        std::memcpy(job.counters, c.c, sizeof c.c);
        EXPECT_STREQ(getStatusLabel(&job), c.word);
        EXPECT_EQ(statusLabelLength(getStatusLabel(&job)), std::strlen(c.word));
    }
}

// The tests change the record of a plain running job and compare the header text. The record
// points into strings owned by the fixture, while the extension list is freed separately.
class JobHeaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // the exact items, without folding
        prtLineColumn = 0;
        // PlainJob switches this global to 2, so it is set again before each test.
        zjqMode = 1;
        // Has to come before the request fields are filled, because it resets the request to its
        // initial state.
        initSubmitJobReq(&job.submit);
        job.jobId = 1234;
        job.status = 0x4;
        job.user = text("alice");
        job.submit.queue = text("normal");
        job.submit.command = text("sleep 10");
        job.submit.projectName = text("");
    }
    void TearDown() override { freeIdValueList(&job.submit.submitExt); }
    // Returns a writable pointer that stays valid until the fixture ends. A deque does not move
    // its elements when it grows at the end; a vector would, and short texts stored inside the
    // string object would move with them.
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    // Without printStatus the status and queue items are left out. With continuation the text
    // starts at ", User", without the line break and the job id, so that it can follow text
    // already printed.
    std::string header(int printStatus = 1, int continuation = 0) {
        testing::internal::CaptureStdout();
        prtJobHeaderLong(&job, printStatus, continuation);
        return testing::internal::GetCapturedStdout();
    }
    std::deque<std::string> texts;
    jobInfoRec job{};
};

TEST_F(JobHeaderTest, PlainJob) {
    EXPECT_EQ(header(),
              "\nJob <1234>, User <alice>, Project <>, Status <RUN>, Queue <normal>, "
              "Command <sleep 10>\n");
    EXPECT_EQ(header(0, 1), ", User <alice>, Project <>, Command <sleep 10>\n");
    // In this mode the project item is left out as well.
    zjqMode = 2;
    EXPECT_EQ(header(0), "\nJob <1234>, User <alice>, Command <sleep 10>\n");
}

// The upper half of the 64-bit id is the index and the lower half the job number. Index 3 is added
// to the id and replaces the range in the name, so sim[1-10] prints as sim[3].
TEST_F(JobHeaderTest, ArrayElementShowsItsIndex) {
    job.submit.options = ZJQ_SUB_JOB_NAME;
    job.submit.jobName = text("sim[1-10]");
    job.jobId = (static_cast<std::int64_t>(3) << 32) | 1234;
    EXPECT_NE(header().find("Job <1234[3]>, Job Name <sim[3]>,"), std::string::npos);
    EXPECT_STREQ(job.submit.jobName, "sim[1-10]") << "the record stays as it was";
    // Without an index the id stands for the whole array, and the name keeps its range.
    job.jobId = 1234;
    EXPECT_NE(header().find(" Job Name <sim[1-10]>,"), std::string::npos);
}

// The expected string fixes the order of the items, whatever order the fields are set in. The
// interactive, terminal, shell, SSH and tty bits merge into a single item, and the spool bit
// changes the label of the command. The output file bit adds nothing to the header.
TEST_F(JobHeaderTest, OptionalItemsInOrder) {
    job.submit.rsvId = text("r1");
    job.submit.licenseProject = text("lp");
    job.submit.app = text("app1");
    job.submit.jobGroup = text("/g");
    job.submit.sla = text("sc");
    job.submit.userGroup = text("ug");
    job.submit.options |= ZJQ_SUB_MAIL_USER | ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY |
                          ZJQ_SUB_PTY_SHELL | ZJQ_SUB_OUT_FILE;
    job.submit.options2 |= ZJQ_SUB2_BLOCK | ZJQ_SUB_EXTSCHED_PARAM | ZJQ_SUB2_JOB_CMD_SPOOL;
    job.submit.options3 |= ZJQ_SUB3_INTERACTIVE_SSH | ZJQ_SUB3_INTERACTIVE_TTY | ZJQ_SUB3_XFJOB |
                           ZJQ_SUB3_ABSOLUTE_PRIORITY;
    job.submit.mailUser = text("bob");
    job.submit.extsched = text("x=1");
    job.submit.jobDescription = text("desc");
    job.jobPriority = 7;
    // Printed with two decimals, as <1.50>.
    job.apsSystemPriority = 1.5f;
    job.chargedSAAP = text("/share");
    addIdValuePair(&job.submit.submitExt, 1060, "chk1");
    EXPECT_EQ(header(),
              "\nJob <1234>, User <alice>, Reservation <r1>, Project <>, License Project <lp>,"
              " Application <app1>, Job Group </g>, Service Class <sc>, User Group <ug>,"
              " Mail <bob>, Status <RUN>, Queue <normal>, Interactive pseudo-terminal shell"
              " with SSH tty mode, Synchronous Execution, ssh X11 forwarding mode,"
              " Job Priority <7>, Extsched <x=1>, Command(Spooled) <sleep 10>,"
              " System APS priority <1.50>, Share group charged </share>,"
              " Job Description <desc>, Xvet <chk1>\n");
}

TEST_F(JobHeaderTest, LongTextsPrintWhole) {
    // Far beyond the fixed work buffer that items used to be cut to.
    const std::string command(10000, 'c');
    const std::string description(6000, 'd');
    job.submit.command = text(command);
    job.submit.jobDescription = text(description);
    // The temporary string ends with this statement, so the test relies on the list keeping its
    // own copy of the value.
    addIdValuePair(&job.submit.submitExt, 1060, std::string(5000, 'x').c_str());
    const std::string out = header();
    EXPECT_NE(out.find(" Command <" + command + ">"), std::string::npos);
    EXPECT_NE(out.find(", Job Description <" + description + ">"), std::string::npos);
    EXPECT_NE(out.find(", Xvet <" + std::string(5000, 'x') + ">\n"), std::string::npos);

    // Folded by the printer, still whole.
    setDisplay(&DisplayOptions::unformattedFlag, 0);
    // The unfolded print left the column far to the right; the folded one has to start from zero.
    prtLineColumn = 0;
    std::string folded = header();
    std::string joined;
    // Undoes the folding: a line break followed by 21 blanks counts as a fold and is dropped.
    // Adding 21 moves i to the last blank, and the loop's own step goes past it. Other line breaks
    // are kept.
    for (size_t i = 0; i < folded.size(); ++i) {
        if (folded[i] == '\n' && folded.compare(i + 1, 21, std::string(21, ' ')) == 0) {
            i += 21;
            continue;
        }
        joined += folded[i];
    }
    EXPECT_NE(joined.find(command), std::string::npos);
}

}  // namespace
