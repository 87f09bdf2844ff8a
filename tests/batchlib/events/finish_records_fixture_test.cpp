// The golden file of the job finish and task finish records: every line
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

TEST(FinishRecordsFixture, EveryLineReadsAndWritesBackTheSame) {
    const std::string path = std::string(ZQV_FIXTURES_DIR) + "/events/finish_records.events";
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 6u);

    FILE *fp = std::fopen(path.c_str(), "r");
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
    EXPECT_EQ(types, (std::vector<int>{10, 10, 10, 10, 10, 59}));

    for (const std::string &line : lines) evrec_test::familyReadEveryCut(line);
}

TEST(FinishRecordsFixture, OlderLinesReadWhole) {
    std::ifstream in(std::string(ZQV_FIXTURES_DIR) + "/events/finish_versions.events");
    int read = 0;
    for (std::string line; std::getline(in, line);) {
        evrec_test::familyReadLine r(line);
        EXPECT_EQ(r.rc, 0) << r.msg << "\n" << line;
        ++read;
    }
    EXPECT_EQ(read, 8);
}
