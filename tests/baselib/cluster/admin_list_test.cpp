// The cluster-administrator list and the master's platform without cluster
// information.
#include "baselib/cluster/admin_list.h"

#include <gtest/gtest.h>

#include "baselib/cluster/host_info.h"

namespace {

TEST(ClusterAdmins, NoClusterInformation) {
    char buf[8] = "x";
    EXPECT_EQ(getFirstClusterAdmin(buf, sizeof buf), -1);
    EXPECT_EQ(isClusterAdmin("root"), 0);
    clusterAdminRec any{0, "nobody"};
    clusterAdminRec someone{1, "nobody"};
    EXPECT_EQ(isClusterAdminRec_(&any), 1);
    EXPECT_EQ(isClusterAdminRec_(&someone), 0);
    EXPECT_EQ(isMasterCrossPlatform(), 0);
}

}  // namespace
