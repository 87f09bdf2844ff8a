// The test master's answers to the selected-field job query (opcode 91), the
// job slot summary (161), the job script and environment (163, 164) and the
// pending-reason summary (226), on top of the sample jobs of fake_jobs.h.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_qhb.h"

namespace fakes {

constexpr int QHB_FIELD_QUERY = 91;
constexpr int QHB_SLOT_SUMMARY = 161;
constexpr int QHB_JOB_SCRIPT_REQ = 163;
constexpr int QHB_JOB_ENV_REQ = 164;
constexpr int QHB_PEND_SUMMARY_REQ = 226;

// The encoded field-selected record of the job holding the members of these
// keys, at the version (bits the frame needs are taken from reserved0).
std::string encodeFieldRecord(const SampleJob &job, const std::vector<int> &keys,
                              int version = ZQV_HDR_VERSION, unsigned reserved0 = 0);

// The encoded head of a field-selected reply naming the job IDs, followed
// by the supported key count (none at all when numJobFields is negative,
// as a master that knows no field selection answers).
std::string encodeFieldHead(const std::vector<std::int64_t> &jobIds, int numJobFields,
                            int version = ZQV_HDR_VERSION);

struct FieldQueryOptions {
    int version = ZQV_HDR_VERSION;  // version of the head and record packets
    int numJobFields = 108;         // supported keys; negative: not sent
    int noMatchCode = 1;            // reply code when no job matches
    int cutAfter = -1;              // close the connection after this many records
    int badRecord = -1;             // this record is sent as undecodable bytes
    // Host groups of the head sent when the condition's option word has
    // 0x200000.
    std::vector<SampleHostGroup> hostGroups = sampleHostGroups();
};

// Answers opcode 91 from the jobs: the job-ID, user, queue and state filters
// of the condition text and extension pairs pick the jobs; each record holds
// the requested keys.  The request's header flag word reaches the records.
void installFieldQuery(FakeQhb &qhb, std::vector<SampleJob> jobs, FieldQueryOptions opts = {});

// Makes the streaming master (fake_jobs.h) answer opcode 91 too, from its
// generator: every job, each record holding the keys the request asks for,
// at the master's version; the head carries the supported key count (and
// the host-group table when the condition's option word has 0x200000).
// The request's filters are not applied.
void streamFieldQuery(StreamOptions *opts, FieldQueryOptions fieldOpts = {});

// The field-selected request the master received (after the authentication
// record); false when it does not decode.  Release with
// freeDecodedFieldQuery.
bool decodeFieldQueryRequest(const QhbSeen &seen, jobInfoQueryReq *req);
void freeDecodedFieldQuery(jobInfoQueryReq *req);

// Pairs of a key/value exchange; a missing value is std::nullopt.
using PairList = std::vector<std::pair<std::string, std::optional<std::string>>>;

// An encoded pair list.
std::string encodePairs(const PairList &pairs);
// The pair list a request carried (after the authentication record); false
// when it does not decode.
bool decodePairsRequest(const QhbSeen &seen, PairList *pairs);

// Answers the opcode with the reply code and, for code 0 or 463, the pairs.
void installPairReply(FakeQhb &qhb, int opcode, int code, PairList reply);

// Answers opcode 161 from the jobs: the slots (numProcessors) of the jobs
// whose user matches the request's "userName" (null or absent: everyone),
// by state, under the reply keys of the slot summary.
void installSlotSummary(FakeQhb &qhb, std::vector<SampleJob> jobs);

// An encoded pending-reason summary.
std::string encodePendSummary(const pendReasonSummary &summary, int version = ZQV_HDR_VERSION);

}  // namespace fakes
