// The remote file service client: the replies a server sends, read by the
// client's own routines over a socket pair that the input fills (an open,
// then reads, a seek, the status of the open file, a host's file status, a
// path query and the close, each reading the next reply); the request bodies
// a server decodes, with a decoded path encoded and decoded again to the same
// text; and the "user@host:path" copy specifications.  First byte: the
// family; for the replies the next four are piece sizes, the fifth the read
// lengths; for the bodies the next is the request code.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/rexec/file_copy.h"
#include "baselib/rexec/remote_file.h"
#include "fuzz/fuzz_input.h"

namespace {

void fuzzRfReplies(fuzz::Input &in) {
    std::vector<std::uint8_t> cuts;
    for (int i = 0; i < 4; ++i) cuts.push_back(in.take());
    const int lens = in.take();
    fuzz::SocketFeed feed(cuts, in.data(), in.size());
    if (feed.readEnd() < 0)
        return;
    const int sock = feed.release();
    if (rfAdoptConnection_("localhost", sock) != 0) {
        close(sock);
        return;
    }
    const int fd = qwz_ropen("localhost", "/f", O_RDONLY, 0);
    if (fd >= 0) {
        char buf[64];
        for (int i = 0; i < 3; ++i) {
            const int want = 1 + ((lens >> (2 * i)) & 3) * 16;
            const int n = rfRead(fd, buf, want);
            if (n > want)
                __builtin_trap();  // never more than the buffer was given for
            if (n <= 0)
                break;
        }
        ntStat st{};
        rfSeek(fd, 3, SEEK_CUR);
        rfFstat(fd, &st);
    }
    ntStat st{};
    qwz_rstat("localhost", "/f", &st);
    if (const char *text = rfQueryPath("localhost", "/f"); text != nullptr) {
        if (std::strlen(text) >= RF_TEXT_MAX)
            __builtin_trap();
    }
    if (fd >= 0)
        rfClose(fd);
    rfClientReset_();
}

void fuzzRfBody(fuzz::Input &in) {
    const int opcode = in.take() % 10;
    ZQVBodyFunc fn = rfRequestCodec(opcode);
    if (fn == nullptr)
        return;
    ZQVHeader hdr{};
    rfRequest req{};
    const bool ok =
        fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return fn(x, &req, &hdr) != 0; });
    if (ok && req.path != nullptr) {
        // The path goes out again, through the list when it is long.
        std::vector<char> buf(in.size() * 2 + 4096);
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
        rfRequest out = req;
        out.longStrs.count = 0;
        const bool encoded = fn(&x, &out, &hdr) != 0;
        const unsigned len = xdr_getpos(&x);
        xdr_destroy(&x);
        freeLongStrList(&out.longStrs);
        if (encoded) {
            rfRequest back{};
            fuzz::decodeFrom(reinterpret_cast<const std::uint8_t *>(buf.data()), len,
                             [&](XDR *d) { return fn(d, &back, &hdr) != 0; });
            if (back.path == nullptr || std::strcmp(back.path, req.path) != 0)
                __builtin_trap();
            rfFreeRequest(&back);
        }
    }
    rfFreeRequest(&req);
}

void fuzzRfSpec(const fuzz::Input &in) {
    const std::string spec = in.text();
    char *user = nullptr;
    char *host = nullptr;
    char *path = nullptr;
    if (parseRemoteFileSpec(spec.c_str(), &user, &host, &path) == 0) {
        if (user == nullptr || host == nullptr || path == nullptr || std::strlen(host) > 1024 ||
            std::strlen(path) > spec.size())
            __builtin_trap();
    }
    std::free(user);
    std::free(host);
    std::free(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool ready = [] {
        // Host names stand for themselves: no resolver traffic.
        ns_setNoLookup_();
        return true;
    }();
    (void)ready;
    fuzz::Input in(data, size);
    switch (in.take() % 3) {
        case 0:
            fuzzRfReplies(in);
            break;
        case 1:
            fuzzRfBody(in);
            break;
        default:
            fuzzRfSpec(in);
            break;
    }
    return 0;
}
