// Allocation failures while copying event records: every failure is
// reported (55; -1 for the job status ranges), the partial copy is released
// by freeLogRec and nothing leaks; the entries that hand out copies give
// null with 55 and leave nothing allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/job_status_record.h"
#include "batchlib/events/record_copy.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/event_line_sweep.h"
#include "tests/faults/faults_common.h"

namespace {

// The record lines of every event fixture file.
std::vector<std::string> copySweepLines() {
    std::vector<std::string> names;
    // Only this directory itself is listed, so a subfolder such as events/walk is not entered. A
    // name like zjq.events.1 has the extension ".1" and would be passed over too.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(ZQV_FIXTURES_DIR) + "/events"))
        if (entry.path().extension() == ".events")
            names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting keeps the lines in the same sequence from
    // run to run.
    std::sort(names.begin(), names.end());
    std::vector<std::string> lines;
    for (const std::string &name : names)
        for (std::string &line : faults::eventFixtureLines(name.c_str())) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(EventCopySweep, FailedDuplicatesAreReported) {
    int swept = 0;
    long allocations = 0;
    for (const std::string &line : copySweepLines()) {
        // The reader takes a mutable buffer, so it parses a copy and line stays intact for the
        // failure messages.
        std::string text = line;
        logRec src{};
        if (zjq_readeventrecord(text.data(), &src) != 0) {
            // A read that fails still goes through freeLogRec, because it may have filled part of
            // src before stopping.
            freeLogRec(&src);
            continue;
        }
        // One copy is made without injected failures first. A record that cannot be copied even
        // then must give -1 and is skipped, so that a bad rc during the sweep can be put down to
        // the failed allocation.
        logRec probe{};
        const int clean = copyEventRecord(&probe, &src);
        freeLogRec(&probe);
        if (clean != 0) {
            EXPECT_EQ(clean, -1) << line;
            freeLogRec(&src);
            continue;
        }
        ++swept;
        int rc = 0;
        allocations += faults::sweepAllocations(
            [&] {
                // dst starts zeroed in each run and is released whatever rc says, so a copy that
                // stopped halfway is given back here. src is shared by all runs of the sweep and
                // is released only after it.
                logRec dst{};
                rc = copyEventRecord(&dst, &src);
                freeLogRec(&dst);
            },
            [&](long at, bool injected) {
                // Records of type 3 may report the failure under either code; the others must give
                // exactly ZJQE_NO_MEM. With nothing injected, 0 is the only result accepted.
                if (!injected)
                    EXPECT_EQ(rc, 0) << line;
                else if (src.type == 3)
                    EXPECT_TRUE(rc == ZJQE_NO_MEM || rc == -1) << line << " allocation " << at;
                else
                    EXPECT_EQ(rc, ZJQE_NO_MEM) << line << " allocation " << at;
            });
        freeLogRec(&src);
    }
    EXPECT_GT(swept, 30);
    // Guards against a sweep that passes because there was little to fail: 31 swept lines would
    // need more than 310 allocations in total.
    EXPECT_GT(allocations, 10 * swept);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(EventCopySweep, SubRecordCopiesReportNoMemory) {
    char a[] = "a", b[] = "b";
    // The count of 3 passed below takes in the null entry, so the copy also has to cope with a
    // missing string.
    char *names[] = {a, b, nullptr};
    char **out = nullptr;
    faults::sweepAllocations(
        [&] {
            // The verdict reads zjqerrno, so it is cleared before each run; a 55 left from the
            // previous run would otherwise hide a failure that went unreported.
            faults::clearErrors();
            out = copyStrArray(names, 3);
        },
        [&](long at, bool injected) {
            if (injected) {
                EXPECT_EQ(out, nullptr) << at;
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << at;
            } else {
                ASSERT_NE(out, nullptr);
            }
            // The free routine takes the count by address, so each run hands it a fresh 3.
            int n = 3;
            if (out)
                freeStrArray(&out, &n);
        });

    // The second host stays all zero, which puts a null name and an empty pair list through the
    // copy as well. The first one points at local buffers, so only the copy may be released, never
    // hosts.
    hostRusage hosts[2]{};
    char hostA[] = "hostA";
    hosts[0].hostName = hostA;
    hosts[0].params.count = 1;
    PKVP pair{1, a, b, nullptr};
    hosts[0].params.entries = &pair;
    hostRusage *copy = nullptr;
    faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            copy = copyHostRusageArray(hosts, 2);
        },
        [&](long at, bool injected) {
            if (injected) {
                EXPECT_EQ(copy, nullptr) << at;
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM) << at;
            } else {
                ASSERT_NE(copy, nullptr);
            }
            // Here the count goes first and the array second, the reverse of freeStrArray.
            std::int32_t n = 2;
            if (copy)
                freeHostRusageArray(&n, &copy);
        });

    std::int64_t ids[] = {1, 2};
    std::int32_t why[] = {3, 4};
    char cluster[] = "c";
    // One cluster buffer and one id array each fill two fields, and all of them are locals. The
    // copy must therefore own its memory: freeRmtJobCtrl on a dst that shared these pointers would
    // free stack storage.
    const rmtJobCtrlRec ctrl{cluster, cluster, 2, ids, 2, ids, why};
    int rc = 0;
    faults::sweepAllocations(
        [&] {
            rmtJobCtrlRec dst{};
            rc = copyRmtJobCtrl(&dst, &ctrl);
            freeRmtJobCtrl(&dst);
        },
        [&](long at, bool injected) { EXPECT_EQ(rc, injected ? ZJQE_NO_MEM : 0) << at; });
    EXPECT_TRUE(faults::noLeaksSoFar());
}

// A copy handed out is whole or not at all: null with 55.
TEST(EventCopySweep, HandedOutCopiesAreWholeOrNone) {
    std::string text;
    // rfind from position 0 can match only at the start, so each test is a prefix test. The
    // closing quote belongs to the prefix, which keeps "JOB_START_ACCEPT" from passing as
    // "JOB_START".
    for (const std::string &line : copySweepLines())
        if (line.rfind("\"JOB_MODIFY2\"", 0) == 0 || line.rfind("\"JOB_STATUS\"", 0) == 0 ||
            line.rfind("\"JOB_START\" \"10.108\"", 0) == 0) {
            std::string probe = line;
            logRec rec{};
            // Only lines that read whole go into the file, so a null from the entries below means
            // its end or a failed allocation, not a malformed record.
            if (zjq_readeventrecord(probe.data(), &rec) == 0)
                text += line + "\n";
            freeLogRec(&rec);
        }
    char path[] = "/tmp/copysweepXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The stream takes over fd, so the fclose at the end closes both. The mode allows writing the
    // text once and then reading it back.
    FILE *fp = fdopen(fd, "w+");
    std::fputs(text.c_str(), fp);
    for (auto entry : {getEventRecCopy, readNextEventRecOldLayout}) {
        std::vector<logRec *> got;
        faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                // Besides going back to the first record, this clears the end-of-file state of the
                // previous run and makes the switch from writing to reading that a stream opened
                // for both requires.
                std::rewind(fp);
                int lineNum = 0;
                for (logRec *rec; (rec = entry(fp, &lineNum)) != nullptr;) got.push_back(rec);
            },
            [&](long at, bool injected) {
                if (injected)
                    EXPECT_TRUE(faults::outOfMemoryReported()) << at;
                else
                    EXPECT_EQ(zjqerrno, ZJQE_EOF);
                // Records handed out before the failure belong to the caller: freeLogRec releases
                // what they hold, and free the record itself.
                for (logRec *rec : got) {
                    EXPECT_NE(rec->type, 0);
                    freeLogRec(rec);
                    std::free(rec);
                }
                // Without this the next run would release the same records a second time.
                got.clear();
            });
    }
    std::fclose(fp);
    std::remove(path);
    EXPECT_TRUE(faults::noLeaksSoFar());
}
