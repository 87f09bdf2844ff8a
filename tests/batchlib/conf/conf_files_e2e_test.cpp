// Whole configuration files read in the order a daemon reads them: the
// parameters file, then the users or the hosts file, checking the records,
// the logged lines and zjqerrno.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_results.h"

namespace {

class ConfFilesEndToEnd : public ReaderResultsTest {
  protected:
    FakeCluster cluster;

    void SetUp() override {
        ReaderResultsTest::SetUp();
        ns_setNoLookup_();  // host names are taken as given
        handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
        predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
    }
    void TearDown() override {
        setReaderClusterConf(nullptr);
        handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
        predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
        ReaderResultsTest::TearDown();
    }
    static const hostInfoEnt *host(const hostsFileConf *conf, const std::string &name) {
        for (int i = 0; conf != nullptr && i < conf->numHosts; i++)
            if (conf->hosts[i].host != nullptr && name == conf->hosts[i].host)
                return &conf->hosts[i];
        return nullptr;
    }
};

// Cluster hosts h1-h3 of model M (factor 12.5) and compute-unit types
// enclosure and rack; a default Host row and a condensed one.
TEST_F(ConfFilesEndToEnd, HostsFile) {
    cluster.addModel("M", 12.5f);
    for (const char *name : {"h1", "h2", "h3"}) cluster.addHost({name, "M", {}});
    ConfText params("Begin Parameters\nCOMPUTE_UNIT_TYPES = enclosure rack\nEnd Parameters\n",
                    "zjq.params");
    {
        LogCapture log;
        ASSERT_NE(zjq_readparam(params.conf()), nullptr);
        ASSERT_EQ(zjqerrno, 0);
    }
    ConfText file(
        "Begin Host\n"
        "HOST_NAME MXJ r1m EXIT_RATE\n"
        "default ! - 2.5\n"
        "h[1-2] 4 0.7/0.9 -\n"
        "End Host\n",
        "zjq.hosts");
    LogCapture log;
    zjqerrno = -1;
    const hostsFileConf *conf = zjq_readhost(file.conf(), cluster.info(), 1, cluster.cluster());
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    ASSERT_EQ(conf->numHosts, 3);
    const int r1m = cluster.indexOf("r1m");
    for (const char *name : {"h1", "h2", "h3"}) {
        SCOPED_TRACE(name);
        const hostInfoEnt *h = host(conf, name);
        ASSERT_NE(h, nullptr);
        // The model's factor of the shared information.
        EXPECT_FLOAT_EQ(h->cpuFactor, 12.5f);
        const bool condensed = name[1] != '3';
        EXPECT_EQ(h->maxJobs, condensed ? 4 : -1);
        EXPECT_FLOAT_EQ(h->loadSched[r1m], condensed ? 0.7f : 2147483648.0f);
        EXPECT_FLOAT_EQ(h->loadStop[r1m], condensed ? 0.9f : 2147483648.0f);
    }
    EXPECT_FLOAT_EQ(getDefaultHostExitRate(), 2.5f);
}

}  // namespace
