// Reads what a remote-execution daemon sends from one end of a socket pair
// that the input fills in pieces: replies awaited by reference code with a
// waiter outstanding and task data queued on the way, the wait on a task,
// then the task's reads until its data ends.  First byte: the reader; next
// two: piece sizes.
#include <cstdlib>

#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_message.h"
#include "baselib/rexec/vxd_tasks.h"
#include "fuzz/fuzz_input.h"

namespace {

// A two-int reply body, as the value query's decoder reads it.
int vxdFuzzDecode(vxdWaiter *w) {
    if (w->bodyLen != 8)
        return -1;
    XDR x;
    xdrmem_create(&x, w->body, 8, XDR_DECODE);
    int a = 0, b = 0;
    const bool ok = xdr_int(&x, &a) && xdr_int(&x, &b);
    xdr_destroy(&x);
    return ok ? 0 : -1;
}

constexpr int VXD_FUZZ_TASK = 7;
constexpr int VXD_FUZZ_PLAIN_TASK = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int reader = in.take() % 3;
    std::vector<std::uint8_t> cuts{in.take(), in.take()};
    fuzz::SocketFeed feed(cuts, in.data(), in.size());
    const int sock = feed.readEnd();
    if (sock < 0)
        return 0;
    vxdInitWaiters_();
    vxdAddTask(VXD_FUZZ_TASK, sock, 0, "fuzzhost", VXD_TASK_QUEUE);
    vxdAddTask(VXD_FUZZ_PLAIN_TASK, sock, 0, "fuzzhost", 0);
    vxdWaiter *w = vxdNewWaiter(VXD_FUZZ_TASK, 5, sock, nullptr, vxdFuzzDecode, nullptr, nullptr);
    ZQVHeader hdr{};
    if (reader == 0)
        expectReturnCode_(sock, 9, &hdr);
    else if (reader == 1 && w != nullptr)
        vxdWaitWaiter(w);
    char buf[64];
    for (int i = 0; i < 16; ++i) {
        if (vxdReadTask(VXD_FUZZ_TASK, buf, sizeof buf) <= 0)
            break;
    }
    vxdFreeWaiter(w);
    vxdTasksReset_();
    return 0;
}
