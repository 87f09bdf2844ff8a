// Allocation failures while reading event lines: every failure is reported
// as out of memory (55) and leaves nothing allocated behind; the host-list
// expansion leaves the caller's list as it was, and the joined writer falls
// back to the full list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_files.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/free_copy.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

// A body of a string and a host list, released by the reader itself.
int sweepBodyRead(char *cursor, logRec *) {
    evScratch scratch;
    // Nothing else has been allocated at this point, so a failure can return at once without
    // passing the release steps below.
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    // Null and zero from the start, so that the shared release at the end also works when a later
    // step was skipped.
    char *name = nullptr;
    std::int32_t count = 0;
    char **hosts = nullptr;
    // Each step runs only while rc is 0. The first failure is kept and falls through to the
    // release, so there is a single way out after the scratch exists.
    int rc = evReadString(&cursor, &scratch, "name", &name);
    if (rc == 0)
        rc = evReadStringList(&cursor, &scratch, "%s offset[%d:%d] numHosts", "hosts", &count,
                              &hosts);
    // The expansion replaces count and hosts through their addresses, so the release must use the
    // updated pair. For "2*a" "b" "c" the count goes from 3 to 4.
    if (rc == 0)
        rc = expandLogHostList(&count, &hosts);
    evScratchFree(&scratch);
    free(name);
    freeLogStrList(count, hosts);
    return rc;
}

TEST(EventLinesSweep, ReadingALineReportsNoMemory) {
    // Sends the body of the line below, event type 35, through sweepBodyRead. That reader releases
    // its strings itself and leaves the record alone, which is why no freeLogRec follows the read.
    // The override outlives a single read and has to be taken back at the end of the test.
    setEventBodyOverride(35, sweepBodyRead, nullptr);
    // A 600-character name and a host list with a repeated entry give the string reader, the list
    // reader and the expansion all something to allocate.
    std::string line =
        "\"JOB_START_ACCEPT\" \"10.108\" 5 \"" + std::string(600, 'n') + "\" 3 \"2*a\" \"b\" \"c\"";
    const long clean = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            std::string copy = line;
            logRec rec;
            if (zjq_readeventrecord(copy.data(), &rec) != 0) {
                // Checks that a refused line gives the right code; the second lambda adds that an
                // injected failure was reported at all.
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
            }
        },
        [](long n, bool injected) {
            if (injected) {
                EXPECT_TRUE(faults::outOfMemoryReported()) << n;
            }
        });
    EXPECT_GT(clean, 5);
    EXPECT_TRUE(faults::noLeaksSoFar());
    setEventBodyOverride(35, nullptr, nullptr);
}

TEST(EventLinesSweep, ExpansionLeavesTheListAsItWas) {
    // The list is built by hand and no event line is read, so the version is set directly.
    curEventVersion = 10.108f;
    faults::sweepAllocations(
        [] {
            faults::clearErrors();
            std::int32_t count = 3;
            // Zeroed, so that the array can be released even when one of the strdup calls below
            // fails. These set-up allocations are part of the sweep too; a run that loses one ends
            // early and checks nothing.
            auto **names = static_cast<char **>(calloc(3, sizeof(char *)));
            if (!names)
                return;
            names[0] = strdup("3*a");
            names[1] = strdup("b");
            names[2] = strdup("2*c");
            if (!names[0] || !names[1] || !names[2]) {
                freeLogStrList(3, names);
                return;
            }
            const int rc = expandLogHostList(&count, &names);
            // A failed expansion must leave the count and the entries untouched, so the caller can
            // still use or release the list as it passed it in.
            if (rc != 0) {
                EXPECT_EQ(rc, ZJQE_NO_MEM);
                ASSERT_EQ(count, 3);
                EXPECT_STREQ(names[0], "3*a");
                EXPECT_STREQ(names[2], "2*c");
            } else {
                // "3*a" gives three entries, "b" one and "2*c" two: 3 + 1 + 2 = 6.
                EXPECT_EQ(count, 6);
            }
            // One release serves both outcomes, because count and names describe the same list
            // whether or not it was expanded.
            freeLogStrList(count, names);
        },
        [](long, bool) {});
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(EventLinesSweep, SubRecordAndFileReaders) {
    // Each count stands before its ids: 2 for 11 and 12, then 1 for 13, with 4 as the last value.
    const std::string sub = " \"cluster\" \"ctrl\" 2 11 12 1 13 4";
    faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            std::string text = sub;
            // The sub-record reader is called without the record reader around it, so the event
            // state is prepared by hand, on the same buffer that cursor walks.
            eventStateReset(text.data());
            char *cursor = text.data();
            rmtJobCtrlRec rec{};
            const int rc = readRmtJobCtrl(&cursor, &rec);
            EXPECT_TRUE(rc == 0 || rc == ZJQE_NO_MEM) << rc;
            freeRmtJobCtrl(&rec);
        },
        [](long, bool) {});
    char path[] = "/tmp/zqv-sweep-events-XXXXXX";
    const int fd = mkstemp(path);
    const std::string text =
        "# head\n\"JOB_RUN_RUSAGE\" \"10.108\" 7 " + std::string(300, 'x') + "\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            // Opened anew in each run, so reading starts at the comment line with lineNum at 0.
            FILE *fp = std::fopen(path, "r");
            ASSERT_NE(fp, nullptr);
            int lineNum = 0;
            const logRec *rec = zjq_geteventrec(fp, &lineNum, nullptr);
            if (rec) {
                EXPECT_EQ(rec->eventTime, 7);
            } else {
                // The first record of the file is readable, so a null here can only come from a
                // failed allocation.
                EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
            }
            std::fclose(fp);
        },
        [](long n, bool injected) {
            if (injected) {
                EXPECT_TRUE(faults::outOfMemoryReported()) << n;
            }
        });
    unlink(path);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(EventLinesSweep, JoinedHostListsFallBackToTheFullList) {
    // Switches on the joined form for this test; it is set back to 0 at the end so that later
    // writers give plain lists.
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    char a[] = "a", b[] = "b";
    char *names[] = {a, a, b};
    faults::sweepAllocations(
        [&] {
            char *out = nullptr;
            std::size_t size = 0;
            FILE *ms = open_memstream(&out, &size);
            // Running out of memory while joining is not an error for the writer: it must still
            // return 0, having written one of the two forms.
            ASSERT_EQ(writeLogHostList(ms, 3, names), 0);
            // out and size are reliable only after the stream is flushed or closed, so the close
            // comes before the text is read. The buffer then belongs to the caller.
            std::fclose(ms);
            const std::string s(out, size);
            free(out);
            // The leading number counts the items written, not the hosts: a, a, b is 2 items when
            // joined and 3 when written in full. A mixture of the two forms would fail.
            EXPECT_TRUE(s == " 2 \"2*a\" \"b\"" || s == " 3 \"a\" \"a\" \"b\"") << s;
        },
        [](long, bool) {});
    setEventWriteOptions(0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
