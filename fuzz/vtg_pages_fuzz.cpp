// Reads event records from the event search service's replies: the input,
// after its choice bytes, is the service's side of the connection (one or
// more HTTP replies whose bodies hold paging and event lines), fed from a
// socket pair in input-chosen pieces.  First byte: the first request body
// (bit 0: one that can be paged) and the reader (bit 1: the line reader
// alone); next four: piece sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/comm/channel.h"
#include "batchlib/events/event_service.h"
#include "batchlib/events/stream_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool ready = (setVtgHeadTimeout(2000), chanTableInit_(), true);
    (void)ready;
    fuzz::Input in(data, size);
    const std::uint8_t choice = in.take();
    std::vector<std::uint8_t> cuts;
    for (int i = 0; i < 4; ++i) cuts.push_back(in.take());
    fuzz::SocketFeed feed(cuts, in.data(), in.size());
    if (feed.readEnd() < 0)
        return 0;
    const int chfd = chanAdoptStream_(feed.readEnd(), CHAN_OPT_NOQUEUE);
    if (chfd < 0)
        return 0;
    feed.release();
    vtgRequestHead = "POST /events HTTP/1.1\r\nHost: fuzz\r\n";
    vtgRequestBody = strdup((choice & 1) ? "{\"query\":{\"size\":2}}" : "{\"size\":2}");
    resetVtgQuery();
    // Every call consumes a line or ends the query, so the input bounds the
    // calls; the cap only guards that.
    for (std::size_t calls = 0; calls <= size + 2; ++calls) {
        if (choice & 2) {
            const char *line = getNextLineFromVTG(chfd);
            if (line == nullptr)
                break;
            if (std::strncmp(line, "scroll_id=", 10) == 0)
                __builtin_trap();  // paging lines are never handed out
        } else {
            int lineNum = 0;
            if (getEventRecFromVtgBlock(chfd, &lineNum, nullptr) == nullptr &&
                (zjqerrno == ZJQE_EOF || zjqerrno == ZJQE_NO_MEM))
                break;
        }
    }
    resetVtgQuery();
    chanClose_(chfd);
    std::free(vtgRequestBody);
    vtgRequestBody = nullptr;
    vtgRequestHead = nullptr;
    return 0;
}
