// The test master's answers to the selected-field job query, the slot
// summary, the script and environment requests and the pending summary.
#include "tests/fakes/fake_jobs_ext.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/job_query_reply_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/small_parsers.h"

namespace fakes {

namespace {

char *fakeJobsExtMut(const std::string &s) {
    return const_cast<char *>(s.c_str());
}

ZQVHeader headerOf(int version, unsigned reserved0 = 0) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.version = static_cast<std::uint8_t>(version);
    hdr.reserved0 = static_cast<std::uint16_t>(reserved0);
    return hdr;
}

// Encodes into a buffer of at least size bytes, one per thread grown as
// needed (a reply of many records would otherwise clear a fresh one each).
template <class Fn>
std::string encodeWithBuffer(std::size_t size, Fn fn) {
    thread_local std::vector<char> buf;
    if (buf.size() < size)
        buf.resize(size);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(size), XDR_ENCODE);
    const bool ok = fn(&xdrs);
    std::string out = ok ? std::string(buf.data(), xdr_getpos(&xdrs)) : std::string();
    xdr_destroy(&xdrs);
    return out;
}

// The text between "key=(" and the next ")" of a condition text.
std::optional<std::string> condValue(const char *text, const char *key) {
    if (text == nullptr)
        return std::nullopt;
    const std::string needle = std::string(key) + "=(";
    const char *at = std::strstr(text, needle.c_str());
    if (at == nullptr)
        return std::nullopt;
    at += needle.size();
    const char *end = std::strchr(at, ')');
    return end != nullptr ? std::string(at, end) : std::string(at);
}

bool fieldJobMatches(const SampleJob &job, const jobInfoQueryReq &req) {
    if (auto ids = condValue(req.queryText, "jobIds")) {
        bool found = false;
        std::size_t pos = 0;
        const std::string own = jobIdToStr(job.jobId());
        const std::string number = std::to_string(job.jobNumber);
        while (pos <= ids->size()) {
            std::size_t comma = ids->find(',', pos);
            std::string one =
                ids->substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            if (one == own || one == number)
                found = true;
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        if (!found)
            return false;
    }
    jobQueryReq classic{};
    std::optional<std::string> user = condValue(req.queryText, "user");
    classic.userName = user ? fakeJobsExtMut(*user) : nullptr;
    classic.queue = findIdValue(req.extValues, 29);
    classic.options = getOptionsValue(req.queryText != nullptr ? req.queryText : "");
    return jobMatches(job, classic);
}

}  // namespace

std::string encodeFieldRecord(const SampleJob &job, const std::vector<int> &keys, int version,
                              unsigned reserved0) {
    SampleRecord sample(job, SampleRecord::Form::FieldSelected, version);
    jobInfoReply &rec = *sample.record();
    std::vector<int> list = keys;
    jobInfoFieldList fields{static_cast<int>(list.size()), list.data(), nullptr};
    jobInfoQueryReply frame{&fields, &rec};
    ZQVHeader hdr = headerOf(version, reserved0);
    return encodeWithBuffer(
        65536 + job.exHosts.size() * 80 + job.hostUsage.size() * 1024 + job.gpuHosts.size() * 8192,
        [&](XDR *x) { return xdr_jobInfoQueryReply(x, &frame, &hdr); });
}

std::string encodeFieldHead(const std::vector<std::int64_t> &jobIds, int numJobFields,
                            int version) {
    std::string head = encodeJobHead(jobIds, {}, version);
    if (numJobFields < 0)
        return head;
    std::uint32_t word = htonl(static_cast<std::uint32_t>(numJobFields));
    head.append(reinterpret_cast<const char *>(&word), sizeof word);
    return head;
}

bool decodeFieldQueryRequest(const QhbSeen &seen, jobInfoQueryReq *req) {
    *req = jobInfoQueryReq{};
    std::string body = seen.body;
    ZQVHeader hdr = seen.hdr;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    zqvAuth auth{};
    bool ok = xdr_zqvAuth(&xdrs, &auth, &hdr);
    xdr_freeWith_(xdr_zqvAuth, &auth, &hdr);
    ok = ok && xdr_jobInfoQueryReq(&xdrs, req, &hdr);
    xdr_destroy(&xdrs);
    if (!ok)
        freeDecodedFieldQuery(req);
    return ok;
}

void freeDecodedFieldQuery(jobInfoQueryReq *req) {
    ZQVHeader hdr = headerOf(ZQV_HDR_VERSION);
    xdr_freeWith_(xdr_jobInfoQueryReq, req, &hdr);
    *req = jobInfoQueryReq{};
}

void installFieldQuery(FakeQhb &qhb, std::vector<SampleJob> jobs, FieldQueryOptions opts) {
    qhb.setHandler(QHB_FIELD_QUERY, [jobs = std::move(jobs), opts](const QhbSeen &seen) {
        std::vector<QhbPacket> packets;
        jobInfoQueryReq req{};
        if (!decodeFieldQueryRequest(seen, &req)) {
            packets.push_back(QhbPacket{61, {}, 0});  // the request did not decode
            return packets;
        }
        std::vector<const SampleJob *> picked;
        for (const SampleJob &j : jobs)
            if (fieldJobMatches(j, req))
                picked.push_back(&j);
        std::vector<int> keys(req.fields, req.fields + (req.numFields > 0 ? req.numFields : 0));
        // The host-group option is answered with the host-group table in the
        // head (reply headers are always of the current version).
        const bool withGroups =
            (getOptionsValue(req.queryText != nullptr ? req.queryText : "") & 0x200000) != 0;
        freeDecodedFieldQuery(&req);
        if (picked.empty()) {
            packets.push_back(QhbPacket{opts.noMatchCode, {}, 0});
            return packets;
        }
        std::vector<std::int64_t> ids;
        for (const SampleJob *j : picked) ids.push_back(j->jobId());
        packets.push_back(QhbPacket{
            0,
            withGroups ? encodeJobHeadGroups(ids, opts.hostGroups, opts.numJobFields, opts.version)
                       : encodeFieldHead(ids, opts.numJobFields, opts.version),
            0});
        // A master sends the GPU records in their descriptor form when the
        // request's flag word asks for it.
        const auto gpuForm = static_cast<std::uint16_t>(seen.hdr.reserved0 & 0x200);
        const std::vector<SampleJob> sent = resolveSharedReasons(picked, jobs);
        for (std::size_t i = 0; i < sent.size(); i++) {
            if (opts.cutAfter >= 0 && static_cast<int>(i) >= opts.cutAfter)
                return packets;  // the connection closes after the packets sent
            const auto left = static_cast<std::uint32_t>(sent.size() - i - 1);
            std::string body = static_cast<int>(i) == opts.badRecord
                                   ? std::string("\0\0\0\x7f", 4)
                                   : encodeFieldRecord(sent[i], keys, opts.version, gpuForm);
            packets.push_back(QhbPacket{0, body, left, gpuForm});
        }
        packets.push_back(QhbPacket{0, {}, 0});  // the end of the records
        return packets;
    });
}

void streamFieldQuery(StreamOptions *opts, FieldQueryOptions fieldOpts) {
    const int version = opts->version;
    opts->streamedOpcode = QHB_FIELD_QUERY;
    opts->streamedQuery = [fieldOpts = std::move(fieldOpts), version](
                              const QhbSeen &seen, const std::vector<std::int64_t> &ids,
                              StreamedAnswer *answer) {
        jobInfoQueryReq req{};
        if (!decodeFieldQueryRequest(seen, &req))
            return false;
        auto keys = std::make_shared<const std::vector<int>>(
            req.fields, req.fields + (req.numFields > 0 ? req.numFields : 0));
        const bool withGroups =
            (getOptionsValue(req.queryText != nullptr ? req.queryText : "") & 0x200000) != 0;
        freeDecodedFieldQuery(&req);
        answer->head = withGroups ? encodeJobHeadGroups(ids, fieldOpts.hostGroups,
                                                        fieldOpts.numJobFields, version)
                                  : encodeFieldHead(ids, fieldOpts.numJobFields, version);
        answer->record = [keys, version](const SampleJob &job) {
            return encodeFieldRecord(job, *keys, version);
        };
        return true;
    };
}

std::string encodePairs(const PairList &pairs) {
    std::vector<std::string> keys, values;
    keys.reserve(pairs.size());
    values.reserve(pairs.size());
    std::vector<PKVP> entries;
    for (const auto &p : pairs) {
        keys.push_back(p.first);
        values.push_back(p.second.value_or(""));
    }
    for (std::size_t i = 0; i < pairs.size(); i++)
        entries.push_back(PKVP{0, fakeJobsExtMut(keys[i]),
                               pairs[i].second ? fakeJobsExtMut(values[i]) : nullptr, nullptr});
    std::string text = "Tue Dec 15 12:00:00 2026\n";
    PKVPs list{static_cast<std::int32_t>(entries.size()), fakeJobsExtMut(text),
               entries.empty() ? nullptr : entries.data()};
    ZQVHeader hdr = headerOf(ZQV_HDR_VERSION);
    return encodeWithBuffer(static_cast<std::size_t>(xdrsize_PKVPs(&list)) + 64,
                            [&](XDR *x) { return xdr_PKVPs(x, &list, &hdr); });
}

bool decodePairsRequest(const QhbSeen &seen, PairList *pairs) {
    pairs->clear();
    std::string body = seen.body;
    ZQVHeader hdr = seen.hdr;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    zqvAuth auth{};
    bool ok = xdr_zqvAuth(&xdrs, &auth, &hdr);
    xdr_freeWith_(xdr_zqvAuth, &auth, &hdr);
    PKVPs list{};
    ok = ok && xdr_PKVPs(&xdrs, &list, &hdr);
    xdr_destroy(&xdrs);
    for (int i = 0; ok && i < list.count; i++) {
        const PKVP &p = list.entries[i];
        pairs->emplace_back(p.key != nullptr ? p.key : "", p.value != nullptr
                                                               ? std::optional<std::string>(p.value)
                                                               : std::nullopt);
    }
    freePKVPs(&list);
    return ok;
}

void installPairReply(FakeQhb &qhb, int opcode, int code, PairList reply) {
    qhb.setHandler(opcode, [code, reply = std::move(reply)](const QhbSeen &) {
        std::vector<QhbPacket> packets;
        const bool withBody = code == 0 || code == 463;
        packets.push_back(QhbPacket{code, withBody ? encodePairs(reply) : std::string(), 0});
        return packets;
    });
}

void installSlotSummary(FakeQhb &qhb, std::vector<SampleJob> jobs) {
    qhb.setHandler(QHB_SLOT_SUMMARY, [jobs = std::move(jobs)](const QhbSeen &seen) {
        std::vector<QhbPacket> packets;
        PairList req;
        if (!decodePairsRequest(seen, &req)) {
            packets.push_back(QhbPacket{61, {}, 0});
            return packets;
        }
        std::optional<std::string> user;
        for (const auto &p : req)
            if (p.first == "userName")
                user = p.second;
        int run = 0, ssusp = 0, ususp = 0, unknown = 0, pend = 0, psusp = 0;
        for (const SampleJob &j : jobs) {
            if (user && *user != j.user)
                continue;
            if (j.status == JOB_STAT_RUN)
                run += j.numProcessors;
            else if (j.status == JOB_STAT_SSUSP)
                ssusp += j.numProcessors;
            else if (j.status == JOB_STAT_USUSP)
                ususp += j.numProcessors;
            else if ((j.status & JOB_STAT_UNKWN) != 0)
                unknown += j.numProcessors;
            else if (j.status == JOB_STAT_PEND)
                pend += j.numProcessors;
            else if (j.status == JOB_STAT_PSUSP)
                psusp += j.numProcessors;
        }
        PairList reply = {
            {"Slots of run jobs", std::to_string(run)},
            {"Slots of SSUSP jobs", std::to_string(ssusp)},
            {"Slots of USUSP jobs", std::to_string(ususp)},
            {"Slots of UNKNOWN jobs", std::to_string(unknown)},
            {"Slots of PEND jobs", std::to_string(pend)},
            {"Slots of FWDPEND jobs", "0"},
            {"Slots of PROV jobs", "0"},
            {"Slots of PSUSP jobs", std::to_string(psusp)},
        };
        packets.push_back(QhbPacket{0, encodePairs(reply), 0});
        return packets;
    });
}

std::string encodePendSummary(const pendReasonSummary &summary, int version) {
    pendReasonSummary copy = summary;
    ZQVHeader hdr = headerOf(version);
    return encodeWithBuffer(65536, [&](XDR *x) { return xdr_pendReasonSummary(x, &copy, &hdr); });
}

}  // namespace fakes
