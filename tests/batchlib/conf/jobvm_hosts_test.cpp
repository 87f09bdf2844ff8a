// Virtual-machine job hosts and predefined host-type values.
#include "batchlib/conf/jobvm_hosts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

namespace {

int vmJobsOn() {
    return 1;
}

class JobvmHosts : public testing::Test {
  protected:
    void SetUp() override {
        cluster.addModel("fast", 12.5f);
        cluster.addHost({"vm1", "fast", {"jobvm"}});
        cluster.addHost({"plain1", "fast", {"linux"}});
        cluster.addHost({"vm2", "fast", {"linux", "jobvm"}});
        cluster.addHost({"almost", "fast", {"jobvm2"}});
    }
    void TearDown() override {
        setVmJobEnabledHook(nullptr);
        freeJobvmHostsTab();
    }
    FakeCluster cluster;
};

TEST_F(JobvmHosts, NoHookNoTable) {
    EXPECT_EQ(isJobvmEnabled(), 0);
    EXPECT_EQ(init_jobvmHostsTab(cluster.cluster()), 0);
    EXPECT_EQ(isJobvmHost("vm1"), 0);
    EXPECT_EQ(check_if_member_is_a_jobvm("grp", "vm1", "zjq.hosts", 3), 0);
    EXPECT_EQ(ac_addJobvmHost(cluster.info(), nullptr), 0);
    EXPECT_EQ(init_jobvmHostsTab(nullptr), 0);
}

TEST_F(JobvmHosts, HostsCarryingJobvm) {
    setVmJobEnabledHook(vmJobsOn);
    EXPECT_EQ(isJobvmEnabled(), 1);
    ASSERT_EQ(init_jobvmHostsTab(cluster.cluster()), 0);
    const struct {
        const char *name;
        int jobvm;
    } cases[] = {{"vm1", 1}, {"vm2", 1}, {"plain1", 0}, {"almost", 0}, {"", 0}, {nullptr, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(isJobvmHost(c.name), c.jobvm) << (c.name ? c.name : "null");
    LogCapture log;
    EXPECT_EQ(check_if_member_is_a_jobvm("grp", "vm2", "zjq.hosts", 3), 1);
    EXPECT_TRUE(
        LogCapture::saw("check_if_member_is_a_jobvm: File zjq.hosts at line 3: jobvm "
                        "<vm2> cannot be specified. Ignoring line."));
    EXPECT_EQ(check_if_member_is_a_jobvm(nullptr, "vm2", "zjq.hosts", 3), 0);
    EXPECT_EQ(check_if_member_is_a_jobvm("grp", "plain1", "zjq.hosts", 3), 0);
    EXPECT_EQ(init_jobvmHostsTab(nullptr), -1);
    EXPECT_EQ(isJobvmHost("vm1"), 0);
}

TEST_F(JobvmHosts, NamedHostsGetNoRecord) {
    setVmJobEnabledHook(vmJobsOn);
    ASSERT_EQ(init_jobvmHostsTab(cluster.cluster()), 0);
    hTab named;
    h_initTab(&named, 5);
    int isNew = 0;
    h_addEnt_(&named, "vm1", &isNew);
    h_addEnt_(&named, "vm2", &isNew);
    EXPECT_EQ(ac_addJobvmHost(cluster.info(), &named), 0);
    h_releaseTab_(&named);
}

class PredefinedPtile : public testing::Test {
  protected:
    void TearDown() override {
        handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
    }
    static int call(const char *name, int value, int action, int bits) {
        std::string text = name;
        predefPtileEnt entry{text.data(), value};
        return handlePredefinedPtile(&entry, action, bits);
    }
    static std::vector<std::pair<std::string, int>> table(int bits) {
        predefPtileEnt *copies = nullptr;
        const int n = handlePredefinedPtile(&copies, PREDEF_PTILE_GET, bits);
        std::vector<std::pair<std::string, int>> out;
        for (int i = 0; i < n; i++) {
            out.emplace_back(copies[i].name, copies[i].value);
            std::free(copies[i].name);
        }
        std::free(copies);
        return out;
    }
};

TEST_F(PredefinedPtile, AddGetUpdateClear) {
    using Rows = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(call("LINUX", 4, PREDEF_PTILE_ADD, PREDEF_HOST_TYPE), 1);
    EXPECT_EQ(call("NT", 0, PREDEF_PTILE_ADD, PREDEF_HOST_TYPE), 1);
    EXPECT_EQ(call("NT", INT_MAX, PREDEF_PTILE_ADD, PREDEF_HOST_TYPE), 1);
    EXPECT_EQ(call("fast", 8, PREDEF_PTILE_ADD, PREDEF_HOST_MODEL), 1);
    EXPECT_EQ(call("slow", 2, PREDEF_PTILE_ADD, PREDEF_HOST_MODEL), 2);
    EXPECT_EQ(table(PREDEF_HOST_TYPE), (Rows{{"LINUX", 4}}));
    EXPECT_EQ(table(PREDEF_HOST_MODEL), (Rows{{"fast", 8}, {"slow", 2}}));
    EXPECT_EQ(table(0), Rows{});
    EXPECT_EQ(call("fast", 16, PREDEF_PTILE_UPDATE, PREDEF_HOST_MODEL), 2);
    EXPECT_EQ(call("fast", 0, PREDEF_PTILE_UPDATE, PREDEF_HOST_MODEL), 1);
    EXPECT_EQ(call("tiny", 3, PREDEF_PTILE_UPDATE, PREDEF_HOST_MODEL), 2);
    EXPECT_EQ(table(PREDEF_HOST_MODEL), (Rows{{"slow", 2}, {"tiny", 3}}));
    EXPECT_EQ(call("LINUX", 1, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE), 0);
    EXPECT_EQ(table(PREDEF_HOST_TYPE), Rows{});
    EXPECT_EQ(table(PREDEF_HOST_MODEL).size(), 2u);
    LogCapture log;
    EXPECT_EQ(call("x", 1, 99, PREDEF_HOST_TYPE), 0);
    EXPECT_TRUE(LogCapture::saw("handlePredefinedPtile:Bad action(99), ignored."));
}

TEST_F(PredefinedPtile, FullTableRefusesAppends) {
    for (int i = 0; i < PREDEF_TYPE_ROOM; i++)
        call(("t" + std::to_string(i)).c_str(), 1, PREDEF_PTILE_ADD, PREDEF_HOST_TYPE);
    LogCapture log;
    EXPECT_EQ(call("extra", 1, PREDEF_PTILE_ADD, PREDEF_HOST_TYPE), PREDEF_TYPE_ROOM);
    EXPECT_EQ(call("other", 1, PREDEF_PTILE_UPDATE, PREDEF_HOST_TYPE), PREDEF_TYPE_ROOM);
    EXPECT_TRUE(LogCapture::saw("<extra> ignored"));
    EXPECT_TRUE(LogCapture::saw("<other> ignored"));
    EXPECT_EQ(table(PREDEF_HOST_TYPE).back().first, "t127");
}

// A row record with two load indices.
struct RowRecord {
    hostInfoEnt host{};
    float sched[2];
    float stop[2];
    std::string name;
    RowRecord(const char *n, int mxj, float sched0) : name(n) {
        initHostInfoEnt(&host);
        host.host = name.data();
        host.maxJobs = mxj;
        host.numLoadIndices = 2;
        sched[0] = sched0;
        sched[1] = 1.0f;
        stop[0] = stop[1] = 5.0f;
        host.loadSched = sched;
        host.loadStop = stop;
    }
    predefHostEnt entry() { return predefHostEnt{name.data(), &host}; }
};

class PredefinedRows : public testing::Test {
  protected:
    void TearDown() override {
        predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
    }
    // The record got for the names: its index, MXJ and first thresholds.
    struct Got {
        int index;
        int mxj;
        float sched0;
        float stop1;
    };
    static Got get(const char *type, const char *model) {
        predefHostEnt out{};
        const int index = predefinedThresholdTypeModel(&out, PREDEF_HOST_GET, type, model);
        Got got{index, 0, 0, 0};
        if (index >= 0) {
            got.mxj = out.host->maxJobs;
            got.sched0 = out.host->loadSched[0];
            got.stop1 = out.host->loadStop[1];
            std::free(out.name);
            freeHostInfoEnt(out.host);
            std::free(out.host);
        }
        return got;
    }
};

TEST_F(PredefinedRows, AddGetUpdateClear) {
    RowRecord linux("LINUX", 4, 0.5f);
    RowRecord fast("fast", 8, 0.7f);
    predefHostEnt e1 = linux.entry();
    predefHostEnt e2 = fast.entry();
    EXPECT_EQ(predefinedThresholdTypeModel(&e1, PREDEF_HOST_ADD, nullptr, nullptr), 0);
    EXPECT_EQ(predefinedThresholdTypeModel(&e2, PREDEF_HOST_ADD, nullptr, nullptr), 0);
    EXPECT_EQ(predefinedThresholdTypeModel(nullptr, PREDEF_HOST_COUNT, nullptr, nullptr), 2);
    // Both names match: the latest entry wins.
    Got got = get("LINUX", "fast");
    EXPECT_EQ(got.index, 1);
    EXPECT_EQ(got.mxj, 8);
    EXPECT_EQ(get("LINUX", nullptr).index, 0);
    EXPECT_EQ(get("NT", nullptr).index, -1);
    EXPECT_EQ(get(nullptr, nullptr).index, -1);

    RowRecord change("LINUX", PREDEF_KEEP, -3.0f);
    change.stop[1] = 9.0f;
    change.host.maxUserJobs = 2;
    predefHostEnt e3 = change.entry();
    EXPECT_EQ(predefinedThresholdTypeModel(&e3, PREDEF_HOST_UPDATE, nullptr, nullptr), 0);
    got = get("LINUX", nullptr);
    EXPECT_EQ(got.mxj, 4);
    EXPECT_FLOAT_EQ(got.sched0, 0.5f);
    EXPECT_FLOAT_EQ(got.stop1, 9.0f);

    RowRecord fresh("NT", PREDEF_KEEP, -2.0f);
    predefHostEnt e4 = fresh.entry();
    EXPECT_EQ(predefinedThresholdTypeModel(&e4, PREDEF_HOST_UPDATE, nullptr, nullptr), 0);
    got = get("NT", nullptr);
    EXPECT_EQ(got.index, 2);
    EXPECT_EQ(got.mxj, INT_MAX);
    EXPECT_FLOAT_EQ(got.sched0, 2147483648.0f);

    EXPECT_EQ(predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr), 0);
    EXPECT_EQ(predefinedThresholdTypeModel(nullptr, PREDEF_HOST_COUNT, nullptr, nullptr), 0);
    LogCapture log;
    EXPECT_EQ(predefinedThresholdTypeModel(nullptr, 9, nullptr, nullptr), -1);
    EXPECT_TRUE(LogCapture::saw("predefinedThresholdTypeModel:Bad action(9), ignored."));
}

TEST_F(PredefinedRows, FullTableRefusesAppends) {
    RowRecord row("m", 1, 0.1f);
    for (int i = 0; i < PREDEF_HOST_ROOM; i++) {
        predefHostEnt e = row.entry();
        ASSERT_EQ(predefinedThresholdTypeModel(&e, PREDEF_HOST_ADD, nullptr, nullptr), 0);
    }
    LogCapture log;
    predefHostEnt e = row.entry();
    EXPECT_EQ(predefinedThresholdTypeModel(&e, PREDEF_HOST_ADD, nullptr, nullptr), -1);
    EXPECT_EQ(predefinedThresholdTypeModel(nullptr, PREDEF_HOST_COUNT, nullptr, nullptr),
              PREDEF_HOST_ROOM);
    EXPECT_TRUE(LogCapture::saw("<m> ignored"));
}

}  // namespace
