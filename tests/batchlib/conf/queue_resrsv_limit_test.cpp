#include "batchlib/conf/queue_resrsv_limit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/env_query.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// The cluster's resources: three sizes, a number, one not consumable.
class ResRsvLimitTest : public ::testing::Test {
  protected:
    ResRsvLimitTest() : resources_(5) {
        const char *names[] = {"mem", "swp", "tmp", "slots", "fixed"};
        for (int i = 0; i < 5; i++) {
            std::strcpy(resources_[i].name, names[i]);
            resources_[i].valueType = RES_NUMERIC;
        }
        resources_[4].flags = RESF_NOT_CONSUMABLE;
        info_.nRes = 5;
        info_.resTable = resources_.data();
        savedUnit_ = limitUnit;
        limitUnit = UNIT_MB;
        zjqerrno = 0;
    }
    ~ResRsvLimitTest() override {
        limitUnit = savedUnit_;
        std::free(result);
    }

    // The result of a parse, or "<null>".
    std::string parse(const char *text) {
        std::free(result);
        result = nullptr;
        count = parseResRsvLimit(text, "zjq.queues", 12, &info_, &result);
        return result ? result : "<null>";
    }
    static std::string at(const std::string &text, const std::string &tail) {
        return "parseResRsvLimit: File zjq.queues in section Queue ending at line 12: "
               "RESRSV_LIMIT <" +
               text + ">" + tail;
    }

    LogCapture log;
    char *result = nullptr;
    int count = 0;

  private:
    std::vector<resourceEntry> resources_;
    qwzInfo info_{};
    int savedUnit_ = -1;
};

TEST_F(ResRsvLimitTest, AcceptedItemsAreNormalised) {
    struct Case {
        const char *text;
        const char *normalised;
        int count;
    } cases[] = {
        {"[mem=100] [swp=10,20]", "[mem=100] [swp=10,20]", 2},
        {"[ mem = 10 , 20 ]", "[mem=10,20]", 1},
        {"  [mem=,10]", "[mem=10]", 1},
        {"[mem=1G]", "[mem=1024.00]", 1},
        {"[tmp=1G]", "[tmp=1024.00]", 1},
        {"[mem=0]", "[mem=0]", 1},
        {"[mem=2147483648] [slots=4]", "[mem=2147483648] [slots=4]", 2},
        // Each item adds its own brackets, '=', ',' and blank to the text.
        {"[mem=1,2] [swp=3,4] [tmp=5,6] [slots=7,8]", "[mem=1,2] [swp=3,4] [tmp=5,6] [slots=7,8]",
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.normalised);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(zjqerrno, 0);
}

TEST_F(ResRsvLimitTest, WrongItemsAreDroppedAlone) {
    struct Case {
        const char *text;
        const char *normalised;
        const char *message;
    } cases[] = {
        {"[mem=20,10] [swp=1]", "[swp=1]",
         ", minimum value <20> cannot be larger than maximum value <10>; ignoring the resource "
         "<mem>."},
        {"[mem=10] [mem=20]", "[mem=10]",
         ", resource name <mem> cannot be specified more than once; ignoring after first "
         "appearance."},
        {"[fixed=1] [mem=2]", "[mem=2]",
         ", non-consumable resource <fixed> cannot be specified; ignoring the resource <fixed>."},
        {"[foo=1] [mem=2]", "[mem=2]",
         ", resource <foo> not recognized; ignoring the resource <foo>."},
        {"[mem=10 20] [swp=1]", "[swp=1]",
         ", duplicate maximum value specified for resource <mem>; ignoring the resource <mem>."},
        {"[mem=10][swp=1]", "[swp=1]",
         ", missing space between ']' and '[' near <[mem=10]>; ignoring the resource <mem>."},
        {"[mem=-1] [swp=1]", "[swp=1]",
         ", maximum value <-1> is not a float number between 0.0 and 9223372036854775808.0; "
         "ignoring the resource <mem>."},
        {"[slots=2147483648] [mem=1]", "[mem=1]",
         ", maximum value <2147483648> is not a float number between 0.0 and 2147483648.0; "
         "ignoring the resource <slots>."},
        {"[slots=x,3] [mem=1]", "[mem=1]",
         ", minimum value <x> is not a float number between 0.0 and 2147483648.0; ignoring the "
         "resource <slots>."},
        {"[mem] [swp=1]", "[swp=1]", " missing '=' near <[mem]>; ignoring the resource."},
        // No '=' further on: the rest is quoted and the items end there.
        {"[swp=1] [mem] [tmp]", "[swp=1]",
         " missing '=' near <[mem] [tmp]>; ignoring the resource."},
        {"[mem=]", "<null>",
         ", no maximum value specified in <[mem=]>; ignoring the resource <mem>."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture lines;
        zjqerrno = 0;
        EXPECT_EQ(parse(c.text), c.normalised);
        EXPECT_TRUE(lines.saw(at(c.text, c.message)));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    }
    EXPECT_TRUE(
        LogCapture::saw(at("[mem=]", " has no valid resource defined; ignoring RESRSV_LIMIT.")));
}

TEST_F(ResRsvLimitTest, BracketFaultsRefuseTheWholeValue) {
    const std::string square = ", resources must be in square brackets; ignoring RESRSV_LIMIT.";
    const std::string syntax =
        " syntax error. Expecting '[res={min,} max] ...'; ignoring RESRSV_LIMIT.";
    struct Case {
        const char *text;
        std::string message;
    } cases[] = {
        {"mem=10", square},
        {"[mem=10] x", square},
        {"[mem=10] xy", square},
        {"[mem=10] [swp=5] x [tmp=1]", square},
        {"[[mem=10]]", syntax},
        {"[mem=10]]", syntax},
        {"[]", syntax},
        {"[mem=10", " has mismatched square brackets; ignoring RESRSV_LIMIT."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture lines;
        zjqerrno = 0;
        EXPECT_EQ(parse(c.text), "<null>");
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(lines.saw(at(c.text, c.message)));
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    }
}

TEST_F(ResRsvLimitTest, TmpIsInMegabytesUnlessItsUnitIsEnabled) {
    limitUnit = UNIT_GB;
    EXPECT_EQ(parse("[mem=2048M] [tmp=1G]"), "[mem=2.00] [tmp=1024.00]");
    ASSERT_EQ(setBaseParam("ZQV_ENABLE_TMP_UNIT", "y"), 0);
    EXPECT_EQ(parse("[tmp=1G,2048M]"), "[tmp=1.00,2.00]");
    setBaseParam("ZQV_ENABLE_TMP_UNIT", nullptr);
}

TEST_F(ResRsvLimitTest, NoTextLeavesTheResultAlone) {
    char *kept = strdup("[mem=1]");
    char *out = kept;
    EXPECT_EQ(parseResRsvLimit("", "zjq.queues", 12, nullptr, &out), 0);
    EXPECT_EQ(parseResRsvLimit(nullptr, "zjq.queues", 12, nullptr, &out), 0);
    EXPECT_EQ(out, kept);
    std::free(kept);
}

}  // namespace
