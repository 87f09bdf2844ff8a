// The task fan-out record: its text form read, written back and read again
// (the second text must equal the first); its XDR forms decoded through the
// versioned elements under a peer header, encoded again within their size
// estimates and decoded again to the same bytes; and the GPU task-list and
// MIG-map texts of the binding environments (their variables go to a sink).
// First byte: the routine; for the XDR forms the second: the peer header.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/rexec/bind_env.h"
#include "batchlib/rexec/fanout_record.h"
#include "batchlib/rexec/fanout_xdr.h"
#include "fuzz/fuzz_input.h"

namespace {

// The variables the GPU routines set: checked for their bounds, then dropped.
int fuzzFanoutPut(const char *name, const char *value) {
    if (std::strlen(name) > 127 || std::strlen(value) > 1023)
        __builtin_trap();
    return 0;
}

std::string fuzzFanoutWrite(jobFanoutLog *rec) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    fanoutStreamMode = FANOUT_STREAM_WRITE;
    const int rc = handleFanoutFileStream(fp, rec);
    std::fclose(fp);
    std::string out = rc == 0 ? std::string(buf, len) : std::string();
    std::free(buf);
    if (rc != 0)
        __builtin_trap();  // what was read must write
    return out;
}

void fuzzFanoutText(const fuzz::Input &in) {
    std::string text = in.text();
    jobFanoutLog rec{};
    fanoutStreamMode = FANOUT_STREAM_READ;
    if (handleFanoutFileStream(text.data(), &rec) != 0)
        return;
    std::string first = fuzzFanoutWrite(&rec);
    freeFanoutRecord(&rec);
    jobFanoutLog again{};
    fanoutStreamMode = FANOUT_STREAM_READ;
    std::string copy = first;
    if (handleFanoutFileStream(copy.data(), &again) != 0)
        __builtin_trap();
    if (fuzzFanoutWrite(&again) != first)
        __builtin_trap();
    freeFanoutRecord(&again);
}

std::vector<char> fuzzFanoutEncode(void *elem, ZQVHeader *hdr, const xdrVersionedElemDesc *desc,
                                   std::size_t room) {
    std::vector<char> buf(room + 64);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    if (!xdrVersionedElement(&x, elem, hdr, desc))
        __builtin_trap();
    buf.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    if (buf.size() > room)
        __builtin_trap();  // past the size estimate
    return buf;
}

// Decodes one element; a whole one is encoded, decoded and encoded again.
template <class T>
void fuzzFanoutXdr(const fuzz::Input &in, ZQVHeader *hdr, const xdrVersionedElemDesc *desc,
                   int (*size)(const T *)) {
    T rec{};
    const bool ok = fuzz::decodeFrom(
        in.data(), in.size(), [&](XDR *x) { return xdrVersionedElement(x, &rec, hdr, desc); });
    if (ok) {
        ZQVHeader now{};
        now.version = ZQV_HDR_VERSION;
        const std::vector<char> first =
            fuzzFanoutEncode(&rec, &now, desc, static_cast<std::size_t>(size(&rec)));
        T back{};
        if (!fuzz::decodeFrom(reinterpret_cast<const std::uint8_t *>(first.data()), first.size(),
                              [&](XDR *x) { return xdrVersionedElement(x, &back, &now, desc); }))
            __builtin_trap();
        if (fuzzFanoutEncode(&back, &now, desc, static_cast<std::size_t>(size(&back))) != first)
            __builtin_trap();
        fuzz::freeWith([&](XDR *x) { return xdrVersionedElement(x, &back, &now, desc); });
    }
    fuzz::freeWith([&](XDR *x) { return xdrVersionedElement(x, &rec, hdr, desc); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    bindEnvSetPutHook(fuzzFanoutPut);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    switch (what % 6) {
        case 0:
            fuzzFanoutText(in);
            break;
        case 1: {
            ZQVHeader hdr = fuzz::peerHeader(in.take());
            fuzzFanoutXdr<fanoutInfo>(in, &hdr, &fanoutInfoVersionedElem, xdrsize_fanoutInfo);
            break;
        }
        case 2: {
            ZQVHeader hdr = fuzz::peerHeader(in.take());
            fuzzFanoutXdr<taskAffSpec>(in, &hdr, &taskAffSpecVersionedElem, xdrsize_taskAffSpec);
            break;
        }
        case 3: {
            ZQVHeader hdr = fuzz::peerHeader(in.take());
            fuzzFanoutXdr<std::int64_t>(in, &hdr, &jobIdVersionedElem, xdrsize_jobIdElement);
            break;
        }
        case 4: {
            const int vendor = in.take() & 1;
            setGPUEnvFromAlloc(in.text().c_str(), vendor);
            break;
        }
        default:
            setGPUEnvFromMigMap(in.text().c_str());
            break;
    }
    return 0;
}
