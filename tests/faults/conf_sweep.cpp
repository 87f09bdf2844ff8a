// Allocation failures while loading the configuration: a caller's parameter
// list through initenv_, the shared file and the cluster file.  A load that
// fails reports it (-1 or null) with an error number set; one that absorbs
// the failure (a section skipped, as the readers do with any section they
// cannot read) still returns; none leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "baselib/conf/params.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/resolver.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/test_paths.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

extern "C" int faultsInit_conf_files(int *argc, char ***argv);

namespace {

struct LoadCase {
    const char *what;
    // Loads; true when the load reports success.
    std::function<bool()> load;
};

TEST(ConfSweep, FailedLoadsReportAnErrorAndLeakNothing) {
    faultsInit_conf_files(nullptr, nullptr);  // the fixture hosts resolve in-process
    TempDir dir;
    dir.write("zqv.conf", "ZQV_CONFDIR=" + dir.path() + "\nZQV_SERVERDIR=" + dir.path() +
                              "\nZQV_ENABLE_ZAN=N\nZQV_LOG_MASK=LOG_WARNING\nZQV_UNKNOWN=1\n");
    setenv("ZQV_ENVDIR", dir.path().c_str(), 1);
    setenv("ZQV_REGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
    setenv("SYSTEMROOT", dir.path().c_str(), 1);
    unsetenv("ZQV_LOG_MASK");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    const std::string shared = copySharedFixture(dir);
    const std::string cluster = fixturePath("conf/cluster/zqv.cluster.c1");

    confParamEnt list[] = {
        {"ZQV_LOG_MASK", nullptr}, {"ZQV_SERVERDIR", nullptr}, {nullptr, nullptr}};
    auto clearList = [&] {
        for (confParamEnt &row : list) {
            std::free(row.value);
            row.value = nullptr;
        }
    };
    const LoadCase cases[] = {
        {"caller's list",
         [&] {
             clearList();
             return initenv_(list, dir.path().c_str()) == 0;
         }},
        {"shared file",
         [&] {
             freeResTable();
             initResTable();
             return qwz_readshared(shared.c_str()) != nullptr;
         }},
        {"cluster file",
         [&] {
             freeResTable();
             initResTable();
             return qwz_readcluster(cluster.c_str(), &qwzInfoRec) != nullptr;
         }},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        faults::clearErrors();
        ASSERT_TRUE(c.load()) << "qwzerrno " << qwzerrno;
        bool loaded = false;
        const long allocations = faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                loaded = c.load();
            },
            [&](long n, bool injected) {
                if (!injected) {
                    EXPECT_TRUE(loaded);
                } else if (!loaded) {
                    EXPECT_NE(qwzerrno, 0) << "allocation " << n << ": a failure without error";
                }
            });
        EXPECT_GT(allocations, 0);
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
    clearList();
    freeResTable();
    // The tests after this one in the process resolve through the system.
    setResolverOps(nullptr);
    unsetenv("ZQV_ENVDIR");
}

}  // namespace
