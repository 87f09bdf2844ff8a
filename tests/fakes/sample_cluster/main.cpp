// The sample cluster: the test load-information daemon and the test master
// serving the sample jobs on 127.0.0.1, with a configuration folder that
// points vqshow at them.
//
//   sample_cluster --dir DIR [--seconds N]
//
// Writes DIR/zqv.conf, then DIR/ready once the daemons listen, and serves
// until the file DIR/stop appears or N seconds (default 300, at most 3600)
// have passed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/cmd/vqshow/e2e_cluster.h"

int main(int argc, char **argv) {
    std::string dir;
    int seconds = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = argv[++i];
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.empty() || seconds < 1) {
        std::fprintf(stderr, "usage: sample_cluster --dir DIR [--seconds N]\n");
        return 2;
    }
    seconds = std::min(seconds, 3600);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    e2e::SampleCluster cluster(dir, (seconds + 5) * 1000);
    if (!cluster.ok()) {
        std::fprintf(stderr, "sample_cluster: the test daemons could not listen\n");
        return 1;
    }
    cluster.writeConf();
    std::ofstream(dir + "/ready") << "ready\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until && !std::filesystem::exists(dir + "/stop"))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
