// Tests of a cluster named in vqshow's -m host list, against the test load
// daemon.
#include "cmd/vqshow/cluster_host_option.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "tests/baselib/cluster/hxd_info_fixture.h"

namespace {

// Passes applyClusterHostOption the address of a heap-built array of cluster names and checks the
// array afterwards. The entries are heap strings too, because the call can change them, and
// freeNames releases the strings before the array. The fixture's known clusters have to be set
// before the first call.
class ClusterHostOption : public infofix::InfoTest {
  protected:
    static char **names(std::vector<const char *> in) {
        char **out = static_cast<char **>(std::calloc(in.size() + 1, sizeof(char *)));
        for (size_t i = 0; i < in.size(); ++i) out[i] = putstr_(in[i]);
        return out;
    }
    static void freeNames(char **list, int n) {
        for (int i = 0; i < n; ++i) std::free(list[i]);
        std::free(list);
    }
};

TEST_F(ClusterHostOption, KnownClusterBecomesEveryArgumentsCluster) {
    knownClusters = {"clusterA", "clusterB"};
    char **clusters = names({"", "elsewhere", "clusterA"});
    char **before = clusters;
    applyClusterHostOption(&clusters, 3, "h[1-2] h3");
    // Compares the array pointer, not the strings, so a rebuilt array with equal names would fail.
    EXPECT_EQ(clusters, before) << "no cluster among the hosts";
    EXPECT_EQ(clusterNamedInHostList, 0);

    // Only clusterB is in knownClusters, so "", elsewhere and clusterA all give way to it.
    applyClusterHostOption(&clusters, 3, "h1 clusterB");
    EXPECT_EQ(clusterNamedInHostList, 1);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(clusters[i], "clusterB") << i;
    freeNames(clusters, 3);

    applyClusterHostOption(nullptr, 0, "clusterB");  // nothing to do, no crash
    char **none = names({"x"});
    applyClusterHostOption(&none, 1, nullptr);
    EXPECT_STREQ(none[0], "x");
    applyClusterHostOption(&none, 1, "h[1-");  // bad expression: unchanged
    EXPECT_STREQ(none[0], "x");
    freeNames(none, 1);
}

}  // namespace
