// Horizontal section reader: readHvalues_conf over sections of 10,000 to
// 100,000 KEY = value lines (keywords cycling through a table of 40, values
// of a few words), read from a file through qwz_getconf.  Beside it, the
// floor: the same lines pulled through getNextLineConf alone, which every
// reader pays.  Medians of five runs each; the reader should be linear in
// lines (the time per line stays flat as the section grows) and a small
// multiple of the floor.
//
// Usage: bench_hvalues [LINES ...]   (default: 10000 50000 100000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "batchlib/conf/hvalues.h"
#include "bench/bench_timing.h"
#include "tests/fakes/conf_driver.h"

namespace {

constexpr int KEY_COUNT = 40;

std::vector<std::string> keyNames() {
    std::vector<std::string> names;
    for (int i = 0; i < KEY_COUNT; i++) names.push_back("KEYWORD_" + std::to_string(i));
    return names;
}

std::string sectionText(int lines, const std::vector<std::string> &names) {
    std::string text = "Begin Queue\n";
    for (int i = 0; i < lines; i++)
        text += names[i % KEY_COUNT] + " = value " + std::to_string(i) + " of the line\n";
    return text + "End Queue\n";
}

void rewind(parsedConf *conf) {
    conf->confhandle->curNode = conf->confhandle->rootNode;
    conf->confhandle->lineCount = 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 50000, 100000};
    const std::vector<std::string> names = keyNames();
    std::vector<sectKey> keys;
    for (const std::string &n : names) keys.push_back(sectKey{n.c_str(), nullptr, -1});
    keys.push_back(sectKey{nullptr, nullptr, -1});

    std::printf("%10s %14s %14s %8s\n", "lines", "reader ns/line", "floor ns/line", "ratio");
    for (int lines : sizes) {
        ConfText file(sectionText(lines, names), "zjq.queues");
        if (file.conf() == nullptr) {
            std::fprintf(stderr, "bench_hvalues: cannot read the section\n");
            return 1;
        }
        std::vector<double> reader, floor;
        for (int run = 0; run < 5; run++) {
            rewind(file.conf());
            int lineNum = 0;
            floor.push_back(bench::seconds([&] {
                while (getNextLineConf(file.conf(), &lineNum, 1) != nullptr) {
                }
            }));
            rewind(file.conf());
            lineNum = 0;
            getNextLineConf(file.conf(), &lineNum, 1);  // the Begin line
            char *first = getNextLineConf(file.conf(), &lineNum, 1);
            int rc = 0;
            reader.push_back(bench::seconds([&] {
                rc = readHvalues_conf(keys.data(), first, file.conf(), &lineNum, 0, "Queue");
            }));
            if (rc != 0) {
                std::fprintf(stderr, "bench_hvalues: the section did not read\n");
                return 1;
            }
            freeKeyValues(keys.data());
        }
        const double r = bench::median(reader) * 1e9 / lines;
        const double f = bench::median(floor) * 1e9 / lines;
        std::printf("%10d %14.1f %14.1f %8.2f\n", lines, r, f, r / f);
    }
    return 0;
}
