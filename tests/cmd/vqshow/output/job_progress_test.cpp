// Tests of the progress texts of running jobs and the task counters.
#include "cmd/vqshow/output/job_progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/text.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/output/mr_progress.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Stands for an estimate or a run limit the job does not have; zero is a real value, as the row
// with estimate 0 shows.
constexpr int UNSET = -1;

// The estimate is used first, marked E: with 600 s run of 3600 s, 3000 s are left (0:50) and
// 600/3600 gives 16.67%. Without an estimate the limit serves, marked L: 7200 - 600 = 6600 s, or
// 1:50. Once the run time is past the estimate, the limit is used with the mark X; if there is no
// limit either, the time left is a dash but the percentage stays at 100.00% X. A run time equal to
// the estimate still counts as E.
TEST(JobProgress, TimeLeftAndPercentComplete) {
    const struct {
        int status, estimate, limit, runTime;
        const char *left, *percent;
    } cases[] = {
        {JOB_STAT_RUN, 3600, 7200, 600, "0:50 E", "16.67% E"},
        {JOB_STAT_RUN, UNSET, 7200, 600, "1:50 L", "8.33% L"},
        {JOB_STAT_RUN, 300, 7200, 600, "1:50 X", "8.33% X"},
        {JOB_STAT_RUN, 300, UNSET, 600, "   -   ", "100.00% X"},
        {JOB_STAT_RUN, UNSET, UNSET, 600, "   -   ", "   -   "},
        {JOB_STAT_RUN, 3600, 7200, -1, "   -   ", "   -   "},
        {JOB_STAT_PEND, 3600, 7200, 600, "   -   ", "   -   "},
        {JOB_STAT_PSUSP, 3600, 7200, 600, "   -   ", "   -   "},
        {JOB_STAT_WAIT, 3600, 7200, 600, "   -   ", "   -   "},
        {JOB_STAT_RUN, 0, UNSET, 0, "0:0 E", "100.00% E"},  // no division by zero
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.estimate) + " " + std::to_string(c.limit) + " " +
                     std::to_string(c.runTime));
        jobInfoRec job{};
        job.status = c.status;
        job.runTime = c.runTime;
        char text[PROGRESS_TEXT_SIZE];
        // The result is 0 even where the text is only a dash, so callers cannot tell an unknown
        // time from the return value. Both formatters write to the same buffer, so each text is
        // checked before the next call.
        EXPECT_EQ(formatTimeLeft(text, c.estimate, c.limit, &job), 0);
        EXPECT_STREQ(text, c.left);
        EXPECT_EQ(formatPercentComplete(text, c.estimate, c.limit, &job), 0);
        EXPECT_STREQ(text, c.percent);
    }
    // The display options are shared by the whole process, so the flag is set back to 0 at the
    // end; the h:mm texts expected above hold only while it is 0.
    setDisplay(&DisplayOptions::hmsFlag, 1);
    jobInfoRec job{};
    job.status = JOB_STAT_RUN;
    job.runTime = 600;
    char text[PROGRESS_TEXT_SIZE];
    // The estimate is 4325 s and 600 s have run, which leaves 3725 s: 1 hour, 2 minutes and 5
    // seconds.
    formatTimeLeft(text, 3725 + 600, UNSET, &job);
    EXPECT_STREQ(text, "01:02:05 E");
    setDisplay(&DisplayOptions::hmsFlag, 0);
}

// A float holds whole numbers exactly only up to 2^24 = 16777216, which as hundredths of a second
// is about 46.6 hours. 360000.25 s would be 36000025 hundredths, which a float rounds to 36000024,
// so the text would end in .24. The fractions .5 and .25 are exact in binary, so the inputs
// themselves carry no rounding.
TEST(JobProgress, CpuTime) {
    const struct {
        float seconds;
        const char *want;
    } cases[] = {
        {3725.5f, "001:02:05.50"},
        {0, "000:00:00.00"},
        // Past 46 hours a float times 100 no longer holds every hundredth.
        {360000.25f, "100:00:00.25"},
        {1000000.5f, "277:46:40.50"},
    };
    for (const auto &c : cases) EXPECT_STREQ(formatCpuTime(c.seconds), c.want) << c.want;
}

TEST(JobProgress, TaskStatus) {
    // No text below holds -9, so a counter the parser failed to fill would show up in the checks.
    int p = -9, r = -9, d = -9, e = -9;
    EXPECT_EQ(parseTaskStatus("job Tasks: PEND=1 RUN=2 DONE=3 EXIT=4", &p, &r, &d, &e), 0);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(e, 4);
    // Each text lacks something the parser needs: the EXIT counter, the "Tasks:" tag, an EXIT that
    // stands after the tag rather than before it, or any content at all.
    for (const char *bad : {"Tasks: PEND=1 RUN=2 DONE=3", "PEND=1 RUN=2 DONE=3 EXIT=4",
                            "EXIT=4 Tasks: PEND=1 RUN=2 DONE=3", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseTaskStatus(bad, &p, &r, &d, &e), -1);
    }
    EXPECT_EQ(parseTaskStatus(nullptr, &p, &r, &d, &e), -1);
}

TEST(JobProgress, TaskCountersFromMessages) {
    char t0[] = "Tasks: PEND=0 RUN=0 DONE=0 EXIT=0";
    char t1[] = "Tasks: PEND=5 RUN=6 DONE=7 EXIT=8";
    char other[] = "MRJobs: ID=a";
    extMsgEnt first{}, second{}, numbered{};
    first.desc = t0;
    second.desc = t1;
    numbered.desc = other;
    numbered.msgId = 3;  // only messages numbered 0 hold task counters
    // A null entry may stand among the messages and is passed over. The entry numbered 3 comes
    // before the last one, and the counters 5 + 6 + 7 + 8 = 26 come from the last.
    extMsgEnt *msgs[] = {&first, nullptr, &numbered, &second};
    jobInfoRec job{};
    job.externalMsg = msgs;
    job.numExternalMsg = 4;
    int p, r, d, e;
    EXPECT_EQ(sumTaskStatus(&job, &p, &r, &d, &e), 1);
    EXPECT_EQ(p + r + d + e, 26) << "the last message read gives the counters";
    // The count now ends the array after the first message, whose counters are all 0; that gives
    // the same result 0 as finding no counters.
    job.numExternalMsg = 1;
    EXPECT_EQ(sumTaskStatus(&job, &p, &r, &d, &e), 0) << "all counters 0";
    // A message numbered 0 with the "MRJobs:" tag makes the job a map-reduce job, while one with
    // only task counters does not.
    first.desc = other;
    EXPECT_EQ(sumTaskStatus(&job, &p, &r, &d, &e), 0);
    EXPECT_EQ(isMapReduceJob(&job), 1);
    first.desc = t1;
    EXPECT_EQ(isMapReduceJob(&job), 0);
    job.numExternalMsg = 0;
    EXPECT_EQ(isMapReduceJob(&job), 0);
}

TEST(JobProgress, ShortTimeAndTaskTotals) {
    // The short time is shown in the local zone, so the zone is fixed first; tzset makes the C
    // library read TZ again.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_STREQ(formatShortTime(1765791005), "12/15-09:30:05");
    mrProgressRec rec{};
    // Failed and cancelled tasks count as finished: 3 + 4 + 5 = 12 of the 15 map tasks.
    rec.MAPPEND = 1, rec.MAPRUN = 2, rec.MAPDONE = 3, rec.MAPERROR = 4, rec.MAPCANCEL = 5;
    rec.REDUCEDONE = 10, rec.REDUCERUN = 20;
    EXPECT_EQ(mapTaskTotal(&rec), 15);
    EXPECT_EQ(mapTasksFinished(&rec), 12);
    EXPECT_EQ(reduceTaskTotal(&rec), 30);
    EXPECT_EQ(reduceTasksFinished(&rec), 10);
    EXPECT_EQ(mapTaskTotal(nullptr) + reduceTasksFinished(nullptr), 0);
}

// A negative estimate or limit comes back as -1 whatever its value, as -5 and -2 do here; other
// values pass unchanged under factor 1.
TEST(JobProgress, NormalizedRunLimitsWithoutHostFactor) {
    // Jobs whose limits are judged with factor 1, so no load daemon is asked.
    char host[] = "hostA";
    char lost[] = "lost_and_found";
    char *hosts[] = {host};
    char *lostHosts[] = {lost};
    const struct {
        const char *what;
        int status;
        char **exHosts;
        int numExHosts;
        int estimate, limit;
        int wantEstimate, wantLimit;
    } cases[] = {
        {"pending", JOB_STAT_PEND, hosts, 1, 3600, 7200, 3600, 7200},
        {"suspended while pending", JOB_STAT_PSUSP, hosts, 1, 100, -1, 100, -1},
        {"no execution hosts", JOB_STAT_RUN, nullptr, 0, -5, 60, -1, 60},
        {"lost_and_found", JOB_STAT_RUN, lostHosts, 1, -1, -2, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jobInfoRec job{};
        job.status = c.status;
        job.exHosts = c.exHosts;
        job.numExHosts = c.numExHosts;
        job.submit.runtimeEstimation = c.estimate;
        job.submit.rLimits[ZQV_RLIMIT_RUN] = c.limit;
        // Neither output may keep -99: both are written even when the job has no estimate or
        // limit.
        int e = -99, l = -99;
        EXPECT_EQ(getNormalizedRunLimits(&job, &e, &l), 0);
        EXPECT_EQ(e, c.wantEstimate);
        EXPECT_EQ(l, c.wantLimit);
    }
}

// The finish time is the start plus the smaller of estimate and limit, marked E or L. A run time
// past the estimate keeps the estimate's time and changes the mark to X. An ended job shows its
// real end time, and the mark, if it has one, still comes from comparing run time and estimate.
TEST(JobProgress, FinishTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    // END lies 5000 s after START, a distance no estimate or limit in the table has, so a text
    // built from the wrong moment cannot match.
    constexpr std::int64_t START = 1765791005, END = START + 5000;
    // Expected texts go through getTimeText too, so the rows check which moment is chosen and
    // which mark follows, not the layout of the time.
    const auto at = [](std::int64_t t) {
        const time_t when = static_cast<time_t>(t);
        return std::string(getTimeText(0, 4, &when));
    };
    const struct {
        int status, estimate, limit, runTime;
        std::string want;
    } cases[] = {
        {JOB_STAT_RUN, 3600, 7200, 600, at(START + 3600) + " E"},
        {JOB_STAT_RUN, UNSET, 7200, 600, at(START + 7200) + " L"},
        {JOB_STAT_RUN, 7200, 3600, 600, at(START + 3600) + " L"},
        {JOB_STAT_RUN, 300, 7200, 600, at(START + 300) + " X"},
        {JOB_STAT_RUN, 300, UNSET, 600, at(START + 300) + " X"},
        {JOB_STAT_RUN, UNSET, 300, 600, at(START + 300)},  // past the limit: no mark
        {JOB_STAT_RUN, 3600, 7200, -1, at(START + 3600)},  // run time unknown
        {JOB_STAT_RUN, UNSET, UNSET, 600, "   -   "},
        {JOB_STAT_RUN, 0, 0, 600, "   -   "},
        {JOB_STAT_DONE, UNSET, UNSET, 600, at(END)},
        {JOB_STAT_EXIT, 3600, 7200, 600, at(END) + " E"},
        {JOB_STAT_PEND, 3600, 7200, 600, "   -   "},
        {JOB_STAT_WAIT, 3600, 7200, 600, "   -   "},
        {JOB_STAT_USUSP, 3600, 7200, 600, "   -   "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.estimate) + " " +
                     std::to_string(c.limit) + " " + std::to_string(c.runTime));
        jobInfoRec job{};
        job.status = c.status;
        job.runTime = c.runTime;
        job.startTime = START;
        job.endTime = END;
        char text[PROGRESS_TEXT_SIZE];
        EXPECT_EQ(formatFinishTime(text, c.estimate, c.limit, &job), 0);
        EXPECT_EQ(text, c.want);
    }
}

// Pending jobs show the value without any resize request. Started jobs need both a minimum slot
// count and a request time, and ended jobs show none even with both.
TEST(JobProgress, ApsValueShown) {
    const struct {
        int status, minSlots;
        std::int64_t reqTime;
        int want;
    } cases[] = {
        {JOB_STAT_PEND, 0, 0, 1},    {JOB_STAT_PSUSP, 0, 0, 1},   {JOB_STAT_RUN, 4, 1000, 1},
        {JOB_STAT_RUN, 4, 0, 0},     {JOB_STAT_RUN, 0, 1000, 0},  {JOB_STAT_SSUSP, 2, 1000, 1},
        {JOB_STAT_DONE, 4, 1000, 0}, {JOB_STAT_EXIT, 4, 1000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.minSlots));
        jobInfoRec job{};
        job.status = c.status;
        job.resizeMinSlots = c.minSlots;
        // The maximum is above the minimum in every row, so the row with minimum 0 shows that a
        // maximum alone is not enough.
        job.resizeMaxSlots = c.minSlots + 4;
        job.resizeReqTime = c.reqTime;
        EXPECT_EQ(hasApsValue(&job), c.want);
    }
}

TEST(MrProgress, ReadsTokens) {
    // A value of 112 digits is too long to be taken: MAPRUN stays 0, yet reading goes on and finds
    // the ID after it.
    const std::string longValue(112, '7');
    const struct {
        std::string text;
        int result;
        const char *id;
        int mapRun, mapProgress, reduceProgress;
    } cases[] = {
        {"ID=j1 MAPRUN=3 MAPPROGRESS=40% REDUCEPROGRESS=7%", 0, "j1", 3, 40, 7},
        {"ID=j1 NOSUCH=5 noequals MAPRUN=2", 0, "j1", 2, 0, 0},  // ignored tokens
        {"MAPRUN=" + longValue + " ID=j2", 0, "j2", 0, 0, 0},    // over-long value ignored
        {"ID=j3 MSGDONE=1 MAPRUN=9", -1, "j3", 0, 0, 0},         // reading stops
        {"", 0, nullptr, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The parser takes a writable text, so it gets a copy and the table row stays as it was.
        std::string text = c.text;
        mrProgressRec rec{};
        EXPECT_EQ(parseMrProgressText(text.data(), &rec), c.result);
        if (c.id == nullptr)
            EXPECT_EQ(rec.ID, nullptr);
        else
            EXPECT_STREQ(rec.ID, c.id);
        EXPECT_EQ(rec.MAPRUN, c.mapRun);
        EXPECT_EQ(rec.MAPPROGRESS, c.mapProgress);
        EXPECT_EQ(rec.REDUCEPROGRESS, c.reduceProgress);
        // The ID is the caller's to free, also after a result of -1, where the ID read before
        // MSGDONE is kept. With no ID the pointer is null, which free accepts.
        std::free(rec.ID);
    }
}

// The IDs of a record array up to its terminator; frees the array.
std::vector<std::string> takeIds(mrProgressRec *recs) {
    std::vector<std::string> ids;
    // A record with a null ID ends the array, so no count is needed.
    for (mrProgressRec *r = recs; r->ID != nullptr; ++r) {
        ids.emplace_back(r->ID);
        std::free(r->ID);
    }
    std::free(recs);
    return ids;
}

TEST(MrProgress, RecordsOfMessages) {
    char late[] = "MRJobs: ID=b MAPPEND=1";
    char early[] = "MRJobs: ID=a MAPRUN=3 REDUCEDONE=2 ID=c REDUCEPROGRESS=7%";
    char unnumbered[] = "MRJobs: ID=skipped";
    char none[] = "Tasks: PEND=1 RUN=2 DONE=3 EXIT=4";
    char stops[] = "ID=d MSGDONE=1 ID=e";
    extMsgEnt m2{}, m1{}, mNeg{}, m0{}, m3{};
    m2.msgId = 2, m2.desc = late;
    m1.msgId = 1, m1.desc = early;
    mNeg.msgId = -1, mNeg.desc = unnumbered;
    m0.msgId = 0, m0.desc = none;
    m3.msgId = 3, m3.desc = stops;
    // The messages stand out of order, but the records come out by message number: a and c from 1,
    // b from 2, d from 3. The null entry and the one numbered -1 give nothing, nor does the text
    // of 0, which holds no ID. MSGDONE ends message 3 before its second ID.
    extMsgEnt *msgs[] = {&m3, &m2, nullptr, &mNeg, &m1, &m0};

    mrProgressRec *recs = processExternalMessage(6, msgs);
    ASSERT_NE(recs, nullptr);
    ASSERT_STREQ(recs[0].ID, "a");
    EXPECT_EQ(recs[0].MAPRUN, 3);
    EXPECT_EQ(recs[0].REDUCEDONE, 2);
    EXPECT_EQ(recs[0].REDUCEPROGRESS, 0) << "each piece fills its own record";
    ASSERT_STREQ(recs[1].ID, "c");
    EXPECT_EQ(recs[1].REDUCEPROGRESS, 7) << "the last token of a message is read";
    EXPECT_EQ(recs[2].MAPPEND, 1);
    // takeIds frees the records, so it comes after the checks that read them.
    EXPECT_EQ(takeIds(recs), (std::vector<std::string>{"a", "c", "b", "d"}));

    // Without messages the result is still an array, holding just the terminator, which the caller
    // must free.
    EXPECT_TRUE(takeIds(processExternalMessage(0, nullptr)).empty());
}

TEST(MrProgress, MessageBeyondItsRoomIsCut) {
    std::string text = "MRJobs:";
    // Each ID token starts a new record, so this one message asks for 70; r59 to r69 find no room
    // and are dropped without an error.
    for (int i = 0; i < 70; ++i) text += " ID=r" + std::to_string(i) + " PEND=1";
    extMsgEnt msg{};
    msg.desc = text.data();
    extMsgEnt *msgs[] = {&msg};
    const std::vector<std::string> ids = takeIds(processExternalMessage(1, msgs));
    ASSERT_EQ(ids.size(), 59u);  // 60 records, one the terminator
    EXPECT_EQ(ids.front(), "r0");
    EXPECT_EQ(ids.back(), "r58");
}

constexpr int NONE = -1;

// Past the estimate the two texts use different bases: what remains is counted to the limit (600 -
// 100 = 500), while the end stays at start plus estimate (1000050), both marked X. An ended job
// still gets a remaining time from its estimate, but its end is the recorded end time.
TEST(PredictedTimes, RemainingAndEndTextsByEstimateAndLimit) {
    const struct {
        int status, runTime, estimate, limit;
        const char *remain, *end;
    } cases[] = {
        {JOB_STAT_RUN, 100, 300, 600, "200sE", "1000300sE"},
        {JOB_STAT_RUN, 100, 50, 600, "500sX", "1000050sX"},
        {JOB_STAT_RUN, 100, NONE, 600, "500sL", "1000600sL"},
        {JOB_STAT_RUN, 100, NONE, NONE, "", ""},
        {JOB_STAT_RUN, -1, 300, 600, "", "1000300s"},  // run time unknown: no mark
        {JOB_STAT_PEND, 100, 300, 600, "", ""},
        {JOB_STAT_WAIT, 100, 300, 600, "", ""},
        {JOB_STAT_DONE, 100, 300, 600, "200sE", "2000000sE"},
        {JOB_STAT_EXIT, 100, NONE, NONE, "", "2000000s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.estimate));
        jobInfoRec job{};
        job.status = c.status;
        job.runTime = c.runTime;
        job.startTime = 1000000;
        job.endTime = 2000000;
        // The old content makes sure that an empty result is really written, not just left out.
        char buf[32] = "junk";
        EXPECT_EQ(formatPredictedRemainTime(buf, c.estimate, c.limit, &job), 0);
        EXPECT_STREQ(buf, c.remain);
        EXPECT_EQ(formatPredictedEndTime(buf, c.estimate, c.limit, &job), 0);
        EXPECT_STREQ(buf, c.end);
    }
}

}  // namespace
