// Tests of the job-group headers of the long and short displays.
#include "cmd/vqshow/output/group_headers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Builds job, array and group records and captures the headers printed for them. What a header
// prints depends on the records printed before it, so the order of calls within a test matters.
class GroupHeadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDisplay(&DisplayOptions::unformattedFlag, 1);
        prtLineColumn = 0;
        // Parent lines and long blocks appear in this mode but not in mode 1, which TearDown
        // restores for other tests.
        zjqMode = 2;
    }
    void TearDown() override { zjqMode = 1; }

    // A record of a kind under a parent path; a group entry gets a name,
    // owner, state and counters.
    jobInfoRec &record(int kind, const char *path, const char *name = "", int state = 1) {
        // A deque keeps earlier elements in place, so tests can hold references to several records
        // at once.
        records.emplace_back();
        jobInfoRec &r = records.back();
        // The request is initialized before anything else is filled in, so tests can set its
        // fields on the returned record.
        initSubmitJobReq(&r.submit);
        r.recordType = kind;
        r.parentGroup = text(path);
        r.groupName = text(name);
        r.user = text("zqvnosuchowner");
        r.status = state;
        // The seven states add up to the total: 1 + 0 + 2 + 0 + 0 + 3 + 2 = 8. The table prints
        // them in another order, with done before run and psusp last.
        const int c[8] = {8, 1, 0, 2, 0, 0, 3, 2};  // total pend psusp run ssusp ususp exit done
        std::memcpy(r.counters, c, sizeof c);
        return r;
    }
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    std::deque<std::string> texts;
    std::deque<jobInfoRec> records;
};

const char kTableHeader[] =
    "GROUP        STAT    OWNER NJOBS  PEND  DONE   RUN  EXIT SSUSP USUSP PSUSP\n";

TEST_F(GroupHeadersTest, ShortSectionsAndRows) {
    jobInfoRec &g1 = record(2, "/top", "alpha");
    jobInfoRec &g2 = record(2, "/top", "averyverylongname", 2);
    jobInfoRec &job = record(1, "/top");
    jobInfoRec &arr = record(3, "/top");
    jobInfoRec &job2 = record(1, "/top");
    const std::string out = capture([&] {
        // The parent line and column header appear once for both groups. After that a change of
        // record kind prints an empty line, even on returning to a kind seen before.
        for (jobInfoRec *r : {&g1, &g2, &job, &arr, &job2}) prtGroupHeaderShort(r, DISP_SHORT);
    });
    // A name too long for its 8 characters keeps 7 and ends in '*'. The owner is cut to 9
    // characters without a mark and follows the state with no blank between.
    EXPECT_EQ(out,
              std::string("Parent: /top\n") + kTableHeader +
                  "alpha      ACTIVEzqvnosuch     8     1     2     2     3     0     0     0\n"
                  "averyve*     HOLDzqvnosuch     8     1     2     2     3     0     0     0\n"
                  "\n"    // the job section opens
                  "\n"    // the array section opens
                  "\n");  // and the job section again
}

TEST_F(GroupHeadersTest, WideNameAndStates) {
    const struct {
        int state;
        const char *word;
    } cases[] = {{0, "INACTIVE"}, {1, "ACTIVE"}, {2, "HOLD"}, {7, "UNKNOWN"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        jobInfoRec &g = record(2, "/p", "thirteenchars", c.state);
        const std::string out = capture([&] { prtGroupHeaderShort(&g, DISP_WIDE); });
        // The 13-character name fits uncut in the wide display. The state is right-aligned in 8
        // characters, so HOLD gets 4 extra blanks and INACTIVE none.
        EXPECT_NE(out.find("thirteenchars " + std::string(8 - std::strlen(c.word), ' ') + c.word),
                  std::string::npos)
            << out;
    }
}

TEST_F(GroupHeadersTest, NoParentLineInPlainBatchMode) {
    zjqMode = 1;
    jobInfoRec &a = record(1, "/x");
    // The parents differ, so the second record would call for a parent line of its own if the mode
    // allowed one.
    jobInfoRec &b = record(1, "/y");
    const std::string shortOut = capture([&] {
        prtGroupHeaderShort(&a, DISP_SHORT);
        prtGroupHeaderShort(&b, DISP_SHORT);
    });
    EXPECT_EQ(shortOut.find("Parent"), std::string::npos);
    EXPECT_EQ(capture([&] { prtGroupHeaderLong(&a); }), "");
}

TEST_F(GroupHeadersTest, LongBlockOfAGroupEntry) {
    // Joining the root with the name must give /g1 with a single slash, while /g1 and g2 need one
    // put between them.
    jobInfoRec &top = record(2, "/", "g1", 0);
    jobInfoRec &sub = record(2, "/g1", "g2", 1);
    // Only the second group gets an event and a condition; the first shows that unset ones print
    // as NULL.
    sub.submit.timeEvent = text("ev1");
    sub.submit.dependCond = text("done(1)");
    const std::string counters =
        " NJOBS  PEND  DONE   RUN  EXIT SSUSP USUSP PSUSP\n"
        "     8     1     2     2     3     0     0     0\n";
    EXPECT_EQ(capture([&] { prtGroupHeaderLong(&top); }),
              "\nParent: /\n" + std::string(80, '-') +
                  "\n\nGroup name</g1>, Owner<zqvnosuchowner>, Status<INACTIVE>, "
                  "Time Event<NULL>, Dependency Condition<NULL>, \n Job counters:\n" +
                  counters);
    EXPECT_EQ(capture([&] { prtGroupHeaderLong(&sub); }),
              "\nParent: /g1\n" + std::string(80, '-') +
                  "\n\nGroup name</g1/g2>, Owner<zqvnosuchowner>, Status<ACTIVE>, "
                  "Time Event<ev1>, Dependency Condition<done(1)>, \n Job counters:\n" +
                  counters);
    // A job under the same parent prints nothing more.
    jobInfoRec &job = record(1, "/g1");
    // This relies on the block for sub having just been printed, since that already showed the
    // parent /g1.
    EXPECT_EQ(capture([&] { prtGroupHeaderLong(&job); }), "");
}

}  // namespace
