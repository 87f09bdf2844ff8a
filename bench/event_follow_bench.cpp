// Benchmark of following jobs through the event log: the job-ID index of
// back-ups holding one million lines of 100,000 distinct jobs, and the
// next-job-event iterator walking the same files for 10 wanted jobs; both
// against the floor of reading the same lines with the same line reader.
//
//   bench_event_follow [LINES] [--runs K]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/job_event_iter.h"
#include "batchlib/events/jobid_index.h"
#include "batchlib/records/zjq_errno.h"
#include "bench/bench_timing.h"

namespace {

constexpr int kBackups = 4;
constexpr int kJobs = 100000;

// Back-ups 1 to 4 and zjq.events in a new directory, lines spread evenly;
// every tenth line a queue control line, the others job events of jobs
// spread over kJobs numbers.
std::string writeLog(int lines) {
    char tmpl[] = "/tmp/zqv-bench-follow-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const int perFile = lines / (kBackups + 1);
    int t = 1700000000;
    long n = 0;
    for (int k = kBackups; k >= 0; --k) {
        const std::string path =
            dir + (k == 0 ? "/zjq.events" : "/zjq.events." + std::to_string(k));
        FILE *fp = std::fopen(path.c_str(), "w");
        std::fprintf(fp, k == 0 ? "#13        \n" : "#%d\n", t);
        for (int i = 0; i < perFile; ++i, ++n, ++t) {
            if (n % 10 == 9)
                std::fprintf(fp, "\"QUEUE_CTRL\" \"10.108\" %d 1 \"normal\" 1001 \"ann\" \"\"\n",
                             t);
            else
                std::fprintf(fp, "\"JOB_REQUEUE\" \"10.108\" %d %ld 0 16\n", t,
                             1 + (n * 7919) % kJobs);
        }
        std::fclose(fp);
    }
    return dir;
}

// Reads every line of the five files.
double floorRead(const std::string &dir, long *count) {
    return bench::seconds([&] {
        for (int k = kBackups; k >= 0; --k) {
            const std::string path =
                dir + (k == 0 ? "/zjq.events" : "/zjq.events." + std::to_string(k));
            FILE *fp = std::fopen(path.c_str(), "r");
            while (getNextLine_(fp, 0)) ++*count;
            std::fclose(fp);
        }
    });
}

double indexRun(const std::string &dir) {
    const std::string index = dir + "/index";
    std::filesystem::remove(index);
    const double secs = bench::seconds([&] {
        if (updateJobIdIndexFile(index.c_str(), (dir + "/zjq.events").c_str(), kBackups) != 0)
            std::fprintf(stderr, "index update failed: %d\n", zjqerrno);
    });
    return secs;
}

double walkRun(const std::string &dir, long *found) {
    std::vector<std::int64_t> wanted;
    for (int j = 0; j < 10; ++j) wanted.push_back(1 + j * 9973);
    resetJobEventWalk();
    eventFileCursor cursor{};
    const std::string first = dir + "/zjq.events." + std::to_string(kBackups);
    cursor.file = std::fopen(first.c_str(), "r");
    std::snprintf(cursor.path, sizeof cursor.path, "%s", first.c_str());
    cursor.curNum = kBackups;
    cursor.lastNum = -1;
    int lineNum = 0;
    const double secs = bench::seconds([&] {
        while (zjqGetNextJobEvent(&cursor, &lineNum, 10, wanted.data(), nullptr, nullptr, nullptr,
                                  nullptr))
            ++*found;
    });
    if (zjqerrno != ZJQE_EOF)
        std::fprintf(stderr, "walk ended with %d\n", zjqerrno);
    if (cursor.file)
        std::fclose(cursor.file);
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
    const std::string dir = writeLog(lines);
    std::vector<double> floor, index, walk;
    long count = 0, found = 0;
    for (int r = 0; r < runs; ++r) {
        count = 0;
        floor.push_back(floorRead(dir, &count));
        index.push_back(indexRun(dir));
        found = 0;
        walk.push_back(walkRun(dir, &found));
    }
    std::filesystem::remove_all(dir);
    const double f = bench::median(floor), x = bench::median(index), w = bench::median(walk);
    const double backupFloor = f * kBackups / (kBackups + 1);
    std::printf(
        "job-id index: %d back-ups of %d lines, %d jobs: %.3f s (floor %.3f s of reading the "
        "back-ups), ratio %.2f\n",
        kBackups, lines / (kBackups + 1), kJobs, x, backupFloor, x / backupFloor);
    std::printf(
        "iterator: %ld lines, 10 wanted jobs, %ld records: %.3f s, %.0f lines/s (floor %.3f s), "
        "ratio %.2f\n",
        count, found, w, count / w, f, w / f);
    return 0;
}
