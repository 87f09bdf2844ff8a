// Benchmark of the job submission and modification readers: one line each of
// about 1, 10 and 100 KB (long host lists and long strings), read again and
// again, in lines per second and KB per second.  The cost per KB must stay
// about the same as the line grows: the readers take one scratch buffer per
// record, not one per field.
//
//   bench_job_records [SECONDS-PER-SIZE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/events/event_fields.h"
#include "batchlib/events/job_modify_record.h"
#include "batchlib/events/job_new_record.h"
#include "bench/bench_timing.h"

namespace {

// A JOB_NEW body of version 10.108 whose host list and command fill about
// kb kilobytes.
std::string jobNewBody(int kb) {
    const int hosts = kb * 1024 / 2 / 12;
    std::string h = std::to_string(hosts);
    for (int i = 0; i < hosts; ++i) h += " \"node" + std::to_string(100000 + i) + "\"";
    const std::string command(static_cast<std::size_t>(kb) * 1024 / 2, 'c');
    return " 1 2 0 3 100 0 0 0 0 0 \"u\" 1 2 3 4 5 6 7 8 9 10 11 \"\" 1.0 18 \"q\" \"\" \"fh\" "
           "\"/cwd\""
           " \"\" \"\" \"\" \"\" \"/h\" \"jf\" " +
           h + " \"\" \"\" \"\" \"" + command +
           "\" 0 \"mu\" \"pn\" 4 \"sht\" \"ls\" \"te\" \"ug\" \"el\" 0 0 \"\" \"\" \"\" -1 8 -1 0 "
           "\"app\" \"\""
           " -1 \"\" 0 -1 \"\" \"jd\" 0 0 \"sc\" 1 \"dc\" 2 \"fl\" \"/sub\" \"od\" \"vt\" \"va\" 1 "
           "2 3"
           " \"tcp\" \"ahp\" 0";
}

// A JOB_MODIFY2 body of version 10.108 with asked hosts and a command.
std::string jobModBody(int kb) {
    const int hosts = kb * 1024 / 2 / 12;
    std::string h = std::to_string(hosts);
    for (int i = 0; i < hosts; ++i) h += " \"node" + std::to_string(100000 + i) + "\"";
    const std::string command(static_cast<std::size_t>(kb) * 1024 / 2, 'c');
    return " \"101\" 4 2 0 500 \"u\" 100 18 1 0 0 0 0 " + h +
           " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 \"/home\" \"" + command +
           "\" \"jf\" \"fh\" \"/cwd\" 0 0 \"sht\" 0 0 0 8 \"\" \"jd\" 0 \"sc\" 1 \"dc\" 0 0 0 -1 0 "
           "\"\" \"\""
           " \"\" 0 0 0 \"tcp\" \"\" 0 0";
}

template <typename Rec, typename Read, typename Free>
double linesPerSecond(const std::string &body, double budget, Read read, Free release) {
    std::vector<char> line(body.begin(), body.end());
    line.push_back('\0');
    curEventVersion = 10.108f;
    long count = 0;
    const double secs = bench::seconds([&] {
        const auto start = std::chrono::steady_clock::now();
        do {
            for (int i = 0; i < 16; ++i) {
                std::vector<char> copy = line;
                eventStateReset(copy.data());
                Rec rec{};
                if (read(copy.data(), &rec) != 0)
                    std::fprintf(stderr, "read failed: %s\n", eventErrMsg);
                release(&rec);
                ++count;
            }
        } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
                 budget);
    });
    return count / secs;
}

}  // namespace

int main(int argc, char **argv) {
    const double budget = argc > 1 ? std::atof(argv[1]) : 0.5;
    for (const char *kind : {"readJobNew", "readJobMod"}) {
        double perKb1 = 0;
        for (int kb : {1, 10, 100}) {
            const bool isNew = std::strcmp(kind, "readJobNew") == 0;
            const std::string body = isNew ? jobNewBody(kb) : jobModBody(kb);
            const double rate =
                isNew ? linesPerSecond<jobNewLog>(body, budget, readJobNew, freeJobNewLog)
                      : linesPerSecond<jobModLog>(body, budget, readJobMod, freeJobModLog);
            const double kbPerSec = rate * static_cast<double>(body.size()) / 1024.0;
            if (kb == 1)
                perKb1 = kbPerSec;
            std::printf("%s: %6zu-byte line, %10.0f lines/s, %8.0f KB/s (x%.2f of the 1 KB rate)\n",
                        kind, body.size(), rate, kbPerSec, kbPerSec / perKb1);
        }
    }
    return 0;
}
