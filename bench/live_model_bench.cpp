// The live-reconfiguration model over a generated users file: N rows of a
// vertical User section, every tenth with a long bracketed value, and a
// UserGroup section whose members are bracketed lists, fed line by line
// through the line listener and written back.  Prints, per N, the time per
// line of the feed and of the write-back beside the floor (the same bytes
// split into lines and written to a file), the peak resident size and the
// size the model added; then one row whose bracket runs nest D deep, for
// growing D, which shows that the cut stays linear in the row's length.
// Each write-back is compared with the input.
//
// Usage: bench_live_model [N ...]   (default: 25000 50000 100000)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/conf_model.h"
#include "batchlib/liveconf/persist_state.h"
#include "bench/bench_timing.h"
#include "bench/process_memory.h"

namespace {

long peakRssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

std::string usersText(int n) {
    std::string t = "# generated users\nBegin User\nUSER_NAME\tMAX_JOBS\tJL/P\tPRIORITY\n";
    for (int i = 0; i < n; ++i) {
        t += "user" + std::to_string(i) + "\t" + std::to_string(i % 50) + "\t-\t";
        if (i % 10 == 0) {
            t += "(";
            for (int k = 0; k < 40; ++k)
                t += "p" + std::to_string(k) + " [x" + std::to_string(k) + "] ";
            t += ")";
        } else {
            t += "5";
        }
        t += "\n";
    }
    t += "End User\n\nBegin UserGroup\nGROUP_NAME\tGROUP_MEMBER\n";
    for (int g = 0; g < n / 100; ++g) {
        t += "ug" + std::to_string(g) + "\t(";
        for (int k = 0; k < 20; ++k) t += " user" + std::to_string((g * 20 + k) % n);
        t += ")\n";
    }
    return t + "End UserGroup\n";
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void addConf(int type, const char *section, const char *file) {
    auto *c = static_cast<LiC_objectConf *>(std::calloc(1, sizeof(LiC_objectConf)));
    c->objectType = type;
    c->sectionName = putstr_(section);
    c->fileIdentity = 1;
    c->fileName = putstr_(file);
    LiC_registerObjectConf(c);
}

struct Run {
    double feed = 0, write = 0, floor = 0;
    bool same = false;
};

Run runOnce(const std::string &work, const std::string &text) {
    Run r;
    LiC_setDisableCode(0, nullptr);
    LiC_confMappingInit(work.c_str(), 0, "qhb");
    addConf(0, "User", "zjq.users");
    addConf(1, "UserGroup", "zjq.users");
    LiC_registerLineList(1, listCreate("lines"));
    const std::vector<std::string> lines = splitLines(text);
    r.feed = bench::seconds([&] {
        for (const std::string &l : lines) LiC_lineListenerFunc(1, l.c_str(), 1);
    });
    const std::string out = work + "/zjq.users";
    r.write = bench::seconds([&] { LiC_writeLineList(out.c_str(), LiC_getLineList(1)); });
    r.same = readFile(out) == text;
    const std::string floorPath = work + "/floor";
    r.floor = bench::seconds([&] {
        std::vector<std::string> again = splitLines(text);
        FILE *fp = std::fopen(floorPath.c_str(), "w");
        for (const std::string &l : again) {
            std::fputs(l.c_str(), fp);
            std::fputc('\n', fp);
        }
        std::fclose(fp);
    });
    LiC_confMappingFree();
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {25000, 50000, 100000};
    char tmpl[] = "/tmp/livebenchXXXXXX";
    const std::string work = mkdtemp(tmpl);
    std::printf("%8s %8s %12s %12s %12s %10s %10s %s\n", "rows", "lines", "feed ns/ln",
                "write ns/ln", "floor ns/ln", "peak KB", "model KB", "round trip");
    for (int n : sizes) {
        const std::string text = usersText(n);
        const double lines = static_cast<double>(splitLines(text).size());
        std::vector<double> feed, write, floor;
        bool same = true;
        const long before = selfRssKb();
        long model = 0;
        for (int k = 0; k < 3; ++k) {
            Run r = runOnce(work, text);
            feed.push_back(r.feed);
            write.push_back(r.write);
            floor.push_back(r.floor);
            same = same && r.same;
            model = std::max(model, peakRssKb() - before);
        }
        std::printf("%8d %8.0f %12.0f %12.0f %12.0f %10ld %10ld %s\n", n, lines,
                    bench::median(feed) / lines * 1e9, bench::median(write) / lines * 1e9,
                    bench::median(floor) / lines * 1e9, peakRssKb(), model,
                    same ? "same" : "DIFFERS");
    }
    std::printf("\n%8s %12s %12s %s\n", "depth", "chars", "feed ns/ch", "round trip");
    for (int depth : {1000, 2000, 4000, 8000}) {
        std::string row = "deep\t1\t-\t";
        for (int d = 0; d < depth; ++d) row += "(a ";
        for (int d = 0; d < depth; ++d) row += ")";
        const std::string text =
            "Begin User\nUSER_NAME\tMAX_JOBS\tJL/P\tPRIORITY\n" + row + "\nEnd User\n";
        std::vector<double> feed;
        bool same = true;
        for (int k = 0; k < 3; ++k) {
            Run r = runOnce(work, text);
            feed.push_back(r.feed);
            same = same && r.same;
        }
        std::printf("%8d %12zu %12.1f %s\n", depth, row.size(),
                    bench::median(feed) / static_cast<double>(row.size()) * 1e9,
                    same ? "same" : "DIFFERS");
    }
    const std::string cmd = "rm -rf " + work;
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
