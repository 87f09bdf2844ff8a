// Queue preemption lists: the PREEMPTION value kept while a section is read,
// and its check against the other queues after the last section.
#include "batchlib/conf/queue_preemption.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_section_fixture.h"
#include "tests/fakes/reader_tables_fixture.h"

namespace {

// Adds a queue with that name, priority and raw PREEMPTION value (null:
// none) to the reader's queue table.
void addPreemptQueue(const char *name, int priority, const char *preemption) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    q.queue = strdup(name);
    q.priority = priority;
    q.preemption = preemption != nullptr ? strdup(preemption) : nullptr;
    ASSERT_TRUE(addQueue(&q));
}

queueInfoEnt *preemptQueueNamed(const char *name) {
    return findQueueEnt(name);
}

// The check run on every queue of the table in table order, as the queues
// reader runs it after the last section.
void checkAllPreemptQueues() {
    for (int i = 0; i < readerTabs.numQueues; i++) checkPreemptQueues(readerTabs.queues[i]);
}

class QueuePreemption : public ReaderTablesTest {};

TEST_F(QueuePreemption, ListsCheckedAgainstNamesAndPriorities) {
    const struct {
        const char *queue;  // high 40, mid 30 or low 20
        const char *value;
        const char *rebuilt;  // null: the value is dropped
        int bits;
        std::vector<std::string> messages;
    } cases[] = {
        {"high", "PREEMPTIVE[low mid]", "PREEMPTIVE[low mid]  ", 0x8, {}},
        {"mid",
         "PREEMPTIVE[high low]",
         "PREEMPTIVE[low]  ",
         0x8,
         {"copyPreemptionQueues: The priority of queue <high> is <40>, which is equal to or "
          "greater than <30> -- the priority of the preemptive queue <mid>; The queue name will "
          "be ignored."}},
        {"low", "PREEMPTABLE[high] PREEMPTIVE", "PREEMPTIVE PREEMPTABLE[high]  ", 0x48, {}},
        {"mid",
         "PREEMPTIVE[ low ]PREEMPTABLE [high]",
         "PREEMPTIVE[low]  PREEMPTABLE[high]  ",
         0x48,
         {}},
        {"high", "PREEMPTIVE[low+3]", "PREEMPTIVE[low+3]  ", 0x8, {}},
        {"high", "PREEMPTIVE[low+ mid]", "PREEMPTIVE[low+ mid]  ", 0x8, {}},
        {"high",
         "PREEMPTIVE[low+x]",
         nullptr,
         0,
         {"copyPreemptionQueues: Bad format queue name  <low+x> in PREEMPTION for queue <high>; "
          "ignored",
          "checkPreemptQueues: copyPreemptionQueues(PREEMPTIVE[low+x]) failed."}},
        {"low",
         "PREEMPTABLE[high+1]",
         nullptr,
         0,
         {"copyPreemptionQueues: Bad queue name <high+1> in PREEMPTION for queue <low>; ignored"}},
        {"high",
         "PREEMPTIVE[nosuch]",
         nullptr,
         0,
         {"copyPreemptionQueues: Bad queue name <nosuch> in PREEMPTION for queue <high>; ignored",
          "checkPreemptQueues: copyPreemptionQueues(PREEMPTIVE[nosuch]) failed."}},
        {"high",
         "PREEMPTIVE[low",
         nullptr,
         0,
         {"copyPreemptionQueues: Missing <]> in <PREEMPTION> specification for queue <high>; The "
          "line will be ignored"}},
        {"high",
         "NONPREEMPTIVE[low]",
         nullptr,
         0,
         {"checkPreemptQueues: Invalid keyword <PREEMPTIVE> specified in <NONPREEMPTIVE[low]> for "
          "PREEMPTION in queue <high>"}},
        // A queue naming itself meets the priority rule.
        {"mid", "PREEMPTIVE[mid]", nullptr, 0, {"is <30>, which is equal to or greater than <30>"}},
        {"high",
         "PREEMPTABLE[mid]",
         nullptr,
         0,
         {"copyPreemptionQueues: The priority of queue <mid> is <30>, which is equal to or less "
          "than <40> -- the priority of the preemptable queue <high>; The queue name will be "
          "ignored."}},
        // A repeated keyword: the message says the last counts, the list
        // after the first occurrence is the one read.
        {"high",
         "PREEMPTIVE[low] PREEMPTIVE[mid]",
         "PREEMPTIVE[low]  ",
         0x8,
         {"checkPreemptQueues: More than one <PREEMPTIVE> is specified in PREEMPTION for queue "
          "<high>; Only last one will be used"}},
        // A refused second list drops the value; the first keyword's bit stays.
        {"mid", "PREEMPTIVE PREEMPTABLE[low]", nullptr, 0x8, {"equal to or less than <30>"}},
        {"mid",
         "no keyword",
         nullptr,
         0,
         {"checkPreemptQueues: No Valid options specified in <no keyword> for PREEMPTION in queue "
          "<mid>; ignored"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.queue) + ": " + c.value);
        emptyReaderTables(false);
        addPreemptQueue("high", 40, nullptr);
        addPreemptQueue("mid", 30, nullptr);
        addPreemptQueue("low", 20, nullptr);
        queueInfoEnt *q = preemptQueueNamed(c.queue);
        q->preemption = strdup(c.value);
        LogCapture log;
        checkAllPreemptQueues();
        if (c.rebuilt == nullptr)
            EXPECT_EQ(q->preemption, nullptr);
        else
            EXPECT_STREQ(q->preemption, c.rebuilt);
        EXPECT_EQ(q->queueAttributes, c.bits);
        for (const std::string &m : c.messages) EXPECT_TRUE(log.saw(m)) << m;
    }
}

// The three queues read together: each is checked against the
// others in one walk of the table.
TEST_F(QueuePreemption, ThreeQueuesInOneWalk) {
    addPreemptQueue("high", 40, "PREEMPTIVE[low mid]");
    addPreemptQueue("mid", 30, "PREEMPTIVE[high low]");
    addPreemptQueue("low", 20, "PREEMPTABLE[high] PREEMPTIVE");
    addPreemptQueue("plain", 10, nullptr);
    checkAllPreemptQueues();
    EXPECT_STREQ(preemptQueueNamed("high")->preemption, "PREEMPTIVE[low mid]  ");
    EXPECT_EQ(preemptQueueNamed("high")->queueAttributes, 0x8);
    EXPECT_STREQ(preemptQueueNamed("mid")->preemption, "PREEMPTIVE[low]  ");
    EXPECT_EQ(preemptQueueNamed("mid")->queueAttributes, 0x8);
    EXPECT_STREQ(preemptQueueNamed("low")->preemption, "PREEMPTIVE PREEMPTABLE[high]  ");
    EXPECT_EQ(preemptQueueNamed("low")->queueAttributes, 0x48);
    EXPECT_EQ(preemptQueueNamed("plain")->preemption, nullptr);
    EXPECT_EQ(preemptQueueNamed("plain")->queueAttributes, 0);
}

// Both lists may read the same words: the rebuilt text then holds them
// twice, more than the raw value's length.
TEST_F(QueuePreemption, ListsSharingTheirWords) {
    addPreemptQueue("mid", 30, nullptr);
    addPreemptQueue("h", 20, nullptr);    // lower: named by the PREEMPTIVE words h+1
    addPreemptQueue("h+1", 50, nullptr);  // higher: the same words in PREEMPTABLE
    std::string names;
    std::string value = "PREEMPTABLE[ PREEMPTIVE[";
    for (int i = 0; i < 200; i++) {
        value += "h+1 ";
        names += i == 0 ? "h+1" : " h+1";
    }
    value += "]";
    queueInfoEnt *mid = preemptQueueNamed("mid");
    mid->preemption = strdup(value.c_str());
    LogCapture log;
    checkAllPreemptQueues();
    ASSERT_NE(mid->preemption, nullptr);
    const std::string tail =
        names.substr(4);  // the first word read by PREEMPTABLE is PREEMPTIVE[h+1
    EXPECT_EQ(std::string(mid->preemption),
              "PREEMPTIVE[" + names + "]  PREEMPTABLE[" + tail + "]  ");
    EXPECT_EQ(mid->queueAttributes, 0x48);
}

// A table emptied and filled again with other queues: the lookups follow
// the table, whichever queue the check starts with.
TEST_F(QueuePreemption, LookupsFollowATableFilledAgain) {
    addPreemptQueue("a", 40, "PREEMPTIVE[b]");
    addPreemptQueue("b", 30, nullptr);
    addPreemptQueue("c", 20, nullptr);
    checkAllPreemptQueues();
    EXPECT_STREQ(preemptQueueNamed("a")->preemption, "PREEMPTIVE[b]  ");
    emptyReaderTables(false);
    addPreemptQueue("a", 10, nullptr);
    addPreemptQueue("b", 30, "PREEMPTIVE[d c a]");
    addPreemptQueue("d", 20, nullptr);
    LogCapture log;
    checkPreemptQueues(preemptQueueNamed("b"));
    EXPECT_STREQ(preemptQueueNamed("b")->preemption, "PREEMPTIVE[d a]  ");
    EXPECT_TRUE(log.saw("Bad queue name <c> in PREEMPTION for queue <b>"));
}

TEST(QueuePreemptionWords, KeywordBoundsAndSuffixes) {
    const struct {
        const char *value;
        const char *keyword;
        int rc;
    } bounds[] = {
        {"PREEMPTIVE", "PREEMPTIVE", 0},     {"x PREEMPTIVE[a]", "PREEMPTIVE", 0},
        {"]PREEMPTIVE\tx", "PREEMPTIVE", 0}, {"NONPREEMPTIVE", "PREEMPTIVE", -1},
        {"PREEMPTIVEx", "PREEMPTIVE", -1},   {"[PREEMPTABLE]", "PREEMPTABLE", -1},
        {"PREEMPTABLE]", "PREEMPTABLE", -1},
    };
    for (const auto &b : bounds) {
        zjqerrno = 0;
        const char *pos = std::strstr(b.value, b.keyword);
        EXPECT_EQ(checkPreemptKeywordBounds(b.value, pos, static_cast<int>(std::strlen(b.keyword))),
                  b.rc)
            << b.value;
        EXPECT_EQ(zjqerrno, b.rc == 0 ? 0 : ZJQE_ERROR_98) << b.value;
    }
    const struct {
        const char *word;
        int ok;
        const char *after;
    } suffixes[] = {
        {"low", 1, "low"},     {"low+3", 1, "low"},       {"low+", 1, "low"},
        {"low+x", 0, "low+x"}, {"low+3+4", 0, "low+3+4"}, {"+12", 1, ""},
    };
    for (const auto &s : suffixes) {
        char copy[16];
        std::strcpy(copy, s.word);
        EXPECT_EQ(checkQueueNumSuffix(copy), s.ok) << s.word;
        EXPECT_STREQ(copy, s.after) << s.word;
    }
}

TEST(QueuePreemptionSection, RawValueKeptWhenAKeywordAppears) {
    const struct {
        const char *value;
        const char *kept;
        bool message;
    } cases[] = {
        {"PREEMPTIVE[low mid]", "PREEMPTIVE[low mid]", false},
        {"NONPREEMPTABLE", "NONPREEMPTABLE", false},  // judged after the file
        {"preemptive[low]", nullptr, true},
        {"", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture log;
        QueueSectionFixture f({{QK_PREEMPTION, c.value}});
        zjqerrno = 0;
        EXPECT_TRUE(queuePreemption(f.s));
        if (c.kept == nullptr)
            EXPECT_EQ(f.q.preemption, nullptr);
        else
            EXPECT_STREQ(f.q.preemption, c.kept);
        EXPECT_EQ(log.saw(std::string("do_Queues: File zjq.queues in section Queue ending at line "
                                      "42: No valid options specified in <") +
                          c.value + "> for PREEMPTION; ignored"),
                  c.message);
        EXPECT_EQ(zjqerrno, c.message ? ZJQE_ERROR_98 : 0);
    }
}

}  // namespace
