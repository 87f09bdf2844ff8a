// Binding environments: the bit lists, the masks, and the variables the task,
// job and GPU routines set, as tables of what each case leaves in the
// environment.
#include "batchlib/rexec/bind_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "tests/fakes/log_capture.h"

namespace {

// Every variable the routines may set, removed before and after each test.
const char *const kBindVars[] = {
    "RM_CPUTASK1",           "RM_CPUTASK2",           "RM_CPUTASK3",
    "RM_MEM_AFFINITY",       "OMP_NUM_THREADS",       "ZJQ_OMP_NUM_THREADS",
    "ZJQ_BIND_CPU_LIST",     "ZJQ_BIND_MEM_LIST",     "ZJQ_BIND_MEM_POLICY",
    "CUDA_VISIBLE_DEVICES",  "CUDA_VISIBLE_DEVICES1", "CUDA_VISIBLE_DEVICES2",
    "CUDA_VISIBLE_DEVICES3", "ROCR_VISIBLE_DEVICES1", "HIP_VISIBLE_DEVICES1",
    "GPU_DEVICE_ORDINAL1",   "ROCR_VISIBLE_DEVICES2", "HIP_VISIBLE_DEVICES2",
    "GPU_DEVICE_ORDINAL2",
};

using EnvSet = std::map<std::string, std::string>;

// The variables of kBindVars that are set.
EnvSet bindEnvNow() {
    EnvSet now;
    for (const char *name : kBindVars)
        if (const char *v = std::getenv(name))
            now[name] = v;
    return now;
}

class BindEnv : public ::testing::Test {
  protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        for (const char *name : kBindVars) unsetenv(name);
    }
};

// A task's specification over CPU ids that live in the fixture.
struct taskOf {
    std::vector<std::uint16_t> cpus;
    taskAffSpec spec;
    taskOf(int policy, int node, int f1, int f2, std::vector<std::uint16_t> ids)
        : cpus(std::move(ids)),
          spec{policy,
               node,
               f1,
               f2,
               static_cast<std::int32_t>(cpus.size()),
               cpus.empty() ? nullptr : cpus.data()} {}
    // A copy points at its own ids.
    taskOf(const taskOf &o) : cpus(o.cpus), spec(o.spec) {
        spec.cpuIds = cpus.empty() ? nullptr : cpus.data();
    }
    taskOf &operator=(const taskOf &) = delete;
};

std::vector<taskAffSpec> specsOf(const std::vector<taskOf> &tasks) {
    std::vector<taskAffSpec> out;
    for (const auto &t : tasks) out.push_back(t.spec);
    return out;
}

std::string takeText(char *text) {
    std::string s = text ? text : "(null)";
    std::free(text);
    return s;
}

}  // namespace

TEST(BindLists, SetBitsAscendingJoinedByCommas) {
    const std::uint32_t low[] = {0x3, 0x1};
    const std::uint32_t zero[] = {0, 0, 0};
    const std::uint32_t top[] = {0, 0x80000000u};
    EXPECT_EQ(takeText(getAffBindList(low, 2)), "0,1,32");
    EXPECT_EQ(getAffBindList(zero, 3), nullptr);
    EXPECT_EQ(getAffBindList(nullptr, 2), nullptr);
    EXPECT_EQ(getAffBindList(low, 0), nullptr);
    EXPECT_EQ(takeText(getAffBindList(top, 2)), "63");

    // Every CPU of the mask: the text grows well past its first 32 bytes.
    std::uint32_t all[AFF_BIND_CPU_WORDS];
    std::memset(all, 0xff, sizeof all);
    std::string expected;
    for (int i = 0; i < AFF_BIND_CPU_WORDS * 32; ++i)
        expected += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(takeText(getAffBindList(all, AFF_BIND_CPU_WORDS)), expected);

    // Tracing logs each bit examined.
    const std::uint32_t saved = logClassMask;
    logClassMask |= LC_TRACE;
    {
        LogCapture log;
        EXPECT_EQ(takeText(getAffBindList(low, 1)), "0,1");
        EXPECT_TRUE(LogCapture::saw(
            "getAffBindList: outputStr : 0 outputStrLen = 32 curStrPos = 1 curSymbolPos = 1 "
            "tempLong = 3 curBitPos = 1 lastBitPos = 0 contFlg = 0 i = 0 j = 1"));
        EXPECT_EQ(LogCapture::lines().size(), 32u);
    }
    logClassMask = saved;
}

TEST(BindLists, MaskOfTheSpecifications) {
    const std::vector<taskOf> tasks = {
        {1, 3, 1, 1, {0, 4095, 4096, 65535}},  // ids of 4096 and above are dropped
        {2, 2048, 1, 1, {33}},                 // so is node 2048; its policy counts
        {5, 1, 1, 1, {}},                      // no CPUs: not in the mask at all
        {0, 9, 1, 1, {2}},                     // no memory binding: node not set
    };
    const auto specs = specsOf(tasks);
    const affBindMask *mask = buildAffBindMask(static_cast<int>(specs.size()), specs.data());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->valid, 1);
    EXPECT_EQ(mask->memPolicy, 2);
    char *cpus = nullptr;
    char *mems = nullptr;
    ASSERT_EQ(getAffBindLists(mask, &cpus, &mems), 0);
    EXPECT_EQ(takeText(cpus), "0,2,33,4095");
    EXPECT_EQ(takeText(mems), "3");

    const std::vector<taskOf> unbound = {{0, 1, 1, 1, {7}}};
    const auto u = specsOf(unbound);
    ASSERT_EQ(getAffBindLists(buildAffBindMask(1, u.data()), &cpus, &mems), 0);
    EXPECT_EQ(takeText(cpus), "7");
    EXPECT_EQ(mems, nullptr);
    EXPECT_EQ(getAffBindLists(nullptr, &cpus, &mems), -1);

    EXPECT_EQ(buildAffBindMask(1, &specs[2]), nullptr);
    EXPECT_EQ(buildAffBindMask(0, specs.data()), nullptr);
    EXPECT_EQ(buildAffBindMask(2, nullptr), nullptr);
}

TEST(BindLists, HostHasAffBind) {
    std::vector<taskOf> tasks = {{0, 0, 1, 1, {1}}};
    auto specs = specsOf(tasks);
    char name[] = "hostA.example.com";
    hostAffBind host{name, 1, specs.data()};
    EXPECT_EQ(hostHasAffBind(&host, "HOSTA"), 1);
    EXPECT_EQ(hostHasAffBind(&host, "hostB"), 0);
    EXPECT_EQ(hostHasAffBind(&host, nullptr), 0);
    EXPECT_EQ(hostHasAffBind(nullptr, "hostA"), 0);
    std::vector<taskOf> none = {{1, 0, 1, 1, {}}};
    auto noCpus = specsOf(none);
    hostAffBind bare{name, 1, noCpus.data()};
    EXPECT_EQ(hostHasAffBind(&bare, "hostA"), 0);
}

TEST_F(BindEnv, TaskVariables) {
    struct {
        const char *what;
        std::vector<taskOf> tasks;
        EnvSet preset;
        EnvSet expected;
    } cases[] = {
        {"the second of three tasks has no CPUs",
         {{0, 0, 1, 1, {0, 1}}, {0, 0, 1, 1, {}}, {0, 0, 1, 1, {5}}},
         {},
         {{"RM_CPUTASK1", "0,1"}, {"RM_CPUTASK2", "5"}}},
        {"local-only memory and four threads",
         {{1, 0, 2, 2, {3}}, {1, 1, 1, 1, {4}}},
         {},
         {{"RM_CPUTASK1", "3"},
          {"RM_CPUTASK2", "4"},
          {"RM_MEM_AFFINITY", "yes"},
          {"OMP_NUM_THREADS", "4"},
          {"ZJQ_OMP_NUM_THREADS", "Y"}}},
        {"the largest policy is not local-only",
         {{1, 0, 1, 1, {3}}, {2, 0, 1, 1, {4}}},
         {},
         {{"RM_CPUTASK1", "3"}, {"RM_CPUTASK2", "4"}, {"RM_MEM_AFFINITY", "no"}}},
        {"a task without CPUs binds no memory",
         {{0, 0, 1, 1, {3}}, {1, 0, 1, 1, {}}},
         {},
         {{"RM_CPUTASK1", "3"}}},
        {"OMP_NUM_THREADS already set is left alone",
         {{0, 0, 4, 2, {3}}},
         {{"OMP_NUM_THREADS", "16"}},
         {{"RM_CPUTASK1", "3"}, {"OMP_NUM_THREADS", "16"}}},
        {"the first task's count decides",
         {{0, 0, 1, 1, {3}}, {0, 0, 8, 8, {4}}},
         {},
         {{"RM_CPUTASK1", "3"}, {"RM_CPUTASK2", "4"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        for (const auto &[k, v] : c.preset) setenv(k.c_str(), v.c_str(), 1);
        const auto specs = specsOf(c.tasks);
        EXPECT_EQ(setTaskCpuBindEnv(static_cast<int>(specs.size()), specs.data(), nullptr), 0);
        EXPECT_EQ(bindEnvNow(), c.expected);
    }
    clear();
    EXPECT_EQ(setTaskCpuBindEnv(0, nullptr, nullptr), 0);
    EXPECT_EQ(bindEnvNow(), EnvSet{});
}

TEST_F(BindEnv, JobVariables) {
    struct {
        const char *what;
        std::vector<taskOf> tasks;
        EnvSet expected;
    } cases[] = {
        {"CPUs only",
         {{0, 0, 1, 1, {2, 1}}, {0, 5, 1, 1, {40}}},
         {{"ZJQ_BIND_CPU_LIST", "1,2,40"}}},
        {"local-only memory",
         {{1, 1, 1, 1, {2}}, {1, 0, 1, 1, {3}}},
         {{"ZJQ_BIND_CPU_LIST", "2,3"},
          {"ZJQ_BIND_MEM_LIST", "0,1"},
          {"ZJQ_BIND_MEM_POLICY", "localonly"}}},
        {"local-preferred memory",
         {{3, 4, 1, 1, {2}}},
         {{"ZJQ_BIND_CPU_LIST", "2"},
          {"ZJQ_BIND_MEM_LIST", "4"},
          {"ZJQ_BIND_MEM_POLICY", "localprefer"}}},
        {"no CPUs at all", {{1, 1, 1, 1, {}}}, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        const auto specs = specsOf(c.tasks);
        const affBindMask *kept = setJobBindEnv(static_cast<int>(specs.size()), specs.data());
        EXPECT_EQ(kept != nullptr, !c.expected.empty());
        EXPECT_EQ(bindEnvNow(), c.expected);
    }
    // The kept copy outlives the next mask build.
    const std::vector<taskOf> job = {{0, 0, 1, 1, {9}}};
    const auto specs = specsOf(job);
    const affBindMask *kept = setJobBindEnv(1, specs.data());
    ASSERT_NE(kept, nullptr);
    const std::vector<taskOf> other = {{0, 0, 1, 1, {10}}};
    const auto o = specsOf(other);
    const affBindMask *rebuilt = buildAffBindMask(1, o.data());
    EXPECT_NE(kept, rebuilt);
    EXPECT_EQ(kept->cpuBits[0], 1u << 9);
}

TEST_F(BindEnv, GpuVariablesFromTaskLists) {
    struct {
        const char *what;
        const char *list;
        int vendor;
        int rc;
        EnvSet expected;
    } cases[] = {
        {"an NVIDIA job",
         "[[1:0,1][2:2,3]]",
         0,
         0,
         {{"CUDA_VISIBLE_DEVICES1", "0,1"}, {"CUDA_VISIBLE_DEVICES2", "2,3"}}},
        {"an AMD job",
         "[[1:0][2:1,2]]",
         1,
         0,
         {{"ROCR_VISIBLE_DEVICES1", "0"},
          {"HIP_VISIBLE_DEVICES1", "0"},
          {"GPU_DEVICE_ORDINAL1", "0"},
          {"ROCR_VISIBLE_DEVICES2", "1,2"},
          {"HIP_VISIBLE_DEVICES2", "1,2"},
          {"GPU_DEVICE_ORDINAL2", "1,2"}}},
        {"blanks anywhere, text before the list",
         "x [ [ 1 : 0 , 1 ] [2:3] ]",
         7,
         0,
         {{"CUDA_VISIBLE_DEVICES1", "0,1"}, {"CUDA_VISIBLE_DEVICES2", "3"}}},
        {"an empty suffix sets nothing", "[[:0,1][2:3]]", 0, 0, {{"CUDA_VISIBLE_DEVICES2", "3"}}},
        {"an empty device list sets the variable empty",
         "[[1:][2:3]]",
         0,
         0,
         {{"CUDA_VISIBLE_DEVICES1", ""}, {"CUDA_VISIBLE_DEVICES2", "3"}}},
        {"an entry without ':' sets nothing", "[[1][2:3]]", 0, 0, {{"CUDA_VISIBLE_DEVICES2", "3"}}},
        {"what follows the devices is ignored",
         "[[1:0,1x9]]",
         0,
         0,
         {{"CUDA_VISIBLE_DEVICES1", "0,1"}}},
        {"an entry left open sets nothing", "[[1:0][2:3", 0, 0, {{"CUDA_VISIBLE_DEVICES1", "0"}}},
        {"a suffix of 64 digits sets nothing",
         "[[0000000000000000000000000000000000000000000000000000000000000001:0]]",
         0,
         0,
         {}},
        {"no '['", "1:0,1", 0, -1, {}},
        {"no text", nullptr, 0, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        EXPECT_EQ(setGPUEnvFromAlloc(c.list, c.vendor), c.rc);
        EXPECT_EQ(bindEnvNow(), c.expected);
    }
}

TEST_F(BindEnv, GpuVariablesFromMigMaps) {
    struct {
        const char *what;
        const char *map;
        EnvSet expected;
    } cases[] = {
        {"two pairs",
         "1:MIG-a/1/0;2:MIG-b;",
         {{"CUDA_VISIBLE_DEVICES1", "MIG-a/1/0"}, {"CUDA_VISIBLE_DEVICES2", "MIG-b"}}},
        {"the second pair lacks its ';'", "1:MIG-a;2:MIG-b", {{"CUDA_VISIBLE_DEVICES1", "MIG-a"}}},
        {"no ':'", "MIG-a;", {}},
        {"an empty value", "3:;", {{"CUDA_VISIBLE_DEVICES3", ""}}},
        {"no text", nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        setGPUEnvFromMigMap(c.map);
        EXPECT_EQ(bindEnvNow(), c.expected);
    }
}

TEST_F(BindEnv, GpuVariablesFromTheJobsPairs) {
    struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> pairs;
        bool orig;
        int rc;
        EnvSet expected;
    } cases[] = {
        {"the last task list counts, with its vendor",
         {{"NGPUS_NEW_TASK_LIST", "[[1:9]]"},
          {"JOB_GPU_VENDOR", "1"},
          {"NGPUS_NEW_TASK_LIST", "[[1:0]]"}},
         false,
         0,
         {{"ROCR_VISIBLE_DEVICES1", "0"},
          {"HIP_VISIBLE_DEVICES1", "0"},
          {"GPU_DEVICE_ORDINAL1", "0"}}},
        {"a MIG map takes precedence",
         {{"NGPUS_NEW_TASK_LIST", "[[1:0]]"}, {"TASK_MIG_MAPS", "1:MIG-a;"}},
         false,
         0,
         {{"CUDA_VISIBLE_DEVICES1", "MIG-a"}}},
        {"an empty MIG map does not",
         {{"TASK_MIG_MAPS", ""}, {"NGPUS_NEW_TASK_LIST", "[[2:1]]"}},
         false,
         0,
         {{"CUDA_VISIBLE_DEVICES2", "1"}}},
        {"no task list", {{"JOB_GPU_VENDOR", "1"}}, false, -1, {}},
        {"the original tasks' list",
         {{"NGPUS_NEW_TASK_LIST", "[[1:0]]"}, {"NGPUS_NEW_TASK_LIST_ORIG", "[[1:5]]"}},
         true,
         0,
         {{"CUDA_VISIBLE_DEVICES1", "5"}}},
        {"the original tasks ignore MIG maps",
         {{"TASK_MIG_MAPS", "1:MIG-a;"}, {"NGPUS_NEW_TASK_LIST_ORIG", "[[1:5]]"}},
         true,
         0,
         {{"CUDA_VISIBLE_DEVICES1", "5"}}},
        {"no original list", {{"NGPUS_NEW_TASK_LIST", "[[1:0]]"}}, true, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        std::vector<keyVal> kvs;
        for (const auto &[k, v] : c.pairs)
            kvs.push_back({const_cast<char *>(k), const_cast<char *>(v)});
        fanoutInfo info{};
        info.numKeyVals = static_cast<int>(kvs.size());
        info.keyVals = kvs.data();
        EXPECT_EQ(c.orig ? setGPUEnv4OrigTasks(&info) : setGPUEnv4Tasks(&info), c.rc);
        EXPECT_EQ(bindEnvNow(), c.expected);
    }
    EXPECT_EQ(setGPUEnv4Tasks(nullptr), -1);
    EXPECT_EQ(setGPUEnv4OrigTasks(nullptr), -1);
}

TEST(BindLists, SetCPUAffinityOnlyLogs) {
    const std::uint32_t saved = logClassMask;
    logClassMask |= LC_TRACE;
    LogCapture log;
    EXPECT_EQ(setCPUAffinity(), 0);
    EXPECT_TRUE(LogCapture::saw("setCPUAffinity: Entering this routine..."));
    logClassMask = saved;
}

namespace {
int bindTestPuts = 0;
// Refuses the second variable it is asked to set.
int bindTestSecondPutFails(const char *, const char *) {
    return ++bindTestPuts == 2 ? -1 : 0;
}
}  // namespace

TEST_F(BindEnv, AVariableThatCannotBeSetFailsTheCall) {
    bindEnvSetPutHook(bindTestSecondPutFails);
    bindTestPuts = 0;
    EXPECT_EQ(setGPUEnvFromAlloc("[[1:0][2:1]]", 0), -1);
    bindTestPuts = 0;
    const std::vector<taskOf> tasks = {{0, 0, 1, 1, {0}}, {0, 0, 1, 1, {1}}};
    const auto specs = specsOf(tasks);
    EXPECT_EQ(setTaskCpuBindEnv(2, specs.data(), nullptr), -1);
    bindTestPuts = 0;
    const std::vector<taskOf> mem = {{1, 0, 1, 1, {0}}};
    const auto m = specsOf(mem);
    EXPECT_EQ(setJobBindEnv(1, m.data()), nullptr);
    bindEnvSetPutHook(nullptr);
    EXPECT_EQ(bindEnvNow(), EnvSet{});
}
