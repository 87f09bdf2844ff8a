// Compute-unit types, names and the EXCLUSIVE value of queues.
#include "batchlib/conf/compute_units.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "baselib/conf/section.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

class ComputeUnits : public testing::Test {
  protected:
    void SetUp() override { clearCU_tables(); }
    void TearDown() override { clearCU_tables(); }
};

int typePosition(const char *type) {
    int line = 1;
    int position = -1;
    return checkCU_type(type, "zjq.hosts", &line, 0, &position) == 1 ? position : 0;
}

TEST_F(ComputeUnits, ParseTypes) {
    const struct {
        const char *value;
        int rc;
        const char *word;  // the word handed back, or null
        int count;
        int level;
    } cases[] = {
        {"enclosure rack! room", 0, nullptr, 3, 2},
        {"enclosure rack room", 0, nullptr, 3, 1},
        {"enclosure! rack!", CU_TYPES_BAD_MARK, "rack!", 0, -1},
        {"enc!losure", CU_TYPES_BAD_MARK, "enc!losure", 0, -1},
        {"a!! b", CU_TYPES_BAD_MARK, "a!!", 0, -1},
        {"rack rack", CU_TYPES_REPEATED, "rack", 0, -1},
        {"rack-1", CU_TYPES_BAD_CHAR, "rack-1", 0, -1},
        {"r@ck", CU_TYPES_BAD_CHAR, "r@ck", 0, -1},
        {"\track\nroom ", 0, nullptr, 2, 1},
    };
    for (const auto &c : cases) {
        char word[512] = "";
        EXPECT_EQ(parseCU_types(c.value, word), c.rc) << c.value;
        if (c.word != nullptr) {
            EXPECT_STREQ(word, c.word) << c.value;
        }
        EXPECT_EQ(getCuTypeCount(), c.count) << c.value;
        if (c.level > 0) {
            EXPECT_EQ(getCuExclusiveLevel(), c.level) << c.value;
        }
        if (c.rc != 0) {
            EXPECT_EQ(getCuTypeTable(), nullptr) << c.value;
        }
    }
    EXPECT_EQ(parseCU_types(nullptr, nullptr), CU_TYPES_NO_VALUE);
}

TEST_F(ComputeUnits, NameLengthLimit) {
    const std::string longest(59, 'n');
    const std::string tooLong(60, 'n');
    char word[512] = "";
    EXPECT_EQ(parseCU_types(longest.c_str(), word), 0);
    EXPECT_EQ(parseCU_types(tooLong.c_str(), word), CU_TYPES_TOO_LONG);
    EXPECT_EQ(std::string(word), tooLong);
}

TEST_F(ComputeUnits, PositionsAndTypeList) {
    ASSERT_EQ(parseCU_types("enclosure rack! room", nullptr), 0);
    EXPECT_EQ(typePosition("enclosure"), 1);
    EXPECT_EQ(typePosition("  rack "), 2);
    EXPECT_EQ(typePosition("room"), 3);
    EXPECT_EQ(typePosition("rack!"), 0);
    EXPECT_EQ(typePosition("hall"), 0);
    int position = 0;
    EXPECT_EQ(checkCU_type("rack", nullptr, nullptr, 0, &position), 0);
    char **list = getCuTypeList();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[0], "enclosure");
    EXPECT_STREQ(list[1], "rack");
    EXPECT_STREQ(list[2], "room");
    EXPECT_EQ(list[3], nullptr);
}

TEST_F(ComputeUnits, NamesAndTheNameTable) {
    ASSERT_EQ(parseCU_types("enclosure rack", nullptr), 0);
    initCU_tables();
    const struct {
        const char *name;
        int rc;
    } cases[] = {{"rack-1", 1},
                 {"r[1]", CU_NAME_BAD},
                 {"r:1", CU_NAME_BAD},
                 {"", CU_NAME_BAD},
                 {"r*", CU_NAME_BAD}};
    for (const auto &c : cases)
        EXPECT_EQ(checkCU_name(c.name, "zjq.hosts", nullptr, 0), c.rc) << c.name;
    groupInfoRec unit{};
    std::string name = "rack1";
    unit.groupName = name.data();
    unit.cuType = 2;
    EXPECT_EQ(isCuName("rack1"), 0);
    EXPECT_EQ(addCU_name(&unit), 0);
    unit.cuType = 1;
    EXPECT_EQ(addCU_name(&unit), 0);
    EXPECT_EQ(isCuName("rack1"), 1);
    hTab *names = getCuNameTable();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(*static_cast<int *>(h_getEnt_(names, "rack1")->data), 2);
    EXPECT_NE(getCuMemberTable(), nullptr);
    clearCU_tables();
    EXPECT_EQ(isCuName("rack1"), 0);
    EXPECT_EQ(getCuNameTable(), nullptr);
}

struct Exclusive {
    int rc;
    unsigned attributes;
    int level;
    std::string type;
    int error;
};

Exclusive exclusive(const char *value, unsigned startAttributes = 0) {
    std::string text = value;
    sectKey entry{"EXCLUSIVE", text.data(), 0};
    unsigned attributes = startAttributes;
    int level = -1;
    char *type = nullptr;
    int line = 40;
    zjqerrno = 0;
    const int rc = checkCU_exclusive("zjq.queues", &line, &attributes, &level, &type, &entry, 0x1,
                                     "EXCLUSIVE");
    Exclusive out{rc, attributes, level, type != nullptr ? type : "", zjqerrno};
    std::free(type);
    return out;
}

TEST_F(ComputeUnits, ExclusiveWithTypes) {
    ASSERT_EQ(parseCU_types("enclosure rack! room", nullptr), 0);
    const struct {
        const char *value;
        int rc;
        unsigned attributes;
        int level;
        const char *type;
        const char *message;  // null: nothing logged
    } cases[] = {
        {"CU[rack]", 0, 0x1, 2, "rack", nullptr},
        {"cu", 0, 0x1, 2, "", nullptr},
        {"CU[ room ]", 0, 0x1, 3, "room", nullptr},
        {"CU[rack] more", -1, 0, 0, "",
         "checkCU_exclusive: File zjq.queues in section Queue ending at line 40: Error near "
         "\"more\", no value expected after ']'. Ignoring line."},
        {"CU rack", -1, 0, 0, "",
         "checkCU_exclusive: File zjq.queues in section Queue ending at line 40: Error near "
         "\"rack\", Expected \"[compute unit type]\". Ignoring line."},
        {"CU[]", -1, 0, 0, "", nullptr},
        {"CU[hall]", -1, 0, 0, "",
         "The type <hall> is not defined in COMPUTE_UNIT_TYPES in zjq.params. Ignoring line."},
        {"Y", 0, 0x1, 0, "", nullptr},
        {"yes", 0, 0x1, 0, "", nullptr},
        {"n", 0, 0, 0, "", nullptr},
        {"maybe", CU_EXCLUSIVE_BAD_VALUE, 0, 0, "",
         "checkCU_exclusive: File zjq.queues in section Queue ending at line 40: EXCLUSIVE value "
         "<maybe> is not valid; line ignored"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        const Exclusive r = exclusive(c.value, 0x1);
        EXPECT_EQ(r.rc, c.rc) << c.value;
        EXPECT_EQ(r.attributes, c.rc == 0 ? c.attributes : 0u) << c.value;
        EXPECT_EQ(r.level, c.level) << c.value;
        EXPECT_EQ(r.type, c.type) << c.value;
        EXPECT_EQ(r.error, c.rc == 0 ? 0 : ZJQE_ERROR_98) << c.value;
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.value;
        } else {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.value;
        }
    }
    EXPECT_EQ(exclusive("").rc, -1);
}

TEST_F(ComputeUnits, ExclusiveWithoutTypes) {
    char word[512];
    EXPECT_EQ(parseCU_types("rack rack", word), CU_TYPES_REPEATED);
    {
        LogCapture log;
        const Exclusive r = exclusive("CU[rack]", 0x1);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(r.attributes, 0u);
        EXPECT_TRUE(
            LogCapture::saw("You cannot set a queue to EXCLUSIVE=CU until you have "
                            "specified COMPUTE_UNIT_TYPES in zjq.params. Ignoring the "
                            "exclusive setting."));
    }
    EXPECT_EQ(exclusive("y").rc, 0);
    EXPECT_EQ(exclusive("CU rack").rc, CU_EXCLUSIVE_BAD_VALUE);
}

}  // namespace
