// Tests of the pending-reason message table, its lookups and the text of one
// reason with the site's custom messages.
#include "batchlib/reasons/pend_reason_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// Fills the custom tables of the last reply with (key, message) pairs and
// empties them again at the end of the test.
class CustomMessages {
  public:
    CustomMessages(std::vector<std::pair<std::string, std::string>> reasons,
                   std::vector<std::pair<std::string, std::string>> resources)
        : reasons_(std::move(reasons)), resources_(std::move(resources)) {
        fill(&reasonMsgTab, reasons_);
        fill(&rsrcMsgTab, resources_);
    }
    ~CustomMessages() { freeMsgTabs(); }
    CustomMessages(const CustomMessages &) = delete;
    CustomMessages &operator=(const CustomMessages &) = delete;

  private:
    static void fill(hTab *tab, std::vector<std::pair<std::string, std::string>> &pairs) {
        if (pairs.empty())
            return;
        h_initTab(tab, 17);
        for (auto &p : pairs) h_addEnt_(tab, p.first.c_str(), nullptr)->data = p.second.data();
    }
    std::vector<std::pair<std::string, std::string>> reasons_;
    std::vector<std::pair<std::string, std::string>> resources_;
};

const pendReasonMsgEnt *rowsOf() {
    const pendReasonMsgEnt *rows = nullptr;
    EXPECT_EQ(getPendingReasonMsg(&rows), PEND_REASON_ROWS);
    return rows;
}

TEST(PendReasonTable, RowsEndWithNullRowAndKeepTheirTextsAndOrder) {
    const pendReasonMsgEnt *rows = rowsOf();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[480].message, nullptr);
    EXPECT_EQ(rows[480].reason, 0);
    for (int i = 0; i < 480; i++) ASSERT_NE(rows[i].message, nullptr) << "row " << i;
    EXPECT_EQ(rows[0].reason, 1);
    EXPECT_STREQ(rows[0].message, "New job is waiting for scheduling");
    EXPECT_EQ(rows[479].reason, 1353);
    EXPECT_STREQ(rows[479].message,
                 "Job's mandatory attribute affinity requirements not satisfied");

    // Texts whose blanks and quotes are part of the message.
    const std::vector<std::pair<int, std::string>> exact = {
        {5650, " Cannot create/confirm a reservation by apbasil/catnip"},
        {44, "No hosts are available from ZAN "},
        {1346, "Job cannot run on hosts with \"vnode\""},
        {5919, "'mps = shared' is not supported for MIG job"},
    };
    for (const auto &[reason, text] : exact) {
        const pendReasonMsgEnt *row = getPendReasonCategory(reason);
        ASSERT_NE(row, nullptr) << reason;
        EXPECT_EQ(row->message, text) << reason;
    }

    // 6018 stands between 6817 and 6819; 6818 has no row.
    int at6018 = -1;
    std::vector<int> at6701;
    for (int i = 0; i < 480; i++) {
        if (rows[i].reason == 6018)
            at6018 = i;
        if (rows[i].reason == 6701)
            at6701.push_back(i);
        EXPECT_NE(rows[i].reason, 6818);
    }
    ASSERT_GT(at6018, 0);
    EXPECT_EQ(rows[at6018 - 1].reason, 6817);
    EXPECT_EQ(rows[at6018 + 1].reason, 6819);

    // 6701 twice with the same text; the index and the text give the first.
    ASSERT_EQ(at6701.size(), 2u);
    EXPECT_STREQ(rows[at6701[0]].message, rows[at6701[1]].message);
    EXPECT_EQ(getPendReasonCategory(6701), &rows[at6701[0]]);
    EXPECT_EQ(getPendReasonText(rows, 6701), rows[at6701[0]].message);
}

TEST(PendReasonTable, NullOutIsRefusedWithALogLine) {
    LogCapture log;
    EXPECT_EQ(getPendingReasonMsg(nullptr), -1);
    EXPECT_TRUE(LogCapture::saw("getPendingReasonMsg: The input parameters are invalid."));
}

TEST(PendReasonTable, IndexIsBuiltOnceAndLogsTheSecond6701Row) {
    LogCapture log;
    hTab *first = getPendingReasonMsgTab();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 479);  // 480 rows, one number twice
    int dupLines = 0;
    for (const auto &[level, text] : LogCapture::lines()) {
        if (text.find(
                "getPendingReasonMsgTab: The reason ID has already been assigned a message.") !=
            std::string::npos) {
            EXPECT_EQ(level, LOG_DEBUG);
            dupLines++;
        }
    }
    EXPECT_EQ(dupLines, 1);
    LogCapture::lines().clear();
    EXPECT_EQ(getPendingReasonMsgTab(), first);
    EXPECT_FALSE(LogCapture::saw("already been assigned"));
}

TEST(PendReasonTable, LevelAndTypeOfReasons) {
    struct Case {
        int reason;
        int level;
        int type;
    };
    const Case cases[] = {
        {1, 0, 0},     {1301, 1, 0},   {7404, 1, 0},  {1014, 1, 0}, {1001, 2, 0}, {5650, 2, 0},
        {6018, 2, 0},  {64, 2, 1},     {65, 2, 2},    {7017, 2, 0}, {311, 3, 0},  {1306, 3, 3},
        {4401, 3, 4},  {4705, 3, 4},   {6309, 3, 0},  {1303, 4, 0}, {2601, 4, 1}, {7014, 4, 1},
        {1353, 4, 0},  {5918, -2, 0},  {5919, -2, 0}, {7, 0, 1},    {1612, 0, 1}, {6308, 0, 2},
        {38, 0, 3},    {7700, 0, 3},   {45, 0, 4},    {4706, 0, 4}, {6701, 0, 0}, {9999, -1, 0},
        {6818, -1, 0}, {-1301, -1, 0}, {0, -1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(getPendReasonLevel(c.reason), c.level) << c.reason;
        EXPECT_EQ(getPendReasonType(c.reason), c.type) << c.reason;
    }
}

TEST(PendReasonTable, HighLevelOnlyWhenAskedOrNotPositive) {
    struct Case {
        int reason;
        int always;
        int high;
    };
    const Case cases[] = {
        {1303, 0, 0}, {1303, 1, 1}, {311, 1, 1},  {1001, 1, 0},
        {5918, 1, 0}, {9999, 1, 0}, {-311, 0, 0}, {0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPendReasonLevelHigh(c.reason, c.always), c.high) << c.reason << "/" << c.always;
}

TEST(PendReasonTable, TextOfOneReasonWithoutCustomMessages) {
    const pendReasonMsgEnt *rows = rowsOf();
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "New job is waiting for scheduling"},
        {6701, "The preemptive job is allowing a grace period before preemption"},
        {6018,
         "Flexiplex host has been reserved by a job with different physical machine templates"},
        {6818, "Unknown pending reason code <6818>"},
        {20001, "Customized pending reason number 20001"},
        {20005, "Customized pending reason number 20005"},
        {25000, "Customized pending reason number 25000"},
        {25001, "Unknown pending reason code <25001>"},
        {-7, "Unknown pending reason code <-7>"},
    };
    for (const auto &[reason, text] : cases) {
        EXPECT_EQ(getPendReasonText(rows, reason), text) << reason;
        EXPECT_EQ(getPendReasonText(nullptr, reason), text) << reason;
    }
    // A known reason gives the row's own text, not a copy.
    EXPECT_EQ(getPendReasonText(rows, 1), rows[0].message);
}

TEST(PendReasonTable, CustomMessageReplacesTheTableText) {
    CustomMessages custom(
        {{"20005", "Waiting for the site's licence window"}, {"1", "Site says: new job"}}, {});
    const pendReasonMsgEnt *rows = rowsOf();
    EXPECT_STREQ(getPendReasonText(rows, 20005), "Waiting for the site's licence window");
    EXPECT_STREQ(getPendReasonText(rows, 1), "Site says: new job");
    EXPECT_STREQ(getPendReasonText(rows, 20006), "Customized pending reason number 20006");
    EXPECT_STREQ(getPendReasonText(rows, 2), "Job has a specified start time");
}

TEST(PendReasonTable, ResourceMessageOfReservationReasons) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> reasons;
        std::vector<std::pair<std::string, std::string>> resources;
        int reason;
        const char *resource;
        const char *result;  // null: no custom message
        const char *note;    // text of the objects buffer
    };
    const Case cases[] = {
        {"resource message found",
         {},
         {{"mem", "Site memory is reserved"}},
         2605,
         "mem",
         "Site memory is reserved",
         ""},
        {"no messages at all", {}, {}, 2605, "mem", nullptr, ""},
        {"resource table without the name",
         {},
         {{"swp", "x"}},
         2605,
         "mem",
         nullptr,
         "Resource: mem"},
        {"resource message outside the family", {}, {{"mem", "x"}}, 2901, "mem", nullptr, ""},
        {"reason message with a resource",
         {{"2605", "Site reservation"}},
         {},
         2605,
         "mem",
         "Site reservation",
         "Resource: mem"},
        {"resource message wins over reason message",
         {{"2605", "Site reservation"}},
         {{"mem", "Site memory"}},
         2605,
         "mem",
         "Site memory",
         ""},
        {"reason message outside the family",
         {{"3201", "Site slots"}},
         {},
         3201,
         "slot",
         "Site slots",
         "Resource: slot"},
    };
    for (const Case &c : cases) {
        CustomMessages custom(c.reasons, c.resources);
        char *objects = nullptr;
        const char *got = getCustomReasonMsg(c.reason, c.resource, &objects);
        ASSERT_NE(objects, nullptr) << c.name;
        if (c.result == nullptr)
            EXPECT_EQ(got, nullptr) << c.name;
        else
            EXPECT_STREQ(got, c.result) << c.name;
        EXPECT_STREQ(objects, c.note) << c.name;

        // A second call reuses and clears the caller's buffer.
        char *again = objects;
        getCustomReasonMsg(c.reason, c.resource, &again);
        EXPECT_EQ(again, objects) << c.name;
        EXPECT_STREQ(again, c.note) << c.name;
        free(objects);
    }
}

TEST(PendReasonTable, CustomLookupWithoutResourceOrBuffer) {
    CustomMessages custom({{"1302", "Locked by the site"}}, {{"mem", "Site memory"}});
    // Without a resource name nothing is allocated and the buffer is untouched.
    char *objects = nullptr;
    EXPECT_STREQ(getCustomReasonMsg(1302, nullptr, &objects), "Locked by the site");
    EXPECT_EQ(objects, nullptr);
    EXPECT_EQ(getCustomReasonMsg(1303, nullptr, &objects), nullptr);
    // With a resource name but no place for the buffer the lookup still works
    // (and nothing is left allocated).
    EXPECT_STREQ(getCustomReasonMsg(2605, "mem", nullptr), "Site memory");
    EXPECT_STREQ(getCustomReasonMsg(1302, "mem", nullptr), "Locked by the site");
    EXPECT_EQ(getCustomReasonMsg(2605, "tmp", nullptr), nullptr);
}

}  // namespace
