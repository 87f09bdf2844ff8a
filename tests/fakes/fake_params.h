// The test master's answer to the batch parameter request (opcode 20): a
// parameter record whose newer members travel as keyword/value pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "baselib/xdr/header.h"
#include "tests/fakes/fake_qhb.h"

namespace fakes {

constexpr int QHB_BATCH_PARAMS = 20;

// Keyword/value pairs of a parameter reply, such as
// {"TRACK_ELIGIBLE_PENDINFO", "1"}.
using ParamPairs = std::vector<std::pair<std::string, std::string>>;

// The encoded body of a parameter reply at the version: the fixed members
// empty or 0 (the default queue "normal", MAX_JOBID as given), then the
// pairs.  "" when it does not encode.
std::string encodeBatchParams(const ParamPairs &pairs, int version = ZQV_HDR_VERSION,
                              int maxJobId = 0);

// The same with the job spool directory (a fixed member) set.
std::string encodeBatchParamsWithSpoolDir(const ParamPairs &pairs, const std::string &jobSpoolDir,
                                          int version = ZQV_HDR_VERSION, int maxJobId = 0);

// Answers every parameter request with reply code 0 and the job spool
// directory.
void installBatchParamsWithSpoolDir(FakeQhb &qhb, const std::string &jobSpoolDir);

// Answers every parameter request with reply code 0 and the pairs.
void installBatchParams(FakeQhb &qhb, ParamPairs pairs);

}  // namespace fakes
