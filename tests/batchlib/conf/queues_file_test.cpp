// The queues file reader: its arguments, the walk over the sections, the
// Queue section frame, the queue-name checks and the result across reads.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/param_own_values.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_read.h"

namespace {

TEST(QueuesFileRead, FileWithoutQueueSectionGivesAnEmptyResult) {
    const QueueRead r = readQueueFile("Begin Parameters\nX = 1\nEnd Parameters\n");
    ASSERT_NE(r.result, nullptr);
    EXPECT_EQ(r.count(), 0);
    EXPECT_EQ(r.result->queues, nullptr);
    EXPECT_EQ(r.error, 98);
    EXPECT_TRUE(r.logged(LOG_ERR, "zjq_readqueue: File " + r.file +
                                      " at line 1: Invalid section name <Parameters>; ignoring "
                                      "section"));
    EXPECT_TRUE(r.logged(LOG_ERR, "zjq_readqueue: Queue section missing or invalid."));
}

TEST(QueuesFileRead, QueueNamesAreChecked) {
    const std::string n59(59, 'q');
    const std::string n60(60, 'q');
    const struct {
        std::string name;
        const char *message;  // after the frame of the End line (3); null: accepted
    } cases[] = {
        {"default", "Queue name <default> is a reserved word; ignoring the queue section"},
        {"Default", nullptr},
        {n59, nullptr},
        {n60, "Queue name <%s> too long; ignoring section"},
        {"(a b)", "Queue name <a b> cannot include blank spaces; ignoring section"},
        {"-", "Queue name is not given; ignoring section"},
    };
    for (const auto &c : cases) {
        const QueueRead r = readQueueFile(namedQueue(c.name, "PRIORITY = 5\n"));
        ASSERT_NE(r.result, nullptr) << c.name;
        if (c.message == nullptr) {
            ASSERT_EQ(r.count(), 1) << c.name << "\n" << r.errors();
            EXPECT_EQ(r.result->queues[0].queue, c.name);
            EXPECT_EQ(r.result->queues[0].priority, 5);
            EXPECT_EQ(r.error, 0) << r.errors();
            continue;
        }
        EXPECT_EQ(r.count(), 0) << c.name;
        EXPECT_EQ(r.error, 98) << c.name;
        char text[256];
        std::snprintf(text, sizeof text, c.message, c.name.c_str());
        EXPECT_TRUE(r.logged(LOG_ERR, r.frame(4) + text)) << c.name << "\n" << r.errors();
        EXPECT_TRUE(r.logged(LOG_ERR, "zjq_readqueue: Queue section missing or invalid."));
    }
}

TEST(QueuesFileRead, DuplicateAndUnnamedSectionsAreSkipped) {
    const QueueRead r =
        readQueueFile(namedQueue("a", "PRIORITY = 3\n") + queueSection("PRIORITY = 4\n") +
                      namedQueue("a", "PRIORITY = 5\n") + namedQueue("b"));
    ASSERT_EQ(r.count(), 2) << r.errors();
    EXPECT_STREQ(r.result->queues[0].queue, "a");
    EXPECT_EQ(r.result->queues[0].priority, 3);
    EXPECT_STREQ(r.result->queues[1].queue, "b");
    EXPECT_EQ(r.result->queues[1].priority, 1);  // the default when not set
    EXPECT_EQ(r.error, 98);
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(7) + "Queue name is not given; ignoring section"));
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(11) + "Duplicate queue name <a>; ignoring section"));
}

TEST(QueuesFileRead, SectionsTheFrameRefuses) {
    const struct {
        const char *what;
        std::string text;
        int level;
        std::string message;  // after "do_Queues: File <file> at line "
    } cases[] = {
        {"End line first", "Begin Queue\nEnd Queue\n", LOG_WARNING, "2: Empty queue section"},
        {"vertical", "Begin Queue\nQUEUE_NAME PRIORITY\nq 1\nEnd Queue\n", LOG_ERR,
         "2: Vertical Queue section not implented yet; use horizontal format; ignoring section"},
        {"no End line", "Begin Queue\nQUEUE_NAME = q\n", LOG_ERR,
         "2: Incorrect section; ignoring this Queue section"},
        {"premature end", "Begin Queue\n", LOG_ERR, "1, premature EOF"},
    };
    for (const auto &c : cases) {
        // A good queue after the refused section is still read, except where
        // the refused one runs to the end of the file.
        const bool followed = c.text.find("End Queue") != std::string::npos;
        const QueueRead r = readQueueFile(c.text + (followed ? namedQueue("ok") : ""));
        ASSERT_NE(r.result, nullptr) << c.what;
        EXPECT_EQ(r.count(), followed ? 1 : 0) << c.what << "\n" << r.errors();
        EXPECT_EQ(r.error, 98) << c.what;
        EXPECT_TRUE(r.logged(c.level, "do_Queues: File " + r.file + " at line " + c.message))
            << c.what << "\n"
            << r.errors();
    }
}

TEST(QueuesFileRead, NqsQueuesAreNeverAdmitted) {
    const QueueRead r = readQueueFile(namedQueue("nqs", "NQS_QUEUES = q@h\n") +
                                      namedQueue("plain", "NQS_QUEUES = -\n"));
    ASSERT_EQ(r.count(), 1);
    EXPECT_STREQ(r.result->queues[0].queue, "plain");
    EXPECT_TRUE(
        r.logged(LOG_ERR, "do_Queues: No nqs queue is allowed. Queue nqs will be ignored."));
    EXPECT_EQ(r.error, 98);
}

TEST(QueuesFileRead, BeginLinesWithoutAQueue) {
    const QueueRead r = readQueueFile("stray\nBegin\nx = 1\nEnd\n" + namedQueue("q"));
    ASSERT_EQ(r.count(), 1);
    EXPECT_EQ(r.error, 98);
    EXPECT_TRUE(r.logged(LOG_ERR, "zjq_readqueue: File " + r.file +
                                      " at line 2: Section name expected after Begin; ignoring "
                                      "section"));
}

TEST(QueuesFileRead, RefusedValueKeepsTheDefaultAndTheReadGoesOn) {
    const QueueRead r = readQueueFile(namedQueue("a", "PRIORITY = 0\nNICE = 5\n") +
                                      namedQueue("b", "PRIORITY = 7\n"));
    ASSERT_EQ(r.count(), 2);
    EXPECT_EQ(r.error, 98);
    EXPECT_EQ(r.queue("a")->priority, INT_MAX);
    EXPECT_EQ(r.queue("a")->nice, 5);
    EXPECT_EQ(r.queue("b")->priority, 7);
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(5) +
                                      "Priority value <0> is not a positive integer between 1 "
                                      "and 2147483646; ignored"));
}

TEST(QueuesFileRead, ArgumentsTheReaderRefuses) {
    FakeCluster cluster;
    ConfText file(namedQueue("q"));
    sharedConf shared{};
    const struct {
        const char *what;
        parsedConf *conf;
        qwzInfo *info;
        int options;
        sharedConf *shared;
        const char *missing;
    } cases[] = {
        {"no shared information", file.conf(), nullptr, 0, &shared, "qwzinfo"},
        {"no shared configuration", file.conf(), cluster.info(), 1, nullptr, "sharedConf"},
        {"no configuration", nullptr, cluster.info(), 0, &shared, "conf"},
    };
    for (const auto &c : cases) {
        LogCapture capture;
        zjqerrno = 0;
        EXPECT_EQ(zjq_readqueue(c.conf, c.info, c.options, c.shared, cluster.cluster()), nullptr)
            << c.what;
        EXPECT_EQ(zjqerrno, 97) << c.what;
        EXPECT_TRUE(LogCapture::saw(std::string("zjq_readqueue: ") + c.missing + " is Null"))
            << c.what;
    }
}

TEST(QueuesFileRead, SecondReadReusesTheRecordAndReleasesTheQueues) {
    const QueueRead first =
        readQueueFile(namedQueue("a", "DESCRIPTION = first\n") + namedQueue("b"));
    ASSERT_EQ(first.count(), 2);
    const QueueRead second = readQueueFile(namedQueue("c", "DESCRIPTION = second\n"));
    EXPECT_EQ(second.result, first.result);
    ASSERT_EQ(second.count(), 1);
    EXPECT_STREQ(second.result->queues[0].queue, "c");
    EXPECT_STREQ(second.result->queues[0].description, "second");
    // The earlier queues are gone from the name lookups too.
    const QueueRead third = readQueueFile(namedQueue("a"));
    EXPECT_EQ(third.count(), 1);
    EXPECT_EQ(third.error, 0) << third.errors();
}

TEST(QueuesFileRead, TableEmptiedBetweenReadsFreesNothingTwice) {
    ASSERT_EQ(readQueueFile(namedQueue("a", "DESCRIPTION = first\n")).count(), 1);
    // The queue records and their members go with the table; the result
    // still lists them until the next read.
    freeQueueTable(1);
    const QueueRead r = readQueueFile(namedQueue("b", "DESCRIPTION = second\n"));
    ASSERT_EQ(r.count(), 1);
    EXPECT_STREQ(r.result->queues[0].description, "second");
}

TEST(QueuesFileRead, LoadThresholdsAndPresetFactor) {
    const float saved = paramFwdJobFactor;
    paramFwdJobFactor = 1.5f;
    FakeCluster cluster;
    const QueueRead r = readQueueFile(namedQueue("q", "r1m = 0.5/1.5\n"), 0, &cluster);
    paramFwdJobFactor = saved;
    ASSERT_EQ(r.count(), 1) << r.errors();
    const queueInfoEnt &q = r.result->queues[0];
    ASSERT_EQ(q.nIdx, 11);
    const int r1m = cluster.indexOf("r1m");
    EXPECT_FLOAT_EQ(q.loadSched[r1m], 0.5f);
    EXPECT_FLOAT_EQ(q.loadStop[r1m], 1.5f);
    EXPECT_FLOAT_EQ(q.fwdJobFactor, 1.5f);
    EXPECT_EQ(r.error, 0) << r.errors();
}

}  // namespace
