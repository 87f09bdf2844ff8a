// A long listing's records decoded and printed in worker processes.
#include "cmd/vqshow/listing_workers.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "baselib/comm/fixed_io.h"
#include "baselib/runtime/log.h"
#include "cmd/vqshow/output/line_printer.h"

namespace qpath {

namespace {

// Replies shorter than this are listed alone: starting a worker costs about
// as much as listing a few hundred records, and its first pages more.
constexpr int kMinRecords = 20000;
constexpr int kMaxWorkers = 10;
// A chunk is handed out once its packets take this many bytes; a slot holds
// one chunk's packets, and a packet too long for a slot of its own is
// listed here.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kSlotBytes = 2 * 1024 * 1024;
// The part of a slot a chunk of short packets fills.
constexpr std::size_t kSlotFill = kChunkBytes + kChunkBytes / 4;
// Chunks a worker may have in hand: one it lists while this process fills
// the next and writes out an earlier one.
constexpr int kSlots = 2;
// The most a chunk may print: its rows are read where the worker wrote them.
constexpr std::size_t kOutBytes = 16 * 1024 * 1024;
// How long a worker may take for a chunk before this process does it.
constexpr int kChunkWaitMs = 120000;

// A packet in a slot: its body's length, the count its read gave, the
// header's first words and the body, the next entry at the next multiple of
// 8.  The header's other words are mostly the same from packet to packet:
// an entry of length kHeaderTail before a packet gives them anew.  An entry
// of length kPacketRun holds packets as they came (a run the reads took at
// once): its count of packets, and its byte count in head.
struct PacketEntry {
    std::uint32_t length;
    std::int32_t remaining;
    char head[16];
};
constexpr std::size_t kHeadSize = offsetof(ZQVHeader, reserved2);
static_assert(kHeadSize == sizeof(PacketEntry::head));
constexpr std::size_t kTailSize = sizeof(ZQVHeader) - kHeadSize;
constexpr std::uint32_t kHeaderTail = 0xffffffffu;
constexpr std::uint32_t kPacketRun = 0xfffffffeu;

struct Task {
    std::uint32_t slot;
    std::uint32_t records;
    std::uint64_t bytes;
};

struct Result {
    std::int32_t status;  // 0 the chunk printed; else do it again here
    std::uint32_t printed;
    std::uint64_t outLength;
    std::int64_t heldOffset;  // where the chunk's held text starts in the held file
    std::int64_t heldLength;
};

struct Worker {
    pid_t pid = -1;
    int link = -1;  // tasks go out and results come back on this socket
    // The worker's slots, shared with it alone: a memory of their own, so
    // that the worker's end gives their pages back beside the others'.
    char *slots = nullptr;
    int outFd[kSlots] = {-1, -1};
    const char *out[kSlots] = {nullptr, nullptr};
    int errFd = -1;
    int heldFd = -1;  // the texts of held chunks, one after the other
    bool alive = false;
};

// Slot s of the worker, where its chunk's packets lie.
char *slotOf(const Worker &w, std::uint32_t s) {
    return w.slots + static_cast<std::size_t>(s) * kSlotBytes;
}

// The files of held texts, open until the document that prints them is out.
std::vector<int> heldFiles;

struct Chunk {
    int worker;
    int slot;
    std::uint32_t records;
    std::size_t bytes;
};

std::size_t entrySize(std::uint32_t length) {
    if (length == kHeaderTail)
        length = kTailSize;
    return (sizeof(PacketEntry) + length + 7) & ~static_cast<std::size_t>(7);
}

std::uint32_t runBytes(const PacketEntry &e) {
    std::uint32_t bytes;
    std::memcpy(&bytes, e.head, sizeof bytes);
    return bytes;
}

// Sends n bytes on the socket; false when the other end is gone (no
// SIGPIPE: a worker may have ended).
bool writeAll(int fd, const void *data, std::size_t n) {
    return b_send_fix(fd, static_cast<const char *>(data), static_cast<int>(n)) ==
           static_cast<int>(n);
}

// Receives n bytes; false at the end of the stream, on an error or, with a
// wait bound (waitMs >= 0), when nothing came in time.
bool readAll(int fd, void *data, std::size_t n, int waitMs) {
    if (waitMs >= 0) {
        pollfd p{fd, POLLIN, 0};
        int rc;
        while ((rc = poll(&p, 1, waitMs)) < 0 && errno == EINTR) {
        }
        if (rc <= 0)
            return false;
    }
    return b_recv_fix(fd, static_cast<char *>(data), static_cast<int>(n)) == static_cast<int>(n);
}

// Calls the listing's step on every packet of a slot, each body copied
// first into storage that stays as it is until the packet after the next (a
// record may point into its packet until the next fetch).  False when a
// step failed or stop() said so after a step; *printed gets the records
// printed and *more the last packet's count.
template <class Stop>
bool stepThrough(const char *slot, std::uint32_t records, const RecordListing &listing,
                 long *printed, int *more, Stop stop) {
    static std::vector<char> copies[2];
    static int turn = 0;
    static ZQVHeader hdr;
    // One packet: false when its step failed or stop() said so.
    auto stepOne = [&](int remaining, const char *body) {
        std::vector<char> &copy = copies[turn ^= 1];
        if (copy.size() < hdr.length + 1)
            copy.resize(hdr.length + 1);
        if (hdr.length > 0)
            std::memcpy(copy.data(), body, hdr.length);
        const int rc =
            listing.step(listing.ctx, remaining, hdr.length > 0 ? copy.data() : nullptr, hdr, more);
        if (rc < 0)
            return false;
        *printed += rc;
        return !stop();
    };
    *printed = 0;
    const char *at = slot;
    for (std::uint32_t i = 0; i < records;) {
        PacketEntry e;
        std::memcpy(&e, at, sizeof e);
        if (e.length == kHeaderTail) {
            std::memcpy(reinterpret_cast<char *>(&hdr) + kHeadSize, at + sizeof e, kTailSize);
            at += entrySize(e.length);
            continue;
        }
        if (e.length == kPacketRun) {
            const char *packet = at + sizeof e;
            for (int k = 0; k < e.remaining; ++k, ++i) {
                const char *body = nullptr;
                const int remaining = listing.packetAt(packet, &hdr, &body);
                if (!stepOne(remaining, body))
                    return false;
                packet += ZQV_HDR_SIZE_PLAIN + hdr.length;
            }
            at += entrySize(runBytes(e));
            continue;
        }
        i++;
        std::memcpy(&hdr, e.head, kHeadSize);
        if (!stepOne(e.remaining, at + sizeof e))
            return false;
        at += entrySize(e.length);
    }
    return true;
}

// The worker's side: chunks until the task pipe closes, each printed into
// the output file of its slot; a chunk that did more than print ends the
// worker after its result.
[[noreturn]] void workerLoop(Worker &w, const RecordListing &listing) {
    setLogHeldBack(true);
    // The rows go out in whole buffers even when this process's standard
    // output is a terminal: only the bytes count here.
    static char buffer[65536];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    for (;;) {
        Task t;
        if (!readAll(w.link, &t, sizeof t, -1))
            _exit(0);
        Result r{};
        const int outFd = w.outFd[t.slot];
        if (lseek(outFd, 0, SEEK_SET) != 0 || dup2(outFd, STDOUT_FILENO) < 0) {
            r.status = 1;
        } else {
            const std::uint64_t held = logLinesHeldBack();
            int more = 0;
            const char *slot = slotOf(w, t.slot);
            long printed = 0;
            if (listing.held != nullptr)
                listing.held->begin();
            bool ok = stepThrough(slot, t.records, listing, &printed, &more,
                                  [&] { return logLinesHeldBack() != held; });
            if (ok && listing.held != nullptr) {
                r.heldOffset = lseek(w.heldFd, 0, SEEK_CUR);
                r.heldLength = listing.held->write(w.heldFd);
                ok = r.heldOffset >= 0 && r.heldLength >= 0 && logLinesHeldBack() == held;
            }
            if (std::fflush(stdout) != 0 || std::ferror(stdout))
                r.status = 1;
            const off_t length = lseek(STDOUT_FILENO, 0, SEEK_CUR);
            const off_t errors = lseek(STDERR_FILENO, 0, SEEK_CUR);
            if (!ok || length < 0 || static_cast<std::uint64_t>(length) > kOutBytes || errors != 0)
                r.status = 1;
            r.printed = static_cast<std::uint32_t>(printed);
            r.outLength = static_cast<std::uint64_t>(length < 0 ? 0 : length);
        }
        if (!writeAll(w.link, &r, sizeof r) || r.status != 0)
            _exit(0);
    }
}

// Every descriptor of this process but those kept, pointed at /dev/null:
// a worker must not touch the connection or files of its parent, and a
// number it does not own must not be handed out again.
void detachDescriptors(const std::vector<int> &kept) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    std::vector<int> fds;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9' && fd > STDERR_FILENO)
                fds.push_back(fd);
        }
        closedir(d);
    }
    for (int fd : fds) {
        if (fd != null && std::find(kept.begin(), kept.end(), fd) == kept.end())
            dup2(null, fd);
    }
    if (null >= 0)
        close(null);
}

class WorkerSet {
  public:
    WorkerSet(int count, const RecordListing &listing) : listing_(listing) {
        workers_.resize(static_cast<std::size_t>(count));
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < count; i++) {
            if (!start(i))
                break;
            started_++;
        }
    }

    ~WorkerSet() { stop(); }

    int started() const { return started_; }

    char *slot(const Chunk &c) {
        return slotOf(workers_[static_cast<std::size_t>(c.worker)],
                      static_cast<std::uint32_t>(c.slot));
    }

    // The pages of a slot, which its worker makes, mapped here ahead of the
    // copies in one call: read, the pages around each come in with it.
    void mapSlot(const Chunk &c) { madvise(slot(c), kSlotFill, MADV_POPULATE_READ); }

    // Hands the chunk to its worker; false when the worker is gone.
    bool hand(const Chunk &c) {
        Worker &w = workers_[static_cast<std::size_t>(c.worker)];
        Task t{static_cast<std::uint32_t>(c.slot), c.records, c.bytes};
        if (!w.alive || !writeAll(w.link, &t, sizeof t)) {
            w.alive = false;
            return false;
        }
        return true;
    }

    // Writes the chunk's rows out as its worker printed them, or lists it
    // here.  *printed grows by the records printed; false when a step
    // failed here.
    bool finish(const Chunk &c, bool handed, bool *redone, long *printed) {
        Worker &w = workers_[static_cast<std::size_t>(c.worker)];
        Result r{};
        if (handed && w.alive && readAll(w.link, &r, sizeof r, kChunkWaitMs) && r.status == 0) {
            // Passed on from the file: the rows come into this process's
            // memory only where the output cannot take them so.
            const auto length = static_cast<long long>(r.outLength);
            const long long sent = length > 0 ? sendFileToStdout(w.outFd[c.slot], 0, length) : 0;
            if (sent < length)
                std::fwrite(w.out[c.slot] + sent, 1, static_cast<std::size_t>(length - sent),
                            stdout);
            if (listing_.held == nullptr ||
                listing_.held->take(w.heldFd, r.heldOffset, r.heldLength)) {
                *printed += r.printed;
                return true;
            }
        }
        w.alive = false;
        *redone = true;
        int more = 0;
        long here = 0;
        const bool ok =
            stepThrough(slot(c), c.records, listing_, &here, &more, [] { return false; });
        *printed += here;
        return ok;
    }

    void stop() {
        // This process lets go of a worker's memory and files first: the
        // worker, which ends when its socket closes, then gives them back
        // itself, beside the other workers.
        for (Worker &w : workers_) {
            release(w);
            if (w.link >= 0)
                shutdown(w.link, SHUT_WR);
        }
        for (Worker &w : workers_) {
            if (w.pid > 0) {
                if (!w.alive)
                    kill(w.pid, SIGKILL);
                while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            w.pid = -1;
            if (w.link >= 0)
                close(w.link);
            w.link = -1;
        }
    }

  private:
    void release(Worker &w) {
        if (w.slots != nullptr)
            munmap(w.slots, kSlots * kSlotBytes);
        w.slots = nullptr;
        for (int s = 0; s < kSlots; s++) {
            if (w.out[s] != nullptr)
                munmap(const_cast<char *>(w.out[s]), kOutBytes);
            w.out[s] = nullptr;
            if (w.outFd[s] >= 0)
                close(w.outFd[s]);
            w.outFd[s] = -1;
        }
        // The held texts are read when the document is printed.
        if (w.heldFd >= 0 && listing_.held == nullptr)
            close(w.heldFd);
        else if (w.heldFd >= 0)
            heldFiles.push_back(w.heldFd);
        w.heldFd = -1;
        if (w.errFd >= 0)
            close(w.errFd);
        w.errFd = -1;
    }

    bool start(int index) {
        Worker &w = workers_[static_cast<std::size_t>(index)];
        int link[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0)
            return false;
        w.link = link[0];
        void *area = mmap(nullptr, kSlots * kSlotBytes, PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        w.slots = area == MAP_FAILED ? nullptr : static_cast<char *>(area);
        w.errFd = memfd_create("vqshow-errors", MFD_CLOEXEC);
        w.heldFd = memfd_create("vqshow-held", MFD_CLOEXEC);
        for (int s = 0; s < kSlots; s++) {
            w.outFd[s] = memfd_create("vqshow-rows", MFD_CLOEXEC);
            if (w.outFd[s] >= 0) {
                void *m = mmap(nullptr, kOutBytes, PROT_READ, MAP_SHARED, w.outFd[s], 0);
                w.out[s] = m == MAP_FAILED ? nullptr : static_cast<const char *>(m);
                // This process's view of the rows: no worker needs it.
                if (m != MAP_FAILED)
                    madvise(m, kOutBytes, MADV_DONTFORK);
            }
        }
        if (w.slots == nullptr || w.errFd < 0 || w.heldFd < 0 ||
            std::find(std::begin(w.out), std::end(w.out), nullptr) != std::end(w.out)) {
            close(link[1]);
            return false;
        }
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            close(link[1]);
            return false;
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(0);
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM})
                signal(sig, SIG_DFL);
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            // The part of each slot of this worker that a chunk fills, its
            // pages made in one call rather than a fault each, beside the
            // other workers (a kernel without the call faults them).
            for (std::uint32_t s = 0; s < kSlots; s++)
                madvise(slotOf(w, s), kSlotFill, MADV_POPULATE_WRITE);
            dup2(w.errFd, STDERR_FILENO);
            Worker mine = w;
            mine.link = link[1];
            std::vector<int> kept{mine.link, mine.heldFd};
            kept.insert(kept.end(), std::begin(mine.outFd), std::end(mine.outFd));
            detachDescriptors(kept);
            workerLoop(mine, listing_);
        }
        close(link[1]);
        // The workers started after this one do not share its slots.
        madvise(w.slots, kSlots * kSlotBytes, MADV_DONTFORK);
        w.pid = pid;
        w.alive = true;
        return true;
    }

    RecordListing listing_;
    std::vector<Worker> workers_;
    int started_ = 0;
};

}  // namespace

void releaseHeldTexts() {
    // Hundreds of megabytes of text take one process tens of milliseconds
    // to give back; a thread per file gives them back side by side.
    std::vector<std::thread> threads;
    for (const int fd : heldFiles) {
        auto release = [fd] {
            [[maybe_unused]] const int rc = ftruncate(fd, 0);
            close(fd);
        };
        try {
            threads.emplace_back(release);
        } catch (...) {
            release();
        }
    }
    for (std::thread &t : threads) t.join();
    heldFiles.clear();
}

int listingWorkerCount(int recordsToCome) {
    if (recordsToCome < kMinRecords)
        return 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    const int cpus = CPU_COUNT(&set);
    if (cpus < 2)
        return 0;
    // This process and the thread that receives the reply keep a processor
    // each.
    return std::clamp(cpus - 2, 1, kMaxWorkers);
}

int listInWorkers(int workers, const RecordListing &listing, long *printed, int *more) {
    const RecordStep step = listing.step;
    void *const ctx = listing.ctx;
    WorkerSet set(workers, listing);
    const int count = set.started();
    if (count == 0)
        return 0;
    std::deque<std::pair<Chunk, bool>> inFlight;
    bool redone = false;
    long chunkNumber = 0;
    // Writes out the oldest chunk; false when a step failed here.
    auto finishOldest = [&] {
        const auto [c, handed] = inFlight.front();
        inFlight.pop_front();
        return set.finish(c, handed, &redone, printed);
    };
    auto finishAll = [&] {
        while (!inFlight.empty()) {
            if (!finishOldest())
                return false;
        }
        return true;
    };
    auto newChunk = [&] {
        const int w = static_cast<int>(chunkNumber % count);
        const int s = static_cast<int>((chunkNumber / count) % kSlots);
        if (chunkNumber < static_cast<long>(count) * kSlots)
            set.mapSlot(Chunk{w, s, 0, 0});
        chunkNumber++;
        return Chunk{w, s, 0, 0};
    };
    // A chunk's slot is free once the chunk two rounds before is written.
    auto freeSlot = [&] {
        while (inFlight.size() >= static_cast<std::size_t>(count) * kSlots) {
            if (!finishOldest())
                return false;
        }
        return true;
    };
    auto handOut = [&](Chunk &c) {
        if (c.records > 0)
            inFlight.emplace_back(c, set.hand(c));
        c.records = 0;
        c.bytes = 0;
    };

    if (!freeSlot())
        return -1;
    Chunk cur = newChunk();
    ZQVHeader hdr{};
    // The header's last words as the entries of the chunk give them.
    ZQVHeader given{};
    bool tailGiven = false;
    // The tail entry before a packet whose header's last words are not
    // those the chunk gave last.
    auto giveTail = [&](char *&at) {
        const char *tail = reinterpret_cast<const char *>(&hdr) + kHeadSize;
        if (tailGiven &&
            std::memcmp(tail, reinterpret_cast<const char *>(&given) + kHeadSize, kTailSize) == 0)
            return;
        const PacketEntry t{kHeaderTail, 0, {}};
        std::memcpy(at, &t, sizeof t);
        std::memcpy(at + sizeof t, tail, kTailSize);
        at += entrySize(kHeaderTail);
        cur.bytes += entrySize(kHeaderTail);
        given = hdr;
        tailGiven = true;
    };
    // Hands the chunk out and starts the next in a free slot; false when a
    // step failed here meanwhile.
    auto nextChunk = [&] {
        handOut(cur);
        if (!freeSlot())
            return false;
        cur = newChunk();
        tailGiven = false;
        return true;
    };
    for (;;) {
        if (listing.readRun != nullptr) {
            // The packets already in are copied whole, as they came.
            if (cur.records > 0 && cur.bytes >= kChunkBytes && !nextChunk())
                return -1;
            const std::size_t room = kSlotBytes - cur.bytes - entrySize(kHeaderTail) - entrySize(0);
            const std::size_t toFill = cur.bytes < kChunkBytes ? kChunkBytes - cur.bytes : 0;
            const int maxBytes = static_cast<int>(std::min(toFill, room));
            int count = 0;
            int lastAt = 0;
            // The tail entry (when one is due) first, then the run's.
            char *at = set.slot(cur) + cur.bytes;
            const std::size_t before = cur.bytes;
            const ZQVHeader givenBefore = given;
            const bool tailBefore = tailGiven;
            giveTail(at);
            const int bytes = listing.readRun(at + sizeof(PacketEntry), maxBytes, &count, &lastAt);
            if (bytes <= 0) {
                // Nothing taken: the tail entry is not there either.
                cur.bytes = before;
                given = givenBefore;
                tailGiven = tailBefore;
            } else {
                PacketEntry e{kPacketRun, count, {}};
                const auto length = static_cast<std::uint32_t>(bytes);
                std::memcpy(e.head, &length, sizeof length);
                std::memcpy(at, &e, sizeof e);
                cur.bytes += entrySize(length);
                cur.records += static_cast<std::uint32_t>(count);
                // The header as the last of those reads leaves it.
                const char *body = nullptr;
                *more = listing.packetAt(at + sizeof e + lastAt, &hdr, &body);
                if (*more == 0) {
                    handOut(cur);
                    return finishAll() ? 1 : -1;
                }
                if (redone) {
                    handOut(cur);
                    return finishAll() ? 0 : -1;
                }
                continue;
            }
        }
        char *packet = nullptr;
        const int remaining = listing.read(&packet, &hdr);
        if (remaining < 0) {
            handOut(cur);
            if (!finishAll())
                return -1;
            set.stop();
            step(ctx, remaining, packet, hdr, more);
            return -1;
        }
        *more = remaining;
        const char *tail = reinterpret_cast<const char *>(&hdr) + kHeadSize;
        const bool newTail =
            !tailGiven ||
            std::memcmp(tail, reinterpret_cast<const char *>(&given) + kHeadSize, kTailSize) != 0;
        const std::size_t size = entrySize(hdr.length) + (newTail ? entrySize(kHeaderTail) : 0);
        if ((cur.bytes + size > kSlotBytes || (cur.records > 0 && cur.bytes >= kChunkBytes)) &&
            !nextChunk())
            return -1;
        if (size > kSlotBytes) {
            // Too long for a slot: listed here, after what came before it.
            if (!finishAll())
                return -1;
            const int rc = step(ctx, remaining, packet, hdr, more);
            if (rc < 0)
                return -1;
            *printed += rc;
        } else {
            char *at = set.slot(cur) + cur.bytes;
            giveTail(at);
            PacketEntry e{hdr.length, remaining, {}};
            std::memcpy(e.head, &hdr, kHeadSize);
            std::memcpy(at, &e, sizeof e);
            if (hdr.length > 0)
                std::memcpy(at + sizeof e, packet, hdr.length);
            cur.bytes += entrySize(hdr.length);
            cur.records++;
        }
        if (remaining == 0) {
            handOut(cur);
            if (!finishAll())
                return -1;
            *more = 0;
            return 1;
        }
        if (redone) {
            // A worker did more than print: the rest is listed here.
            handOut(cur);
            if (!finishAll())
                return -1;
            return 0;
        }
    }
}

}  // namespace qpath
