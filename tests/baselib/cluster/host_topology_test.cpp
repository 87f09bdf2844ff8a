// Tests of topology trees: copies, comparison, counting and searching,
// walks, names, the printer, the debug dump and the fetch of a host's tree.
#include "baselib/cluster/host_topology.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"

namespace {

// A tree that frees itself.
struct Tree {
    xtree_t *root;
    explicit Tree(xtree_t *t) : root(t) {}
    ~Tree() { xtreeFree_(root); }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
};

xtree_t *newRoot(int level, int id) {
    auto *t = static_cast<xtree_t *>(malloc(sizeof(xtree_t)));
    xtreeInit_(t);
    t->levelType = level;
    t->logicalId = id;
    return t;
}

xtree_t *add(xtree_t *parent, int level, int id) {
    xtree_t *c = nullptr;
    EXPECT_EQ(xtreeAddChild_(parent, &c), 0);
    c->levelType = level;
    c->logicalId = id;
    return c;
}

// Host(4096M) > Group > NUMA0(2048M, 1024M used) > Socket0 > Cache > core0 >
// PU0, PU1 (in use); NUMA0 > core1 > PU2; Host > Bridge > PCI device.
xtree_t *machine() {
    xtree_t *host = newRoot(XTREE_LEVEL_HOST, 0);
    xtreeSetAttr_(host, XTREE_ATTR_NODE_MEMORY, XTREE_TYPE_FLOAT, 4096.0);
    xtreeSetAttr_(host, XTREE_ATTR_NAME, XTREE_TYPE_STRING, "hostA");
    xtree_t *group = add(host, XTREE_LEVEL_GROUP, 0);
    xtree_t *numa = add(group, XTREE_LEVEL_NUMA, 0);
    xtreeSetAttr_(numa, XTREE_ATTR_NODE_MEMORY, XTREE_TYPE_FLOAT, 2048.0);
    xtreeSetAttr_(numa, XTREE_ATTR_NODE_USED_MEMORY, XTREE_TYPE_FLOAT, 1024.0);
    xtree_t *socket = add(numa, XTREE_LEVEL_SOCKET, 0);
    xtree_t *cache = add(socket, XTREE_LEVEL_CACHE, 0);
    xtree_t *core = add(cache, XTREE_LEVEL_CORE, 0);
    add(core, XTREE_LEVEL_PU, 0);
    xtree_t *busy = add(core, XTREE_LEVEL_PU, 1);
    xtreeSetAttr_(busy, XTREE_ATTR_NODE_IN_USE, XTREE_TYPE_INT, 1);
    xtree_t *core1 = add(numa, XTREE_LEVEL_CORE, 1);
    add(core1, XTREE_LEVEL_PU, 2);
    xtree_t *bridge = add(host, XTREE_LEVEL_BRIDGE, 0);
    xtree_t *gpu = add(bridge, XTREE_LEVEL_PCI_DEVICE, 0);
    xtreeSetAttr_(gpu, XTREE_ATTR_GPU_BUSID, XTREE_TYPE_STRING, "0000:3b:00.0");
    return host;
}

// "level:id" of every node, parent first, with "(" and ")" around children.
std::string shape(const xtree_t *t) {
    std::string s = std::to_string(t->levelType) + ":" + std::to_string(t->logicalId);
    if (t->children.count > 0) {
        s += "(";
        for (int i = 0; i < t->children.count; i++) {
            if (i > 0)
                s += " ";
            s += shape(xtreeGetChild_(t, i));
        }
        s += ")";
    }
    return s;
}

TEST(HostTopologyTest, CopiesKeepWhatTheyPromise) {
    Tree src(machine());
    Tree whole(xtreeCopy_(src.root));
    ASSERT_NE(whole.root, nullptr);
    EXPECT_EQ(xtreeCompare_(src.root, whole.root), 0);
    EXPECT_EQ(shape(whole.root), shape(src.root));
    // Strings are duplicated, not shared.
    xtreeAttr *name = xtreeFindAttr_(whole.root, XTREE_ATTR_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(name->value.s, xtreeFindAttr_(src.root, XTREE_ATTR_NAME)->value.s);
    EXPECT_STREQ(name->value.s, "hostA");
    EXPECT_EQ(xtreeCopy_(nullptr), nullptr);

    // CPU levels only: Group, Cache, Bridge and the device go, their
    // children move up to the nearest kept node.
    Tree cpu(xtreeCopyCpu_(src.root));
    EXPECT_EQ(shape(cpu.root), "2:0(3:0(4:0(6:0(7:0 7:1)) 6:1(7:2)))");
    EXPECT_STREQ(xtreeFindAttr_(cpu.root, XTREE_ATTR_NAME)->value.s, "hostA");

    struct PuCase {
        std::vector<std::uint16_t> ids;
        int count;
        const char *shape;
    };
    const PuCase cases[] = {
        {{1}, 1, "2:0(8:0(3:0(4:0(5:0(6:0(7:1))))))"},
        {{2, 0}, 2, "2:0(8:0(3:0(4:0(5:0(6:0(7:0))) 6:1(7:2))))"},
        {{}, XTREE_ALL_PUS, "2:0(8:0(3:0(4:0(5:0(6:0(7:0 7:1))) 6:1(7:2))))"},
        {{}, 0, "2:0"},
        {{9}, 1, "2:0"},
    };
    for (const PuCase &c : cases) {
        Tree pus(xtreeCopyPus_(src.root, c.ids.data(), c.count));
        ASSERT_NE(pus.root, nullptr);
        EXPECT_EQ(shape(pus.root), c.shape) << c.count;
        // The root's attributes are there exactly once.
        EXPECT_EQ(pus.root->attrs.count, 2);
        EXPECT_FLOAT_EQ(xtreeFindAttr_(pus.root, XTREE_ATTR_NODE_MEMORY)->value.f, 4096.0f);
    }
}

TEST(HostTopologyTest, ComparisonUsesARelativeMemoryToleranceAndChildOrder) {
    auto host = [](double mem) {
        xtree_t *t = newRoot(XTREE_LEVEL_HOST, 0);
        xtreeSetAttr_(t, XTREE_ATTR_NODE_MEMORY, XTREE_TYPE_FLOAT, mem);
        return t;
    };
    Tree a(host(1000.0)), close(host(1000.005)), far(host(1000.02));
    EXPECT_EQ(xtreeCompare_(a.root, close.root), 0);
    EXPECT_EQ(xtreeCompare_(a.root, far.root), 1);
    EXPECT_EQ(xtreeCompare_(nullptr, nullptr), 0);
    EXPECT_EQ(xtreeCompare_(a.root, nullptr), 1);
    EXPECT_EQ(xtreeCompare_(nullptr, a.root), 1);

    // Memory of a non-Host, non-NUMA level does not matter.
    Tree s1(newRoot(XTREE_LEVEL_SOCKET, 0)), s2(newRoot(XTREE_LEVEL_SOCKET, 0));
    xtreeSetAttr_(s1.root, XTREE_ATTR_NODE_MEMORY, XTREE_TYPE_FLOAT, 1.0);
    EXPECT_EQ(xtreeCompare_(s1.root, s2.root), 0);

    // Children in another order, another identifier, another count.
    Tree x(newRoot(XTREE_LEVEL_NUMA, 0)), y(newRoot(XTREE_LEVEL_NUMA, 0));
    add(x.root, XTREE_LEVEL_CORE, 0);
    add(x.root, XTREE_LEVEL_CORE, 1);
    add(y.root, XTREE_LEVEL_CORE, 1);
    add(y.root, XTREE_LEVEL_CORE, 0);
    EXPECT_EQ(xtreeCompare_(x.root, y.root), 1);
    Tree z(xtreeCopy_(x.root));
    add(xtreeGetChild_(z.root, 1), XTREE_LEVEL_PU, 4);
    EXPECT_EQ(xtreeCompare_(x.root, z.root), 1);
    z.root->logicalId = 3;
    EXPECT_EQ(xtreeCompare_(x.root, z.root), 1);
}

TEST(HostTopologyTest, CountingSearchingAndWalking) {
    Tree t(machine());
    EXPECT_EQ(xtreeCountLevel_(t.root, XTREE_LEVEL_PU), 3);
    EXPECT_EQ(xtreeCountLevel_(t.root, XTREE_LEVEL_CORE), 2);
    // Nodes inside a counted node are not counted.
    EXPECT_EQ(xtreeCountLevel_(t.root, XTREE_LEVEL_NUMA), 1);
    EXPECT_EQ(xtreeCountLevel_(t.root, XTREE_LEVEL_CLUSTER), 0);

    // The Group under the Host has a higher level number than a PU, so the
    // search stops there.
    EXPECT_EQ(xtreeFindNode_(t.root, 1, XTREE_LEVEL_PU), nullptr);
    // In the CPU copy: PU 1 is the second child of core 0, core 1 the second
    // child of NUMA 0 (after the socket holding core 0).
    Tree cpu(xtreeCopyCpu_(t.root));
    xtree_t *pu = xtreeFindNode_(cpu.root, 1, XTREE_LEVEL_PU);
    ASSERT_NE(pu, nullptr);
    EXPECT_EQ(pu->logicalId, 1);
    xtree_t *core = xtreeFindNode_(cpu.root, 1, XTREE_LEVEL_CORE);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->logicalId, 1);
    xtree_t *first = xtreeFindNode_(cpu.root, 0, XTREE_LEVEL_PU);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->logicalId, 0);
    EXPECT_EQ(xtreeFindNode_(cpu.root, 5, XTREE_LEVEL_PU), nullptr);
    // A PCI device before the socket ends the scan of the Host's children.
    Tree flat(newRoot(XTREE_LEVEL_HOST, 0));
    add(flat.root, XTREE_LEVEL_PCI_DEVICE, 0);
    add(flat.root, XTREE_LEVEL_SOCKET, 0);
    EXPECT_EQ(xtreeFindNode_(flat.root, 1, XTREE_LEVEL_SOCKET), nullptr);

    static std::vector<std::string> seen;
    seen.clear();
    EXPECT_EQ(xtreeWalkPre_(xtreeGetChild_(t.root, 1),
                            [](xtree_t *n) { seen.push_back(xtreeLevelName_(n->levelType)); }),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Bridge", "PCI Device"}));
    std::vector<std::string> post;
    EXPECT_EQ(xtreeWalkPost_(xtreeGetChild_(t.root, 1), &post,
                             [](xtree_t *n, void *arg) {
                                 static_cast<std::vector<std::string> *>(arg)->push_back(
                                     xtreeLevelName_(n->levelType));
                             }),
              0);
    EXPECT_EQ(post, (std::vector<std::string>{"PCI Device", "Bridge"}));
    EXPECT_EQ(xtreeWalkPre_(nullptr, [](xtree_t *) {}), -1);
    EXPECT_EQ(xtreeWalkPost_(nullptr, nullptr, [](xtree_t *, void *) {}), -1);
}

TEST(HostTopologyTest, NamesAndLevelClasses) {
    const char *levels[] = {"UNKNOWN", "Cluster", "Host",  "NUMA",   "Socket",     "Cache",
                            "core",    "PU",      "Group", "Bridge", "PCI Device", "UNKNOWN"};
    for (int i = 0; i <= 11; i++) EXPECT_STREQ(xtreeLevelName_(i), levels[i]) << i;
    const char *attrs[] = {"UNKNOWN",          "Name", "Flags",       "Cache Size",  "Node Memory",
                           "Node Used Memory", "L",    "Bind Enable", "Node in-use", "UNKNOWN"};
    for (int i = 0; i <= 9; i++) EXPECT_STREQ(xtreeAttrName_(i), attrs[i]) << i;
    EXPECT_STREQ(xtreeAttrName_(11), "UNKNOWN");
    for (int level = 0; level <= 11; level++) {
        bool cpu = level == 2 || level == 3 || level == 4 || level == 6 || level == 7;
        EXPECT_EQ(xtreeIsOtherLevel_(level), cpu ? 0 : 1) << level;
    }
    const std::uint16_t ids[] = {3, 65535};
    EXPECT_EQ(xtreeIdInList_(3, ids, 2), 1);
    EXPECT_EQ(xtreeIdInList_(65535, ids, 2), 1);
    EXPECT_EQ(xtreeIdInList_(4, ids, 2), 0);
    EXPECT_EQ(xtreeIdInList_(65535, ids, 1), 0);
    EXPECT_EQ(xtreeIdInList_(4, nullptr, XTREE_ALL_PUS), 1);
}

std::string printed(const xtree_t *t, int depth, const xtreePrintOpts *opts) {
    testing::internal::CaptureStdout();
    xtreePrint_(t, depth, opts);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(HostTopologyTest, PrinterLinesByOptions) {
    Tree t(machine());
    struct PrintCase {
        xtreePrintOpts opts;
        int depth;
        const char *out;
    };
    const PrintCase cases[] = {
        {{0, 0, 2, nullptr},
         0,
         "Host[4G] \n"
         "        NUMA[0: 2G]\n"
         "            Socket\n"
         "                core(0 1)\n"
         "            core(2)\n"},
        {{XTREE_PRINT_TEXT | XTREE_PRINT_DETAIL, 2, -1, "extra"},
         0,
         "  Host[4096M] extra\n"
         "          NUMA[0: 1024M / 2048M]\n"
         "              Socket0\n"
         "                  core0(0 *1)\n"
         "              core1(2)\n"},
        // Without the text flag the text is left out.
        {{XTREE_PRINT_DETAIL, 0, 0, "extra"},
         1,
         "    Host[4096M] \n"
         "            NUMA[0: 1024M / 2048M]\n"
         "                Socket0\n"
         "                    core0(0 *1)\n"
         "                core1(2)\n"},
    };
    for (const PrintCase &c : cases) EXPECT_EQ(printed(t.root, c.depth, &c.opts), c.out);
    EXPECT_EQ(printed(t.root, 0, nullptr), "");

    // PU lists on Host, NUMA and Socket lines; missing memory by unit.
    Tree small(newRoot(XTREE_LEVEL_HOST, 0));
    add(small.root, XTREE_LEVEL_PU, 5);
    add(small.root, XTREE_LEVEL_PU, 6);
    Tree numa(newRoot(XTREE_LEVEL_NUMA, 2));
    xtreeSetAttr_(numa.root, XTREE_ATTR_NODE_MEMORY, XTREE_TYPE_INT, 512);
    add(numa.root, XTREE_LEVEL_PU, 1);
    Tree socket(newRoot(XTREE_LEVEL_SOCKET, 1));
    add(socket.root, XTREE_LEVEL_PU, 0);
    struct SmallCase {
        const xtree_t *tree;
        xtreePrintOpts opts;
        const char *out;
    };
    const SmallCase smalls[] = {
        {small.root, {0, 0, -1, nullptr}, "Host[0](5 6) \n"},
        {small.root, {XTREE_PRINT_TEXT, 0, 3, "t"}, "Host[0G](5 6) t\n"},
        {numa.root, {0, 0, 2, nullptr}, "NUMA[2: 0M] (1)\n"},
        {numa.root, {XTREE_PRINT_DETAIL, 0, -1, nullptr}, "NUMA[2: 0 / 0] (1)\n"},
        {socket.root, {XTREE_PRINT_DETAIL, 0, -1, nullptr}, "Socket1 (0)\n"},
        {socket.root, {0, 0, -1, nullptr}, "Socket (0)\n"},
    };
    for (const SmallCase &c : smalls) EXPECT_EQ(printed(c.tree, 0, &c.opts), c.out);
}

TEST(HostTopologyTest, DumpLogsOneLinePerNodeWithGpuDetails) {
    logState = 2;
    logMask = 0xFFFFFFFFu;
    Tree t(newRoot(XTREE_LEVEL_HOST, 0));
    xtreeSetAttr_(t.root, XTREE_ATTR_AVAIL_GPUS, XTREE_TYPE_INT, 2);
    xtree_t *bridge = add(t.root, XTREE_LEVEL_BRIDGE, 0);
    xtree_t *gpu = add(bridge, XTREE_LEVEL_PCI_DEVICE, 0);
    xtreeSetAttr_(gpu, XTREE_ATTR_GPU_BUSID, XTREE_TYPE_STRING, "0000:3b:00.0");
    add(bridge, XTREE_LEVEL_PCI_DEVICE, 1);

    testing::internal::CaptureStderr();
    logMessage(LOG_ERR, "probe line");
    dumpHostTopology(t.root, 0);
    std::string log = testing::internal::GetCapturedStderr();
    if (log.find("probe line") == std::string::npos)
        GTEST_SKIP() << "no console log writer";
    const char *lines[] = {
        "dumpHostTopology: level-0 Host, avail gpus = 2",
        "dumpHostTopology: level-1 Bridge",
        "dumpHostTopology: level-2 PCI Device, GPU busid = 0000:3b:00.0",
        "dumpHostTopology: level-2 PCI Device, GPU busid = UNKOWN",
    };
    size_t at = 0;
    for (const char *line : lines) {
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nlog was: " << log;
        if (found != std::string::npos)
            at = found;
    }
}

}  // namespace

namespace {

TEST_F(HxdTest, TopologyFetchTreatsNoGpuTopologyAsNoTree) {
    fakes::HxdRule none;
    none.replyCode = 48;  // the daemon's "no GPU topology on the host"
    hxd->setRule(41, none);
    xtree_t *tree = reinterpret_cast<xtree_t *>(1);
    EXPECT_EQ(qwz_gethosttopology(&tree), 0) << qwzerrno;
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(hxd->count(41), 1);

    EXPECT_EQ(qwz_gethosttopology(nullptr), -1);

    // Any other failure is one.
    fakes::HxdRule refused;
    refused.replyCode = 3;
    hxd->setRule(41, refused);
    tree = reinterpret_cast<xtree_t *>(1);
    EXPECT_EQ(qwz_gethosttopology(&tree), -1);
    EXPECT_NE(qwzerrno, 150);
}

}  // namespace
