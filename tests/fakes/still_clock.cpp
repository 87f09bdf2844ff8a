// The standing clock of the bounded receives and its wait.
#include "tests/fakes/still_clock.h"

#include <poll.h>
#include <sys/time.h>

#include <chrono>
#include <mutex>

#include "baselib/comm/socket.h"
#include "tests/fakes/loopback_server.h"

namespace fakes {

namespace {

std::mutex stillLock;
std::vector<int> stillTimeouts;

std::chrono::steady_clock::time_point stillNow() {
    return std::chrono::steady_clock::time_point{};
}

// Waits for the socket to be readable; ends as the time-out once the daemon
// holds the other end silent (what it sent is in by then: loopback sends
// land in the receive queue at once), or, should it never, after the time
// asked for has really passed.  Without a time-out it waits as long as it
// takes.
int stillWait(std::int64_t sock, timeval *timeout) {
    if (timeout == nullptr) {
        pollfd p{static_cast<int>(sock), POLLIN, 0};
        return ::poll(&p, 1, -1) < 0 ? -1 : 1;
    }
    const int askedMs = static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_usec / 1000);
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(askedMs);
    for (;;) {
        const bool held = heldSilentPeer(static_cast<int>(sock));
        pollfd p{static_cast<int>(sock), POLLIN, 0};
        const int rc = ::poll(&p, 1, held ? 0 : 10);
        if (rc != 0)
            return rc < 0 ? -1 : 1;
        if (held || std::chrono::steady_clock::now() >= realEnd) {
            std::lock_guard<std::mutex> lock(stillLock);
            stillTimeouts.push_back(askedMs);
            return 0;
        }
    }
}

}  // namespace

StillClock::StillClock() {
    clear();
    setRecvBoundClock_(stillNow, stillWait);
}

StillClock::~StillClock() {
    setRecvBoundClock_(nullptr, nullptr);
}

std::vector<int> StillClock::timeouts() const {
    std::lock_guard<std::mutex> lock(stillLock);
    return stillTimeouts;
}

double StillClock::seconds() const {
    double s = 0;
    for (int ms : timeouts()) s += ms / 1000.0;
    return s;
}

void StillClock::clear() {
    std::lock_guard<std::mutex> lock(stillLock);
    stillTimeouts.clear();
}

}  // namespace fakes
