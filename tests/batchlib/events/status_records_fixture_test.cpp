// The golden file of the job status, switch and move records and the
// per-host daemon's status records: every line read with the file reader to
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

const std::string kStatusFixture = std::string(ZQV_FIXTURES_DIR) + "/events/status_records.events";

std::string statusFixtureText() {
    std::ifstream in(kStatusFixture);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(StatusRecordsFixture, EveryLineReadsAndWritesBackTheSame) {
    const std::string text = statusFixtureText();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 9u);

    FILE *fp = std::fopen(kStatusFixture.c_str(), "r");
    ASSERT_NE(fp, nullptr);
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
    EXPECT_EQ(types, (std::vector<int>{3, 4, 5, 34, 50, 72, 80, 81, 82}));

    for (const std::string &line : lines) evrec_test::familyReadEveryCut(line);
}
