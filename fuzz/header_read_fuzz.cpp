// Reads a message from one end of a socket pair that the input fills in
// pieces: the header reader with the authentication data and body read
// behind it, the blocking-socket message reader, or the channel's reply
// reader, once or (reading ahead) message after message.  First byte:
// reader, checking mode and read-ahead; next four: piece sizes.
#include <cstdlib>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/comm/socket.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "fuzz/fuzz_input.h"

namespace {

int recvFix(std::intptr_t handle, char *buf, int len) {
    return b_recv_fix(handle, buf, len);
}

// The header, then up to 64 KiB of body holding authentication data.
void readHeaderAndBody(int sock) {
    char hbuf[ZQV_HDR_SIZE_ENHANCED];
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
    ZQVHeader hdr{};
    const int rc = readDecodeHdrWith_(sock, hbuf, recvFix, &xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (rc < 0)
        return;
    std::vector<char> body(65536);
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    zqvAuth auth{};
    if (readDecodeMsg_(sock, body.data(), &hdr, recvFix, &xdrs, nullptr, nullptr, &auth) == 0)
        fuzz::freeWith([&](XDR *x) { return xdr_zqvAuth(x, &auth, &hdr); });
    xdr_destroy(&xdrs);
}

void readBlock(int sock) {
    int len = 0;
    std::free(recvMsgBlock_(sock, &len));
}

// The channel's reply reader, or (kept) the messages read ahead with their
// bodies left to the channel, until a read fails.
void readReply(fuzz::SocketFeed &feed, bool kept) {
    const int chfd = chanAdoptStream_(feed.readEnd(), CHAN_OPT_NOQUEUE);
    if (chfd < 0)
        return;
    feed.release();
    chanBuf reply{};
    ZQVHeader hdr{};
    if (!kept) {
        if (chanRpc_(chfd, nullptr, &reply, &hdr, 0) == 0)
            std::free(reply.data);
    } else if (chanSetReadAhead_(chfd, 1) == 0) {
        for (int i = 0; i < 16 && chanReadKept_(chfd, &reply, &hdr, 0) == 0; ++i) {
        }
    }
    chanClose_(chfd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t choice = in.take();
    fuzz::setCheckingMode(choice / 3 % 3);
    std::vector<std::uint8_t> cuts;
    for (int i = 0; i < 4; ++i) cuts.push_back(in.take());
    fuzz::SocketFeed feed(cuts, in.data(), in.size());
    if (feed.readEnd() < 0)
        return 0;
    switch (choice % 3) {
        case 0:
            readHeaderAndBody(feed.readEnd());
            break;
        case 1:
            readBlock(feed.readEnd());
            break;
        case 2:
            readReply(feed, choice / 9 % 2 != 0);
            break;
    }
    return 0;
}
