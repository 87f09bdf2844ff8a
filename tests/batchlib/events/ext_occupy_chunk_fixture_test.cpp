// The golden file of the job attribute, external message, attached data,
// occupy, vacate, chunk and CPU profile records: every line read with the
// file reader to the end of the file, each record written back to its own
// line, and every cut of every line read and released.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/events/event_files.h"
#include "batchlib/events/event_write.h"
#include "tests/batchlib/events/record_lines.h"

namespace {

const std::string kExtOccupyChunkFixture =
    std::string(ZQV_FIXTURES_DIR) + "/events/ext_occupy_chunk.events";

}  // namespace

TEST(ExtOccupyChunkFixture, EveryLineReadsAndWritesBack) {
    std::ifstream in(kExtOccupyChunkFixture);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 13u);
    // The lines the writer puts in the newest form.
    const std::map<std::size_t, std::string> rewritten = {
        {2,
         "\"JOB_EXT_MSG\" \"10.108\" 1700000002 42 3 2 501 0 -1 1 \"with a level\" \"alice\" 1 "
         "8\n"},
        {3,
         "\"JOB_EXT_MSG\" \"10.108\" 1700000003 42 3 3 501 0 1700000003 1 \"older\" \"alice\" 1 "
         "-1\n"},
        {10,
         "\"JOB_CHUNK\" \"10.108\" 1700000010 0 2 \"hostA\" \"hostA\" 9 3 \"hostA\" \"hostA\" "
         "\"hostB\"\n"},
        {12, "\"CPUPROFILE_STATUS\" \"10.108\" 1700000012 \"partition2\" 8 8 0 0\n"},
    };

    FILE *fp = std::fopen(kExtOccupyChunkFixture.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int lineNum = 0;
    std::vector<int> types;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        logRec *rec = zjq_geteventrec(fp, &lineNum, nullptr);
        ASSERT_NE(rec, nullptr) << lines[i] << " -> " << zjqerrno << " " << eventErrMsg;
        types.push_back(rec->type);
        const auto other = rewritten.find(i);
        EXPECT_EQ(evrec_test::familyLineOf(*rec),
                  other == rewritten.end() ? lines[i] : other->second);
    }
    EXPECT_EQ(zjq_geteventrec(fp, &lineNum, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    std::fclose(fp);
    EXPECT_EQ(types, (std::vector<int>{46, 47, 47, 47, 48, 29, 29, 30, 49, 49, 49, 53, 53}));

    for (const std::string &line : lines) evrec_test::familyReadEveryCut(line);
}
