// The release table walked type by type: each fixture line of a type, whole
// and cut at every byte, is read into a record of its own on the heap,
// released and freed, and the leak checker then finds nothing the type's
// reader made and its release left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_types.h"
#include "tests/batchlib/events/record_lines.h"

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

// The fixture lines by the type code of their head name.
std::map<int, std::vector<std::string>> relTableLinesByType() {
    std::map<int, std::vector<std::string>> byType;
    for (const std::string &path : evrec_test::eventFixtureFiles()) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (line.size() < 2 || line[0] != '"')
                continue;
            const std::string head = line.substr(1, line.find('"', 1) - 1);
            int isJob = 0;
            const int type = getEventTypeByName(head.c_str(), &isJob);
            if (type > 0)
                byType[type].push_back(line);
        }
    }
    return byType;
}

// Reads text into a new record, releases it twice and frees it; true when
// the line read whole.
bool relTableReadAndRelease(const std::string &text) {
    std::string copy = text;
    auto *rec = static_cast<logRec *>(std::calloc(1, sizeof(logRec)));
    const bool whole = zjq_readeventrecord(copy.data(), rec) == 0;
    freeLogRec(rec);
    freeLogRec(rec);  // a second release does nothing
    std::memset(rec, 0, sizeof *rec);
    std::free(rec);
    return whole;
}

}  // namespace

TEST(EventReleaseTable, EveryTypeReleasesWhatItsReaderMade) {
    const auto byType = relTableLinesByType();
    std::vector<int> unread;
    for (int type = 1; type <= EVENT_TYPE_MAX; ++type) {
        const eventTypeRow *row = eventTypeRowOf(type);
        if (!row || !row->name)
            continue;
        SCOPED_TRACE(row->name);
        bool anyWhole = false;
        if (const auto it = byType.find(type); it != byType.end())
            for (const std::string &line : it->second) {
                anyWhole = relTableReadAndRelease(line) || anyWhole;
                for (std::size_t n = 0; n < line.size(); ++n)
                    relTableReadAndRelease(line.substr(0, n));
            }
        if (!anyWhole)
            unread.push_back(type);
        if (__lsan_do_recoverable_leak_check) {
            EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "type " << type;
        }
    }
    // The named types no fixture line reads: 68 to 71 have no body (and no
    // line in the fixtures).
    const std::vector<int> expected = {68, 69, 70, 71};
    EXPECT_EQ(unread, expected);
}
