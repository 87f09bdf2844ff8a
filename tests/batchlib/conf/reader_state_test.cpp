// State the configuration readers share: the "default" host limits, the
// cluster configuration copy and the name indexes.
#include "batchlib/conf/reader_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "batchlib/codec/user_info_xdr.h"
#include "tests/fakes/conf_driver.h"

namespace {

TEST(ReaderState, DefaultHostLimits) {
    resetDefaultHostLimits();
    EXPECT_EQ(getDefaultHostJlu(), -1);
    EXPECT_EQ(isDefaultHostJluSet(), 0);
    EXPECT_EQ(getDefaultHostExitRate(), 2147483648.0f);

    // The "default" row without a JL/U value still marks it set.
    setDefaultHostJlu(INT_MAX);
    EXPECT_EQ(getDefaultHostJlu(), INT_MAX);
    EXPECT_EQ(isDefaultHostJluSet(), 1);
    setDefaultHostJlu(3);
    setDefaultHostExitRate(1.5f);
    EXPECT_EQ(getDefaultHostJlu(), 3);
    EXPECT_EQ(getDefaultHostExitRate(), 1.5f);
    // The exit rate alone does not mark the row.
    resetDefaultHostLimits();
    setDefaultHostExitRate(2.0f);
    EXPECT_EQ(getDefaultHostJlu(), -1);
    EXPECT_EQ(isDefaultHostJluSet(), 0);
    resetDefaultHostLimits();
    EXPECT_EQ(getDefaultHostExitRate(), 2147483648.0f);
}

TEST(ReaderState, ClusterCopyIsShallowAndNullEmptiesIt) {
    FakeCluster fake;
    fake.addHost({"h1", "m", {}});
    clusterConf *caller = fake.cluster();
    clusterConf *copy = setReaderClusterConf(caller);
    EXPECT_EQ(copy, &readerClusterConf);
    EXPECT_NE(copy, caller);
    EXPECT_EQ(copy->numHosts, 1);
    EXPECT_EQ(copy->hosts, caller->hosts);
    EXPECT_EQ(copy->clinfo, caller->clinfo);
    copy = setReaderClusterConf(nullptr);
    EXPECT_EQ(copy->numHosts, 0);
    EXPECT_EQ(copy->hosts, nullptr);
    EXPECT_EQ(copy->clinfo, nullptr);
}

userInfoEnt *limitsUser(const char *name) {
    auto *user = static_cast<userInfoEnt *>(std::calloc(1, sizeof(userInfoEnt)));
    user->user = strdup(name);
    return user;
}

void addLimits(const char *group) {
    hEnt *e = h_addEnt_(&nameIndexes.groupLimits, group, nullptr);
    ASSERT_NE(e, nullptr);
    e->data = limitsUser(group);
}

TEST(ReaderState, NameIndexesSwitch) {
    hTab *const indexes[] = {&nameIndexes.userNames,      &nameIndexes.groupMembers,
                             &nameIndexes.groupNames,     &nameIndexes.hostNames,
                             &nameIndexes.hostGroupNames, &nameIndexes.expandedGroups};
    enableNameIndexes(0);
    EXPECT_EQ(nameIndexes.on, 1);
    for (hTab *tab : indexes) {
        EXPECT_EQ(h_tabReady_(tab), 1);
        EXPECT_EQ(tab->size, h_bucketCount_(43));
    }
    ASSERT_EQ(h_tabReady_(&nameIndexes.groupLimits), 1);
    h_addEnt_(&nameIndexes.hostNames, "h1", nullptr);
    addLimits("g1");

    // Switched on already: nothing is made again.
    enableNameIndexes(1);
    EXPECT_NE(h_getEnt_(&nameIndexes.hostNames, "h1"), nullptr);
    EXPECT_NE(h_getEnt_(&nameIndexes.groupLimits, "g1"), nullptr);

    // The tables with data of their own free it; the others only point at
    // records of the reader's tables, which stay.
    userInfoEnt shared{};
    h_addEnt_(&nameIndexes.userNames, "u1", nullptr)->data = &shared;
    h_addEnt_(&nameIndexes.groupNames, "g2", nullptr)->data = strdup("data");
    disableNameIndexes();
    EXPECT_EQ(nameIndexes.on, 0);
    for (hTab *tab : indexes) EXPECT_EQ(h_tabReady_(tab), 0);
    EXPECT_NE(h_getEnt_(&nameIndexes.groupLimits, "g1"), nullptr);

    // Without the flag the group limits survive the next switch-on ...
    enableNameIndexes(0);
    EXPECT_NE(h_getEnt_(&nameIndexes.groupLimits, "g1"), nullptr);
    EXPECT_EQ(h_getEnt_(&nameIndexes.hostNames, "h1"), nullptr);
    disableNameIndexes();
    // ... and with it they are freed as user records.
    enableNameIndexes(1);
    EXPECT_EQ(h_getEnt_(&nameIndexes.groupLimits, "g1"), nullptr);
    EXPECT_EQ(h_tabReady_(&nameIndexes.groupLimits), 1);
    disableNameIndexes();
    h_releaseTabWith_(&nameIndexes.groupLimits, [](void *data) {
        auto *user = static_cast<userInfoEnt *>(data);
        std::free(user->user);
        std::free(user);
    });
}

}  // namespace
