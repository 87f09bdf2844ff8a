// Tests of the administrator test of vqshow against the test load daemon.
#include "cmd/vqshow/admin_check.h"

#include <gtest/gtest.h>

#include "tests/baselib/cluster/hxd_info_fixture.h"
#include "winlib/identity.h"

namespace {

class AdminCheck : public infofix::InfoTest {};

TEST_F(AdminCheck, AdministratorOfTheLocalCluster) {
    hxd->setClusterName("clusterA");
    char me[512] = "";
    ASSERT_EQ(getZQVUser_(me, sizeof me), 0);
    EXPECT_EQ(isZQVAdmin(), 0);
    info.clusters[0].admins.push_back({me, 0});
    EXPECT_EQ(isZQVAdmin(), 1);
}

}  // namespace
