// First execution host words of queue HOSTS lists.
#include "batchlib/conf/first_exec_hosts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_tables_fixture.h"

namespace {

// The lines logged above the debug levels (host lookups log debug lines).
std::vector<std::pair<int, std::string>> reported() {
    std::vector<std::pair<int, std::string>> out;
    for (const auto &line : LogCapture::lines())
        if (line.first <= LOG_INFO)
            out.push_back(line);
    return out;
}

// A hosts configuration with server host hostA, host group hgroup1 and host
// partition part1.
class FirstExecHosts : public ReaderTablesTest {
  protected:
    void SetUp() override {
        ReaderTablesTest::SetUp();
        hostInfoEnt host = hostNamed("hostA");
        ASSERT_EQ(addHost(&host, nullptr, 0), 1);
        putHostGroup("hgroup1", "hostA ");
        hostPartitionRec part;
        initHpartRec(&part);
        std::strcpy(part.hostPart, "part1");
        part.hostList = strdup("hostA ");
        ASSERT_TRUE(addHpart(&part));
    }
};

TEST_F(FirstExecHosts, KeptWords) {
    const struct {
        const char *word;
        const char *kept;
        int firstExec;
    } cases[] = {
        {"hostA!", "hostA", 1},
        {"HOSTA!", "HOSTA", 1},
        {"hostB@cluster2!", "hostB@cluster2", 1},
        {"hgroup1!", "hgroup1", 1},
        {"hostA", "hostA", 0},
        {"others", "others", 0},
        {"host!A", "host!A", 0},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        char *word = strdup(c.word);
        int firstExec = 0;
        ASSERT_EQ(
            checkFirstExecHost(word, &firstExec, "parseGroups", 30, "zjq.queues", "(queue normal)"),
            0)
            << c.word;
        EXPECT_STREQ(word, c.kept);
        EXPECT_EQ(firstExec, c.firstExec) << c.word;
        EXPECT_TRUE(reported().empty()) << c.word;
        EXPECT_EQ(zjqerrno, 0) << c.word;
        std::free(word);
    }
}

TEST_F(FirstExecHosts, RefusedWords) {
    const struct {
        const char *word;
        const char *line;
    } cases[] = {
        {"others!",
         "parseGroups: File zjq.queues(queue normal) at line 30 : \"others\" specified as first "
         "execution host; ignored."},
        {"all!",
         "parseGroups: File zjq.queues(queue normal) at line 30 : \"all\" specified as first "
         "execution host; ignored."},
        {"part1!",
         "parseGroups: File zjq.queues(queue normal) at line 30 : host partition <part1> "
         "specified as first execution host; ignored."},
        {"hostZ!",
         "parseGroups: File zjq.queues(queue normal) at line 30 : Invalid first execution host "
         "<hostZ>, not a valid host name; ignored."},
        {"!",
         "parseGroups: File zjq.queues(queue normal) at line 30 : Invalid first execution host "
         "<>, not a valid host name; ignored."},
        {"Part1!",
         "parseGroups: File zjq.queues(queue normal) at line 30 : Invalid first execution host "
         "<Part1>, not a valid host name; ignored."},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        int firstExec = 0;
        // The refused word is freed by the call; the sanitizer build checks it.
        EXPECT_EQ(checkFirstExecHost(strdup(c.word), &firstExec, "parseGroups", 30, "zjq.queues",
                                     "(queue normal)"),
                  1)
            << c.word;
        EXPECT_EQ(firstExec, 0) << c.word;
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.word;
        const auto lines = reported();
        ASSERT_EQ(lines.size(), 1u) << c.word;
        EXPECT_EQ(lines[0].first, LOG_ERR) << c.word;
        EXPECT_EQ(lines[0].second, c.line);
    }
}

TEST_F(FirstExecHosts, StripMark) {
    const struct {
        const char *word;
        int result;
        const char *rest;
        int valid;  // starts at 1
    } cases[] = {
        {"hostA!", 1, "hostA", 0},     {"h@c!", 1, "h@c", 0},    {"hostZ!", 1, "hostZ", 1},
        {"hgroup1!", 1, "hgroup1", 1}, {"hostA", 0, "hostA", 1}, {"", 0, "", 1},
    };
    for (const auto &c : cases) {
        char buf[32];
        std::strcpy(buf, c.word);
        int valid = 1;
        EXPECT_EQ(stripFirstExecMark(buf, &valid), c.result) << c.word;
        EXPECT_STREQ(buf, c.rest);
        EXPECT_EQ(valid, c.valid) << c.word;
    }
}

}  // namespace
