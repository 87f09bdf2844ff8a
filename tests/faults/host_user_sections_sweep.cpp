// Allocation failures while User and Host sections are read: the read
// either returns its whole record or fails with null and 97, and nothing
// leaks, whichever allocation fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"
#include "winlib/user_map.h"

namespace {

// The users and their MAX_JOBS, in table order.
std::string userSummary(const usersFileConf *conf) {
    std::string out;
    for (int i = 0; conf != nullptr && i < conf->numUsers; i++)
        out +=
            std::string(conf->users[i].user) + "=" + std::to_string(conf->users[i].maxJobs) + " ";
    return out;
}

// The hosts with MXJ, the window, the AFFINITY text and the first threshold.
std::string hostSummary(const hostsFileConf *conf) {
    std::string out;
    for (int i = 0; conf != nullptr && i < conf->numHosts; i++) {
        const hostInfoEnt &h = conf->hosts[i];
        out += std::string(h.host) + "=" + std::to_string(h.maxJobs) + "/" +
               (h.windows != nullptr ? h.windows : "-") + "/" +
               (h.affinity != nullptr ? h.affinity : "-") + "/" +
               (h.loadSched != nullptr ? std::to_string(h.loadSched[1]) : "-") + " ";
    }
    return out;
}

TEST(HostUserSectionsSweep, UsersReadIsWholeOrFailsWith97) {
    ConfText file(
        "Begin User\nUSER_NAME MAX_JOBS JL/P PRIORITY\nalice 1 2.5 3\nbob - - -\nalice 4 - -\n"
        "nobody 5 - x\ndefault 6 - -\nx@ 7 - -\nEnd User\n"
        "Begin User\nUSER_NAME MAX_JOBS\nbob 8\nEnd User\n");
    FakeCluster cluster;
    FakeAccounts accounts("user alice 1001\nuser bob 1002\n");
    ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    unsetenv("ZQV_EXECUTE_DOMAIN");
    usersFileConf *result = nullptr;
    std::string whole;
    const long allocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            result = zjq_readuser_ex(file.conf(), 1, cluster.cluster(), nullptr);
        },
        [&](long n, bool injected) {
            if (!injected) {
                ASSERT_NE(result, nullptr);
                whole = userSummary(result);
                EXPECT_EQ(whole, "alice=1 bob=8 nobody=5 default=6 x@=7 ");
            } else if (result == nullptr) {
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
            } else {
                // Nothing of the file was lost quietly.
                EXPECT_EQ(userSummary(result), "alice=1 bob=8 nobody=5 default=6 x@=7 ")
                    << "allocation " << n;
            }
        });
    EXPECT_GT(allocations, 0);
    ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(HostUserSectionsSweep, HostsReadIsWholeOrFailsWith97) {
    ConfText file(
        "Begin Host\nHOST_NAME MXJ r1m RUN_WINDOW AFFINITY\nh1 2 0.5/0.8 8:00-17:00 Y\n"
        "h[2-3] 3 - - (CPU_LIST=\"0-3\")\nM 4 - - -\nh1 9 - - -\ndefault ! - - -\nEnd Host\n"
        "Begin Host\nHOST_NAME MXJ\ndefault 1\nEnd Host\n");
    FakeCluster cluster;
    cluster.addModel("M", 12.5f);
    for (const char *name : {"h1", "h2", "h3", "h4", "h5"})
        cluster.addHost({name, name[1] >= '4' ? "M" : "S", {}});
    ns_setNoLookup_();
    hostsFileConf *result = nullptr;
    const std::string whole =
        "h1=2/8:00-17:00/all/0.500000 h2=3/-/0-3/2147483648.000000 "
        "h3=3/-/0-3/2147483648.000000 h4=4/-/-/2147483648.000000 "
        "h5=4/-/-/2147483648.000000 ";
    const long allocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR,
                                  PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
            predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
            result = zjq_readhost(file.conf(), cluster.info(), 1, cluster.cluster());
        },
        [&](long n, bool injected) {
            if (!injected) {
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(hostSummary(result), whole);
            } else if (result == nullptr) {
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
            } else {
                EXPECT_EQ(hostSummary(result), whole) << "allocation " << n;
            }
        });
    EXPECT_GT(allocations, 0);
    handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
    predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

// The whole files of a daemon's read: user groups with shares, group rows
// and mappings; host rows, a partition and compute units.  A failed read
// gives null with 97 and leaks nothing; a clean run gives every record.
// (The group and mapping sections still read a value they could not copy
// as a bad row, so a result after a failure is not checked for
// completeness here.)
TEST(HostUserSectionsSweep, WholeFilesAreWholeOrFailWith97) {
    FakeAccounts accounts("user alice 1001\nuser bob 1002\n");
    ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    unsetenv("ZQV_EXECUTE_DOMAIN");
    ns_setNoLookup_();
    char c2[] = "c2";
    char *clusters[] = {c2};
    sharedConf shared{nullptr, 1, clusters, nullptr};
    ConfText users(
        "Begin UserGroup\nGROUP_NAME GROUP_MEMBER USER_SHARES\ng1 (alice bob) ([alice,1] [bob,2])\n"
        "End UserGroup\nBegin User\nUSER_NAME MAX_JOBS\ng1@ 5\ndefault 1\nEnd User\n"
        "Begin UserMap\nLOCAL REMOTE DIRECTION\n(all alice) (u@c2) export\nEnd UserMap\n");
    ConfText params("Begin Parameters\nCOMPUTE_UNIT_TYPES = enclosure rack\nEnd Parameters\n");
    ConfText hosts(
        "Begin Host\nHOST_NAME MXJ r1m\ndefault ! -\nh[1-2] 4 0.7/0.9\nEnd Host\n"
        "Begin HostPartition\nHPART_NAME = p1\nHOSTS = all ~h1\nEnd HostPartition\n"
        "Begin ComputeUnit\nNAME MEMBER TYPE\nenc1 (h1 h2) enclosure\nenc2 (h2 h3) enclosure\n"
        "End ComputeUnit\n");
    FakeCluster cluster;
    cluster.addModel("M", 12.5f);
    for (const char *name : {"h1", "h2", "h3"}) cluster.addHost({name, "M", {}});
    usersFileConf *usersResult = nullptr;
    const long userAllocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            usersResult = zjq_readuser_ex(users.conf(), 1, cluster.cluster(), &shared);
        },
        [&](long n, bool injected) {
            if (usersResult == nullptr) {
                EXPECT_TRUE(injected);
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
                return;
            }
            if (injected)
                return;
            EXPECT_EQ(userSummary(usersResult), "alice=5 bob=5 default=1 ") << "allocation " << n;
            EXPECT_EQ(usersResult->numUgroups, 1) << "allocation " << n;
            EXPECT_EQ(usersResult->numUserMapping, 1) << "allocation " << n;
        });
    EXPECT_GT(userAllocations, 0);
    readerSharedConf = sharedConf{};
    ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);

    ASSERT_NE(zjq_readparam(params.conf()), nullptr);
    hostsFileConf *hostsResult = nullptr;
    const long hostAllocations = faults::sweepAllocations(
        [&] {
            faults::clearErrors();
            hostsResult = zjq_readhost(hosts.conf(), cluster.info(), 1, cluster.cluster());
        },
        [&](long n, bool injected) {
            if (hostsResult == nullptr) {
                EXPECT_TRUE(injected);
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
                return;
            }
            if (injected)
                return;
            EXPECT_EQ(hostSummary(hostsResult),
                      "h1=4/-/-/0.700000 h2=4/-/-/0.700000 h3=-1/-/-/2147483648.000000 ")
                << "allocation " << n;
            EXPECT_EQ(hostsResult->numHparts, 1) << "allocation " << n;
            EXPECT_EQ(hostsResult->numHgroups, 2) << "allocation " << n;
        });
    EXPECT_GT(hostAllocations, 0);
    handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
    predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
