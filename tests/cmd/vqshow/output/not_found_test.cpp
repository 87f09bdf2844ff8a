// Tests of the messages of job queries and summary names that matched
// nothing.
#include "cmd/vqshow/output/not_found.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

#include "batchlib/records/zjq_errno.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/cmd/vqshow/output/display_test_util.h"
#include "tests/fakes/cluster_names.h"

namespace {

// Packs the array index into the upper 32 bits and the job number into the lower 32. Going through
// uint32_t keeps a negative job number from spreading its sign into the index half. For job 1234,
// index 5, the result is 5 * 4294967296 + 1234 = 21474837714, which the reports show as 1234[5].
std::int64_t notFoundElement(int job, int index) {
    return (static_cast<std::int64_t>(index) << 32) | static_cast<std::uint32_t>(job);
}

// The filters and flags of one report; null fields are absent.
struct Report {
    // Zero means that no job was asked for and leads to the general lines. The cases use
    // designated initializers, which must follow the declaration order of these fields, so moving
    // a field breaks the tables below.
    std::int64_t jobId = 0;
    const char *jobName = nullptr;
    const char *queue = nullptr;
    const char *host = nullptr;
    int options = 0;
    const char *app = nullptr;
    const char *desc = nullptr;
    const char *cluster = nullptr;
    int flags = 0;
    const char *res = nullptr;
    const char *rsv = nullptr;
};

// Sets zjqerrno before the call because prtJobNotFound picks its wording by it: ZJQE_NO_JOB gives
// the "not found" lines, other codes give the text of the error. The third argument, the user, is
// null here, so a test that needs a user calls prtJobNotFound itself.
std::string reportText(const Report &r, int err = ZJQE_NO_JOB) {
    zjqerrno = err;
    // prtJobNotFound takes the address of a char pointer, so an absent reservation is passed as a
    // pointer to a null pointer, not as null. The cast only bridges the missing const.
    char *rsv = const_cast<char *>(r.rsv);
    testing::internal::CaptureStderr();
    prtJobNotFound(r.jobId, r.jobName, nullptr, r.queue, r.host, r.options, r.app, r.desc,
                   r.cluster, r.flags, r.res, &rsv);
    return testing::internal::GetCapturedStderr();
}

// A daemon names the local cluster c1 and knows the clusters c1 and c2.
class NotFoundTest : public HxdTest {
  protected:
    void SetUp() override {
        HxdTest::SetUp();
        hxd->setClusterName("c1");
        // Two names are needed to tell the cases apart: the local c1 adds nothing to the job
        // number, while c2 adds "@c2". A host filter that starts with c2 is likewise reported as a
        // cluster.
        fakes::serveClusterNames(*hxd, {"c1", "c2"});
    }
    void TearDown() override {
        // The record array is shared state that outlives a test. The JSON test drops its own
        // reference to the array, so the pointer has to be taken back before another test reports
        // anything.
        setNotFoundRecords(nullptr);
        HxdTest::TearDown();
    }
};

// The same bit reads differently depending on what comes with it. Option 0x1000 with an element
// gives "is not a job array", without one "Job array <1234>". Option 0x40000 alone gives "not in
// forwarded state", but with a queue filter the line becomes "Forwarded job <12> is not found in
// queue <q>".
TEST_F(NotFoundTest, JobLinesByModeFilterAndCluster) {
    const struct {
        Report r;
        const char *want;
    } cases[] = {
        {{.jobId = 1234}, "Job <1234> is not found\n"},
        {{.jobId = 1234, .cluster = "c1"}, "Job <1234> is not found\n"},
        {{.jobId = 1234, .cluster = "c2"}, "Job <1234@c2> is not found\n"},
        {{.jobId = notFoundElement(1234, 5), .options = 0x1000},
         "Job <1234[5]> is not a job array\n"},
        {{.jobId = 1234, .options = 0x1000}, "Job array <1234> is not found\n"},
        {{.jobId = 12, .queue = "q", .host = "h"},
         "Job <12> is not found in queue <q>, on host/group <h>\n"},
        // The first word of the host value decides; the whole value is shown.
        {{.jobId = 12, .host = "c2 h"}, "Job <12> is not found in cluster <c2 h>\n"},
        {{.jobId = 12, .app = "a", .rsv = "r1"},
         "Job <12> is not found for application profile <a>, or does not use the specified "
         "resevation <r1>\n"},
        {{.jobId = 12, .flags = 0x80, .res = "mem>1"},
         "Job <12> is not found that requires the resource (mem>1).\n"},
        {{.jobId = 12, .options = 0x40000},
         "Job <12> is not in forwarded state or does not exist.\n"},
        {{.jobId = 12, .queue = "q", .options = 0x40000},
         "Forwarded job <12> is not found in queue <q>\n"},
        {{.jobId = 12, .options = 0x40000, .cluster = "c2"},
         "Job <12@c2> is not in forwarded state or does not exist.\n"},
        {{.jobId = 12, .options = 0x20000000},
         "Job <12> is not a Spoolrun job or no Spoolrun job information for job\n"},
        {{.jobId = 12, .flags = 0x1},
         "Job <12> is not a MapReduce job or there is no MapReduce information for the job\n"},
        {{.jobId = 12, .flags = 0x1000}, "No plan found for Job <12> \n"},
        {{.jobId = 12, .cluster = "c2", .flags = 0x1000}, "No plan found for Job <12@c2> \n"},
        {{.jobId = 12, .flags = 0x200}, ""},  // no per-job message
    };
    // The checks are EXPECTs, so a wrong row does not hide the rows after it. The mismatch prints
    // both texts, which is enough to find the row.
    for (const auto &c : cases) {
        EXPECT_EQ(reportText(c.r), c.want);
    }
}

// With job id 0 the options choose the adjective and the filters are appended. Bits combine: 0x8
// with 0x40000 gives "suspended forwarded". Flags 0x2 and 0x4 refine the pending line to eligible
// and ineligible. The name "/" is not shown as a job name.
TEST_F(NotFoundTest, GeneralLinesWithoutJobId) {
    const struct {
        Report r;
        const char *want;
    } cases[] = {
        {{}, "No job found\n"},
        {{.flags = 0x1000}, "No planned jobs found\n"},
        {{.options = 0x1}, "No job found\n"},
        {{.options = 0x10}, "No unfinished job found\n"},
        {{.queue = "q", .options = 0x2}, "No DONE/EXIT job found in queue <q>\n"},
        {{.options = 0x4}, "No pending job found\n"},
        {{.options = 0x4, .flags = 0x2}, "No eligible pending job found\n"},
        {{.options = 0x4, .flags = 0x4}, "No ineligible pending job found\n"},
        {{.options = 0x8 | 0x40000}, "No suspended forwarded job found\n"},
        {{.options = 0x40}, "No running job found\n"},
        {{.options = 0x4000000}, "No running or suspended job found\n"},
        {{.jobName = "/", .options = 0x400}, "Job group is not found\n"},
        {{.jobName = "/", .options = 0x1000}, "Job array is not found\n"},
        {{.jobName = "jn"}, "Job <jn> is not found\n"},
        {{.jobName = "jn[1]", .options = 0x1000}, "Job <jn[1]> is not a job array\n"},
        {{.jobName = "jn", .options = 0x1000}, "Job array <jn> is not found\n"},
        {{.desc = "d"}, "Job with description <d> is not found\n"},
        {{.options = 0x20000000},
         "No Spoolrun job found or no Spoolrun job information for jobs\n"},
        {{.flags = 0x1}, "No MapReduce job found or there is no MapReduce information for jobs\n"},
        {{.options = 0x10, .flags = 0x200},
         "No unfinished job found\n"},  // only job lines are suppressed
    };
    for (const auto &c : cases) {
        EXPECT_EQ(reportText(c.r), c.want);
    }
}

// An error about a filter is prefixed with that filter's value, as in "q9: No such queue". The
// prefix depends on the error code as well as on the filter being given.
TEST_F(NotFoundTest, FilterErrorsNameTheirValueOtherErrorsPrintTheText) {
    EXPECT_EQ(reportText({.jobId = 12, .queue = "q9"}, ZJQE_BAD_QUEUE), "q9: No such queue\n");
    // The error names a filter that was not given: the text alone.
    EXPECT_EQ(reportText({.jobId = 12}, ZJQE_BAD_QUEUE), "No such queue\n");
    EXPECT_EQ(reportText({.jobId = 12}, 16), "Unknown user\n");
    // Report has no user field, so this call is spelled out, with the error number set by hand
    // just before it. It pairs with the check above: the same code 16 gets the prefix "bob: " once
    // a user is given.
    zjqerrno = 16;
    char *noRsv = nullptr;
    testing::internal::CaptureStderr();
    prtJobNotFound(12, nullptr, "bob", nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr,
                   &noRsv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bob: Unknown user\n");
    EXPECT_EQ(reportText({.jobId = 12, .host = "hx"}, 23),
              "hx: Bad host name, host group name or cluster name\n");
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // wording of the error open.
    EXPECT_EQ(reportText({.jobId = 12, .host = "hx"}, 345).rfind("hx: ", 0), 0u);
    EXPECT_EQ(reportText({.jobId = 12, .app = "a1"}, 255),
              "a1: Application profile name is too long\n");
    EXPECT_EQ(reportText({.jobId = 12, .desc = "dd"}, 410), "dd: Job description too long\n");
}

TEST_F(NotFoundTest, OverlongTextsAreCutToTheirBuffers) {
    // Longer than the whole line buffer, so the name alone forces the cut. Report keeps bare
    // pointers, which is why the string is a named local that outlives the call.
    const std::string longName(6000, 'n');
    Report r;
    r.jobName = longName.c_str();
    const std::string text = reportText(r);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.size(), 4607u + 1);  // the line and its line end
    EXPECT_EQ(text.substr(0, 5), "Job <");

    // The filter text keeps at most 255 characters.
    const std::string longQueue(400, 'q');
    // Clears the 6000-letter name; left in place, it would be part of the second report too.
    r = Report{};
    r.jobId = 12;
    r.queue = longQueue.c_str();
    const std::string withFilter = reportText(r);
    // The 255 characters include the words around the value. " in queue <" takes 11 and the full
    // filter text would be 11 + 400 + 1 = 412. The line is therefore 21 + 255 characters and a
    // line end, 277 in all.
    EXPECT_EQ(withFilter.size(), std::string("Job <12> is not found").size() + 255 + 1);
}

TEST_F(NotFoundTest, JsonOutputKeepsOnlyJobReportsAsRecords) {
    json_object *records = json_object_new_array();
    // From here on, reports with flag 0x100 are added to this array and print nothing. The test
    // still holds its reference and releases it at the end.
    setNotFoundRecords(records);
    EXPECT_EQ(reportText({.jobId = notFoundElement(1234, 5), .flags = 0x100}), "");
    EXPECT_EQ(reportText({.jobId = 99, .flags = 0x100}), "");
    EXPECT_EQ(reportText({.flags = 0x100}), "");              // a general line is dropped
    EXPECT_EQ(reportText({.jobId = 7, .flags = 0x300}), "");  // -ignorebadjobid
    // Comparing the serialized text also fixes the order of the records and of their keys.
    // JOBINDEX appears for element 5 of job 1234 and is left out for the plain job 99. Flags 0x300
    // carry the 0x200 bit that silences job lines, and job 7 leaves no record either.
    EXPECT_STREQ(json_object_to_json_string_ext(records, JSON_C_TO_STRING_PLAIN),
                 "[{\"JOBID\":\"1234\",\"JOBINDEX\":\"5\",\"ERROR\":\"Job <1234[5]> is not "
                 "found\"},{\"JOBID\":\"99\",\"ERROR\":\"Job <99> is not found\"}]");

    // With a built-in display forced over the format, the text is printed.
    setDisplay(&DisplayOptions::noFormatFlag, 1);
    EXPECT_EQ(reportText({.jobId = 5, .flags = 0x100}), "Job <5> is not found\n");
    setDisplay(&DisplayOptions::noFormatFlag, 0);
    // Still two: the report printed as text was not recorded as well. The count has to be read
    // before the reference is dropped.
    EXPECT_EQ(json_object_array_length(records), 2u);
    json_object_put(records);
}

// Unlike reportText, this takes the id as text, so an element is written "12[1]" instead of being
// packed into a number, and zjqerrno is left alone.
std::string nameText(const char *idText, const char *jobName, int options, int flags,
                     const char *queue = nullptr) {
    testing::internal::CaptureStderr();
    prtNameNotFound(idText, jobName, nullptr, queue, nullptr, options, nullptr, nullptr, flags);
    return testing::internal::GetCapturedStderr();
}

// Needs no daemon, hence the plain TEST. The wording differs from the job reports in places:
// 0x40000 without a filter gives "Forwarded job <12> is not found", and 0x4 with flag 0x2 stays
// "No pending job found" without "eligible".
TEST(NameNotFound, SummaryNamesAndOptionCases) {
    const struct {
        // The rows are filled by position, so the order of these members must match the columns of
        // the table.
        const char *idText, *jobName;
        int options, flags;
        const char *queue, *want;
    } cases[] = {
        {"12", nullptr, 0, 0, nullptr, "Job <12> is not found\n"},
        {"12", nullptr, 0, 0, "q", "Job <12> is not found in queue <q>\n"},
        {"12[1]", nullptr, 0x1000, 0, nullptr, "Job <12[1]> is not a job array\n"},
        {"12", nullptr, 0x1000, 0, nullptr, "Job array <12> is not found\n"},
        {"12", nullptr, 0x40000, 0, nullptr, "Forwarded job <12> is not found\n"},
        {"12", nullptr, 0, 0x200, nullptr, ""},
        {nullptr, "jn", 0, 0x1, nullptr,
         "Job <jn> is not a MapReduce job or ther is no MapReduce information for the job\n"},
        {nullptr, nullptr, 0x4, 0x2, nullptr, "No pending job found\n"},
        {nullptr, nullptr, 0x40, 0, nullptr, "No running job found\n"},
        {nullptr, nullptr, 0, 0x1000, nullptr, "No planned jobs found\n"},
        {nullptr, nullptr, 0, 0, nullptr, "No job found\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nameText(c.idText, c.jobName, c.options, c.flags, c.queue), c.want);
    }
}

}  // namespace
