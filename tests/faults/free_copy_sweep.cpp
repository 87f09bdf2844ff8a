// Allocation failures in the copy routines of the records the batch replies
// hand across the library boundary: a copy whose allocation fails reports
// the failure as its contract says (null, -1 or an empty list) and leaves
// nothing allocated behind; one that succeeds is whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "batchlib/records/free_copy.h"
#include "batchlib/records/job_subrecords.h"
#include "tests/faults/alloc_countdown.h"

namespace {

// What a copy gave: whole, a failure as its contract reports one, or a
// result that claims success but misses part of the source.
enum class Outcome { Whole, Failed, Half };

Outcome outcome(bool failed, bool whole) {
    // Failure is looked at first. A copy that neither reports failure nor passes its check is
    // Half, which no run accepts.
    return failed ? Outcome::Failed : whole ? Outcome::Whole : Outcome::Half;
}

const char *nameOf(Outcome o) {
    return o == Outcome::Whole ? "whole" : o == Outcome::Failed ? "failed" : "half";
}

// Each case does its own checking and releasing, so it can be run any number of times and leaves
// nothing for the next run.
struct CopyCase {
    const char *what;
    // Makes the copy, checks it and releases it.
    std::function<Outcome()> copy;
};

TEST(FreeCopySweep, FailedCopiesReportTheFailureAndReleaseWhatTheyMade) {
    // All the sources are locals, so a copy that kept one of their pointers would have stack
    // memory freed when it is released. The null strings and the null message in them are there on
    // purpose: the checks below expect an empty string or an empty record in their place.
    char a[] = "alpha", b[] = "beta", c[] = "gamma";
    char *strs[] = {a, nullptr, b};
    xfRequest xf[] = {{a, b, 1}, {nullptr, c, 2}};
    extMsgEnt msg1{7, 1, a, 100, 0, 1700000000, 0, b};
    extMsgEnt msg2{8, 2, nullptr, 101, 0, 1700000001, 2, nullptr};
    extMsgEnt *msgs[] = {&msg1, nullptr, &msg2};
    float amounts1[] = {1.5f, 2.5f};
    float amounts2[] = {4.0f};
    rsvResEnt rsv[] = {{a, 2, amounts1, 0}, {b, 1, amounts2, 1}};
    keyVal pairs[] = {{a, b}, {c, a}};
    kvsList kvs{2, pairs};
    stinFile stin[] = {{1, a, b, c, 10, 20}, {2, nullptr, c, nullptr, 30, 40}};
    // Start, end and step are read by column: 1 to 5 by 2 gives 1, 3, 5, and 20 to 22 by 1 gives
    // 20, 21, 22. That makes six ids for job 500, and 3 to 3 adds one for job 600.
    int start[] = {1, 20}, end[] = {5, 22}, step[] = {2, 1};
    rangeJobId succ[] = {{500, {2, start, end, step}}};
    int fstart[] = {3}, fend[] = {3}, fstep[] = {1};
    rangeJobId fail[] = {{600, {1, fstart, fend, fstep}}};
    std::int32_t reasons[] = {9};
    rmtJobCtrlRangeRec ranges{a, b, 1, succ, 1, fail, reasons};
    submitJobReq submit;
    // Must come before the assignments, since it sets up the whole request; the fields not
    // assigned below keep what it gives them.
    initSubmitJobReq(&submit);
    submit.jobName = a;
    submit.queue = b;
    submit.command = c;
    submit.numAskedHosts = 2;
    submit.askedHosts = strs;
    submit.nxf = 2;
    submit.xf = xf;

    const CopyCase cases[] = {
        {"string array",
         [&] {
             int n = 3;
             char **copy = dupStrArray(n, strs);
             // Both arguments are evaluated before outcome is entered, so the second has to test
             // for null itself before it looks inside the copy. The cases below that return a
             // pointer do the same.
             const Outcome o =
                 outcome(copy == nullptr, copy != nullptr && std::strcmp(copy[1], "") == 0 &&
                                              std::strcmp(copy[2], "beta") == 0);
             freeStrArray(&copy, &n);
             return o;
         }},
        {"file-transfer entries",
         [&] {
             xfRequest *copy = dupStrStrIntArray(2, xf);
             const Outcome o =
                 outcome(copy == nullptr, copy != nullptr && std::strcmp(copy[1].subFn, "") == 0 &&
                                              copy[1].options == 2);
             // The strings of each entry are released before the array that holds them. The loop
             // condition also skips a copy that is null.
             for (int i = 0; copy != nullptr && i < 2; ++i) {
                 std::free(copy[i].subFn);
                 std::free(copy[i].execFn);
             }
             std::free(copy);
             return o;
         }},
        {"external messages",
         [&] {
             extMsgEnt **copy = dupExternalMsgArray(3, msgs);
             const Outcome o = outcome(
                 copy == nullptr, copy != nullptr && std::strcmp(copy[0]->userName, "beta") == 0 &&
                                      std::strcmp(copy[1]->desc, "") == 0 && copy[2]->msgId == 2);
             // Each message is an allocation of its own, so it is freed after its two strings. The
             // null source entry became a record with an empty desc, so copy[i] needs no test
             // here.
             for (int i = 0; copy != nullptr && i < 3; ++i) {
                 std::free(copy[i]->desc);
                 std::free(copy[i]->userName);
                 std::free(copy[i]);
             }
             std::free(copy);
             return o;
         }},
        {"reserved resources",
         [&] {
             rsvResEnt *copy = dupRsvResourceArray(2, rsv);
             // The amounts are separate arrays, so each is tested for null before the copy counts
             // as whole; the value 2.5 is the second amount of the first entry.
             const Outcome o =
                 outcome(copy == nullptr,
                         copy != nullptr && copy[0].numHosts == 2 && copy[0].amounts != nullptr &&
                             copy[0].amounts[1] == 2.5f && copy[1].amounts != nullptr &&
                             std::strcmp(copy[1].resName, "beta") == 0);
             for (int i = 0; copy != nullptr && i < 2; ++i) {
                 std::free(copy[i].resName);
                 std::free(copy[i].amounts);
             }
             std::free(copy);
             return o;
         }},
        {"key/value list",
         [&] {
             // The list is returned by value, so failure shows as a count of 0 with a null array.
             // That is clear only because the source has two pairs; one without the other is Half.
             kvsList copy = copyKvsList(&kvs);
             const Outcome o =
                 outcome(copy.numkvs == 0 && copy.kvs == nullptr,
                         copy.numkvs == 2 && std::strcmp(copy.kvs[1].value, "alpha") == 0);
             kvsFree(&copy);
             return o;
         }},
        {"data-requirement files",
         [&] {
             stinFile *copy = nullptr;
             const int n = dupStinFileArray(&copy, stin, 2);
             // A failure must give -1 and also leave the pointer null. A result of -1 with an
             // array still attached counts as Half.
             const Outcome o =
                 outcome(n == -1 && copy == nullptr,
                         n == 2 && std::strcmp(copy[1].host, "") == 0 && copy[1].size == 30);
             for (int i = 0; copy != nullptr && i < 2; ++i) {
                 std::free(copy[i].host);
                 std::free(copy[i].name);
                 std::free(copy[i].hash);
             }
             std::free(copy);
             return o;
         }},
        {"submission part",
         [&] {
             submitJobReq copy{};
             const int rc = copyJobInfoSubmitPart(&copy, &submit);
             // A failed copy leaves its partial copy for the free routine.
             const Outcome o =
                 outcome(rc == -1, rc == 0 && copy.numAskedHosts == 2 &&
                                       std::strcmp(copy.askedHosts[1], "") == 0 && copy.nxf == 2 &&
                                       std::strcmp(copy.xf[0].execFn, "beta") == 0);
             // Runs after success and failure alike; copy was zeroed at the start, so the fields
             // never reached are null.
             freeJobInfoSubmitPart(&copy);
             return o;
         }},
        {"remote job-control ranges",
         [&] {
             rmtJobCtrlRec copy{};
             const int rc = expandRmtJobCtrlRange(&copy, &ranges);
             // A failed expansion releases the record it was filling.
             const Outcome o =
                 outcome(rc == -1 && copy.succJobIdArray == nullptr && copy.rmtCluster == nullptr,
                         rc == 0 && copy.numSuccJobId == 6 && copy.numFailJobId == 1 &&
                             std::strcmp(copy.rmtJobCtrlId, "beta") == 0);
             freeRmtJobCtrl(&copy);
             return o;
         }},
    };
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Runs the case once with nothing injected. If it is not whole even then, the test stops,
        // since the sweep's results would mean nothing.
        ASSERT_STREQ(nameOf(c.copy()), "whole");
        // Starts as Half, so a run that never stored its outcome could not pass.
        Outcome got = Outcome::Half;
        const long allocations = faults::sweepAllocations(
            [&] { got = c.copy(); },
            [&](long n, bool injected) {
                // Stricter than a sweep that lets a failure be absorbed: here each injected
                // failure must show in the result, and the run without one must be whole.
                EXPECT_STREQ(nameOf(got), injected ? "failed" : "whole") << "allocation " << n;
            });
        // At least two allocations are needed, so that some failure strikes when part of the copy
        // already exists and has to be released.
        EXPECT_GT(allocations, 1);
        // Checked after each case and within its trace, so a leak is reported under the name of
        // the copy that caused it.
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
}

}  // namespace
