// Allocation failures in the external scheduler option checks: each run
// ends in the check's success or in its out-of-memory result (a code or a
// "failed" message), and none leaks, with the output records released.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "batchlib/conf/extsched_check.h"
#include "batchlib/conf/extsched_cpuset.h"
#include "batchlib/conf/extsched_pset.h"
#include "batchlib/conf/extsched_rms.h"
#include "batchlib/conf/extsched_slurm.h"
#include "tests/faults/alloc_countdown.h"

namespace {

struct SweepCase {
    const char *what;
    // Runs the check once; true when it succeeded.
    std::function<bool()> run;
    // True when a failed run reported what it should.
    std::function<bool()> failedAsItShould;
};

bool hasFailedText(const char *message) {
    return std::string(message).find("failed") != std::string::npos;
}

TEST(ExtSchedSweep, AllocationFailuresEndInAResult) {
    char tmpl[] = "/tmp/extschedsweepXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    setenv("ZQV_ENVDIR", dir.c_str(), 1);
    setenv("SYSTEMROOT", dir.c_str(), 1);
    setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
    unsetenv("ZQV_ENABLE_EXTSCHEDULER");
    // The loader keeps the zqv.conf path an earlier test of the process
    // found; the check reads the file there.
    const std::filesystem::path conf = getZqvConfPath(dir.c_str());
    std::filesystem::create_directories(conf.parent_path());
    std::ofstream(conf)
        << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_ENABLE_EXTSCHEDULER=y\n";

    const char *const options =
        "CPUSET[CPUSET_TYPE=dynamic;CPU_LIST=0-3;MEM_LIST=1];RMS[RMS_SLOAD;ptile=2];"
        "PSET[CELL_LIST=1,2];SLURM[nodes=2;nodelist=a,b;exclude=c;constraint=x];X1[MSP];"
        "CRAYLINUX[text]";
    int rc = 0;
    confParamEnt table[] = {{"ZJQ_RMS_MAXPTILE", nullptr}, {nullptr, nullptr}};
    const SweepCase cases[] = {
        {"front end",
         [&] {
             std::string work = options;
             rc = extSyntaxChk(work.data());
             return rc == 1;
         },
         // The RMS record failing is "no RMS options", which passes.
         [&] { return rc == 0; }},
        {"cpuset",
         [&] {
             cpusetExtSchedOpt *obj = createCpusetExtSchedOptObj();
             rc = obj != nullptr ? cpusetSyntaxCheck(options, obj) : -2;
             freeCpusetExtSchedOptObj(obj);
             return rc == 0;
         },
         [&] { return rc == -2 || (rc == -1 && hasFailedText(getCpusetErrMsg())); }},
        {"rms",
         [&] {
             rc = rmsSyntaxCheck(options, table);
             return rc == 1;
         },
         [&] { return rc == 0 && hasFailedText(getRmsErrMsg()); }},
        {"pset",
         [&] {
             psetExtSchedOpt record{};
             rc = psetSyntaxCheck(options, &record, table);
             std::free(record.cellList);
             return rc == 1;
         },
         [&] { return rc == -1; }},
        {"slurm",
         [&] {
             auto *record =
                 static_cast<slurmExtSchedOpt *>(std::calloc(1, sizeof(slurmExtSchedOpt)));
             rc = record != nullptr ? slurmSyntaxCheck(options, record) : -2;
             freeSlurmExtSchedOpt(record);
             return rc == 1;
         },
         [&] { return rc == -2; }},
        {"craylinux",
         [&] {
             craylinuxExtSchedOpt record{};
             rc = craylinuxSyntaxCheck(options, &record, nullptr);
             std::free(record.text);
             return rc == 1;
         },
         [&] { return rc == -1; }},
    };
    for (const SweepCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.run());
        bool ok = false;
        const long allocations = faults::sweepAllocations(
            [&] { ok = c.run(); },
            [&](long n, bool injected) {
                if (!injected) {
                    EXPECT_TRUE(ok);
                } else if (!ok) {
                    EXPECT_TRUE(c.failedAsItShould()) << "allocation " << n << ": rc " << rc;
                }
            });
        EXPECT_GT(allocations, 0);
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
    std::error_code ignored;
    std::filesystem::remove(conf, ignored);
    std::filesystem::remove(conf.parent_path(), ignored);  // only when empty
    std::filesystem::remove_all(dir);
    unsetenv("ZQV_ENVDIR");
}

}  // namespace
