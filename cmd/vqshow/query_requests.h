// The requests of vqshow's query paths: the selection of the -script/-env,
// -sum and selective paths, the classic request, and their extension and
// field keys.
#pragma once

#include "batchlib/client/job_query_req.h"
#include "batchlib/codec/job_query_xdr.h"
#include "cmd/vqshow/run_options.h"

namespace qpath {

// Extension keys of the classic and pending-summary requests.
constexpr unsigned EXT_JOB_IDS = 1003;
constexpr unsigned EXT_CLUSTERS = 1005;
constexpr unsigned EXT_AFFINITY = 1009;
constexpr unsigned EXT_DATA = 1022;
constexpr unsigned EXT_EST_TIME = 1024;
constexpr unsigned EXT_RUSAGE = 1029;
constexpr unsigned EXT_NONINTERACT = 1035;
constexpr unsigned EXT_PRIO = 1059;

// Job-field keys the selective path always asks for, and the fields of the
// analytics columns and of the extended fields.
constexpr int FIELD_EXTENDED = 78;
constexpr int COLUMN_ENERGY = 96;
constexpr int COLUMN_HVFSIO = 97;

// The selection of the -script/-env, -sum and selective paths.
jobQueryCond makeSelection(const RunOptions &opts);

// The classic request; frees its extension list.
struct ClassicRequest {
    jobQueryReq req{};
    ~ClassicRequest() { freeIdValueList(&req.extValues); }
};

// The classic request, with the extension keys of the classic and -psum
// paths.
void buildClassicRequest(const RunOptions &opts, jobQueryReq &req);

}  // namespace qpath
