// The golden file of the queue, host, group, calendar, daemon, forwarding,
// message, attribute and reservation records: every line read with the file reader to
// the end of the file, each record written back to its own line, and every
// cut of every line read and released.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/events/event_files.h"
#include "batchlib/events/event_write.h"
#include "tests/batchlib/events/record_lines.h"

namespace {

const std::string kFamilyFixture = std::string(ZQV_FIXTURES_DIR) + "/events/family_records.events";

std::string familyFixtureText() {
    std::ifstream in(kFamilyFixture);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(FamilyRecordsFixture, EveryLineReadsAndWritesBackTheSame) {
    const std::string text = familyFixtureText();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 32u);

    FILE *fp = std::fopen(kFamilyFixture.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    // Joined host lists are written joined, as the fixture holds them.
    const int savedOptions = eventLogOptions;
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    int lineNum = 0;
    std::vector<int> types;
    for (const std::string &expected : lines) {
        logRec *rec = zjq_geteventrec(fp, &lineNum, nullptr);
        ASSERT_NE(rec, nullptr) << expected << " -> " << zjqerrno << " " << eventErrMsg;
        types.push_back(rec->type);
        EXPECT_EQ(evrec_test::familyLineOf(*rec), expected);
    }
    EXPECT_EQ(zjq_geteventrec(fp, &lineNum, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    std::fclose(fp);
    eventLogOptions = savedOptions;
    EXPECT_EQ(types,
              (std::vector<int>{6,  7,  8,  9,  11, 15, 19, 20, 21, 22, 23, 24, 26, 27, 28, 36,
                                37, 38, 39, 40, 41, 43, 45, 51, 52, 73, 77, 78, 85, 86, 87, 88}));

    for (const std::string &line : lines) evrec_test::familyReadEveryCut(line);
}
