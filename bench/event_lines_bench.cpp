// Benchmark of the event-line core: head parsing and dispatch of one million
// short lines read from a file, against the floor of reading the same lines
// with the same line reader; and expanding and joining a host list of 10,000
// names (the two must grow linearly: 10x the names, about 10x the time).
//
//   bench_event_lines [LINES] [--runs K]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/zjq_errno.h"
#include "bench/bench_timing.h"

namespace {

const char *const kNames[] = {"JOB_RUN_RUSAGE", "METRIC_LOG",          "JOB_FINISH2",
                              "JOB_STATUS2",    "JOB_PENDING_REASONS", "JOB_STARTLIMIT"};

std::string writeLines(int lines) {
    char path[] = "/tmp/zqv-bench-events-XXXXXX";
    const int fd = mkstemp(path);
    FILE *fp = fdopen(fd, "w");
    for (int i = 0; i < lines; ++i)
        std::fprintf(fp, "\"%s\" \"10.108\" %d %d \"host%d\"\n", kNames[i % 6], 1700000000 + i, i,
                     i % 97);
    std::fclose(fp);
    return path;
}

double readAll(const std::string &path, bool parse, int expect) {
    FILE *fp = std::fopen(path.c_str(), "r");
    int lineNum = 0;
    int records = 0;
    const double secs = bench::seconds([&] {
        if (parse) {
            while (readNextEventRec(fp, &lineNum)) ++records;
        } else {
            while (getNextLine_(fp, 0)) ++records;
        }
    });
    std::fclose(fp);
    if (records != expect)
        std::fprintf(stderr, "read %d of %d lines (zjqerrno %d)\n", records, expect, zjqerrno);
    return secs;
}

// Expands a list of n entries "<k>*nodeX" (n names in all) and joins it again.
double hostListRound(int n) {
    const int hosts = n / 4;
    std::vector<char *> entries;
    for (int i = 0; i < hosts; ++i)
        entries.push_back(strdup(("4*node" + std::to_string(i)).c_str()));
    auto count = static_cast<std::int32_t>(entries.size());
    auto **list = static_cast<char **>(std::calloc(entries.size(), sizeof(char *)));
    std::memcpy(list, entries.data(), entries.size() * sizeof(char *));
    curEventVersion = 10.108f;
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    int joined = 0;
    char **out = nullptr;
    const double secs = bench::seconds([&] {
        expandLogHostList(&count, &list);
        compressLogHostList(count, list, &joined, &out);
    });
    if (count != n || joined != hosts)
        std::fprintf(stderr, "host list: %d names, %d joined\n", count, joined);
    freeLogStrList(joined, out);
    freeLogStrList(count, list);
    return secs;
}

}  // namespace

int main(int argc, char **argv) {
    int lines = 1000000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            lines = std::atoi(argv[i]);
    }
    const std::string path = writeLines(lines);
    std::vector<double> floor, parse;
    for (int r = 0; r < runs; ++r) {
        floor.push_back(readAll(path, false, lines));
        parse.push_back(readAll(path, true, lines));
    }
    unlink(path.c_str());
    const double f = bench::median(floor), p = bench::median(parse);
    std::printf(
        "event lines: %d lines, read %.3f s (floor), read+parse+dispatch %.3f s, "
        "%.0f lines/s, ratio %.2f\n",
        lines, f, p, lines / p, p / f);
    std::vector<double> small, large;
    for (int r = 0; r < runs; ++r) {
        small.push_back(hostListRound(10000));
        large.push_back(hostListRound(100000));
    }
    const double s = bench::median(small), l = bench::median(large);
    std::printf(
        "host list: 10000 names expand+join %.2f ms (%.0f names/s), 100000 names %.2f ms, "
        "growth x%.1f for x10 names\n",
        s * 1e3, 10000 / s, l * 1e3, l / s);
    return 0;
}
