// The job start family and provisioning fixture lines through evtcat, each
// record printed as its writer writes it again, and every fixture line and
// affinity text cut at every byte, read and released.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/event_write.h"
#include "tests/fakes/evtcat.h"
#include "tests/fakes/log_capture.h"

namespace {

const std::string kStartFixtures = std::string(ZQV_FIXTURES_DIR) + "/events";

// Prints the body as the record's writer writes it back.
void startFixturePrinter(const logRec *rec, std::string *out) {
    std::size_t len = 0;
    int err = 0;
    char *text = formatEventLine(rec, &len, &err);
    if (!text) {
        *out += " | write error " + std::to_string(err);
        return;
    }
    const eventTypeRow *row = eventTypeRowOf(rec->type);
    const std::string head = std::string("\"") + row->name + "\" \"" + EVENT_NEWEST_VERSION +
                             "\" " + std::to_string(rec->eventTime);
    std::string line(text, len);
    std::free(text);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    *out += " |" + line.substr(head.size());
}

std::string startFixtureText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> startFixtureLines() {
    std::vector<std::string> lines;
    std::istringstream in(startFixtureText(kStartFixtures + "/start.events"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

TEST(StartFixtures, EvtcatPrintsEachRecordAsWrittenBack) {
    for (int type : {2, 14, 16, 25, 35, 74, 75}) evtcatSetBodyPrinter(type, startFixturePrinter);
    std::string path = kStartFixtures + "/start.events";
    static char name[] = "evtcat";
    char *argv[] = {name, path.data()};
    char *text = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    {
        LogCapture log;
        EXPECT_EQ(evtcatRun(2, argv, out), 0);
    }
    std::fclose(out);
    const std::string got(text, size);
    std::free(text);
    for (int type : {2, 14, 16, 25, 35, 74, 75}) evtcatSetBodyPrinter(type, nullptr);
    EXPECT_EQ(got, startFixtureText(kStartFixtures + "/start.out"));
}

TEST(StartFixtures, LinesCutAtEveryByteAreReadAndReleased) {
    LogCapture log;
    for (const std::string &line : startFixtureLines()) {
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            // A heap copy of exactly the cut text, so a read past it is seen.
            char *copy = static_cast<char *>(std::malloc(cut + 1));
            std::memcpy(copy, line.data(), cut);
            copy[cut] = '\0';
            logRec rec;
            zjq_readeventrecord(copy, &rec);
            freeLogRec(&rec);
            std::free(copy);
        }
    }
}

TEST(StartFixtures, AffinityTextsCutAtEveryByteAreParsedAndReleased) {
    LogCapture log;
    const std::string texts[] = {
        "{s;1;[16.67;hostA(0;/0/0/0:c:s:0;)(0;/0/1/0:c:s:0;)]}{}",
        "{t;2;[1;a(0;/0,/1,/2:t:o:1;/9:t:o:2;)][2;b(1;/1/2/3:c:o:0;)]}{c;0;[3;c(2;/4:n:n:5;)]}",
    };
    for (const std::string &text : texts) {
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            char *copy = static_cast<char *>(std::malloc(cut + 1));
            std::memcpy(copy, text.data(), cut);
            copy[cut] = '\0';
            affinityJobData *alloc = parseAffinityAllocField(copy);
            EXPECT_EQ(std::string(copy), text.substr(0, cut));
            if (alloc) {
                char *printed = convertAffinityAlloc2Str(alloc);
                EXPECT_NE(printed, nullptr);
                std::free(printed);
                freeAffinityJobData(alloc);
                std::free(alloc);
            }
            std::free(copy);
        }
    }
}

}  // namespace
