// Allocation failures in the job start family and affinity allocations:
// a start line reads as out of memory (55) or whole; the affinity parser
// and copies give null and the job-information lines stay whole lines;
// nothing is left allocated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

// The line ends with a count of 1 and the group "eg", which is what the test reads back to tell
// that the record was read to its end.
const char *const kSweepLine =
    "\"JOB_START\" \"10.108\" 1000 101 4 200 201 1.0 2 \"2*hA\" \"hB\" \"pre\" \"post\" 7 \"ug\" 3 "
    "\"info\" 60 8 \"rr\" \"sc\" 11 \"dc\" 12 1 \"n1\" 4 "
    "\"{s;1;[16.67;hA(0;/0/0/0:c:s:0;)(0;/0/1/0:c:s:0;)]}{}\" 9 5 2 \"x\" \"y\" 1 2 3 4 5 6 2 "
    "\"st\" \"\" 1 \"k\" \"v\" 1 \"eg\"";

// Two hosts, hA and hB, so at most two job-information lines can come of it. The text must be in
// the exact form the printer writes, as it is compared with the printed one.
const char *const kSweepAlloc =
    "{s;1;[16.67;hA(0;/0/0/0,/0/0/1:c:s:0;/1/0:c:s:0;)(0;/0/1/0:c:s:0;)][2.00;hB(1;/2:t:o:0;)]}{}";

// The checks are inside the swept call because the record lives only there; the second lambda has
// nothing left to look at.
TEST(StartRecordsSweep, StartLineReadsWholeOrReportsNoMemory) {
    LogCapture log;
    const long clean = faults::sweepAllocations(
        [] {
            // The reader takes a writable buffer, so each run gets its own copy and the constant
            // stays as it is.
            std::string copy = kSweepLine;
            logRec rec;
            const int rc = zjq_readeventrecord(copy.data(), &rec);
            if (rc != 0) {
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
            } else {
                EXPECT_EQ(rec.body.jobStart.numExcludeUsrGroups, 1);
            }
            // Also called when the read failed, so the reader must leave the record in a state
            // that can be freed, whatever it had stored by then.
            freeLogRec(&rec);
        },
        [](long, bool) {});
    // A start line has many strings and lists; a count of 20 or less would mean that the sweep did
    // not reach most of them.
    EXPECT_GT(clean, 20);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

// One run takes the allocation through parse, two kinds of copy, job lines and printing. A failed
// step does not end the run, so the later ones are tried with what is left.
TEST(StartRecordsSweep, AffinityParseCopyAndLines) {
    LogCapture log;
    faults::sweepAllocations(
        [] {
            std::string text = kSweepAlloc;
            affinityJobData *a = parseAffinityAllocField(text.data());
            if (!a) {
                // The parser gives no reason beyond null, so the log is where the failed call has
                // to show.
                EXPECT_TRUE(LogCapture::saw("() failed, "));
                return;
            }
            affinityJobData *dup = dupAffinityJobData(a);
            affinityJobData cp{};
            const int rc = cpAffinityJobData(&cp, a);
            // This copy fills a struct of the caller, so failure is told by rc, and the struct
            // must be left with no list and a count of 0.
            if (rc != 0) {
                EXPECT_EQ(cp.resreqAlloc, nullptr);
                EXPECT_EQ(cp.numAlloc4Resreq, 0);
            }
            jobInfoRec job{};
            // No answer is looked at here; lack of memory shows as fewer lines in
            // numAffinityHosts, which is why the checks go by that count.
            appendAffinityAlloc2JobInfo(&job, a);
            // Every counted line is whole.
            ASSERT_LE(job.numAffinityHosts, 2);
            for (int i = 0; i < job.numAffinityHosts; ++i) {
                namedFloatList &l = job.affinityAlloc[i];
                ASSERT_NE(l.name, nullptr);
                for (int k = 0; k < l.count; ++k) {
                    EXPECT_NE(l.array[k].text, nullptr);
                    std::free(l.array[k].text);
                }
                std::free(l.array);
                std::free(l.name);
            }
            // The text is printed only when both lines were made. Even then the printer may return
            // null for lack of memory, but a text it does return must equal the input.
            if (job.numAffinityHosts == 2) {
                char *printed = convertAffinityAlloc2Str(a);
                if (printed) {
                    EXPECT_EQ(std::string(printed), kSweepAlloc);
                }
                std::free(printed);
            }
            std::free(job.affinityAlloc);
            // cp is a local, so only its contents are freed, while dup and a also need their own
            // block freed. dup is passed on unchecked and is null when that copy failed.
            freeAffinityJobData(&cp);
            freeAffinityJobData(dup);
            std::free(dup);
            freeAffinityJobData(a);
            std::free(a);
        },
        [](long, bool) {});
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
