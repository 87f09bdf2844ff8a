// Allocation failures while group sections are read: a read either returns
// the very groups a clean read gives, or fails with null and 97; a section
// never goes on with a group half built, and nothing leaks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"
#include "winlib/user_map.h"

namespace {

// Everything the sections put into the groups, members as sorted words.
std::string groupsPrint(const groupInfoRec *groups, int count) {
    std::string out;
    for (int i = 0; i < count; i++) {
        const groupInfoRec &g = groups[i];
        std::multiset<std::string> members;
        std::istringstream in(g.memberList != nullptr ? g.memberList : "");
        for (std::string w; in >> w;) members.insert(w);
        out += std::string(g.groupName) + ":";
        for (const std::string &m : members) out += " " + m;
        out += " |" + std::string(g.groupAdmin != nullptr ? g.groupAdmin : "-");
        out += " |" + std::string(g.memberText != nullptr ? g.memberText : "-");
        for (int s = 0; s < g.numUserShares; s++)
            out += " " + std::string(g.userShares[s].shareUser) + "=" +
                   std::to_string(g.userShares[s].shares);
        for (int p = 0; p < g.numFsPolicies; p++) out += " fs=" + std::string(g.fsPolicies[p]);
        // The index marks tell only whether a name index could be made.
        out += " o=" + std::to_string(g.options & ~(0x100 | 0x400 | 0x10000)) +
               " p=" + std::to_string(g.priority) + " t=" + std::to_string(g.cuType) + "\n";
    }
    return out;
}

TEST(GroupSectionsSweep, ReadsGiveTheGroupsOrFailWith97) {
    ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    FakeAccounts accounts("user alice 1001\nuser bob 1002\ngroup staff 50 alice bob ghost\n");
    ConfText users(
        "Begin UserGroup\n"
        "GROUP_NAME GROUP_MEMBER USER_SHARES FS_POLICY CONDENSE GROUP_ADMIN PRIORITY\n"
        "g1 (alice bob alice) ([alice,1] [bob,2]) (fs2 fs1 fs2) Y (alice[full, usershares]) 7\n"
        "g2 (g1 staff/ stranger) - - n (bob g1) -\n"
        "g3 (all) ([default,3]) - - - 9\n"
        "all (alice) - - - - -\n"
        "End UserGroup\n",
        "zjq.users");
    ConfText hosts(
        "Begin HostGroup\n"
        "GROUP_NAME GROUP_MEMBER GROUP_ADMIN\n"
        "hg1 (h1 h2 h1) (alice)\n"
        "hg2 (all allremote) (alice)\n"
        "hg3 (h[1-2] hg1) -\n"
        "End HostGroup\n"
        "Begin ComputeUnit\n"
        "NAME MEMBER TYPE\n"
        "enc1 (h1) enclosure\n"
        "enc2 (h1 h2) enclosure\n"
        "rack1 (enc1 enc2) rack\n"
        "End ComputeUnit\n",
        "zjq.hosts");
    FakeCluster cluster;
    for (const char *name : {"h1", "h2", "h3"}) cluster.addHost({name, "m", {}});
    const struct {
        const char *what;
        std::function<std::string(bool *)> read;
    } cases[] = {
        {"users",
         [&](bool *got) {
             usersFileConf *conf = zjq_readuser(users.conf(), 2, cluster.cluster());
             *got = conf != nullptr;
             return conf != nullptr ? groupsPrint(conf->ugroups, conf->numUgroups) : "";
         }},
        {"hosts",
         [&](bool *got) {
             clearCU_tables();
             parseCU_types("enclosure rack", nullptr);
             hostsFileConf *conf = zjq_readhost(hosts.conf(), cluster.info(), 0, cluster.cluster());
             *got = conf != nullptr;
             return conf != nullptr ? groupsPrint(conf->hgroups, conf->numHgroups) : "";
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bool got = false;
        std::string clean;
        {
            LogCapture log;
            clean = c.read(&got);
        }
        ASSERT_TRUE(got);
        ASSERT_NE(clean, "");
        std::string printed;
        const long allocations = faults::sweepAllocations(
            [&] {
                LogCapture log;
                faults::clearErrors();
                printed = c.read(&got);
            },
            [&](long n, bool injected) {
                if (!injected || got) {
                    EXPECT_TRUE(got) << "allocation " << n;
                    EXPECT_EQ(printed, clean) << "allocation " << n;
                } else {
                    EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
                }
            });
        EXPECT_GT(allocations, 0);
    }
    // The results share their members with the reader's tables: both go as
    // the next read releases them, so that later tests start empty.
    EXPECT_EQ(handleUserMem(), 0);
    EXPECT_EQ(handleHostMem(), 0);
    clearCU_tables();
    ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
