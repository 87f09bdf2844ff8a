// The test master's batch parameter answer.
#include "tests/fakes/fake_params.h"

#include <rpc/xdr.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/conf/pkvps.h"
#include "batchlib/codec/batch_param_xdr.h"

namespace fakes {

std::string encodeBatchParams(const ParamPairs &pairs, int version, int maxJobId) {
    return encodeBatchParamsWithSpoolDir(pairs, "", version, maxJobId);
}

// The record and the pair list are built on the heap, encoded into one buffer and released again,
// so the returned string owns nothing but bytes. A failed encode takes the same path to the
// release calls and gives an empty string.
std::string encodeBatchParamsWithSpoolDir(const ParamPairs &pairs, const std::string &jobSpoolDir,
                                          int version, int maxJobId) {
    batchParamRec rec{};
    // Every text of the fixed part must be a text to encode.
    char **texts[] = {
        &rec.DEFAULT_QUEUE,         &rec.DEFAULT_HOST_SPEC,      &rec.DEFAULT_PROJECT,
        &rec.JOB_SPOOL_DIR,         &rec.JOB_ATTA_DIR,           &rec.SYSTEM_MAPPING_ACCOUNT,
        &rec.PREEMPTABLE_RESOURCES, &rec.ACCT_ARCHIVE_TIME,      &rec.DEFAULT_APPLICATION,
        &rec.EVENT_STREAM_FILE,     &rec.ENABLE_DEFAULT_ZAN_SLA, &rec.QHB_QUERY_CPUS,
        &rec.EXIT_RATE_TYPE};
    for (char **cell : texts) *cell = strdup("");
    // The placeholder from the loop above is freed before its cell takes a new copy; without this
    // the first strdup would leak. The spool directory below follows the same pattern.
    std::free(rec.DEFAULT_QUEUE);
    rec.DEFAULT_QUEUE = strdup("normal");
    rec.MAX_JOBID = maxJobId;
    std::free(rec.JOB_SPOOL_DIR);
    rec.JOB_SPOOL_DIR = strdup(jobSpoolDir.c_str());

    PKVPs list{};
    list.count = static_cast<int>(pairs.size());
    list.text = strdup("Tue Dec 15 09:00:00 2026\n");
    // One entry more than the pairs, because calloc may return null for a request of zero bytes.
    // The count still names the real pairs.
    list.entries = static_cast<PKVP *>(std::calloc(pairs.size() + 1, sizeof(PKVP)));
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        list.entries[i].key = strdup(pairs[i].first.c_str());
        list.entries[i].value = strdup(pairs[i].second.c_str());
        // Two XDR strings add at most 14 bytes to their text (a 4-byte length and up to 3 bytes of
        // padding apiece), which 16 covers.
        textBytes += pairs[i].first.size() + pairs[i].second.size() + 16;
    }
    std::vector<char> buf((1 << 16) + textBytes);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.version = static_cast<std::uint8_t>(version);
    const bool ok = xdr_batchParamRec(&xdrs, &rec, &list, &hdr);
    std::string body = ok ? std::string(buf.data(), xdr_getpos(&xdrs)) : std::string();
    xdr_destroy(&xdrs);
    freePKVPs(&list);
    freeBatchParamRec(&rec);
    return body;
}

void installBatchParams(FakeQhb &qhb, ParamPairs pairs) {
    // The body is encoded once, here, and the handler keeps its own copy, so later requests get
    // identical bytes whatever version they carry.
    const std::string body = encodeBatchParams(pairs);
    qhb.setHandler(QHB_BATCH_PARAMS, [body](const QhbSeen &) {
        return std::vector<QhbPacket>{QhbPacket{0, body, 0}};
    });
}

void installBatchParamsWithSpoolDir(FakeQhb &qhb, const std::string &jobSpoolDir) {
    const std::string body = encodeBatchParamsWithSpoolDir({}, jobSpoolDir);
    qhb.setHandler(QHB_BATCH_PARAMS, [body](const QhbSeen &) {
        return std::vector<QhbPacket>{QhbPacket{0, body, 0}};
    });
}

}  // namespace fakes
