// The golden file of the job resize and data-staging records: every line
// read with the file reader to the end of the file, each record written back
// to its own line, and every cut of every line read and released.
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

const std::string kResizeFixture = std::string(ZQV_FIXTURES_DIR) + "/events/resize_records.events";

}  // namespace

TEST(ResizeRecordsFixture, EveryLineReadsAndWritesBackTheSame) {
    std::ifstream in(kResizeFixture);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 12u);

    FILE *fp = std::fopen(kResizeFixture.c_str(), "r");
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
    EXPECT_EQ(types, (std::vector<int>{83, 60, 61, 62, 64, 63, 63, 65, 65, 84, 84, 84}));

    for (const std::string &line : lines) evrec_test::familyReadEveryCut(line);
}
