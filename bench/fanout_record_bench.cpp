// Benchmark of the fan-out record's text form: JOBS jobs of 8 execution hosts
// each (one body per host, 8 tasks of 4 CPUs and 3 key/value pairs per
// host), written with handleFanoutFileStream to /dev/null and read back from
// their texts.  Floors: the same texts written with fputs to /dev/null, and
// one pass over the same texts splitting them at blanks.
//
//   bench_fanout_record [JOBS] [--runs K]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/rexec/fanout_record.h"
#include "bench/bench_timing.h"

namespace {

// Multiplies the job count into the number of bodies that each timed pass handles, and sets how
// many distinct records main builds.
constexpr int kHostsPerJob = 8;

// The body of one host of a job.
jobFanoutLog benchFanoutRecord(int job, int host) {
    // The spec and all it points to come from calloc and strdup, since main hands the finished
    // record to freeFanoutRecord rather than to a C++ destructor.
    auto *spec = static_cast<fanoutHostSpec *>(std::calloc(1, sizeof(fanoutHostSpec)));
    spec->hostName = strdup(("node" + std::to_string(host) + ".cluster.example").c_str());
    spec->numTaskAffSpecs = 8;
    spec->taskAffSpecs = static_cast<taskAffSpec *>(std::calloc(8, sizeof(taskAffSpec)));
    for (int t = 0; t < 8; ++t) {
        taskAffSpec &a = spec->taskAffSpecs[t];
        // Tasks 0-3 get 0 in the second field and tasks 4-7 get 1; the id array holds four 2-byte
        // entries, matching the 4 before it.
        a = {1, t / 4, 2, 2, 4, static_cast<std::uint16_t *>(std::calloc(4, 2))};
        // Ids run on from task to task without overlap: task 0 gets 0-3, task 7 gets 28-31.
        for (int c = 0; c < 4; ++c) a.cpuIds[c] = static_cast<std::uint16_t>(t * 4 + c);
    }
    spec->numKeyVals = 3;
    spec->keyVals = static_cast<keyVal *>(std::calloc(3, sizeof(keyVal)));
    spec->keyVals[0] = {strdup("NGPUS_NEW_TASK_LIST"), strdup("[[1:0,1][2:2,3]]")};
    spec->keyVals[1] = {strdup("JOB_GPU_VENDOR"), strdup("0")};
    // An empty value is still an allocated string, not a null pointer, so the empty case is part
    // of what gets written and read.
    spec->keyVals[2] = {strdup("NOTE"), strdup("")};
    jobFanoutLog rec{};
    rec.jobId = 1000 + job;
    rec.number = host;
    rec.hostSpec = spec;
    return rec;
}

std::string benchFanoutText(jobFanoutLog *rec) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    // The direction is a global rather than an argument, so it must be set before the call.
    fanoutStreamMode = FANOUT_STREAM_WRITE;
    handleFanoutFileStream(fp, rec);
    // Closing the memory stream flushes it and makes buf and len final, so the copy has to come
    // after this.
    std::fclose(fp);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    int jobs = 100000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            jobs = std::atoi(argv[i]);
    }
    // One job's bodies; every job writes and reads the same eight.
    std::vector<jobFanoutLog> recs;
    std::vector<std::string> texts;
    for (int h = 0; h < kHostsPerJob; ++h) {
        recs.push_back(benchFanoutRecord(0, h));
        texts.push_back(benchFanoutText(&recs.back()));
    }
    // Widened before multiplying; the default 100000 jobs give 800000 bodies a pass.
    const long bodies = static_cast<long>(jobs) * kHostsPerJob;
    FILE *null = std::fopen("/dev/null", "w");
    std::vector<double> write, writeFloor, read, readFloor;
    long failures = 0;
    std::size_t blanks = 0;
    for (int r = 0; r < runs; ++r) {
        write.push_back(bench::seconds([&] {
            // Set again in every run, because the read pass of the previous run leaves the mode at
            // read.
            fanoutStreamMode = FANOUT_STREAM_WRITE;
            for (int j = 0; j < jobs; ++j)
                for (auto &rec : recs) failures += handleFanoutFileStream(null, &rec) != 0;
        }));
        writeFloor.push_back(bench::seconds([&] {
            for (int j = 0; j < jobs; ++j)
                for (const auto &t : texts) std::fputs(t.c_str(), null);
        }));
        read.push_back(bench::seconds([&] {
            std::string copy;
            for (int j = 0; j < jobs; ++j)
                for (const auto &t : texts) {
                    // The reader takes a writable buffer, so each read starts from a fresh copy;
                    // the floor below makes the same copy, so both timings carry its cost.
                    copy = t;
                    // Each body is read into a zeroed record and freed inside the loop, so the
                    // read time includes the release.
                    jobFanoutLog rec{};
                    fanoutStreamMode = FANOUT_STREAM_READ;
                    failures += handleFanoutFileStream(copy.data(), &rec) != 0;
                    freeFanoutRecord(&rec);
                }
        }));
        readFloor.push_back(bench::seconds([&] {
            std::string copy;
            for (int j = 0; j < jobs; ++j)
                for (const auto &t : texts) {
                    copy = t;
                    // The step past each blank found keeps strchr from returning it again. The
                    // count adds up over all runs and is printed, which keeps the scan from being
                    // optimized away.
                    for (const char *p = copy.c_str(); (p = std::strchr(p, ' ')) != nullptr; ++p)
                        ++blanks;
                }
        }));
    }
    std::fclose(null);
    for (auto &rec : recs) freeFanoutRecord(&rec);
    if (failures != 0)
        std::fprintf(stderr, "%ld bodies failed\n", failures);
    const double w = bench::median(write), wf = bench::median(writeFloor);
    const double rd = bench::median(read), rf = bench::median(readFloor);
    std::printf("fan-out bodies: %d jobs x %d hosts, %zu bytes a body (%zu blanks counted)\n", jobs,
                kHostsPerJob, texts[0].size(), blanks);
    // Medians are seconds for a whole pass: 0.8 s over 800000 bodies prints as 1.000 us.
    std::printf("write: %.3f us a body (floor %.3f us, ratio %.1f)\n", w / bodies * 1e6,
                wf / bodies * 1e6, w / wf);
    std::printf("read:  %.3f us a body (floor %.3f us, ratio %.1f)\n", rd / bodies * 1e6,
                rf / bodies * 1e6, rd / rf);
    return 0;
}
