// Tests of the runtime estimate, the affinity table and the user's host file
// of the long job display.
#include "cmd/vqshow/output/estimate_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "baselib/runtime/units.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Holds one job record and the strings it points to. The display state it resets is global to the
// process, so a value left by one test, such as the limitUnit that AffinityTable changes, would
// otherwise alter the texts of the next.
class EstimateLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // exact texts: no folding at column 80
        prtLineColumn = 0;
        limitUnit = 0;
        initSubmitJobReq(&job.submit);
    }
    void TearDown() override {
        // Releases what the tests allocated: the pairs added with addIdValuePair and the parameter
        // value made with strdup. The pointer is then set to null so that no later reader finds
        // freed memory.
        freeIdValueList(&job.submit.submitExt);
        std::free(batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value);
        batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value = nullptr;
    }

    // Gives a writable char pointer that stays valid for the whole test. A deque does not move its
    // elements on push_back, whereas a growing vector would move short strings along with their
    // characters.
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    // Passes a host factor of 1.0, so the minutes shown are simply the seconds divided by 60: 3600
    // gives 60.0 and 600 gives 10.0.
    std::string estimate(int flags = 0) {
        return capture([&] { prtRuntimeEstimate(&job, "hostA", 1.0f, flags); });
    }

    std::deque<std::string> texts;
    jobInfoRec job{};
};

// The limit block comes first and is the threshold printers' own; the
// estimate lines follow it.
std::string afterLimits(const std::string &out) {
    // Returns an empty string when the title is missing, so a lost estimate block shows up as a
    // plain mismatch.
    const std::size_t at = out.find(" ESTIMATED_RUNTIME:\n");
    return at == std::string::npos ? "" : out.substr(at);
}

// Source 0 drops the "based on" phrase, and each of the three flags drops "of hostA". An estimate
// of 0 still prints 0.0 min; -1 is what suppresses the block.
TEST_F(EstimateLinesTest, RuntimeEstimateLines) {
    const struct {
        int estimate, source, flags;
        const char *shown;
    } cases[] = {
        {3600, 3, 0, " ESTIMATED_RUNTIME:\n 60.0 min of hostA based on queue configuration.\n"},
        {3600, 1, 0,
         " ESTIMATED_RUNTIME:\n 60.0 min of hostA based on user-provided runtime estimation.\n"},
        {600, 2, 0,
         " ESTIMATED_RUNTIME:\n 10.0 min of hostA based on application profile configuration.\n"},
        {600, 4, 0,
         " ESTIMATED_RUNTIME:\n 10.0 min of hostA based on cluster wide configuration.\n"},
        {600, 0, 0, " ESTIMATED_RUNTIME:\n 10.0 min of hostA\n"},
        {600, 3, RT_EST_ABS_RUNLIMIT,
         " ESTIMATED_RUNTIME:\n 10.0 min based on queue configuration.\n"},
        {600, 3, RT_EST_NO_NORM_8,
         " ESTIMATED_RUNTIME:\n 10.0 min based on queue configuration.\n"},
        {600, 3, RT_EST_NO_NORM_80,
         " ESTIMATED_RUNTIME:\n 10.0 min based on queue configuration.\n"},
        {0, 3, 0, " ESTIMATED_RUNTIME:\n 0.0 min of hostA based on queue configuration.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        job.submit.runtimeEstimation = c.estimate;
        job.ext.estRunTimeHow = c.source;
        EXPECT_EQ(afterLimits(estimate(c.flags)), c.shown);
    }
    // Without an estimate only the limit block.
    job.submit.runtimeEstimation = -1;
    const std::string out = estimate();
    EXPECT_EQ(out.find("ESTIMATED_RUNTIME"), std::string::npos) << out;
}

// The job's hard memory limit (key 1090, exactly "Y") marks MEMLIMIT in the
// limit block.
TEST_F(EstimateLinesTest, HardMemoryLimitMarksTheMemoryLimit) {
    const struct {
        const char *hard;  // key 1090, null: absent
        const char *shown;
    } cases[] = {
        {nullptr, "\n MEMLIMIT\n   2048 K \n"},
        {"Y", "\n MEMLIMIT\n   2048 K! \n"},
        {"y", "\n MEMLIMIT\n   2048 K \n"},
        {"N", "\n MEMLIMIT\n   2048 K \n"},
    };
    job.submit.rLimits[ZQV_RLIMIT_RSS] = 2048;
    // With no estimate block, the output is the limit block alone and can be compared in full.
    job.submit.runtimeEstimation = -1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hard != nullptr ? c.hard : "absent");
        // Empties the list before each case; otherwise the pair with "Y" would still be there when
        // "y" and "N" are tried.
        freeIdValueList(&job.submit.submitExt);
        if (c.hard != nullptr)
            addIdValuePair(&job.submit.submitExt, 1090, c.hard);
        EXPECT_EQ(estimate(), c.shown);
    }
}

// One host entry of the affinity list, with its task bindings.
struct AffinityHost {
    namedFloatList host{};
    namedFloatListEnt tasks[3]{};
};

TEST_F(EstimateLinesTest, AffinityTable) {
    const std::string titles =
        "\n"
        " AFFINITY:\n"
        "                     CPU BINDING                          MEMORY BINDING\n"
        "                     ------------------------             --------------------\n"
        " HOST                TYPE   LEVEL  EXCL   IDS             POL   NUMA SIZE\n";
    AffinityHost a;
    a.host.name = text("hostA@clusterX");
    a.host.value = 2048;
    a.host.count = 3;
    a.host.array = a.tasks;
    // The three IDs of this entry become three rows, of which the second and third show the ID
    // alone.
    a.tasks[0] = {4, text("0,1,2"), 3, 1, 0, 5};
    a.tasks[1] = {9, text(""), 0, 0, -1, 0};  // no IDs: no row
    a.tasks[2] = {2, text("3"), 0, 0, -1, 7};
    // Reads a by reference, so the later change of the host name takes effect in the next call.
    auto table = [&](int keepCluster, int noCut) {
        return capture([&] { prtAffinityHosts(&a.host, 1, 1, keepCluster, noCut); });
    };
    EXPECT_EQ(table(0, 0),
              titles +
                  " hostA               core   thread socket 0               local 0    2048.0MB\n"
                  "                                          1             \n"
                  "                                          2             \n"
                  " hostA               numa   -      -      3               -     -    -\n");

    // A limit unit shows the bound scaled to it.
    limitUnit = UNIT_GB;
    std::string out = table(1, 0);
    EXPECT_NE(
        out.find(" hostA@clusterX      core   thread socket 0               local 0    2.0GB\n"),
        std::string::npos)
        << out;

    // Long names are cut to 19 characters unless uncut output is asked for.
    a.host.name = text("abcdefghijklmnopqrstuvwxy");
    out = table(0, 0);
    EXPECT_NE(out.find(" abcdefghijklmnopqrs core"), std::string::npos) << out;
    out = table(0, 1);
    EXPECT_NE(out.find(" abcdefghijklmnopqrstuvwxy core"), std::string::npos) << out;
    // The caller's name is left as it was.
    EXPECT_STREQ(a.host.name, "abcdefghijklmnopqrstuvwxy");

    // Nothing without hosts, and no leading blank without the indent flag.
    EXPECT_EQ(capture([&] { prtAffinityHosts(&a.host, 0, 1, 0, 0); }), "");
    out = capture([&] { prtAffinityHosts(&a.host, 1, 0, 0, 0); });
    EXPECT_EQ(out.rfind("\nAFFINITY:\n", 0), 0u) << out;
}

// The name of 70 characters is cut to 64 and the name "b" is padded to 64. The null host is
// skipped together with its slot count of 9, so the count of the third host still belongs to it.
TEST_F(EstimateLinesTest, UserHostFile) {
    char *hosts[] = {text(std::string(70, 'h')), nullptr, text("b")};
    int slots[] = {4, 9, 2};
    allocHostInfo file{3, hosts, slots};
    job.allocHostInfo = &file;
    const std::string body =
        " " + std::string(64, 'h') + " 4      \n" + " b" + std::string(63, ' ') + " 2      \n";
    EXPECT_EQ(capture([&] { prtUserHostFile(&job, 1); }),
              "\n USER-SPECIFIED HOST FILE:\n HOST" + std::string(61, ' ') + "SLOTS\n" + body);
    // Allocated with strdup because TearDown hands the value to free. A lower-case "y" is enough
    // to turn the title SLOTS into TASKS.
    batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value = strdup("y");
    EXPECT_EQ(capture([&] { prtUserHostFile(&job, 1); }),
              "\n USER-SPECIFIED HOST FILE:\n HOST" + std::string(61, ' ') + "TASKS\n" + body);
    // An empty host file prints not even the title, the same as a null pointer.
    file.count = 0;
    EXPECT_EQ(capture([&] { prtUserHostFile(&job, 1); }), "");
    job.allocHostInfo = nullptr;
    EXPECT_EQ(capture([&] { prtUserHostFile(&job, 1); }), "");
}

}  // namespace
