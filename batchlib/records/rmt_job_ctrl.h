// Remote-cluster job-control sub-records of event records: the flat form
// with 64-bit job IDs and the range form with base job numbers and index
// ranges.
#pragma once

#include <cstdint>

#include "batchlib/records/index_range.h"

// The outcome of a job-control request at a remote cluster.
struct rmtJobCtrlRec {
    char *rmtCluster;
    char *rmtJobCtrlId;
    std::int32_t numSuccJobId;
    std::int64_t *succJobIdArray;  // array index in the high 32 bits
    std::int32_t numFailJobId;
    std::int64_t *failJobIdArray;
    std::int32_t *failReason;  // one reason per failed job ID
};

// The job IDs of one job array: a base job number with its array index
// ranges, in the separate form.
struct rangeJobId {
    std::int32_t baseID;
    indexRangeList arrayIndex;
};

// The same outcome with its job IDs as index ranges.
struct rmtJobCtrlRangeRec {
    char *rmtCluster;
    char *rmtJobCtrlId;
    std::int32_t numSuccJobId;
    rangeJobId *succJobIdArray;
    std::int32_t numFailJobId;
    rangeJobId *failJobIdArray;
    std::int32_t *failReason;
};
