// Tests of the custom columns' formatting rules: memory and limit texts
// with and without units, the finish time mark, remaining times, file-name
// expansion, the submission directory, the host lists and the normalised
// run limit and CPU time.
#include "cmd/vqshow/output/column_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_format.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

class ColumnRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        initSubmitJobReq(&job.submit);
        job.jobId = 123;
        job.status = JOB_STAT_RUN;
        setDisplay(&DisplayOptions::hmsFlag, 0);
        displayYear = 0;
        limitUnit = 0;
        setDisplay(&DisplayOptions::cpuFactorArg, -1);
        setDisplay(&DisplayOptions::clusterNameFlag, 0);
    }
    void TearDown() override {
        for (int row :
             {BT_ZJQ_SHORT_HOSTLIST, BT_ZJQ_VQSHOW_EXPAND_JOBID, BT_ZJQ_UNIT_FOR_JOBS_DISPLAY})
            setParam(row, nullptr);
    }
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    void hosts(std::initializer_list<const char *> names) {
        hostPtrs.clear();
        for (const char *n : names) hostPtrs.push_back(text(n));
        job.exHosts = hostPtrs.data();
        job.numExHosts = static_cast<int>(hostPtrs.size());
    }
    // The cell of a writer with a roomy buffer.
    template <typename F>
    std::string cell(F writer) {
        char buf[4096] = "";
        const int rc = writer(buf, static_cast<int>(sizeof buf));
        EXPECT_GE(rc, 0);
        EXPECT_LT(rc, static_cast<int>(sizeof buf));
        return buf;
    }

    jobInfoRec job{};
    std::deque<std::string> texts;
    std::vector<char *> hostPtrs;
};

TEST_F(ColumnRulesTest, MemoryTextsByUnitAndLimitsUnit) {
    struct Case {
        memColumnKind kind;
        int value;
        int unit;
        int limits;
        const char *expected;
    } cases[] = {
        {MEM_CURRENT, 512, 0, 0, "512 Kbytes"},
        {MEM_CURRENT, 1024, 0, 0, "1024 Kbytes"},
        {MEM_CURRENT, 3072, 0, 0, "3 Mbytes"},
        {MEM_CURRENT, 3072, 8, 0, "3 M"},
        {MEM_CURRENT, 10240, 3, 0, "0.01 G"},
        {MEM_CURRENT, 1536, 0, 0, "1 Mbytes"},  // current usage truncates
        {MEM_MAX, 1536, 0, 0, "2 Mbytes"},      // maximum rounds
        {MEM_AVG, 1536, 8, 0, "2 M"},
        {MEM_SWAP, 0, 0, 0, "0 Kbytes"},
        // Values stored in MB are scaled and cut to one decimal.
        {MEM_CURRENT, 1536, 0, 2, "1.5 Gbytes"},
        {MEM_CURRENT, 1536, 8, 2, "1.5 G"},
        {MEM_CURRENT, 1536, 3, 2, "1.5 G"},
    };
    job.cpuTime = 10;
    for (const Case &c : cases) {
        limitUnit = c.limits;
        job.runRusage.mem = job.runRusage.swap = c.value;
        job.maxMem = job.avgMem = c.value;
        EXPECT_EQ(cell([&](char *b, int s) { return putMemValue(&job, c.kind, c.unit, b, s); }),
                  c.expected)
            << c.value << " unit " << c.unit << " limits " << c.limits;
    }
}

TEST_F(ColumnRulesTest, ColumnUnitIsTheWrittenOneElseTheDisplayDefault) {
    struct Case {
        int written;  // -1: no column at all
        const char *defaultUnit;
        int unit;
    };
    const Case cases[] = {
        {3, nullptr, 3}, {3, "MB", 3}, {8, "K", 8}, {0, "MB", 2},  {0, "S", 8},
        {0, nullptr, 0}, {0, "kb", 0}, {0, "", 0},  {-1, "TB", 4}, {-1, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.written) + " " + (c.defaultUnit ? c.defaultUnit : "none"));
        setParam(BT_ZJQ_UNIT_FOR_JOBS_DISPLAY, c.defaultUnit);
        flexOutputColumn column{};
        column.unit = c.written;
        EXPECT_EQ(columnUnit(c.written < 0 ? nullptr : &column), c.unit);
    }
}

TEST_F(ColumnRulesTest, MemoryShownOnlyForJobsThatHaveIt) {
    job.runRusage.mem = 512;
    job.maxMem = 512;
    struct Case {
        int status;
        float cpu;
        memColumnKind kind;
        bool shown;
    } cases[] = {
        {JOB_STAT_RUN, 0, MEM_CURRENT, true},
        {JOB_STAT_USUSP, 0, MEM_CURRENT, true},
        {JOB_STAT_PEND, 0, MEM_CURRENT, false},
        {JOB_STAT_DONE, 5, MEM_CURRENT, false},
        {JOB_STAT_RUN | 0x200, 0, MEM_CURRENT, false},  // exact status words only
        {JOB_STAT_DONE, 5, MEM_MAX, true},
        {JOB_STAT_DONE, 0, MEM_MAX, false},
        {JOB_STAT_PEND, 5, MEM_MAX, false},
        {JOB_STAT_RUN | 0x200, 0, MEM_MAX, true},
    };
    for (const Case &c : cases) {
        job.status = c.status;
        job.cpuTime = c.cpu;
        const std::string got =
            cell([&](char *b, int s) { return putMemValue(&job, c.kind, 0, b, s); });
        EXPECT_EQ(!got.empty(), c.shown) << "status " << c.status << " kind " << c.kind;
    }
    job.status = JOB_STAT_RUN;
    job.runRusage.mem = -1;
    EXPECT_EQ(cell([&](char *b, int s) { return putMemValue(&job, MEM_CURRENT, 0, b, s); }), "");
}

TEST_F(ColumnRulesTest, LimitTexts) {
    keyVal hard{text("HARD_RLIMITS_RSS"), text("Y")};
    struct Case {
        limitColumnKind kind;
        int a;
        long long b;
        int unit;
        int limits;
        bool hardKey;
        const char *expected;
    } cases[] = {
        {LIMIT_CORE, -1, -1, 0, 0, false, ""},
        {LIMIT_CORE, -1, -1, 3, 0, false, "0 G"},
        {LIMIT_CORE, 0, -1, 0, 0, false, "0 K"},
        {LIMIT_CORE, -1, 4096, 0, 0, false, "4096 K"},
        {LIMIT_MEM, 2048, -1, 0, 0, true, "2048 K!"},
        {LIMIT_MEM, 2048, -1, 0, 0, false, "2048 K"},
        {LIMIT_MEM, 2048, -1, 2, 0, true, "2 M!"},
        {LIMIT_MEM, 2048, -1, 0, 2, false, "2 G"},
        {LIMIT_MEM, -1, 3072, 0, 2, false, "3 G"},
        {LIMIT_SWAP, 0, -1, 0, 0, false, ""},  // swap: 0 is no limit
        {LIMIT_SWAP, 0, -1, 3, 0, false, "0 G"},
        {LIMIT_SWAP, 1536, -1, 0, 2, false, "1.5 G"},
        {LIMIT_SWAP, 512, -1, 0, 0, false, "512 K"},
        {LIMIT_STACK, 0, 0, 0, 0, false, ""},
        {LIMIT_STACK, 8192, -1, 0, 0, false, "8192 K"},
        {LIMIT_STACK, 8192, -1, 0, 1, false, "8 M"},
    };
    for (const Case &c : cases) {
        const int index[] = {ZQV_RLIMIT_CORE, ZQV_RLIMIT_RSS, ZQV_RLIMIT_SWAP, ZQV_RLIMIT_STACK};
        limitUnit = c.limits;
        job.submit.rLimits[index[c.kind]] = c.a;
        job.submit.rLimits64[index[c.kind]] = c.b;
        job.ext.sigExt.kvs = c.hardKey ? &hard : nullptr;
        job.ext.sigExt.numkvs = c.hardKey ? 1 : 0;
        EXPECT_EQ(cell([&](char *b, int s) { return putLimitValue(&job, c.kind, c.unit, b, s); }),
                  c.expected)
            << "kind " << c.kind << " a " << c.a << " b " << c.b << " unit " << c.unit;
    }
}

TEST_F(ColumnRulesTest, FinishTimeMarks) {
    const std::string start1h = formatJobTime(T0 + 3600);
    const std::string start2h = formatJobTime(T0 + 7200);
    const std::string start120 = formatJobTime(T0 + 120);
    struct Case {
        int estimate;
        int limit;
        int runTime;
        std::string expected;
    } cases[] = {
        {3600, 120, 100, start120 + " L"},
        {3600, 7200, 100, start1h + " E"},
        {3600, 7200, 4000, start1h + " X"},
        {-1, 7200, 100, start2h + " L"},
        {-1, -1, 100, ""},
    };
    job.startTime = T0;
    for (const Case &c : cases) {
        job.submit.runtimeEstimation = c.estimate;
        job.submit.rLimits[ZQV_RLIMIT_RUN] = c.limit;
        job.runTime = c.runTime;
        EXPECT_EQ(cell([&](char *b, int s) { return putFinishTime(&job, b, s); }), c.expected)
            << c.estimate << " " << c.limit << " " << c.runTime;
    }
    // A finished job shows its end time.
    job.status = JOB_STAT_DONE;
    job.endTime = T0 + 50;
    job.submit.runtimeEstimation = -1;
    job.submit.rLimits[ZQV_RLIMIT_RUN] = -1;
    EXPECT_EQ(cell([&](char *b, int s) { return putFinishTime(&job, b, s); }),
              formatJobTime(T0 + 50));
}

TEST_F(ColumnRulesTest, TimeStampWithAndWithoutYear) {
    EXPECT_STREQ(formatJobTime(T0), "Dec 15 10:00");
    displayYear = 1;
    EXPECT_STREQ(formatJobTime(T0), "Dec 15 10:00:00 2026");
}

// The stamp written without formatted printing is the text of the general
// time formatter (asctime's layout) in every zone and at every time: one-
// and two-digit days, each month, the hours around a change of daylight
// saving time (a half-hour one too), zones off the hour, the epoch, times
// before it, and years outside four digits, which the general formatter
// writes.
TEST_F(ColumnRulesTest, TimeStampIsTheGeneralTimeText) {
    const std::int64_t times[] = {
        0,          -1,         -86400 * 365LL * 30, T0,           T0 + 59,      1709251199,
        1709856000, 1710054000, 1710057600,          1710061199,   1730613600,   1730617200,
        1727539200, 1743263999, 1743264000,          253402300799, 253402300800, -62135596801,
        951782400,  1000000000};
    for (const char *zone : {"UTC", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (const int year : {0, 1}) {
            displayYear = year;
            for (std::int64_t t : times) {
                const time_t when = static_cast<time_t>(t);
                const std::string expected = getTimeText(0, year ? 2 : 4, &when);
                EXPECT_EQ(formatJobTime(t), expected) << zone << " " << t << " year " << year;
                // Written in a cell's room (in place) and in buffers too small
                // for any stamp (from a copy): putCellText's text and result.
                for (const int size : {4096, 81, 80, 13, 5}) {
                    std::vector<char> got(static_cast<size_t>(size), '#');
                    std::vector<char> want(got);
                    EXPECT_EQ(putJobTime(got.data(), size, t),
                              putCellText(want.data(), size, expected.c_str(), expected.size()))
                        << size;
                    EXPECT_STREQ(got.data(), want.data()) << size;
                }
            }
            // Every day of a leap year, at a time that moves through the
            // hours.
            for (std::int64_t day = 0; day < 366; ++day) {
                const std::int64_t t = 1704067200 + day * 86400 + day * 3599 % 86400;
                const time_t when = static_cast<time_t>(t);
                ASSERT_EQ(formatJobTime(t), std::string(getTimeText(0, year ? 2 : 4, &when)))
                    << zone << " " << t << " year " << year;
            }
            // Times in order through three hours around a change of daylight
            // saving time: most lie in the hour the time before kept.
            for (std::int64_t t = 1710054000 - 3600; t < 1710054000 + 7200; t += 7) {
                const time_t when = static_cast<time_t>(t);
                ASSERT_EQ(formatJobTime(t), std::string(getTimeText(0, year ? 2 : 4, &when)))
                    << zone << " " << t << " year " << year;
            }
        }
    }
}

// The stamp text that keeps its minute is the general time text of every
// time, whatever came before it: times of one minute and across minutes,
// hours and a change of daylight saving time, the year display turned on
// and off between two times, and zones whose hours start at the same
// instants changed between two times of one minute.
TEST_F(ColumnRulesTest, KeptMinuteTextIsTheGeneralTimeText) {
    const auto check = [](std::int64_t t, const char *what) {
        const time_t when = static_cast<time_t>(t);
        const std::string expected = getTimeText(0, displayYear ? 2 : 4, &when);
        std::size_t n = 0;
        const char *text = jobTimeText(t, &n);
        ASSERT_EQ(std::string(text, n), expected) << what << " " << t << " year " << displayYear;
        ASSERT_EQ(std::strlen(text), n);
    };
    for (const char *zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (std::int64_t t = 1710054000 - 3700; t < 1710054000 + 7300; t += 13) {
            displayYear = (t / 13) % 5 == 0 ? 1 : 0;
            check(t, zone);
            check(t + 1, zone);
            check(t, zone);
        }
    }
    // UTC and one hour east of it: the same hours, other stamps.
    displayYear = 1;
    for (const char *zone : {"UTC", "Etc/GMT-1", "UTC", "Etc/GMT-1"}) {
        setenv("TZ", zone, 1);
        tzset();
        check(T0 + 5, zone);
        check(T0 + 6, zone);
        // A time of another hour keeps that hour for the same zone.
        check(T0 - 4000, zone);
    }
    displayYear = 0;
}

TEST_F(ColumnRulesTest, RemainingAndDurationTexts) {
    struct Case {
        const char *limit;
        long used;
        int hms;
        const char *expected;
    } cases[] = {
        {"600", 900, 0, "-300"},     {"600", 900, 1, "-00:05:00"}, {"600", 100, 0, "500"},
        {"600", 100, 1, "00:08:20"}, {nullptr, 100, 0, ""},        {"0", 100, 1, ""},
    };
    for (const Case &c : cases) {
        setDisplay(&DisplayOptions::hmsFlag, c.hms);
        EXPECT_EQ(cell([&](char *b, int s) { return putRemainTime(b, s, c.limit, c.used); }),
                  c.expected);
    }
    // A duration keeps the length of its first text as its result.
    setDisplay(&DisplayOptions::hmsFlag, 1);
    char buf[64];
    EXPECT_EQ(putDuration(buf, sizeof buf, "%ld second(s)", 3725), 14);
    EXPECT_STREQ(buf, "01:02:05");
    // Too small a buffer asks for the room of the first text.
    char small[4];
    EXPECT_EQ(putDuration(small, sizeof small, "%ld", 12345), 6);
}

TEST_F(ColumnRulesTest, FileNamesExpandJobIds) {
    packJobId64(&job.jobId, 123, 4);
    char buf[256];
    EXPECT_EQ(getExpandFileInfo(&job, buf, "out.%J.%I", sizeof buf), 9);
    EXPECT_STREQ(buf, "out.%J.%I");
    setParam(BT_ZJQ_VQSHOW_EXPAND_JOBID, "Y");
    EXPECT_EQ(getExpandFileInfo(&job, buf, "out.%J.%I", sizeof buf), 9);
    EXPECT_STREQ(buf, "out.123.4");
    EXPECT_EQ(getExpandFileInfo(&job, buf, "%J%J/%I", sizeof buf), 8);
    EXPECT_STREQ(buf, "123123/4");
    // A name longer than the buffer is reported by the size it needs, and
    // the second call with that size gets the whole expansion.
    const std::string longName = std::string(300, 'x') + ".%J";
    const int need = getExpandFileInfo(&job, buf, longName.c_str(), sizeof buf);
    EXPECT_EQ(need, 300 + 4 + 1);
    std::vector<char> big(static_cast<size_t>(need));
    EXPECT_EQ(getExpandFileInfo(&job, big.data(), longName.c_str(), need), need - 1);
    EXPECT_EQ(std::string(big.data()), std::string(300, 'x') + ".123");
}

TEST_F(ColumnRulesTest, ReplaceStringStopsAtItsBound) {
    struct Case {
        const char *text;
        int size;
        const char *expected;
    } cases[] = {
        {"a%Jb%Jc", 64, "a12345b12345c"},
        {"a%Jb%Jc", 11, "a12345b%Jc"},   // the second would not fit; the rest does
        {"a%Jb%Jcdefgh", 10, "a12345"},  // neither the second nor the rest fits
        {"none", 8, "none"},
    };
    for (const Case &c : cases) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        replaceString(buf, "%J", "12345", c.size);
        EXPECT_STREQ(buf, c.expected) << c.text << " in " << c.size;
    }
}

TEST_F(ColumnRulesTest, SubmissionDirectory) {
    struct Case {
        const char *full;
        const char *shortForm;
        int flags;
        const char *expected;
    } cases[] = {
        {"C:\\work", nullptr, 0, "C:\\work"},
        {"/abs/dir", "x", 0, "/abs/dir"},
        {nullptr, "proj/a", 0, "$HOME/proj/a"},
        {nullptr, "", 0, "$HOME"},
        {nullptr, nullptr, 0, "$HOME"},
        {"/abs/dir", nullptr, 0x2, ""},
        {"\\\\share\\d", nullptr, 0, "\\\\share\\d"},
    };
    for (const Case &c : cases) {
        job.subCwdPath = c.full != nullptr ? text(c.full) : nullptr;
        job.cwd = c.shortForm != nullptr ? text(c.shortForm) : nullptr;
        job.infoFlags = c.flags;
        EXPECT_EQ(cell([&](char *b, int s) { return putSubmitCwd(&job, b, s); }), c.expected);
    }
}

TEST_F(ColumnRulesTest, HostLists) {
    hosts({"a", "a", "b"});
    auto all = [&] {
        return std::vector<std::string>{
            cell([&](char *b, int s) { return putFirstHost(&job, b, s); }),
            cell([&](char *b, int s) { return putExecHost(&job, b, s); }),
            cell([&](char *b, int s) { return putNumExecHosts(&job, b, s); }),
            cell([&](char *b, int s) { return putSlots(&job, b, s); }),
        };
    };
    EXPECT_EQ(all(), (std::vector<std::string>{"a", "a:a:b", "2", "3"}));
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    EXPECT_EQ(all(), (std::vector<std::string>{"a", "2*a:1*b", "2", "3"}));
    job.status = JOB_STAT_PEND;
    EXPECT_EQ(all(), (std::vector<std::string>{"", "", "", ""}));

    // A one-entry list is never compressed.
    job.status = JOB_STAT_RUN;
    hosts({"solo"});
    EXPECT_EQ(cell([&](char *b, int s) { return putExecHost(&job, b, s); }), "solo");

    // The exec_host text asks for more room when it does not fit.
    hosts({"hostnumberone", "hostnumbertwo"});
    setParam(BT_ZJQ_SHORT_HOSTLIST, nullptr);
    char small[8];
    EXPECT_EQ(putExecHost(&job, small, sizeof small), 28);
    // Cut as snprintf cuts it, at every room around the pieces' ends.
    const std::string whole = "hostnumberone:hostnumbertwo";
    for (int size = 1; size <= 30; ++size) {
        char buf[32];
        std::memset(buf, 'X', sizeof buf);
        const int rc = putExecHost(&job, buf, size);
        EXPECT_EQ(rc, size > 27 ? 27 : 28) << size;
        EXPECT_EQ(std::string(buf), whole.substr(0, static_cast<size_t>(size - 1))) << size;
        EXPECT_EQ(buf[size], 'X') << size;
    }
    // An empty first host keeps the others; an empty list is the dash.
    hosts({"", "b"});
    EXPECT_EQ(cell([&](char *b, int s) { return putExecHost(&job, b, s); }), ":b");
    hosts({""});
    EXPECT_EQ(cell([&](char *b, int s) { return putExecHost(&job, b, s); }), "   -   ");
}

TEST_F(ColumnRulesTest, AllocatedSlotsAndSubmissionHost) {
    char *slots[] = {text("x"), text("x"), text("y")};
    job.allocSlots = slots;
    job.numAllocSlots = 3;
    EXPECT_EQ(cell([&](char *b, int s) { return putAllocSlot(&job, b, s); }), "x:x:y");
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    EXPECT_EQ(cell([&](char *b, int s) { return putAllocSlot(&job, b, s); }), "2*x:1*y");
    job.numAllocSlots = 0;
    EXPECT_EQ(cell([&](char *b, int s) { return putAllocSlot(&job, b, s); }), "");

    job.fromHost = text("sub@far");
    EXPECT_EQ(cell([&](char *b, int s) { return putFromHost(&job, b, s); }), "sub@far");
}

TEST_F(ColumnRulesTest, RunLimitAndCpuTimeWithoutNormalisation) {
    job.submit.rLimits[ZQV_RLIMIT_RUN] = 5400;
    EXPECT_EQ(cell([&](char *b, int s) { return putRunLimit(&job, b, s); }), "90.0");
    job.submit.hostSpec = text("hostm");
    addIdValuePair(&job.submit.submitExt, 1021, "N");
    EXPECT_EQ(cell([&](char *b, int s) { return putRunLimit(&job, b, s); }), "90.0/hostm");
    setDisplay(&DisplayOptions::hmsFlag, 1);
    char buf[64];
    EXPECT_EQ(putRunLimit(&job, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "01:30:00/hostm");
    freeIdValueList(&job.submit.submitExt);
    setDisplay(&DisplayOptions::hmsFlag, 0);
    job.submit.rLimits[ZQV_RLIMIT_RUN] = -1;
    EXPECT_EQ(cell([&](char *b, int s) { return putRunLimit(&job, b, s); }), "");

    // cpu_used: the CPU time of a finished job, the usage seconds of a
    // running one.
    hosts({"a"});
    job.status = JOB_STAT_DONE;
    job.cpuTime = 59.5f;
    EXPECT_EQ(cell([&](char *b, int s) { return putCpuUsed(&job, b, s); }), "59.5 second(s)");
    setDisplay(&DisplayOptions::hmsFlag, 1);
    EXPECT_EQ(cell([&](char *b, int s) { return putCpuUsed(&job, b, s); }), "00:01:00");
    setDisplay(&DisplayOptions::hmsFlag, 0);
    job.status = JOB_STAT_RUN;
    job.runRusage.utime = 10;
    job.runRusage.stime = 3;
    EXPECT_EQ(cell([&](char *b, int s) { return putCpuUsed(&job, b, s); }), "13 second(s)");
    job.runRusage.utime = job.runRusage.stime = 0;
    EXPECT_EQ(cell([&](char *b, int s) { return putCpuUsed(&job, b, s); }), "");

    job.submit.runtimeEstimation = 3725;
    EXPECT_EQ(cell([&](char *b, int s) { return putEstimatedRunTime(&job, b, s); }), "3725");
    setDisplay(&DisplayOptions::hmsFlag, 1);
    EXPECT_EQ(cell([&](char *b, int s) { return putEstimatedRunTime(&job, b, s); }), "01:02:05");
    job.submit.runtimeEstimation = -1;
    EXPECT_EQ(cell([&](char *b, int s) { return putEstimatedRunTime(&job, b, s); }), "");
}

}  // namespace
