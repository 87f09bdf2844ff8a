// The job submission and modification fixture lines through evtcat, and
// every line cut at every byte read and released under the sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/job_new_record.h"
#include "tests/fakes/evtcat.h"
#include "tests/fakes/evtcat_job_records.h"

namespace {

const std::string kJobFixtures = std::string(ZQV_FIXTURES_DIR) + "/events";

std::string jobFixtureText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> jobFixtureLines() {
    std::vector<std::string> lines;
    std::istringstream in(jobFixtureText(kJobFixtures + "/job_records.events"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

class JobRecordFixtures : public ::testing::Test {
  protected:
    void SetUp() override {
        savedUnit_ = limitUnit;
        limitUnit = -1;
        evtcatRegisterJobRecords();
    }
    void TearDown() override { limitUnit = savedUnit_; }
    int savedUnit_ = -1;
};

}  // namespace

TEST_F(JobRecordFixtures, EvtcatPrintsTheRecordsOfEveryVersion) {
    std::string path = kJobFixtures + "/job_records.events";
    char name[] = "evtcat";
    char *argv[] = {name, path.data()};
    char *text = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_EQ(evtcatRun(2, argv, out), 0);
    std::fclose(out);
    const std::string got(text, size);
    std::free(text);
    EXPECT_EQ(got, jobFixtureText(kJobFixtures + "/job_records.out"));
}

TEST_F(JobRecordFixtures, EveryCutOfEveryLineReadsAndReleases) {
    const std::vector<std::string> lines = jobFixtureLines();
    ASSERT_GT(lines.size(), 30u);
    for (const std::string &line : lines) {
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            // A buffer of exactly the cut line: a read past it is caught.
            std::vector<char> copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cut));
            copy.push_back('\0');
            logRec rec;
            zjq_readeventrecord(copy.data(), &rec);
            freeLogRec(&rec);
            freeLogRec(&rec);
        }
        // The submission body alone, released by its own routine twice.
        if (line.rfind("\"JOB_NEW\"", 0) != 0)
            continue;
        const std::size_t body = line.find(' ', line.find(' ', 10) + 1);
        curEventVersion = versionTextToNum(line.substr(11).c_str());
        for (std::size_t cut = body; cut <= line.size(); ++cut) {
            std::vector<char> copy(line.begin() + static_cast<std::ptrdiff_t>(body),
                                   line.begin() + static_cast<std::ptrdiff_t>(cut));
            copy.push_back('\0');
            eventStateReset(copy.data());
            jobNewLog rec{};
            readJobNew(copy.data(), &rec);
            freeJobNewLog(&rec);
            freeJobNewLog(&rec);
        }
    }
}
