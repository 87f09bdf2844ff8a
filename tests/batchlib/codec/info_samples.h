// A host information reply of one fully filled host (network entry,
// topology tree, GPU data, attributes) over two load indices, for the codec
// tests and the fuzz seeds.  The record points into the sample itself, so
// it is neither copied nor moved.
#pragma once

#include "baselib/cluster/xtree_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/records/gpu_alloc.h"

struct SampleHost {
    char host[HOST_INFO_NAME_MAX + 1] = "hostA";
    char windows[8] = "8-18";
    char text[4] = "t", eth[8] = "eth0", affinity[4] = "aff", instance[4] = "i-1", rack[8] = "rack";
    int marks[1] = {1}, stops[1] = {2};
    float values[2] = {1, 2};
    networkInfo net{eth, 1, 2, 3};
    xtree_t tree{};
    gpuData gpu{};
    gpuData *slots[1] = {&gpu};
    gpuHostData gpus{1, 1, 0, 0, slots, 0, nullptr};
    hostAttrEnt attr{rack, 600, rack, rack};
    hostInfoEnt ent{};
    hostInfoEntReply reply{0, 1, 2, 3, &ent};

    SampleHost() {
        xtreeInit_(&tree);
        xtreeSetAttr_(&tree, 1, 1, 4);
        gpu.id = 3;
        ent.host = host;
        ent.windows = windows;
        ent.busySched = marks;
        ent.busyStop = stops;
        ent.loadSched = ent.loadStop = ent.figureA = ent.figureB = values;
        ent.textFigure = text;
        ent.numNetwork = 1;
        ent.networkInfoArray = &net;
        ent.affinity = affinity;
        ent.topology = &tree;
        ent.gpuInfo = &gpus;
        ent.hostAttrInfo = {instance, 1, &attr};
    }
    ~SampleHost() { xtreeDestroy_(&tree); }
    SampleHost(const SampleHost &) = delete;
    SampleHost &operator=(const SampleHost &) = delete;
};
