// Decodes the job-query replies as the job queries read them: a whole job
// record (classic and compact forms) filled into the library's job record,
// the reply heads with and without host groups, and the field-selected
// record over a key list taken from the input.  First byte: the peer header
// version (1..36); second: the reply; third: flag bits of reserved0, and
// 0x80 for a field-selected record decoded and released without the
// decode's note, 0x60 for the default listing's record read twice.
#include <cstring>
#include <memory>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "batchlib/client/job_record_fill.h"
#include "batchlib/codec/job_query_reply_xdr.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/job_query_head.h"
#include "fuzz/fuzz_input.h"

namespace {

// The reserved0 bits the job codecs read at version 34: plan, extension,
// GPU texts, signal extension again, GPU allocation in descriptor form.
unsigned reserved0Of(std::uint8_t b) {
    static const unsigned bits[] = {0x1, 0x2, 0x4, 0x40, 0x200};
    unsigned r = 0;
    for (unsigned i = 0; i < sizeof bits / sizeof bits[0]; ++i)
        if (b & (1u << i))
            r |= bits[i];
    return r;
}

// The usage lists a reader carries from job to job live as long as the
// query's reader; this one ends with the input.
void dropCarriedUsage(JobRecordReader *rd) {
    freeJRusageArrays(&rd->usage);
    freeJRusagePairs(&rd->usage);
}

void wholeRecord(const fuzz::Input &in, ZQVHeader *hdr) {
    auto buffers = std::make_unique<WholeRecordBuffers>();
    auto rd = std::make_unique<JobRecordReader>();
    rd->buffers = buffers.get();
    // Twice, as a listing reads job after job: the second record may come
    // from what the first left kept and be released by its decode's note.
    for (int i = 0; i < 2; i++) {
        attachRecordBuffers(rd.get());
        rd->decoded = true;
        if (fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) {
                // The query decodes the record's texts into the
                // reader's arena, with the reader's codec state bound.
                PoolRecordTexts texts(&rd->texts, true);
                codecReaderScope_ bound(&rd->codec);
                return xdr_jobInfoReply(x, &rd->reply, hdr);
            })) {
            PoolRecordTexts texts(&rd->texts, false);
            fillJobRecord(rd.get(), *hdr, nullptr, nullptr);
        }
        releaseDecodedJob(rd.get(), nullptr, hdr);
    }
    dropCarriedUsage(rd.get());
}

// The default listing's record read twice from the same bytes, as a
// listing reads record after record: the second starts from the first's
// fill where the decode took both whole.
void listedRecords(const fuzz::Input &in, ZQVHeader *hdr) {
    int keys[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
    jobInfoFieldList list{10, keys, nullptr};
    auto rd = std::make_unique<JobRecordReader>();
    releaseDecodedJob(rd.get(), &list, hdr);
    jobInfoQueryReply frame{&list, &rd->reply};
    for (int i = 0; i < 2; i++) {
        jobInfoQueryDecodeNote note{};
        PoolRecordTexts texts(&rd->texts, false);
        const bool ok = fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) {
            PoolRecordTexts decoding(&rd->texts, true);
            codecReaderScope_ bound(&rd->codec);
            return decodeJobInfoQueryReplyNoted_(x, &frame, hdr, &note);
        });
        rd->decoded = true;
        if (ok)
            fillNotedJobRecord(rd.get(), *hdr, list, nullptr, &note);
        releaseDecodedJob(rd.get(), &list, hdr, &note);
    }
    dropCarriedUsage(rd.get());
}

void selectedRecord(fuzz::Input &in, ZQVHeader *hdr, bool noted) {
    // Up to 31 keys; a byte above 107 + 10 gives a key outside the table.
    std::vector<int> keys(in.take() % 32);
    for (int &k : keys) k = static_cast<int>(in.take()) - 10;
    jobInfoFieldList list{static_cast<int>(keys.size()), keys.data(), nullptr};
    auto rd = std::make_unique<JobRecordReader>();
    releaseDecodedJob(rd.get(), &list, hdr);  // readies the record as the query does
    jobInfoQueryReply frame{&list, &rd->reply};
    // The query decodes, fills and releases the record with a scope of the
    // reader's arena open, and with the decode's note.
    jobInfoQueryDecodeNote note{};
    PoolRecordTexts texts(&rd->texts, false);
    const bool ok = fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) {
        PoolRecordTexts decoding(&rd->texts, true);
        codecReaderScope_ bound(&rd->codec);
        return noted ? decodeJobInfoQueryReplyNoted_(x, &frame, hdr, &note)
                     : xdr_jobInfoQueryReply(x, &frame, hdr);
    });
    rd->decoded = true;
    if (ok)
        fillJobRecord(rd.get(), *hdr, &list, nullptr);
    releaseDecodedJob(rd.get(), &list, hdr, noted ? &note : nullptr);
    // Either release readies the record for the next decode: every byte as
    // a reader readied once reads.
    auto readied = std::make_unique<JobRecordReader>();
    releaseDecodedJob(readied.get(), &list, hdr);
    rd->reply.submit = readied->reply.submit = nullptr;
    if (std::memcmp(&rd->reply, &readied->reply, sizeof rd->reply) != 0 ||
        std::memcmp(&rd->submit, &readied->submit, sizeof rd->submit) != 0)
        __builtin_trap();
    dropCarriedUsage(rd.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(1 + in.take() % 36);
    const std::uint8_t what = in.take();
    const std::uint8_t flags = in.take();
    hdr.reserved0 = static_cast<std::uint16_t>(reserved0Of(flags));
    switch (what % 4) {
        case 0:
            wholeRecord(in, &hdr);
            break;
        case 1: {
            jobInfoHeadReply reply{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_jobInfoHeadReply(x, &reply, &hdr); });
            fuzz::freeWith([&](XDR *x) { return xdr_jobInfoHeadReply(x, &reply, &hdr); });
            break;
        }
        case 2: {
            jobInfoHeadGrpReply reply{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_jobInfoHeadGrpReply(x, &reply, &hdr); });
            fuzz::freeWith([&](XDR *x) { return xdr_jobInfoHeadGrpReply(x, &reply, &hdr); });
            break;
        }
        case 3:
            if ((flags & 0x60) == 0x60)
                listedRecords(in, &hdr);
            else
                selectedRecord(in, &hdr, (flags & 0x80) == 0);
            break;
    }
    return 0;
}
