// The members of a host record that a deep copy must duplicate rather than
// share: the network entries, the affinity text, the topology tree, the GPU
// data and the attributes.  A record filled here owns all of them on the
// heap, so the copy tests can release the source first and then read the
// copy under ASan.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "baselib/cluster/xtree_xdr.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/records/gpu_alloc.h"

// Two network entries, the affinity "numa", a root (level 1, id 7) with one
// child (level 2, id 3) holding the text attribute 9 "core0", one GPU (id 2,
// model "T4", 16000 MB, pair "mode"="shared") and a host pair
// "gpus"="1", and the attributes "ssd" (ttl 60, by "adm") and "fast"
// (ttl 0) of instance "i-1".
inline void fillOwnedHostParts(hostInfoEnt *h) {
    h->numNetwork = 2;
    h->networkInfoArray = static_cast<networkInfo *>(std::calloc(2, sizeof(networkInfo)));
    h->networkInfoArray[0] = {strdup("ib0"), 1, 2, 3};
    h->networkInfoArray[1] = {strdup("eth0"), 4, 5, 6};
    h->affinity = strdup("numa");

    h->topology = static_cast<xtree_t *>(std::calloc(1, sizeof(xtree_t)));
    xtreeInit_(h->topology);
    h->topology->levelType = 1;
    h->topology->logicalId = 7;
    xtree_t *child = nullptr;
    xtreeAddChild_(h->topology, &child);
    child->levelType = 2;
    child->logicalId = 3;
    xtreeSetAttr_(child, 9, 5, "core0");

    auto *gpu = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
    gpu->id = 2;
    gpu->bdata = static_cast<gpuBasicData *>(std::calloc(1, sizeof(gpuBasicData)));
    gpu->bdata->model = strdup("T4");
    gpu->bdata->mtotal = 16000;
    gpu->numkvs = 1;
    gpu->kvs = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    gpu->kvs[0] = {strdup("mode"), strdup("shared")};
    h->gpuInfo = static_cast<gpuHostData *>(std::calloc(1, sizeof(gpuHostData)));
    h->gpuInfo->ngpus = 1;
    h->gpuInfo->avail_shared_ngpus = 1;
    h->gpuInfo->gdata = static_cast<gpuData **>(std::calloc(1, sizeof(gpuData *)));
    h->gpuInfo->gdata[0] = gpu;
    h->gpuInfo->numkvs = 1;
    h->gpuInfo->kvs = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    h->gpuInfo->kvs[0] = {strdup("gpus"), strdup("1")};

    h->hostAttrInfo.instanceID = strdup("i-1");
    h->hostAttrInfo.attrNum = 2;
    h->hostAttrInfo.attrs = static_cast<hostAttrEnt *>(std::calloc(2, sizeof(hostAttrEnt)));
    h->hostAttrInfo.attrs[0] = {strdup("ssd"), 60, strdup("adm"), strdup("local disk")};
    h->hostAttrInfo.attrs[1] = {strdup("fast"), 0, nullptr, nullptr};
}

// The values fillOwnedHostParts gives, read from the copy after its source
// was released: a shared member would be a use after free here.
inline void expectOwnedHostParts(const hostInfoEnt &h) {
    ASSERT_EQ(h.numNetwork, 2);
    ASSERT_NE(h.networkInfoArray, nullptr);
    EXPECT_STREQ(h.networkInfoArray[0].netName, "ib0");
    EXPECT_EQ(h.networkInfoArray[0].netValue3, 3);
    EXPECT_STREQ(h.networkInfoArray[1].netName, "eth0");
    EXPECT_EQ(h.networkInfoArray[1].netValue1, 4);
    EXPECT_STREQ(h.affinity, "numa");

    ASSERT_NE(h.topology, nullptr);
    EXPECT_EQ(h.topology->levelType, 1);
    EXPECT_EQ(h.topology->logicalId, 7);
    const xtree_t *child = xtreeGetChild_(h.topology, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->logicalId, 3);
    const xtreeAttr *attr = xtreeFindAttr_(child, 9);
    ASSERT_NE(attr, nullptr);
    EXPECT_STREQ(attr->value.s, "core0");

    ASSERT_NE(h.gpuInfo, nullptr);
    ASSERT_EQ(h.gpuInfo->ngpus, 1);
    EXPECT_EQ(h.gpuInfo->avail_shared_ngpus, 1);
    const gpuData *gpu = h.gpuInfo->gdata[0];
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->id, 2);
    ASSERT_NE(gpu->bdata, nullptr);
    EXPECT_STREQ(gpu->bdata->model, "T4");
    EXPECT_EQ(gpu->bdata->mtotal, 16000);
    ASSERT_EQ(gpu->numkvs, 1);
    EXPECT_STREQ(gpu->kvs[0].value, "shared");
    ASSERT_EQ(h.gpuInfo->numkvs, 1);
    EXPECT_STREQ(h.gpuInfo->kvs[0].key, "gpus");

    EXPECT_STREQ(h.hostAttrInfo.instanceID, "i-1");
    ASSERT_EQ(h.hostAttrInfo.attrNum, 2);
    EXPECT_STREQ(h.hostAttrInfo.attrs[0].attr, "ssd");
    EXPECT_EQ(h.hostAttrInfo.attrs[0].ttl, 60);
    EXPECT_STREQ(h.hostAttrInfo.attrs[0].creator, "adm");
    EXPECT_STREQ(h.hostAttrInfo.attrs[0].desc, "local disk");
    EXPECT_STREQ(h.hostAttrInfo.attrs[1].attr, "fast");
}

// After a release: every one of those members empty.
inline void expectNoOwnedHostParts(const hostInfoEnt &h) {
    EXPECT_EQ(h.numNetwork, 0);
    EXPECT_EQ(h.networkInfoArray, nullptr);
    EXPECT_EQ(h.affinity, nullptr);
    EXPECT_EQ(h.topology, nullptr);
    EXPECT_EQ(h.gpuInfo, nullptr);
    EXPECT_EQ(h.hostAttrInfo.instanceID, nullptr);
    EXPECT_EQ(h.hostAttrInfo.attrs, nullptr);
    EXPECT_EQ(h.hostAttrInfo.attrNum, 0);
}
