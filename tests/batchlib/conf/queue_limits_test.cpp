// Queue limit values: CPU and run times with their host specification and
// CPU factor, default and maximum pairs, task limits and the extendable run
// limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queue_limits.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_read.h"

namespace {

// What a 64-bit limit holds when it was not given or was refused.
constexpr std::int64_t kNoLimit = INT64_MAX;
// Positions of the CPU and run limits in defaultLimits64 and maxLimits64.
constexpr int kCpu = 0;
constexpr int kRun = 9;

// The hosts the fastest-host search sees, with their CPU factors.
void useHosts(const std::vector<std::pair<std::string, float>> &hosts) {
    // Call this after the FakeCluster is made and before the file is read, as the tests below do.
    // The helper returns void because the ASSERT macros leave the function with a plain return.
    ASSERT_EQ(handleHostMem(), 0);
    for (const auto &[name, factor] : hosts) {
        hostInfoEnt h;
        initHostInfoEnt(&h);
        // h.host takes a writable char pointer and name is const, so the name is copied into a
        // buffer that outlives the addHost call.
        std::string buffer = name;
        h.host = buffer.data();
        h.cpuFactor = factor;
        ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    }
}

// One settings text with its outcome. An empty message means that the read must end with no error
// code at all.
struct LimitCase {
    const char *settings;  // one line each
    // A function rather than an expected number, because rows look at different fields, and some
    // at two of them.
    std::function<void(const queueInfoEnt &)> check;
    std::string message;  // the whole line, "{F}" the file and "{L}" the End line
};

// With this option the times become seconds without a CPU factor, so 60 gives 3600. A pair is
// default then maximum, and a default above the maximum is lowered to it: 90 60 gives 3600 for
// both. The hours:minutes rows meet the same top as plain minutes: 596523:14 is 35791394 minutes
// or 2147483640 seconds, and one minute more is refused. Surplus values are reported but do not
// spoil the ones before them.
TEST(QueueCpuAndRunLimits, TimesAsWrittenWithOptionBit8) {
    const std::string at = "do_Queues: File {F} in section Queue at line {L}: ";
    // The two wordings differ by "ending", yet both carry the number of the End line.
    const std::string ending = "do_Queues: File {F} in section Queue ending at line {L}: ";
    const std::vector<LimitCase> cases = {
        {"CPULIMIT = 60\n",
         [](auto &q) {
             EXPECT_EQ(q.maxLimits64[kCpu], 3600);
             EXPECT_EQ(q.defaultLimits64[kCpu], kNoLimit);
         },
         ""},
        {"CPULIMIT = 30 60\n",
         [](auto &q) {
             EXPECT_EQ(q.defaultLimits64[kCpu], 1800);
             EXPECT_EQ(q.maxLimits64[kCpu], 3600);
         },
         ""},
        {"CPULIMIT = 90 60\n",
         [](auto &q) {
             EXPECT_EQ(q.defaultLimits64[kCpu], 3600);
             EXPECT_EQ(q.maxLimits64[kCpu], 3600);
         },
         at + "The default CPULIMIT 5400 should not be greater than the max CPULIMIT 3600; "
              "ignoring the default CPULIMIT and using max CPULIMIT also as default CPULIMIT"},
        {"RUNLIMIT = 1:30\n", [](auto &q) { EXPECT_EQ(q.maxLimits64[kRun], 5400); }, ""},
        {"RUNLIMIT = 596523:14\n", [](auto &q) { EXPECT_EQ(q.maxLimits64[kRun], 2147483640); }, ""},
        // Hours and minutes whose seconds a 32-bit number cannot hold.
        {"RUNLIMIT = 596523:15\n", [](auto &q) { EXPECT_EQ(q.maxLimits64[kRun], kNoLimit); },
         at + "Value <596523:15> of RUNLIMIT is not an integer between 0 and 35791394; ignored."},
        {"RUNLIMIT = 596524:0\n", [](auto &q) { EXPECT_EQ(q.maxLimits64[kRun], kNoLimit); },
         at + "Value <596524:0> of RUNLIMIT is not an integer between 0 and 35791394; ignored."},
        {"RUNLIMIT = 1:x\n", [](auto &q) { EXPECT_EQ(q.maxLimits64[kRun], kNoLimit); },
         at + "Value <x> of RUNLIMIT is not an integer between 0 and 35791394; ignored."},
        {"CPULIMIT = 35791395\n", [](auto &q) { EXPECT_EQ(q.maxLimits64[kCpu], kNoLimit); },
         at + "Value <35791395> of CPULIMIT is not an integer between 0 and 35791394; ignored."},
        {"CPULIMIT = 1 2 3  4\n",
         [](auto &q) {
             EXPECT_EQ(q.defaultLimits64[kCpu], 60);
             EXPECT_EQ(q.maxLimits64[kCpu], 120);
         },
         ending + "CPULIMIT for queue has extra parameters: 3  4; These parameters will be "
                  "ignored."},
        {"ESTIMATED_RUNTIME = 30 40\n", [](auto &q) { EXPECT_EQ(q.estimatedRuntime, 1800); },
         ending + "ESTIMATED_RUNTIME for queue has extra parameters: 40; These parameters will be "
                  "ignored."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string settings = c.settings;
        FakeCluster cluster;
        // The read goes through a whole queues file, so these rows also cover how the limits reach
        // the finished record.
        const QueueRead r = readQueueFile(namedQueue("q", settings), 0x8, &cluster);
        ASSERT_EQ(r.count(), 1) << r.errors();
        c.check(r.result->queues[0]);
        if (c.message.empty()) {
            EXPECT_EQ(r.error, 0) << r.errors();
            continue;
        }
        std::string expected = c.message;
        // Two lines come before the settings and the End line follows them. One setting therefore
        // gives 3 + 1 = 4.
        const int endLine =
            3 + static_cast<int>(std::count(settings.begin(), settings.end(), '\n'));
        // Both marks are three characters long. They are present in every non-empty message, since
        // each is built from one of the two prefixes above; std::string::replace would throw if
        // find came back empty-handed.
        expected.replace(expected.find("{F}"), 3, r.file);
        expected.replace(expected.find("{L}"), 3, std::to_string(endLine));
        EXPECT_EQ(r.error, 98);
        EXPECT_TRUE(r.logged(LOG_ERR, expected)) << expected << "\n" << r.errors();
    }
}

// CPULIMIT and RUNLIMIT share one hostSpec per queue. The second, different name is reported and
// dropped, and hostA stays even though the cluster has no such host.
TEST(QueueCpuAndRunLimits, FirstHostSpecificationMetStays) {
    // Without reader options nothing is looked up: the text stays as written.
    FakeCluster cluster;
    const QueueRead r =
        readQueueFile(namedQueue("q", "CPULIMIT = 10/hostA\nRUNLIMIT = 20/hostB\n"), 0, &cluster);
    ASSERT_EQ(r.count(), 1) << r.errors();
    EXPECT_STREQ(r.result->queues[0].hostSpec, "hostA");
    EXPECT_EQ(r.error, 98);
    EXPECT_TRUE(r.logged(LOG_ERR, "do_Queues: File " + r.file +
                                      " in section Queue at line 5: host_spec for RUNLIMIT is "
                                      "multiply defined; ignoring <hostB> and retaining last "
                                      "host_spec <hostA>"))
        << r.errors();
}

// The time is multiplied by the CPU factor of the chosen host, and that host's name goes into
// hostSpec. Ten minutes are 600 seconds, so a factor of 2.5 gives 1500. With 0.001 the product is
// 0.6, which must come out as 1 and not as a limit of 0. For the unknown host the fastest one
// steps in, and 600 * 2.0 gives 1200.
TEST(QueueCpuAndRunLimits, NormalisedByTheFastestHost) {
    const struct {
        std::vector<std::pair<std::string, float>> hosts;
        const char *settings;
        std::int64_t maxCpu;
        const char *spec;
        const char *message;  // a line the read must log, or empty
    } cases[] = {
        // An undefined factor is no speed; the first of equals wins.
        {{{"h0", 2147483648.0f}, {"h1", 1.0f}, {"h2", 2.5f}, {"h3", 2.5f}},
         "CPULIMIT = 10\n",
         1500,
         "h2",
         ""},
        {{{"tiny", 0.001f}}, "CPULIMIT = 10\n", 1, "tiny", ""},
        {{{"h2", 2.0f}},
         "CPULIMIT = 35791394\n",
         kNoLimit,
         "h2",
         "The max CPULIMIT(35791394) multiplied by CPUFACTOR(2.0) cannot exceed 35791394; "
         "ignored"},
        {{{"h2", 2.0f}},
         "CPULIMIT = 10/nosuch\n",
         1200,
         "h2",
         "Invalid host_spec <nosuch>; ignored"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        FakeCluster cluster;
        useHosts(c.hosts);
        const QueueRead r = readQueueFile(namedQueue("q", c.settings), 0x5, &cluster);
        ASSERT_EQ(r.count(), 1) << r.errors();
        const queueInfoEnt &q = r.result->queues[0];
        // In the overflow row the limit is dropped, yet the next check still expects h2 as the
        // host specification.
        EXPECT_EQ(q.maxLimits64[kCpu], c.maxCpu);
        EXPECT_STREQ(q.hostSpec, c.spec);
        if (c.message[0] != '\0') {
            // Looks for part of a line, since the messages in the table leave out the file and
            // line number.
            EXPECT_TRUE(r.saw(c.message)) << r.errors();
        }
    }
}

// Neither option value brings in a factor, although h1 is known with 3.0. All the times are then
// given up instead of being stored unscaled, unlike with option 0x8 above, which keeps them as
// written.
TEST(QueueCpuAndRunLimits, WithoutACpuFactorTheTimesAreDropped) {
    for (int options : {0, 0x4}) {
        SCOPED_TRACE(options);
        FakeCluster cluster;
        useHosts({{"h1", 3.0f}});
        const QueueRead r = readQueueFile(
            namedQueue("q", "CPULIMIT = 5 10\nRUNLIMIT = 20\nESTIMATED_RUNTIME = 7\n"), options,
            &cluster);
        ASSERT_EQ(r.count(), 1) << r.errors();
        const queueInfoEnt &q = r.result->queues[0];
        EXPECT_EQ(q.maxLimits64[kCpu], kNoLimit);
        EXPECT_EQ(q.defaultLimits64[kCpu], kNoLimit);
        EXPECT_EQ(q.maxLimits64[kRun], kNoLimit);
        // The estimated run time marks "not set" with -1, not with kNoLimit as the limits do.
        EXPECT_EQ(q.estimatedRuntime, -1);
        EXPECT_EQ(q.hostSpec, nullptr);
    }
}

// One value is the maximum, two are default then maximum, and a third is ignored without a
// message. A refused default does not cost the maximum: "x 4" still gives 4. A default above the
// maximum is replaced by it, so "5 3" gives 3 and 3.
TEST(QueueLimitPairs, DefaultAndMaximum) {
    const struct {
        const char *value;
        std::int64_t def;
        std::int64_t max;
        const char *message;  // after "do_Queues: File f in section Queue at line 5: "
    } cases[] = {
        {"4", kNoLimit, 4, ""},
        {"1 2 3", 1, 2, ""},
        {"0", kNoLimit, kNoLimit,
         "Maximum value <0> of MEMLIMIT is not an integer between 0 and 9223372036854775807; "
         "ignored."},
        {"x 4", kNoLimit, 4,
         "Default value <x> of MEMLIMIT is not an integer between 0 and 9223372036854775807; "
         "ignored."},
        {"5 3", 3, 3,
         "The default MEMLIMIT 5 should not be greater than the max 3; ignoring the default and "
         "using max value also as default MEMLIMIT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // A copy, because sectKey takes a writable char pointer.
        std::string value = c.value;
        sectKey entry{"MEMLIMIT", value.data(), 0};
        // Both start without a limit, so a refused value shows as kNoLimit left in place.
        std::int64_t def = kNoLimit;
        std::int64_t max = kNoLimit;
        LogCapture capture;
        zjqerrno = 0;
        // The return value is 0 for refused values as well; what was refused shows in def, max,
        // the log and zjqerrno.
        EXPECT_EQ(parseDefaultMaxLimit(&entry, &def, &max, "f", 5, "do_Queues"), 0);
        EXPECT_EQ(def, c.def);
        EXPECT_EQ(max, c.max);
        if (c.message[0] == '\0') {
            EXPECT_TRUE(LogCapture::lines().empty());
        } else {
            ASSERT_FALSE(LogCapture::lines().empty());
            // Compared in full, unlike the checks that search for part of a line.
            EXPECT_EQ(LogCapture::lines().back().second,
                      std::string("do_Queues: File f in section Queue at line 5: ") + c.message);
            EXPECT_EQ(zjqerrno, 98);
        }
    }
}

// One value is the maximum, with minimum and default both 1. Two are minimum and maximum, and the
// default takes the minimum: "2 8" gives 2, 2, 8. Three are minimum, default and maximum. Text
// from # on is ignored, and an empty value is accepted but sets nothing. Unlike the pairs above, a
// refused value leaves all three fields untouched instead of saving the usable part.
TEST(QueueTaskLimits, MinimumDefaultMaximum) {
    const struct {
        const char *text;
        int rc;
        int min, def, max;
        const char *message;  // after "do_Queues: File f in section Queue ending at line 5: "
    } cases[] = {
        {"4", 1, 1, 1, 4, ""},
        {"2 8", 1, 2, 2, 8, ""},
        {"2 4 8", 1, 2, 4, 8, ""},
        {"3 # three at most", 1, 1, 1, 3, ""},
        {"", 1, INT_MAX, INT_MAX, INT_MAX, ""},
        {"8 4", 0, INT_MAX, INT_MAX, INT_MAX,
         "TASKLIMIT values <8 4> are not valid; ignored. TASKLIMIT values must satisfy the "
         "following condition: 1 <= minimum <= maximum"},
        {"2 1 3", 0, INT_MAX, INT_MAX, INT_MAX,
         "TASKLIMIT value <2 1 3> is not valid; ignored. TASKLIMIT values must satisfy the "
         "following condition: 1 <= minimum <= default <= maximum"},
        {"1 2 3 4", 0, INT_MAX, INT_MAX, INT_MAX,
         "TASKLIMIT has too many parameters; ignored. TASKLIMIT=[minimum [default]] maximum"},
        {"0", 0, INT_MAX, INT_MAX, INT_MAX,
         "TASKLIMIT value <0> is not a positive integer; ignored"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        queueInfoEnt q;
        initQueueInfoEnt(&q);
        LogCapture capture;
        // 1 stands for accepted and 0 for refused.
        EXPECT_EQ(parseTaskLimit(c.text, &q, "f", 5, "do_Queues"), c.rc);
        EXPECT_EQ(q.minProcLimit, c.min);
        EXPECT_EQ(q.defProcLimit, c.def);
        EXPECT_EQ(q.procLimit, c.max);
        if (c.message[0] == '\0')
            EXPECT_TRUE(LogCapture::lines().empty());
        else
            EXPECT_TRUE(LogCapture::saw(
                std::string("do_Queues: File f in section Queue ending at line 5: ") + c.message));
    }
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    // A null text has a result of its own, -1, so a caller can tell it from an empty value, which
    // gives 1.
    EXPECT_EQ(parseTaskLimit(nullptr, &q, "f", 5, "do_Queues"), -1);
}

// An accepted value is stored rewritten, not as typed: section names in capitals, a fixed order,
// REQUEUE as 0 or 1, and GRACE[0] and REQUEUE[0] filled in when missing. A repeated section takes
// its last value, so BASE[1] BASE[525600] stores 525600. BASE and INCREMENT are required, and one
// bad section refuses the whole parameter.
TEST(QueueExtendableRunLimit, SectionsIntoTheKeyValueList) {
    const struct {
        const char *value;
        const char *stored;   // null: refused
        const char *message;  // after the frame of the End line (4)
    } cases[] = {
        {"BASE[60] INCREMENT[30]", "BASE[60] INCREMENT[30] GRACE[0] REQUEUE[0]", ""},
        {"base[60] increment[30] requeue[y] grace[180]",
         "BASE[60] INCREMENT[30] GRACE[180] REQUEUE[1]", ""},
        {"BASE[1] BASE[525600] INCREMENT[1]", "BASE[525600] INCREMENT[1] GRACE[0] REQUEUE[0]", ""},
        {"BASE[60]", nullptr,
         "The EXTENDABLE_RUNLIMIT parameter requires the INCREMENT section to be specified. "
         "Ignoring EXTENDABLE_RUNLIMIT for this queue."},
        {"INCREMENT[5]", nullptr,
         "The EXTENDABLE_RUNLIMIT parameter requires the BASE section to be specified. Ignoring "
         "EXTENDABLE_RUNLIMIT for this queue."},
        {"BASE[0] INCREMENT[5]", nullptr,
         "BASE value <0> must be an integer in the range 1 to 525600 minutes. Ignoring "
         "EXTENDABLE_RUNLIMIT for this queue."},
        {"BASE[5] INCREMENT[525601]", nullptr,
         "INCREMENT value <525601> must be an integer in the range 1 to 525600 minutes. Ignoring "
         "EXTENDABLE_RUNLIMIT for this queue."},
        {"BASE[5] INCREMENT[5] GRACE[181]", nullptr,
         "GRACE value <181> must be an integer in the range 0 to 180 minutes. Ignoring "
         "EXTENDABLE_RUNLIMIT for this queue."},
        {"BASE[5] INCREMENT[5] REQUEUE[maybe]", nullptr,
         "REQUEUE value <maybe> must be \"Y\" or \"N\". Ignoring EXTENDABLE_RUNLIMIT for this "
         "queue."},
        {"BASE[5] INCREMENT[5] STEP[1]", nullptr,
         "Unrecognized keyword <STEP>. Ignoring EXTENDABLE_RUNLIMIT for this queue."},
        {"BASE[5", nullptr,
         "Failed to parse EXTENDABLE_RUNLIMIT paramter: no section found. Ignoring "
         "EXTENDABLE_RUNLIMIT for this queue."},
    };
    FakeCluster cluster;
    qwzInfo *info = cluster.info();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The key table starts with numIndx entries of the shared information and the queue
        // keywords follow, so a keyword is found at numIndx plus its index. The vector zeroes its
        // entries: every other keyword counts as absent, and one empty entry is left at the end.
        std::vector<sectKey> keys(static_cast<std::size_t>(info->numIndx) + QK_COUNT + 1);
        std::string value = c.value;
        keys[info->numIndx + QK_EXTENDABLE_RUNLIMIT] = {"EXTENDABLE_RUNLIMIT", value.data(), 0};
        queueInfoEnt q;
        initQueueInfoEnt(&q);
        LogCapture capture;
        zjqerrno = 0;
        const int rc = parseExtendableRunLimit(keys.data(), &q, "f", 4, "do_Queues", info);
        if (c.stored == nullptr) {
            // A refusal must add nothing to the key-value list and log exactly one line, as a
            // warning rather than an error.
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(q.queueKvs.numkvs, 0);
            ASSERT_EQ(LogCapture::lines().size(), 1u);
            EXPECT_EQ(LogCapture::lines()[0].first, LOG_WARNING);
            EXPECT_EQ(
                LogCapture::lines()[0].second,
                std::string("do_Queues: File f in section Queue ending at line 4: ") + c.message);
            continue;
        }
        EXPECT_EQ(rc, 1);
        ASSERT_EQ(q.queueKvs.numkvs, 1);
        EXPECT_STREQ(q.queueKvs.kvs[0].key, "EXTENDABLE_RUNLIMIT");
        EXPECT_STREQ(q.queueKvs.kvs[0].value, c.stored);
        EXPECT_EQ(zjqerrno, 0);
        // Releases the entry that the accepted value added to the record, before q goes out of
        // scope.
        freeQueueInfoEnt(&q);
    }
    std::vector<sectKey> none(static_cast<std::size_t>(info->numIndx) + QK_COUNT + 1);
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    // An absent keyword returns 1, just like an accepted one, so the result alone does not tell
    // whether a limit was stored.
    EXPECT_EQ(parseExtendableRunLimit(none.data(), &q, "f", 4, "do_Queues", info), 1);
}

}  // namespace

namespace {

// This depends on process-wide state that an earlier test may have set, so it skips itself instead
// of failing when a hosts file has already been read.
TEST(QueueCpuAndRunLimits, HostsOfTheClusterStandInForAnUnreadHostsFile) {
    // No hosts file was read: the cluster's hosts, with their models' CPU
    // factors, are the hosts the fastest-host search sees.
    if (readerHostsConf != nullptr)
        GTEST_SKIP() << "a hosts file was read earlier in this process";
    FakeCluster cluster;
    cluster.addModel("slow", 1.0f);
    cluster.addModel("fast", 4.0f);
    // The slower host is added first, so picking the first host would give the wrong answer.
    cluster.addHost({"s1", "slow", {}});
    cluster.addHost({"f1", "fast", {}});
    const QueueRead r = readQueueFile(namedQueue("q", "RUNLIMIT = 10\n"), 0x5, &cluster);
    ASSERT_EQ(r.count(), 1) << r.errors();
    // Ten minutes are 600 seconds, and times the 4.0 of model "fast" that makes 2400.
    EXPECT_EQ(r.result->queues[0].maxLimits64[kRun], 2400);
    EXPECT_STREQ(r.result->queues[0].hostSpec, "f1");
    // This line confirms that the read really went without a hosts file.
    EXPECT_TRUE(r.saw("zjq_readqueue: hConf is Null"));
}

}  // namespace
