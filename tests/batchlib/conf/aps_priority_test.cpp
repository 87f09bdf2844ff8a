#include "batchlib/conf/aps_priority.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

constexpr float kLimit = 1000000.0f;

struct Factor {
    float weight;
    float limit;
    int grace;
    bool operator==(const Factor &o) const {
        return weight == o.weight && limit == o.limit && grace == o.grace;
    }
};

class ApsPriorityTest : public ::testing::Test {
  protected:
    ApsPriorityTest() {
        initQueueInfoEnt(&q);
        zjqerrno = 0;
    }
    ~ApsPriorityTest() override { freeQueueInfoEnt(&q); }

    int parse(const char *value) {
        return parseAbsPriority(&q, value, "zjq.queues", &line, "in section Queue ending");
    }
    std::map<std::string, Factor> factors() const {
        std::map<std::string, Factor> out;
        for (int i = 0; i < q.numApsFactors; i++)
            out[q.apsFactors[i].name] = {q.apsFactors[i].weight, q.apsFactors[i].limit,
                                         q.apsFactors[i].gracePeriod};
        return out;
    }
    static std::string at(const std::string &tail) {
        return "parseAbsPriority: File zjq.queues in section Queue ending at line 7: " + tail;
    }

    LogCapture log;
    queueInfoEnt q;
    int line = 7;
};

TEST_F(ApsPriorityTest, FactorsOfAFairshareQueue) {
    q.queueAttributes = Q_ATTRIB_FAIRSHARE;
    ASSERT_EQ(parse("WEIGHT[[FS, 10] [MEM, 0.5]] LIMIT[[MEM, 100]] GRACE_PERIOD[[MEM, 10m]]"), 0);
    std::map<std::string, Factor> want = {{"FS", {10.0f, kLimit, 0}}, {"MEM", {0.5f, 100.0f, 600}}};
    EXPECT_EQ(factors(), want);
    EXPECT_EQ(zjqerrno, 0);
}

TEST_F(ApsPriorityTest, FsNeedsFairshare) {
    ASSERT_EQ(parse("WEIGHT[[FS, 10] [MEM, 0.5]] LIMIT[[MEM, 100]] GRACE_PERIOD[[MEM, 10m]]"), 0);
    std::map<std::string, Factor> want = {{"MEM", {0.5f, 100.0f, 600}}};
    EXPECT_EQ(factors(), want);
    EXPECT_TRUE(
        log.saw(at("FAIRSHARE must be defined for this queue in order to use the FS "
                   "factor in its APS_PRIORITY string. Ignoring FS factor.")));
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
}

TEST_F(ApsPriorityTest, RefusedValuesAndFactorsAreSkipped) {
    struct Case {
        const char *value;
        std::map<std::string, Factor> factors;
        const char *message;
    } cases[] = {
        {"WEIGHT[[MEM, 1] [MEM, 2]]",
         {{"MEM", {1.0f, kLimit, 0}}},
         "zjq.queues: Factor <MEM> cannot be specified more than once in each of "
         "WEIGHT/LIMIT/GRACE_PERIOD. Only the first WEIGHT definition for this factor is used."},
        {"WEIGHT[[MEM, 1000000] [SWAP, 999999]]",
         {{"SWAP", {999999.0f, kLimit, 0}}},
         "zjq.queues: The WEIGHT of an APS factor must be non-zero and within the range "
         "-1000000.00 to 1000000.00. Incorrect value <1000000> given for WEIGHT of factor <MEM>. "
         "Ignoring WEIGHT for this factor."},
        {"WEIGHT[[MEM, 0.5 ] [APP, -3]]",
         {{"APP", {-3.0f, kLimit, 0}}},
         "Incorrect value <0.5 > given for WEIGHT of factor <MEM>."},
        {"WEIGHT[[MEM, 1e-9] [APP, 1]]",
         {{"APP", {1.0f, kLimit, 0}}},
         "zjq.queues: The WEIGHT and LIMIT of an APS factor may not be within 1.00e-08 of zero.  "
         "Ignoring value <1e-9> given for WEIGHT or LIMIT of factor <MEM>."},
        {"WEIGHT[[NOPE, 1] [USER, 2]]",
         {{"USER", {2.0f, kLimit, 0}}},
         "parseAbsPriority: File zjq.queues in section Queue ending at line 7: Invalid factor "
         "value "
         "<NOPE>, ignored"},
        {"WEIGHT[[JPRIORITY, 1] [UG, 2]]",
         {{"UG", {2.0f, kLimit, 0}}},
         "APS factor JPRIORITY not permitted unless MAX_USER_PRIORITY is defined in zjq.params."},
        {"WEIGHT[[MEM, 1]] LIMIT[[MEM, 0]] GRACE_PERIOD[[MEM, 5x]]",
         {{"MEM", {1.0f, kLimit, 0}}},
         "The GRACE_PERIOD of an APS factor must be a positive integer, possibly followed by "
         "s/m/h.. Incorrect value <5x> given for GRACE_PERIOD of factor <MEM>."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        zjqerrno = 0;
        ASSERT_EQ(parse(c.value), 0);
        EXPECT_EQ(factors(), c.factors);
        EXPECT_TRUE(lines.saw(c.message));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    }
}

TEST_F(ApsPriorityTest, SyntaxErrorsRefuseTheWholeValue) {
    struct Case {
        const char *value;
        const char *message;
    } cases[] = {
        {"WEIGHT[[MEM, 1", "at line 7: ']' is missing"},
        {"WEIGHT[[MEM, 1]] WEIGHT[[APP, 1]]",
         "zjq.queues: Only one instance of WEIGHT/LIMIT/GRACE_PERIOD is allowed in APS_PRIORITY "
         "line. Ignoring APS_PRIORITY line."},
        {"WEIGHTS[[MEM, 1]]",
         "parseAbsPriority:File zjq.queues in section Queue ending at line "
         "7: wrong KEYWORD"},
        {"WEIGHT [MEM, 1]]", "'[' or ']' is missing. Ignoring APS_PRIORITY"},
        {"WEIGHT [[MEM 1]]", "','is missing"},
        {"WEIGHT [[, 1]]", "No factor name specified"},
        {"WEIGHT MEM", "'[' is missing"},
        {"[[MEM, 1]]", "WEIGHT, LIMIT or GRACE_PERIOD is missing"},
        {"LIMIT[[MEM, 100]]", "No valid APS factor is defined. Ignored"},
        {"", "No valid APS factor is defined. Ignored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        EXPECT_EQ(parse(c.value), -1);
        EXPECT_EQ(q.numApsFactors, 0);
        EXPECT_EQ(q.apsFactors, nullptr);
        EXPECT_TRUE(lines.saw(c.message));
    }
    EXPECT_FALSE(LogCapture::saw("There is no WEIGHT"));
}

TEST_F(ApsPriorityTest, LimitWithoutWeightIsDroppedWithAWarning) {
    EXPECT_EQ(parse("LIMIT[[MEM, 100]]"), -1);
    EXPECT_TRUE(
        log.saw("sanityCheck4Factors: File zjq.queues in section Queue ending at line 7: "
                "There is no WEIGHT Factor defined for the resource MEM; Ignoring."));
}

TEST_F(ApsPriorityTest, SyntaxMessagesNeedAFileName) {
    EXPECT_EQ(parseAbsPriority(&q, "WEIGHT[[MEM, 1", nullptr, &line, "in section Queue ending"),
              -1);
    EXPECT_FALSE(log.saw("']' is missing"));
}

TEST(ApsGracePeriod, UnitsAndBounds) {
    struct Case {
        const char *text;
        int seconds;
    } cases[] = {{"2", 7200},
                 {"30s", 30},
                 {"10m", 600},
                 {" 3h  ", 10800},
                 {"596522", 596522 * 3600},
                 {"596523", INT_MAX},
                 {"35791393m", 35791393 * 60},
                 {"35791394m", INT_MAX},
                 {"2147483646s", 2147483646},
                 {"0", INT_MAX},
                 {"5x", INT_MAX},
                 {"-1", INT_MAX},
                 {"", INT_MAX},
                 {"10 m", INT_MAX},
                 {"10ms", INT_MAX}};
    for (const Case &c : cases) EXPECT_EQ(parseApsGracePeriod(c.text), c.seconds) << c.text;
}

}  // namespace
