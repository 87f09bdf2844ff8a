// The golden file of the checkpoint, migration, signal, signal action, force,
// migration time-out and fan-out information records: every line read with the file reader to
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

const std::string kJobControlFixture =
    std::string(ZQV_FIXTURES_DIR) + "/events/job_control_records.events";

}  // namespace

TEST(JobControlFixture, EveryLineReadsAndWritesBackTheSame) {
    std::ifstream in(kJobControlFixture);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 10u);

    FILE *fp = std::fopen(kJobControlFixture.c_str(), "r");
    ASSERT_NE(fp, nullptr);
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
    EXPECT_EQ(types, (std::vector<int>{12, 13, 18, 18, 32, 32, 42, 42, 79, 76}));

    for (const std::string &line : lines) evrec_test::familyReadEveryCut(line);
}
