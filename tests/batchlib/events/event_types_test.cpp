// Tests of the event type table and its lookup.
#include "batchlib/events/event_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "batchlib/records/zjq_errno.h"

namespace {

// The lookup takes a name only on an exact match: other case, a cut-off name, a trailing blank and
// the empty string each give -1, job flag 0 and zjqerrno 45.
TEST(EventTypeTable, NamesGiveTheirCodesExactly) {
    const struct {
        const char *name;
        // A code of -1 marks a name that must be refused; the loop derives the expected zjqerrno
        // from its sign.
        int code, job;
    } cases[] = {
        {"JOB_NEW", 1, 1},
        {"LOAD_INDEX", 11, 0},
        {"HOST_CLOSURE_LOCK_ID_CTRL", 85, 0},
        {"ATTR_INFO", 88, 0},
        {"QHB_START", 15, 0},
        {"QHB_DIE", 8, 0},
        {"JOB_SWITCH2", 72, 1},
        {"JOB_SWITCH", 4, 1},
        {"JOB_MODIFY2", 44, 1},
        {"JOB_CHUNK", 49, 0},
        {"METRIC_LOG", 58, 0},
        {"JOB_FINISH2", 68, 1},
        {"job_new", -1, 0},
        {"JOB_NE", -1, 0},
        {"JOB_NEW ", -1, 0},
        {"", -1, 0},
    };
    for (const auto &c : cases) {
        // 7 is no valid flag, so a lookup that leaves isJob unwritten fails the check, on refused
        // names too.
        int isJob = 7;
        // Cleared on each pass, since a 45 left by an earlier refusal would spoil the check for 0.
        zjqerrno = 0;
        EXPECT_EQ(getEventTypeByName(c.name, &isJob), c.code) << c.name;
        EXPECT_EQ(isJob, c.job) << c.name;
        EXPECT_EQ(zjqerrno, c.code < 0 ? 45 : 0) << c.name;
    }
    // A null name is refused like an unknown one, and the flag pointer may be null.
    EXPECT_EQ(getEventTypeByName(nullptr, nullptr), -1);
}

TEST(EventTypeTable, EveryNameIsFoundAndUnique) {
    std::set<std::string> names;
    int named = 0;
    for (int code = 1; code <= EVENT_TYPE_MAX; ++code) {
        const eventTypeRow *row = eventTypeRowOf(code);
        // Stops the test here, because the row is dereferenced next.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->code, code);
        // A code may have a row without a name; such rows count neither as named nor as found.
        if (!row->name)
            continue;
        ++named;
        names.insert(row->name);
        int isJob = -1;
        EXPECT_EQ(getEventTypeByName(row->name, &isJob), code);
        EXPECT_EQ(isJob, isJobEventType(code));
    }
    EXPECT_EQ(named, 81);
    // A repeated name would shrink the set but not the count above, so equal totals prove the
    // names unique.
    EXPECT_EQ(names.size(), 81u);
    EXPECT_EQ(eventTypeRowOf(0), nullptr);
    EXPECT_EQ(eventTypeRowOf(89), nullptr);
}

TEST(EventTypeTable, JobEventSet) {
    const std::set<int> jobs = {1,  2,  3,  4,  5,  10, 12, 13, 14, 16, 17, 18, 22, 23, 24, 25, 26,
                                27, 28, 29, 30, 32, 34, 35, 37, 38, 42, 44, 46, 47, 48, 59, 60, 61,
                                62, 63, 64, 65, 68, 69, 70, 71, 72, 73, 74, 75, 76, 78, 79, 83, 84};
    // Runs past both ends of the table, so codes such as -1, 0, 89 and 90 must answer 0 as well.
    for (int code = -1; code <= 90; ++code)
        EXPECT_EQ(isJobEventType(code), jobs.count(code) ? 1 : 0) << code;
    EXPECT_EQ(jobEventPredicate(68), 1);
    EXPECT_EQ(jobEventPredicate(49), 0);
}

TEST(EventTypeTable, WriterColumns) {
    const std::set<int> nothing = {55, 57, 68, 69, 70, 71};
    const std::set<int> rejected = {31, 33, 54, 56, 58, 66, 67};
    const std::set<int> scrambled = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                     15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                     29, 30, 32, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                     45, 46, 47, 48, 49, 50, 72, 73, 80, 81, 82, 85};
    for (int code = 1; code <= EVENT_TYPE_MAX; ++code) {
        const eventTypeRow *row = eventTypeRowOf(code);
        // The two sets share no code, so the order of the tests does not matter. A code in neither
        // set must have a body writer: 58 is rejected and has a null writer, while 1 has one.
        const eventPlainWrite want = nothing.count(code)    ? EV_WRITE_NOTHING
                                     : rejected.count(code) ? EV_WRITE_REJECT
                                                            : EV_WRITE_BODY;
        EXPECT_EQ(row->plainWrite, want) << code;
        EXPECT_EQ(row->writer != nullptr, want == EV_WRITE_BODY) << code;
        // Scrambling is a separate column: 51 has a body writer but is not scrambled.
        EXPECT_EQ(row->scrambled, scrambled.count(code) ? 1 : 0) << code;
    }
}

}  // namespace
