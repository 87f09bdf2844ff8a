// Tests of the caller-owned host records: deep copies, their release, and a
// second release that finds nothing.
#include "batchlib/client/host_info_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/fakes/owned_host_parts.h"

namespace {

struct SourceHost {
    char host[HOST_INFO_NAME_MAX + 1] = "hostA";
    char windows[8] = "8-18";
    char aff[4] = "aff";
    int marks[2] = {0x11, 0x12}, stops[2] = {0x21, 0x22};
    float sched[33] = {}, stop[33] = {}, a[33] = {}, b[33] = {};
    networkInfo net{nullptr, 1, 2, 3};
    hostInfoEnt ent{};

    explicit SourceHost(int nIdx) {
        for (int i = 0; i < 33; i++) {
            sched[i] = i + 0.5f;
            stop[i] = i + 0.25f;
            a[i] = 10.0f + i;
            b[i] = 20.0f + i;
        }
        ent.host = host;
        ent.windows = windows;
        ent.maxJobs = 8;
        ent.figure7x = 45;
        ent.numLoadIndices = nIdx;
        ent.busySched = marks;
        ent.busyStop = stops;
        ent.loadSched = sched;
        ent.loadStop = stop;
        ent.figureA = a;
        ent.figureB = b;
        ent.affinity = aff;
        ent.numNetwork = 1;
        ent.networkInfoArray = &net;
    }
};

TEST(CopyHostInfoEnt, DeepCopyAndItsRelease) {
    SourceHost src(33);
    hostInfoEnt copy{};
    ASSERT_EQ(copyHostInfoEnt(&copy, &src.ent), 0);
    EXPECT_NE(copy.host, src.host);
    EXPECT_STREQ(copy.host, "hostA");
    EXPECT_STREQ(copy.windows, "8-18");
    EXPECT_STREQ(copy.textFigure, "");  // a null text becomes ""
    EXPECT_EQ(copy.maxJobs, 8);
    EXPECT_EQ(copy.figure7x, 45);
    EXPECT_NE(copy.busyStop, src.stops);
    EXPECT_EQ(copy.busyStop[1], 0x22);  // 33 indices: two mark words
    EXPECT_EQ(copy.loadStop[32], 32.25f);
    EXPECT_EQ(copy.figureB[32], 52.0f);
    EXPECT_NE(copy.affinity, src.aff);
    EXPECT_STREQ(copy.affinity, "aff");
    ASSERT_EQ(copy.numNetwork, 1);
    EXPECT_NE(copy.networkInfoArray, &src.net);
    EXPECT_EQ(copy.networkInfoArray[0].netName, nullptr);
    EXPECT_EQ(copy.networkInfoArray[0].netValue2, 2);

    freeHostInfoEntMembers(&copy);
    EXPECT_EQ(copy.host, nullptr);
    EXPECT_EQ(copy.loadSched, nullptr);
    freeHostInfoEntMembers(&copy);  // nothing left: no double free
    freeHostInfoEntMembers(nullptr);
}

// Each copy owns what it holds: the source released first, the copy still
// reads every value, and each release frees its own members once.
TEST(CopyHostInfoEnt, CopyOwnsNetworksTopologyGpuAndAttributes) {
    SourceHost base(2);
    base.ent.numNetwork = 0;
    base.ent.networkInfoArray = nullptr;
    base.ent.affinity = nullptr;
    hostInfoEnt source{};
    ASSERT_EQ(copyHostInfoEnt(&source, &base.ent), 0);
    fillOwnedHostParts(&source);
    hostInfoEnt copy{};
    ASSERT_EQ(copyHostInfoEnt(&copy, &source), 0);
    EXPECT_NE(copy.networkInfoArray, source.networkInfoArray);
    EXPECT_NE(copy.topology, source.topology);
    EXPECT_NE(copy.gpuInfo, source.gpuInfo);
    EXPECT_NE(copy.hostAttrInfo.attrs, source.hostAttrInfo.attrs);
    freeHostInfoEntMembers(&source);
    expectNoOwnedHostParts(source);
    expectOwnedHostParts(copy);
    EXPECT_EQ(copy.loadSched[1], 1.5f);
    freeHostInfoEntMembers(&copy);
    expectNoOwnedHostParts(copy);
    freeHostInfoEntMembers(&copy);
}

TEST(CopyHostInfoEnt, RefusedCopies) {
    SourceHost noIndices(0);
    hostInfoEnt copy{};
    EXPECT_EQ(copyHostInfoEnt(&copy, &noIndices.ent), -1);
    freeHostInfoEntMembers(&copy);  // the partial copy is the caller's
    EXPECT_EQ(copyHostInfoEnt(nullptr, &noIndices.ent), -1);
    EXPECT_EQ(copyHostInfoEnt(&copy, nullptr), -1);
}

TEST(FreeHostInfoEntReply, ReleasesEveryEntryOnce) {
    SourceHost src(3);
    hostInfoEntReply reply{0, 2, 3, 0, nullptr};
    reply.hosts = static_cast<hostInfoEnt *>(std::calloc(2, sizeof(hostInfoEnt)));
    ASSERT_NE(reply.hosts, nullptr);
    ASSERT_EQ(copyHostInfoEnt(&reply.hosts[0], &src.ent), 0);
    ASSERT_EQ(copyHostInfoEnt(&reply.hosts[1], &src.ent), 0);
    freeHostInfoEntReply(&reply);
    EXPECT_EQ(reply.hosts, nullptr);
    EXPECT_EQ(reply.numHosts, 0);
    freeHostInfoEntReply(&reply);
    freeHostInfoEntReply(nullptr);
}

}  // namespace
