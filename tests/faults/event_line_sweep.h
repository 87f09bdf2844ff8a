// Allocation-failure sweeps over the record lines of an event fixture file:
// each line that reads whole is read again with every allocation failing in
// turn; a failed allocation must give 55 and the clean run 0.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/faults/alloc_countdown.h"

namespace faults {

// The record lines of tests/fixtures/events/<name> (comments and empty lines
// left out).
inline std::vector<std::string> eventFixtureLines(const char *name) {
    std::ifstream in(std::string(ZQV_FIXTURES_DIR) + "/events/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// Sweeps every line of lines that reads whole; returns how many were swept.
// With allocating set, each swept line must make at least one allocation.
inline int sweepEventLines(const std::vector<std::string> &lines, bool allocating) {
    int swept = 0;
    for (const std::string &line : lines) {
        std::string probe = line;
        logRec rec;
        const int clean = zjq_readeventrecord(probe.data(), &rec);
        freeLogRec(&rec);
        if (clean != 0)
            continue;
        ++swept;
        int rc = 0;
        const long n = sweepAllocations(
            [&] {
                std::string copy = line;
                logRec r;
                rc = zjq_readeventrecord(copy.data(), &r) == 0 ? 0 : zjqerrno;
                freeLogRec(&r);
            },
            [&](long at, bool injected) {
                if (injected)
                    EXPECT_EQ(rc, ZJQE_NO_MEM) << line << " allocation " << at;
                else
                    EXPECT_EQ(rc, 0) << line;
            });
        if (allocating) {
            EXPECT_GT(n, 0) << line;
        }
    }
    return swept;
}

}  // namespace faults
