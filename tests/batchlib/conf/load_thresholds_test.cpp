// Load thresholds of queues and hosts.
#include "batchlib/conf/load_thresholds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

namespace {

// Checks how getThresh turns a "sched/stop" text into two load thresholds, and what
// initLoadThresholds stores when nothing is given. readOne builds a key table with one entry per
// load index, gives a value to a single entry and returns that index's pair. A case then compares
// both numbers, and after them either a logged message with zjqerrno, or an empty log and a
// zjqerrno of 0. U and U64 are the magnitudes of an undefined threshold: positive for r15s and ut,
// negative for it, tmp and mem.
constexpr float U = 2147483648.0f;
// Two to the 63rd, which a float holds exactly. tmp and mem use this wider magnitude where it uses
// minus U.
constexpr float U64 = 9223372036854775808.0f;

struct Thresh {
    float sched;
    float stop;
};

// getThresh over a table whose only given key is one load index.
Thresh readOne(FakeCluster &cluster, const char *index, const char *value) {
    const int n = cluster.info()->numIndx;
    std::vector<sectKey> keys;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < n; i++) names.emplace_back(cluster.info()->resTable[i].name);
    // The key pointers are taken in a second loop, once names has stopped growing; a reallocation
    // during the first loop could move short strings and leave earlier pointers dangling.
    for (int i = 0; i < n; i++) keys.push_back(sectKey{names[i].c_str(), nullptr, -1});
    keys.push_back(sectKey{nullptr, nullptr, -1});
    const int at = cluster.indexOf(index);
    std::string text = value;
    // The value points into the local text, which has to outlive the getThresh call below.
    keys[at].value = text.data();
    keys[at].column = 0;
    std::vector<float> sched(n), stop(n);
    const int line = 30;
    getThresh(cluster.info(), keys.data(), sched.data(), stop.data(), "zjq.queues", &line,
              " in section Queue ending");
    return {sched[at], stop[at]};
}

TEST(GetThresh, EdgeCases) {
    FakeCluster cluster;
    const struct {
        const char *index;
        const char *value;
        float sched, stop;
        const char *message;  // a line that must be logged, or null for none
    } cases[] = {
        {"r1m", "0.7/0.9", 0.7f, 0.9f, nullptr},
        {"r1m", "0.9/0.7", 0.7f, 0.9f,
         "getThresh: File zjq.queues in section Queue ending at line 30: For load index <r1m>, "
         "loadStop <0.70> is lower than loadSched <0.90>; swapped"},
        {"r1m", "/0.9", 0.9f, U, "loadStop <0.90> is lower than loadSched <2147483648.00>"},
        {"mem", "20/10", 20.0f, 10.0f, nullptr},
        {"mem", "10/20", 20.0f, 10.0f,
         "For load index <mem>, loadStop <20.00> is higher than loadSched <10.00>; swapped"},
        {"ut", "90/95", 0.9f, 0.95f,
         "getThresh: File zjq.queues  in section Queue ending at line 30: For load index <ut>, "
         "loadSched <90.00> is greater than 1; assuming < 90.0%>"},
        {"ut", "/95", 0.95f, U, "For load index <ut>, loadStop <95.00> is greater than 1"},
        {"r15s", "0.5/", 0.5f, U, nullptr},
        {"r15s", "0.5", 0.5f, U, nullptr},
        {"r15s", "/", U, U, nullptr},
        {"mem", "lots", -U64, -U64,
         "Value <lots> of loadSched <mem> is not a float number between -9223372036854775808.0 "
         "and 9223372036854775808.0; ignored"},
        {"r15s", "-1", -1.0f, U,
         "Warning: Value <-1> of loadSched <r15s> is not a positive number"},
        {"r15s", "1/x", 1.0f, U,
         "Value <x> of loadStop <r15s> is not a float number between -2147483648.0 and "
         "2147483648.0; ignored"},
        {"it", "1/x", 1.0f, -U, "Value <x> of loadStop <it>"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        // Without this reset the error of one case would still be set when a silent case expects
        // 0.
        zjqerrno = 0;
        // For "/0.9" on r1m the missing sched side counts as U, which is above 0.9, so the two are
        // swapped into 0.9 and U. mem runs the other way: "20/10" is in order and "10/20" is
        // swapped.
        const Thresh t = readOne(cluster, c.index, c.value);
        const std::string name = std::string(c.index) + " " + c.value;
        EXPECT_FLOAT_EQ(t.sched, c.sched) << name;
        EXPECT_FLOAT_EQ(t.stop, c.stop) << name;
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.message)) << name;
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << name;
        } else {
            EXPECT_TRUE(LogCapture::lines().empty()) << name;
            EXPECT_EQ(zjqerrno, 0) << name;
        }
    }
}

TEST(InitLoadThresholds, UndefinedBySense) {
    FakeCluster cluster;
    const int n = cluster.info()->numIndx;
    std::vector<float> sched(n), stop(n);
    initLoadThresholds(cluster.info(), sched.data(), stop.data());
    EXPECT_FLOAT_EQ(sched[cluster.indexOf("r15s")], U);
    EXPECT_FLOAT_EQ(stop[cluster.indexOf("ut")], U);
    EXPECT_FLOAT_EQ(sched[cluster.indexOf("it")], -U);
    EXPECT_FLOAT_EQ(sched[cluster.indexOf("tmp")], -U64);
    EXPECT_FLOAT_EQ(stop[cluster.indexOf("mem")], -U64);
    // A null cluster must simply be survived; no values are compared after it.
    initLoadThresholds(nullptr, sched.data(), stop.data());
}

}  // namespace
