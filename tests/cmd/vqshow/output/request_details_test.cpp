// Tests of the data requirements, external messages, exception words,
// resize request and resource requirement sections, and of the transfer
// operator and placeholder texts.
#include "cmd/vqshow/output/request_details.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

template <class Fn>
std::string detailsCapture(Fn fn) {
    // The column is state of the line printer; without the reset, text from an earlier capture
    // would count towards this one.
    prtLineColumn = 0;
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

class RequestDetailsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        // The mere presence of this variable switches on the long message list, even with an empty
        // value, so one inherited from the caller's environment would change the expected rows.
        unsetenv("ZJQ_LONG_MSGLIST");
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // exact pieces, no folding
        displayYear = 0;
    }
    void TearDown() override {
        // Parameters outlive the fixture. A null value removes them, so the next test sees the
        // defaults again.
        setParam(BT_ZJQ_ENABLE_HPC_ALLOCATION, nullptr);
        setParam(BT_ZJQ_LONG_MSGLIST, nullptr);
    }
    jobInfoRec job{};
};

TEST_F(RequestDetailsTest, DataRequirementsLongForm) {
    // With the title asked for, an empty list still prints its heading and a "-". The list form
    // without a title prints nothing for a count of 0.
    EXPECT_EQ(detailsCapture([] { prtDataRequirements(nullptr, 0, 1, 1); }),
              "\n DATA REQUIREMENTS: -\n");
    char host[] = "h", path[] = "/d/f", bare[] = "/d/g";
    // The second file covers the missing values: without a host the "h:" prefix goes, and size -1
    // and time 0 are shown as "-". The size of 1536 bytes gives 1536 / 1024 = 1.5 KB.
    stinFile files[2] = {{0, host, path, nullptr, 1536, T0}, {0, nullptr, bare, nullptr, -1, 0}};
    EXPECT_EQ(detailsCapture([&] { prtDataRequirements(files, 2, 1, 1); }),
              "\n DATA REQUIREMENTS:\n"
              "\n FILE: h:/d/f\n SIZE: 1.5 KB\n MODIFIED: Tue Dec 15 10:00:00\n"
              "\n FILE: /d/g\n SIZE: -\n MODIFIED: -\n");
    char t1[] = "tagA", t2[] = "tagB";
    // The 0x2 bit marks an entry as a tag, whose name sits where a file has its path. The middle
    // entry has no name and is skipped.
    stinFile tags[3] = {{0x2, nullptr, t1, nullptr, 0, 0},
                        {0x2, nullptr, nullptr, nullptr, 0, 0},
                        {0x2, nullptr, t2, nullptr, 0, 0}};
    EXPECT_EQ(detailsCapture([&] { prtDataRequirements(tags, 3, 1, 1); }),
              "\n DATA REQUIREMENTS:\n TAG: tagA\n TAG: tagB\n");
}

TEST_F(RequestDetailsTest, DataRequirementsListForms) {
    std::string longPath(100, 'p');
    // Marks the first character that must survive the cut. Keeping one character less would lose
    // the X, and one more would put a p before it.
    longPath.replace(49, 1, "X");  // the 51st character from the end
    stinFile file{0, nullptr, longPath.data(), nullptr, 2048, T0};
    const std::string header =
        " FILE                                                 SIZE         MODIFIED    \n";
    // Short list: the path keeps its tail behind a star.
    const std::string shortRow = " *" + longPath.substr(49) + " 2 KB         Dec 15 10:00\n";
    EXPECT_EQ(detailsCapture([&] { prtDataRequirements(&file, 1, 0, 0); }),
              "\n" + header + shortRow + "\n");
    EXPECT_EQ(longPath.substr(49).size(), 51u);
    // Wide list: the whole path.
    const std::string wideRow = " " + longPath + " 2 KB         Dec 15 10:00\n";
    // The last argument selects the wide list, where the 100-character path is printed in full and
    // pushes the later columns to the right.
    EXPECT_EQ(detailsCapture([&] { prtDataRequirements(&file, 1, 0, 2); }),
              "\n" + header + wideRow + "\n");
    EXPECT_EQ(detailsCapture([&] { prtDataRequirements(&file, 0, 0, 0); }), "")
        << "no title, no list";

    std::string longTag(90, 't');
    // Marks the end of the tag, so the comparison shows that the tail is kept. Of 90 characters
    // the first 13 go and 77 remain behind the star.
    longTag.back() = 'Z';
    stinFile tag{0x2, nullptr, longTag.data(), nullptr, 0, 0};
    EXPECT_EQ(detailsCapture([&] { prtDataRequirements(&tag, 1, 0, 0); }),
              "\n TAG\n *" + longTag.substr(13) + "\n");
}

TEST_F(RequestDetailsTest, ExternalMessages) {
    char alice[] = "alice", sys[] = "_system_";
    std::string text80;
    // Running through the alphabet makes neighbouring pieces differ, so a continuation line that
    // starts at the wrong offset is noticed.
    for (int i = 0; i < 80; ++i) text80 += static_cast<char>('a' + i % 26);
    std::string gpu = "GPU_ALLOC h1:0";
    std::string withReq = "hello EFFECTIVE GPU REQ num=1";
    extMsgEnt m0{0, 0, text80.data(), 0, 0, T0, 2, alice};
    // The same GPU_ALLOC text is sent by "_system_" here and by alice in the next record. The
    // system's message is left out of the list and alice's is shown, so the sender matters as well
    // as the text.
    extMsgEnt m1{0, 1, gpu.data(), 0, 0, T0, 0, sys};
    extMsgEnt m2{0, 2, gpu.data(), 0, 0, T0, 0, alice};
    extMsgEnt m3{0, 3, withReq.data(), 0, 0, T0, 0, alice};
    // The null entry must be skipped without ending the list, since the message behind it is
    // expected in the output.
    extMsgEnt *msgs[5] = {&m0, &m1, &m2, nullptr, &m3};
    job.externalMsg = msgs;
    job.numExternalMsg = 5;
    // Builds an expected row with the column widths of the list. The precisions cut as well as
    // pad, so the 80-character text contributes its first 35 characters.
    auto row = [&](int id, const char *from, const std::string &text, const char *att) {
        char buf[256];
        std::snprintf(buf, sizeof buf, " %-6d %-10.10s %-14.14s %-35.35s %-10s\n", id, from,
                      "Dec 15 10:00", text.c_str(), att);
        return std::string(buf);
    };
    const std::string out = detailsCapture([&] { prtExternalMsgs(&job); });
    // The fourth message loses everything from "EFFECTIVE GPU REQ" on and keeps the blank after
    // "hello". The attachment column is Y for the record with state 2 and N for those with 0.
    const std::string expectRows = row(0, "alice", text80, "    Y") +
                                   row(2, "alice", gpu, "    N") +
                                   row(3, "alice", "hello ", "    N");
    ASSERT_GE(out.size(), expectRows.size());
    EXPECT_EQ(
        out.substr(0, out.find('\n') + 1),
        " MSG_ID FROM       POST_TIME      MESSAGE                             ATTACHMENT \n");
    EXPECT_EQ(out.substr(out.find('\n') + 1), expectRows);
    EXPECT_EQ(withReq, "hello EFFECTIVE GPU REQ num=1") << "the record is not changed";

    // Long message lists continue the text 35 characters a line.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        // The two rounds switch the long list on by different means, first by the environment and
        // then by the parameter. The first clears its variable before the second starts, and the
        // parameter's value "n" still turns the list on.
        if (how == 0)
            setenv("ZJQ_LONG_MSGLIST", "", 1);
        else
            unsetenv("ZJQ_LONG_MSGLIST"), setParam(BT_ZJQ_LONG_MSGLIST, "n");
        job.numExternalMsg = 1;
        const std::string more = detailsCapture([&] { prtExternalMsgs(&job); });
        // The 80 characters split into 35 + 35 + 10, and the last piece is padded with 25 blanks
        // to the column width. The indent of 34 is the space taken by the id, sender and time
        // columns: 1 + 6 + 1 + 10 + 1 + 14 + 1.
        EXPECT_EQ(more.substr(more.find('\n') + 1),
                  row(0, "alice", text80, "    Y") + std::string(34, ' ') + text80.substr(35, 35) +
                      " \n" + std::string(34, ' ') + text80.substr(70) + std::string(25, ' ') +
                      " \n");
    }
}

// The words come in a fixed order whatever bits are combined. A bit without a word, such as 0x1,
// leaves just the blank and the line end.
TEST_F(RequestDetailsTest, ExceptionWords) {
    const struct {
        int mask;
        const char *text;
    } cases[] = {
        {0x2 | 0x80, "  overrun  idle \n"},
        {0x4, "  underrun \n"},
        {0x2 | 0x4 | 0x80, "  overrun  underrun  idle \n"},
        {0x1, " \n"},
    };
    for (const auto &c : cases) {
        job.exceptMask = c.mask;
        EXPECT_EQ(detailsCapture([&] { prtExceptionStatus(&job); }), c.text);
    }
}

// A range is printed when the upper number is above the lower one; otherwise the lower number
// stands alone, as with 1 and 0. The parameter chooses between Tasks and Processors in either
// letter case, and a count of 1 takes the singular.
TEST_F(RequestDetailsTest, ResizeRequestWording) {
    const struct {
        const char *hpc;
        int lo, hi;
        const char *text;
    } cases[] = {
        {"Y", 4, 8, "4-8 Tasks Requested"},          {"y", 4, 4, "4 Tasks Requested"},
        {nullptr, 2, 6, "2-6 Processors Requested"}, {nullptr, 3, 3, "3 Processors Requested"},
        {nullptr, 1, 1, "1 Processor Requested"},    {nullptr, 1, 0, "1 Processor Requested"},
    };
    job.resizeReqTime = T0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        setParam(BT_ZJQ_ENABLE_HPC_ALLOCATION, c.hpc);
        job.resizeMinSlots = c.lo;
        job.resizeMaxSlots = c.hi;
        EXPECT_EQ(detailsCapture([&] { prtResizeRequest(&job); }),
                  std::string("\n RESIZE REQUEST:\n Tue Dec 15 10:00:00: ") + c.text + ";\n");
    }
}

TEST_F(RequestDetailsTest, ResourceRequirementDetails) {
    // The combined requirement decides whether the section appears at all.
    EXPECT_EQ(detailsCapture([&] { prtResReq(&job); }), "") << "no combined requirement";
    char combined[] = "select[mem>1]", app[] = "rusage[mem=4]", queue[] = "";
    job.combinedResReq = combined;
    EXPECT_EQ(detailsCapture([&] { prtResReq(&job); }),
              "\n RESOURCE REQUIREMENT DETAILS:\n Combined: select[mem>1]\n Effective: -\n");
    // Once one of the levels is given, all three level lines are printed. The job level is null
    // and the queue level is an empty string, and both show as "-".
    job.appSharedText = app;
    job.queueSharedText = queue;
    std::string big(5000, 'r');  // longer than the fixed part of the buffer
    job.effectiveResReq = big.data();
    EXPECT_EQ(detailsCapture([&] { prtResReq(&job); }),
              "\n RESOURCE REQUIREMENT DETAILS:\n Job-level: -\n App-level: rusage[mem=4]\n "
              "Queue-level: -\n Combined: select[mem>1]\n Effective: " +
                  big + "\n");
}

// The '@' comes before the arrow although 0x20 is the highest bit used, so the text does not
// follow the bit values.
TEST(CopyOperatorText, BitsInOrder) {
    const struct {
        int bits;
        const char *text;
    } cases[] = {
        {0, ""}, {0x1, ">"}, {0x2, "<"}, {0x1 | 0x4, ">>"}, {0x2 | 0x8, "<<"}, {0x20 | 0x1, "@>"},
    };
    for (const auto &c : cases) EXPECT_STREQ(copyOperatorText(c.bits), c.text) << c.bits;
}

TEST(ReplaceAllInPlace, EveryOccurrenceWithinTheBuffer) {
    // replaceAllInPlace is given no size and relies on the buffer having REPLACE_BUF_SIZE bytes,
    // so a shorter one must not be passed.
    std::vector<char> buf(REPLACE_BUF_SIZE);
    auto run = [&](const std::string &text, const char *pattern, const char *with) {
        std::snprintf(buf.data(), buf.size(), "%s", text.c_str());
        return std::string(replaceAllInPlace(buf.data(), pattern, with));
    };
    EXPECT_EQ(run("out.%J.%I.%J", "%J", "42"), "out.42.%I.42");
    EXPECT_EQ(run("none", "%J", "42"), "none");
    EXPECT_EQ(run("%J", "%J", ""), "");
    EXPECT_EQ(run("keep", "", "x"), "keep") << "an empty pattern changes nothing";
    // A replacement that would pass the buffer stops replacing; the rest is
    // kept while it fits.
    const std::string nearFull = std::string(4090, 'a') + "%J";
    // The text has 4092 characters and would grow to 4100, so the pattern itself stays in place.
    EXPECT_EQ(run(nearFull, "%J", "0123456789"), nearFull);
    const std::string grows = "%J" + std::string(4000, 'b');
    // Here the 200 replacement characters fit, but with the 4000 that follow the text would be
    // 4200 long, so that remainder is dropped and the replacement alone is left.
    EXPECT_EQ(run(grows, "%J", std::string(200, 'x').c_str()), std::string(200, 'x'));
}

}  // namespace
