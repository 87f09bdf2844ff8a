// Tests of the -sum slot summary table and the -psum pending-reason summary.
#include "cmd/vqshow/output/summaries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/client/job_summary.h"
#include "batchlib/transport/batch_params.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/cmd/vqshow/output/display_test_util.h"
#include "tests/fakes/cluster_names.h"

namespace {

// Runs the printer with stdout captured and returns its exact text. Flushing first pushes text
// still held in the stdio buffer into the capture before it is read back.
std::string sumTable(const jobSlotSummary &sum) {
    testing::internal::CaptureStdout();
    prtJobSumTable(&sum);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Titles are padded to ten characters with one blank between columns, so the last title also ends
// in blanks. The rows below follow the same widths, and trailing blanks count in the comparison.
const char *kSummaryHeader =
    "RUN        SSUSP      USUSP      UNKNOWN    PEND       FWD_PEND   PSUSP     \n";

// In the second case -1 prints as "-" and 2147483647 as INFINITE, both padded like numbers. The
// seventh value, 9, does not appear: without the provision parameter the last column takes the
// eighth value, 4.
TEST(JobSumTable, RowsKeepTheirColumnsForUnsetAndInfiniteCounts) {
    const struct {
        jobSlotSummary sum;
        const char *row;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0},
         "0          0          0          0          0          0          0         \n"},
        {{5, -1, 2147483647, 3, 12, 0, 9, 4},
         "5          -          INFINITE   3          12         0          4         \n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sumTable(c.sum), std::string(kSummaryHeader) + c.row);
    }
}

// With the parameter set to "Y" the last column is titled PROV and takes the seventh value, 7,
// instead of the eighth.
TEST(JobSumTable, ProvisionColumnAndNoHeader) {
    // The parameter table holds heap strings, so the old value is freed and the new one comes from
    // strdup; a literal here would break the later free.
    std::free(batchParams[BT_ZJQ_VYQ_DISP_PROVISION_TIME].value);
    batchParams[BT_ZJQ_VYQ_DISP_PROVISION_TIME].value = strdup("Y");
    const jobSlotSummary sum{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(sumTable(sum),
              "RUN        SSUSP      USUSP      UNKNOWN    PEND       FWD_PEND   PROV      \n"
              "1          2          3          4          5          6          7         \n");
    // The flag drops the title line only; the row keeps its columns.
    setDisplay(&DisplayOptions::noHeaderFlag, 1);
    EXPECT_EQ(sumTable(sum),
              "1          2          3          4          5          6          7         \n");
    // Flag and parameter are process-wide, so both go back to their defaults or later table tests
    // would see PROV or miss the header.
    setDisplay(&DisplayOptions::noHeaderFlag, 0);
    std::free(batchParams[BT_ZJQ_VYQ_DISP_PROVISION_TIME].value);
    batchParams[BT_ZJQ_VYQ_DISP_PROVISION_TIME].value = nullptr;
}

// A summary whose reason texts the printer may cut in place.
struct Summary {
    std::vector<std::string> texts;
    std::vector<pendReasonSummaryEnt> main, host, cand, noncand;
    pendReasonSummary sum{};

    // Stores the text and returns an entry whose message pointer stays null until finish(). Call
    // it in the order main, host, cand, noncand, because finish() hands the texts out in that
    // order.
    pendReasonSummaryEnt entry(const char *text, int jobs, int occurrence) {
        texts.emplace_back(text);
        texts.back().reserve(256);
        return {nullptr, 0, jobs, occurrence, 0};
    }
    void finish() {
        // Point the entries at their texts once the vectors stop moving.
        size_t t = 0;
        // One running index pairs entries with texts across the four lists. With one main and two
        // host entries, main takes text 0, host takes 1 and 2, and cand starts at 3.
        for (auto *list : {&main, &host, &cand, &noncand}) {
            for (auto &e : *list) e.reasonmsg = texts[t++].data();
        }
        // An empty list is passed as count 0 with a null pointer. The others point into this
        // object's vectors, so nothing may be added, and the object not copied, after this step.
        sum = {static_cast<int>(main.size()),    main.empty() ? nullptr : main.data(),
               static_cast<int>(host.size()),    host.empty() ? nullptr : host.data(),
               static_cast<int>(cand.size()),    cand.empty() ? nullptr : cand.data(),
               static_cast<int>(noncand.size()), noncand.empty() ? nullptr : noncand.data()};
    }
};

// The printed summary without its first line (the time of day).
std::string pendSummary(Summary &s, int level, const char *hosts) {
    testing::internal::CaptureStdout();
    prtPendReasonSummary(&s.sum, level, hosts);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string first = "Pending reason summary: published ";
    EXPECT_EQ(out.compare(0, first.size(), first), 0) << out;
    // Without any newline the whole output is returned, so the caller's comparison fails and shows
    // what was printed.
    const size_t nl = out.find('\n');
    return nl == std::string::npos ? out : out.substr(nl + 1);
}

// Builds the left part of a reason line: two blanks, the text left-aligned in 64 characters, and
// one blank before the count.
std::string padded(const char *text) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "  %-64s ", text);
    return buf;
}

class PendSummaryTest : public HxdTest {
  protected:
    // The base set-up comes first because it provides hxd. c1 becomes the local cluster, and c2 is
    // a second known name for the -m cases.
    void SetUp() override {
        HxdTest::SetUp();
        hxd->setClusterName("c1");
        fakes::serveClusterNames(*hxd, {"c1", "c2"});
    }
};

// Leading blanks go and the text ends at the first semicolon. The total is 2 + 1 + 0 = 3, and a
// count of one prints "job" rather than "jobs".
TEST_F(PendSummaryTest, MainReasonsAreCutSummedAndListed) {
    Summary s;
    s.main.push_back(s.entry("  Not enough slots; 3 hosts\nmore", 2, 0));
    s.main.push_back(s.entry("Queue is closed", 1, 0));
    s.main.push_back(s.entry("Nobody waits here", 0, 0));  // counted, not listed
    s.finish();
    EXPECT_EQ(pendSummary(s, 0, nullptr), "Summarizing 3 pending jobs in cluster (c1): \n" +
                                              padded("Not enough slots") + "2 jobs\n" +
                                              padded("Queue is closed") + "1 job\n");
    // The entry itself reads trimmed afterwards, so the printer changes its input and needs
    // writable text.
    EXPECT_STREQ(s.main[0].reasonmsg, "Not enough slots");
}

// Levels 0 and 1 list the host reasons, level 2 replaces them with the candidate reasons, and
// level 3 adds the non-candidate ones. These sections count occurrences, not jobs.
TEST_F(PendSummaryTest, HostAndCandidateSectionsByLevel) {
    auto build = [](Summary &s) {
        s.main.push_back(s.entry("Waiting", 1, 0));
        s.host.push_back(s.entry("Host is closed;x", 0, 1));
        s.host.push_back(s.entry("Host is busy", 0, 4));
        s.cand.push_back(s.entry("Load too high", 0, 2));
        s.noncand.push_back(s.entry("Not a member", 0, 1));
        s.finish();
    };
    const std::string head =
        "Summarizing 1 pending jobs in cluster (c1): \n" + padded("Waiting") + "1 job\n";
    const std::string hosts =
        padded("Host is closed") + "1 occurrence\n" + padded("Host is busy") + "4 occurrences\n";
    const std::string cand =
        " Candidate host pending reasons:\n" + padded("Load too high") + "2 occurrences\n";
    const std::string noncand =
        "\n Non-candidate host pending reasons:\n" + padded("Not a member") + "1 occurrence\n";
    const struct {
        int level;
        std::string want;
    } cases[] = {
        {0, head + "\nIndividual host based reasons:\n" + hosts},
        {1, head + "\nIndividual host based reasons:\n" + hosts},
        {2, head + "\nIndividual host based reasons:\n" + cand},
        {3, head + "\nIndividual host based reasons:\n" + cand + noncand},
    };
    for (const auto &c : cases) {
        // A fresh summary for each level, since printing cuts the texts in place.
        Summary s;
        build(s);
        EXPECT_EQ(pendSummary(s, c.level, nullptr), c.want) << c.level;
    }
}

// The -m value is shown when it names a cluster, else the local cluster.
TEST_F(PendSummaryTest, ClusterShownAndNoHostSectionWithoutHostReasons) {
    // "hostx" is not in the served cluster list, so it falls back to c1 just as null does. Level 1
    // prints no host heading here because the host list is empty.
    const struct {
        const char *hosts, *shown;
    } cases[] = {{"hostx", "c1"}, {nullptr, "c1"}, {"c2", "c2"}};
    for (const auto &c : cases) {
        Summary s;
        s.main.push_back(s.entry("Waiting", 3, 0));
        s.finish();
        EXPECT_EQ(pendSummary(s, 1, c.hosts),
                  std::string("Summarizing 3 pending jobs in cluster (") + c.shown + "): \n" +
                      padded("Waiting") + "3 jobs\n");
    }
}

}  // namespace
