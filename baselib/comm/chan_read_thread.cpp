// The receiving thread of a long stream read ahead.
#include "baselib/comm/chan_read_thread.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

struct chanReadThread {
    struct Filled {
        int block;
        int skew;  // the bytes start this far into the block
        int length;
    };

    // Each block has room for its skew before blockSize bytes.
    static constexpr int kSkewRoom = 8;

    int sock = -1;
    int blockSize = 0;
    int phase = 0;  // the next byte's address modulo 8 (the thread's own)
    pid_t owner = 0;
    // The reader waits on `ready` while no block is in; the thread on
    // `stopper` in its socket's wait, so that a stop ends it there.
    int ready = -1;
    int stopper = -1;
    char *store = nullptr;
    std::thread thread;

    // The ring, under lock: blocks free to fill, blocks filled in the order
    // received, the block the reader holds, and how the stream ended.
    std::mutex lock;
    std::condition_variable freed;
    int freeBlocks[CHAN_READ_THREAD_BLOCKS] = {};
    int numFree = 0;
    Filled filled[CHAN_READ_THREAD_BLOCKS] = {};
    int firstFilled = 0;
    int numFilled = 0;
    int held = -1;
    bool readerWaits = false;
    bool threadWaits = false;
    bool stop = false;
    bool halted = false;  // the thread has ended; what it received stays
    bool ended = false;
    int endErrno = 0;  // 0: the peer closed

    char *blockAt(int b) const {
        return store +
               static_cast<std::size_t>(b) * static_cast<std::size_t>(blockSize + kSkewRoom);
    }

    void pushFilled(int block, int skew, int length) {
        filled[(firstFilled + numFilled++) % CHAN_READ_THREAD_BLOCKS] = {block, skew, length};
    }

    Filled popFilled() {
        const Filled f = filled[firstFilled];
        firstFilled = (firstFilled + 1) % CHAN_READ_THREAD_BLOCKS;
        numFilled--;
        return f;
    }

    void wakeReader() {
        if (readerWaits) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(ready, &one, sizeof one);
        }
    }

    // Passes the block on (with lock held) and takes a free one to fill:
    // -1 when stopped while waiting for one.
    int passOn(std::unique_lock<std::mutex> &held_, int block, int skew, int length) {
        if (length > 0)
            pushFilled(block, skew, length);
        else
            freeBlocks[numFree++] = block;
        wakeReader();
        while (numFree == 0 && !stop) {
            threadWaits = true;
            freed.wait(held_);
            threadWaits = false;
        }
        if (stop)
            return -1;
        return freeBlocks[--numFree];
    }

    // While the thread runs, its socket's wait wakes only once this many
    // bytes are in (or the peer closed), so that each wake brings a large
    // receive instead of one per segment the peer sent; the wait's time
    // limit takes in a smaller tail.  The socket's own low-water mark comes
    // back when the thread ends, for whoever reads the socket after it.
    static constexpr int kLowWater = 128 * 1024;
    static constexpr int kTailWaitMs = 2;

    void run() {
        pthread_setname_np(pthread_self(), "chan-recv");
        int lowWater = 1;
        socklen_t lowWaterLen = sizeof lowWater;
        const bool lowered =
            ::getsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &lowWater, &lowWaterLen) == 0 &&
            ::setsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &kLowWater, sizeof kLowWater) == 0;
        receive();
        if (lowered)
            ::setsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    }

    void receive() {
        int block;
        {
            std::unique_lock<std::mutex> g(lock);
            block = freeBlocks[--numFree];
        }
        int length = 0;
        int skew = phase;
        for (;;) {
            const ssize_t cc = ::recv(sock, blockAt(block) + skew + length,
                                      static_cast<std::size_t>(blockSize - length), MSG_DONTWAIT);
            if (cc > 0) {
                length += static_cast<int>(cc);
                phase = (phase + static_cast<int>(cc)) % kSkewRoom;
                std::unique_lock<std::mutex> g(lock);
                // A block goes on once full, or at once while the reader has
                // nothing left to work on; else it fills on.
                if (stop) {
                    pushFilled(block, skew, length);
                    return;
                }
                if (length == blockSize || numFilled == 0) {
                    if ((block = passOn(g, block, skew, length)) < 0)
                        return;
                    length = 0;
                    skew = phase;
                }
                continue;
            }
            if (cc < 0 && errno == EINTR)
                continue;
            if (cc < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The socket is empty: what is in goes on before the wait.
                if (length > 0) {
                    std::unique_lock<std::mutex> g(lock);
                    if ((block = passOn(g, block, skew, length)) < 0)
                        return;
                    length = 0;
                    skew = phase;
                }
                pollfd p[2] = {{sock, POLLIN, 0}, {stopper, POLLIN, 0}};
                while (::poll(p, 2, kTailWaitMs) < 0 && errno == EINTR) {
                }
                if ((p[1].revents & POLLIN) != 0)
                    return;
                continue;
            }
            // The end of the stream: the peer closed or the receive failed.
            const int err = cc == 0 ? 0 : errno;
            std::unique_lock<std::mutex> g(lock);
            if (length > 0)
                pushFilled(block, skew, length);
            ended = true;
            endErrno = err;
            wakeReader();
            return;
        }
    }
};

namespace {

void release(chanReadThread *t) {
    for (int fd : {t->ready, t->stopper}) {
        if (fd >= 0)
            ::close(fd);
    }
    std::free(t->store);
    delete t;
}

}  // namespace

chanReadThread *chanReadThreadStart_(int sock, int blockSize, int phase) {
    if (!recvBoundClockIsReal_())
        return nullptr;
    auto *t = new (std::nothrow) chanReadThread;
    if (t == nullptr)
        return nullptr;
    t->sock = sock;
    t->blockSize = blockSize;
    t->phase = phase & (chanReadThread::kSkewRoom - 1);
    t->owner = ::getpid();
    t->ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    t->stopper = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    t->store = static_cast<char *>(std::malloc(
        static_cast<std::size_t>(blockSize + chanReadThread::kSkewRoom) * CHAN_READ_THREAD_BLOCKS));
    if (t->ready < 0 || t->stopper < 0 || t->store == nullptr) {
        release(t);
        return nullptr;
    }
    for (int b = CHAN_READ_THREAD_BLOCKS - 1; b >= 0; --b) t->freeBlocks[t->numFree++] = b;
    // Signals stay with the process's own threads: the thread starts with
    // all of them blocked.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    bool started = true;
    try {
        t->thread = std::thread([t] { t->run(); });
    } catch (...) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) {
        release(t);
        return nullptr;
    }
    return t;
}

int chanReadThreadTake_(chanReadThread *t, sockRecvBound *bound, char **data) {
    // A fork has neither the thread nor, perhaps, a free lock.
    if (::getpid() != t->owner)
        return -1;
    std::unique_lock<std::mutex> g(t->lock);
    if (t->held >= 0) {
        t->freeBlocks[t->numFree++] = t->held;
        t->held = -1;
        if (t->threadWaits)
            t->freed.notify_one();
    }
    for (;;) {
        if (t->numFilled > 0) {
            const chanReadThread::Filled f = t->popFilled();
            t->held = f.block;
            *data = t->blockAt(f.block) + f.skew;
            return f.length;
        }
        if (t->ended) {
            // As the receive that met the end would leave it.
            if (t->endErrno == 0) {
                errno = win::WSAECONNRESET;
                win::WSASetLastError(win::WSAECONNRESET);
            } else {
                errno = win::setLastErrorFromErrno(t->endErrno);
            }
            return 0;
        }
        if (t->halted || bound == nullptr)
            return -1;
        t->readerWaits = true;
        g.unlock();
        sockRecvBound onThread = *bound;
        onThread.sock = t->ready;
        const int rc = waitBoundReadable_(&onThread);
        g.lock();
        t->readerWaits = false;
        std::uint64_t count;
        while (::read(t->ready, &count, sizeof count) > 0) {
        }
        if (rc <= 0 && t->numFilled == 0 && !t->ended) {
            bound->error = rc == 0 ? QWZE_TIME_OUT : QWZE_SELECT_SYS;
            return 0;
        }
    }
}

void chanReadThreadHalt_(chanReadThread *t) {
    if (t->halted || ::getpid() != t->owner)
        return;
    {
        std::unique_lock<std::mutex> g(t->lock);
        t->stop = true;
        t->freed.notify_one();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(t->stopper, &one, sizeof one);
    t->thread.join();
    t->halted = true;
}

int chanReadThreadBytes_(chanReadThread *t) {
    if (::getpid() != t->owner)
        return 0;
    std::unique_lock<std::mutex> g(t->lock);
    int bytes = 0;
    for (int i = 0; i < t->numFilled; ++i)
        bytes += t->filled[(t->firstFilled + i) % CHAN_READ_THREAD_BLOCKS].length;
    return bytes;
}

void chanReadThreadFree_(chanReadThread *t) {
    // The thread and its lock belong to the process that started it.
    if (t == nullptr || ::getpid() != t->owner)
        return;
    chanReadThreadHalt_(t);
    release(t);
}
