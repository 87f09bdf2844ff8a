// The records the descriptor target drives the engine over, in the order of
// its choice byte; the seed generator writes its seeds from the same list.
#pragma once

#include <cstddef>

#include "baselib/cluster/host_gpu.h"
#include "baselib/xdr/xdr_engine.h"
#include "baselib/xdr/xdr_images.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"

namespace fuzz {

inline const STRUCTINFO *const descriptorRoots[] = {
    queueKVPInfo,           Limit_ExtraInfoInfo,   fwdReqInfo,
    attrInfoReqInfo,        attrInfoReplyInfo,     attrErrReplyInfo,
    hostAttrInfoInfo,       cnrImageReqInfo,       cnrImageReplyInfo,
    cnrImageInfoInfo,       hostCnrInfoInfo,       rcProviderReqInfo,
    rcProviderReplyInfo,    jobFileReqInfo,        jobFileReqListInfo,
    guarConsumerUsageInfo,  guarPoolRsrcInfoInfo,  guarPoolSummaryInfo,
    hostClosureLockReqInfo, hostOpResultInfo,      perfMetricExtInfo,
    perfMetricReplyInfo,    pendReasonSummaryInfo, keyValInfo,
    gpuBasicDataInfo,       gpuExtDataInfo,        gpuDataInfo,
    gpuHostDataInfo,        gpuMigAllocInfo,       gpuAllocInfo,
    dockerImageInfo,        clsDockerImgsInfo,     hostGpuInfoReplyInfo,
    jobInfoReplyExtInfo,    jobInfoPlanInfo,       jruKVPInfo,
};
constexpr std::size_t descriptorRootCount = sizeof descriptorRoots / sizeof descriptorRoots[0];

// The size of the root's structure: the offset of its end row.
inline std::size_t descriptorRecordSize(const STRUCTINFO *root) {
    const STRUCTINFO *row = root;
    while (row->kind != FIELDTYPE_END) ++row;
    return static_cast<std::size_t>(row->offset);
}

}  // namespace fuzz
