// The I/O program's replies as the control routines read them: a run of
// control calls, each answered from the input through a socket pair whose
// far end has sent the input and shut its sending side.  First byte: the
// number of calls (low four bits, plus one); then two bytes a call, the
// routine and its argument (the getstdin buffer's size); the rest is what
// the program sends back.  getstdin never reports more IDs than its buffer
// holds nor writes past them.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "baselib/rexec/qwio_control.h"
#include "fuzz/fuzz_input.h"

namespace {

// The far end's receive buffer takes every message of the calls; the input
// fits its send buffer whole.
constexpr std::size_t QWIO_FUZZ_MAX_REPLY = 16384;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int calls = (in.take() & 0xf) + 1;
    std::vector<std::uint8_t> choices(2 * static_cast<std::size_t>(calls));
    for (std::uint8_t &c : choices) c = in.take();
    if (in.size() > QWIO_FUZZ_MAX_REPLY)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    if (in.size() > 0 &&
        send(fds[1], in.data(), in.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(in.size()))
        std::abort();
    shutdown(fds[1], SHUT_WR);
    qwioAdopt_(fds[0], 0x1234);

    const int ids[3] = {1, 2, 3};
    for (int i = 0; i < calls && qwioStarted(); ++i) {
        const int arg = choices[2 * i + 1];
        switch (choices[2 * i] % 8) {
            case 0:
                qwioCtlOnOff(arg & 1);
                break;
            case 1:
                qwioSetStdin(arg, 3, ids);
                break;
            case 2: {
                const int room = arg % 8;
                std::vector<int> buf(8, -7);
                const int n = qwioGetStdin(1, buf.data(), room);
                if (n > room)
                    std::abort();
                for (int k = n < 0 ? 0 : n; k < 8; ++k)
                    if (buf[k] != -7)
                        std::abort();
                break;
            }
            case 3:
                qwioCtl7();
                break;
            case 4:
                qwioCtl8(arg, arg % 2 == 0 ? "text" : nullptr);
                break;
            case 5:
                qwioCtl9(arg - 16);
                break;
            case 6:
                qwioNotifyTask(arg, 0);
                break;
            default:
                // A stop that succeeds closes the client end itself.
                if (qwioStop() == 0)
                    fds[0] = -1;
                break;
        }
    }
    qwioAdopt_(-1, 0);
    if (fds[0] >= 0)
        close(fds[0]);
    close(fds[1]);
    return 0;
}
