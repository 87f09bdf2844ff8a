// External scheduler option check: extSyntaxChk on a typical option string
// (a SLURM, an RMS and a PSET section), 100,000 calls, beside two floors
// measured in the same run: the read of the check's five settings from
// zqv.conf that every call repeats (initenv_ with the same list), and the six
// checkers alone on the same string.  Medians of five runs.
//
// Usage: bench_extsched [CALLS]   (default: 100000)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "batchlib/conf/extsched_check.h"
#include "batchlib/conf/extsched_cpuset.h"
#include "batchlib/conf/extsched_pset.h"
#include "batchlib/conf/extsched_rms.h"
#include "batchlib/conf/extsched_slurm.h"
#include "bench/bench_timing.h"

namespace {

const char *const typical =
    "SLURM[nodes=2-4;mincpus=2;mem=1024;nodelist=hostA,node[1,3-5]];RMS[RMS_SLOAD;ptile=4];"
    "PSET[CELL_LIST=0-3,8]";

// The five settings, read and released as one check does.
bool readSettings() {
    confParamEnt rows[] = {{"ZQV_ENABLE_EXTSCHEDULER", nullptr}, {"ZJQ_RMS_MAXNUMRAILS", nullptr},
                           {"ZJQ_RMS_MAXPTILE", nullptr},        {"ZJQ_RMS_MAXNUMNODES", nullptr},
                           {"ZJQ_PSET_MAXPTILE", nullptr},       {nullptr, nullptr}};
    const bool ok = initenv_(rows, std::getenv("ZQV_ENVDIR")) == 0;
    for (confParamEnt &row : rows) std::free(row.value);
    return ok;
}

bool checkersAlone(const char *text) {
    confParamEnt rows[] = {{"ZJQ_RMS_MAXPTILE", nullptr}, {nullptr, nullptr}};
    cpusetExtSchedOpt *cpuset = createCpusetExtSchedOptObj();
    const bool ok =
        cpusetSyntaxCheck(text, cpuset) == 0 && rmsSyntaxCheck(text, rows) >= 0 &&
        psetSyntaxCheck(text, nullptr, rows) >= 0 && slurmSyntaxCheck(text, nullptr) >= 0 &&
        x1SyntaxCheck(text, nullptr, rows) >= 0 && craylinuxSyntaxCheck(text, nullptr, rows) >= 0;
    freeCpusetExtSchedOptObj(cpuset);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 100000;
    char tmpl[] = "/tmp/extschedbenchXXXXXX";
    if (calls <= 0 || mkdtemp(tmpl) == nullptr) {
        std::fprintf(stderr, "usage: bench_extsched [CALLS]\n");
        return 1;
    }
    const std::string dir = tmpl;
    std::ofstream(dir + "/zqv.conf")
        << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_ENABLE_EXTSCHEDULER=y\n";
    setenv("ZQV_ENVDIR", dir.c_str(), 1);
    setenv("SYSTEMROOT", dir.c_str(), 1);
    setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);

    std::vector<char> buf(typical, typical + std::strlen(typical) + 1);
    bool ok = extSyntaxChk(buf.data()) == 1;
    std::vector<double> check, settings, checkers;
    for (int run = 0; run < 5 && ok; run++) {
        check.push_back(bench::seconds([&] {
            for (int i = 0; i < calls && ok; i++) ok = extSyntaxChk(buf.data()) == 1;
        }));
        settings.push_back(bench::seconds([&] {
            for (int i = 0; i < calls && ok; i++) ok = readSettings();
        }));
        checkers.push_back(bench::seconds([&] {
            for (int i = 0; i < calls && ok; i++) ok = checkersAlone(buf.data());
        }));
    }
    std::filesystem::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "bench_extsched: the check failed: %s\n", getExtSyntaxErrMsg());
        return 1;
    }
    const double c = bench::median(check) * 1e6 / calls;
    const double s = bench::median(settings) * 1e6 / calls;
    const double k = bench::median(checkers) * 1e6 / calls;
    std::printf("%d calls of extSyntaxChk on \"%s\"\n", calls, typical);
    std::printf("%14s %16s %16s %12s\n", "check us/call", "settings us/call", "checkers us/call",
                "check/floors");
    std::printf("%14.2f %16.2f %16.2f %12.2f\n", c, s, k, c / (s + k));
    return 0;
}
