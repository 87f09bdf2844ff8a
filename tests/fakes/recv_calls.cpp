// The receive counter: this program's own recv, which counts for the
// calling thread and passes the call on to the next recv in line (the
// sanitizer's, then the C library's).
#include "tests/fakes/recv_calls.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace fakes {

namespace {
thread_local RecvCalls *counting = nullptr;
}

struct RecvCallsHook {
    static void count(ssize_t result) {
        if (counting == nullptr)
            return;
        ++counting->calls_;
        if (result == 0)
            ++counting->ends_;
    }
};

RecvCalls::RecvCalls() : outer_(counting) {
    counting = this;
}

RecvCalls::~RecvCalls() {
    counting = outer_;
}

}  // namespace fakes

extern "C" ssize_t recv(int fd, void *buf, size_t len, int flags) {
    using recvFn = ssize_t (*)(int, void *, size_t, int);
    static const recvFn next = reinterpret_cast<recvFn>(dlsym(RTLD_NEXT, "recv"));
    const ssize_t r = next(fd, buf, len, flags);
    fakes::RecvCallsHook::count(r);
    return r;
}
