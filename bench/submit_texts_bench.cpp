// The submission client's per-variable and per-line texts: the job file
// text over environments of 1,000 and 10,000 variables, and the account map
// over ".zqvhosts" files of 1,000 and 10,000 lines.  Medians of five runs;
// both should be linear (the time per variable and per line stays flat as
// the input grows).  The resident size after the largest run is printed.
//
// Usage: bench_submit_texts [N ...]   (default: 1000 10000)
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/submit/acct_map.h"
#include "batchlib/submit/job_file.h"
#include "bench/bench_timing.h"
#include "bench/process_memory.h"
#include "winlib/identity.h"

extern char **environ;

namespace {

double jobFileSeconds(int vars) {
    std::vector<std::string> texts;
    for (int i = 0; i < vars; ++i)
        texts.push_back("VARIABLE_" + std::to_string(i) + "=value of variable " +
                        std::to_string(i));
    std::vector<char *> env;
    for (std::string &t : texts) env.push_back(t.data());
    env.push_back(nullptr);
    char command[] = "./run.sh input";
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        submitJobReq req;
        initSubmitJobReq(&req);
        req.command = command;
        subReqBytes out{0, nullptr};
        char **saved = environ;
        environ = env.data();
        runs.push_back(bench::seconds([&] { createJobInfoFile(&req, &out); }));
        environ = saved;
        std::free(out.data);
        freeIdValueList(&req.submitExt);
    }
    return bench::median(runs);
}

double acctMapSeconds(int lines, const std::string &home, const char *user) {
    std::string file;
    for (int i = 0; i < lines; ++i)
        file += "host" + std::to_string(i) + ".example \"user " + std::to_string(i) + "\" send\n";
    const std::string path = home + "/.zqvhosts";
    std::ofstream(path) << file;
    chmod(path.c_str(), 0600);
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        int error = 0;
        char *map = nullptr;
        runs.push_back(bench::seconds([&] { map = acctMapGet(&error, user); }));
        std::free(map);
    }
    return bench::median(runs);
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000};
    char tmpl[] = "/tmp/submitbenchXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return 1;
    const std::string home = tmpl;
    setenv("HOME", home.c_str(), 1);
    char user[512];
    if (getZQVUser_(user, sizeof user) < 0)
        return 1;
    std::printf("%10s %18s %18s\n", "n", "job file ns/var", "account map ns/line");
    for (int n : sizes) {
        const double jf = jobFileSeconds(n);
        const double am = acctMapSeconds(n, home, user);
        std::printf("%10d %18.1f %18.1f\n", n, jf * 1e9 / n, am * 1e9 / n);
    }
    std::printf("resident size %ld KB\n", selfRssKb());
    std::filesystem::remove_all(home);
    return 0;
}
