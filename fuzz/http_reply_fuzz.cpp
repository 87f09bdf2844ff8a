// Reads an HTTP reply of the analytics service from one end of a socket pair
// that the input fills in pieces: the status line, the headers and a body of
// the length Content-Length announces.  First byte: the reader (bit 0 the
// form that closes the channel on a refusal); next four: piece sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "baselib/comm/channel.h"
#include "batchlib/events/event_service.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The writer closes its end after the input, so no read waits; the
    // short head time-out only bounds a stalled writer.
    static const bool timeoutSet = (setVtgHeadTimeout(2000), true);
    (void)timeoutSet;
    fuzz::Input in(data, size);
    const std::uint8_t choice = in.take();
    std::vector<std::uint8_t> cuts;
    for (int i = 0; i < 4; ++i) cuts.push_back(in.take());
    fuzz::SocketFeed feed(cuts, in.data(), in.size());
    if (feed.readEnd() < 0)
        return 0;
    int chfd = chanAdoptStream_(feed.readEnd(), CHAN_OPT_NOQUEUE);
    if (chfd < 0)
        return 0;
    feed.release();
    vtgConnectionLost = 0;
    int capacity = 0;
    char *body =
        (choice & 1) ? readBlockFromVTG_(&chfd, &capacity) : readBlockFromVTG(chfd, &capacity);
    // The text ends inside its block.
    if (body != nullptr && std::strlen(body) >= static_cast<std::size_t>(capacity))
        __builtin_trap();
    std::free(body);
    if (chfd >= 0)
        chanClose_(chfd);
    return 0;
}
