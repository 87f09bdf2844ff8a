// Remote-cluster job-control sub-records of event records: the flat form
// with 64-bit job IDs and the range form with base job numbers and index
// ranges.
#pragma once

#include <cstdint>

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

// One base job number with its array index ranges (start, end, step).
struct rmtJobIdRange {
    std::int32_t baseJobId;
    std::int32_t numRange;
    std::int32_t *startIdx;
    std::int32_t *endIdx;
    std::int32_t *stepIdx;
};

// The same outcome with its job IDs as index ranges.
struct rmtJobCtrlRangeRec {
    char *rmtCluster;
    char *rmtJobCtrlId;
    std::int32_t numSuccJobId;
    rmtJobIdRange *succJobIdRange;
    std::int32_t numFailJobId;
    rmtJobIdRange *failJobIdRange;
    std::int32_t *failReason;
};
