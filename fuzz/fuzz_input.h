// Tools shared by the fuzz targets: choices taken from the front of an input,
// a peer header of a chosen version, decoding from an exact-size copy of the
// input, a memory file and a socket pair fed from the input.
#pragma once

#include <fcntl.h>
#include <rpc/xdr.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "baselib/xdr/header.h"

namespace fuzz {

// The input as a cursor: choice bytes come off the front, the rest is the
// payload.  A missing byte reads as 0.
class Input {
  public:
    Input(const std::uint8_t *data, std::size_t size) : p_(data), n_(size) {}
    std::uint8_t take() {
        if (n_ == 0)
            return 0;
        --n_;
        return *p_++;
    }
    const std::uint8_t *data() const { return p_; }
    std::size_t size() const { return n_; }
    std::string text() const { return std::string(reinterpret_cast<const char *>(p_), n_); }
    // The payload as two texts for the readers that take two: the bytes up
    // to the first NUL, and those after it up to the next.
    std::pair<std::string, std::string> twoTexts() const {
        const std::string all = text();
        const std::size_t cut = all.find('\0');
        if (cut == std::string::npos)
            return {all, ""};
        return {all.substr(0, cut), all.substr(cut + 1).c_str()};
    }

  private:
    const std::uint8_t *p_;
    std::size_t n_;
};

// A peer header: version 1..ZQV_HDR_VERSION from the low six bits of b (so
// every version the codecs gate on is reachable), bit 2 of the flag word
// from bit 6.
inline ZQVHeader peerHeader(std::uint8_t b) {
    ZQVHeader h{};
    h.version = static_cast<std::uint8_t>(1 + (b & 0x3f) % ZQV_HDR_VERSION);
    h.reserved1 = (b & 0x40) ? 0x4u : 0u;
    return h;
}

// Plain (0), strict (1) or enhanced (2) checking of the message headers; the
// answers are cached, so the cache is dropped whenever the mode changes.
inline void setCheckingMode(int mode) {
    static int current = -1;
    if (mode == current)
        return;
    current = mode;
    if (mode == 0)
        unsetenv("ZQV_STRICT_CHECKING");
    else
        setenv("ZQV_STRICT_CHECKING", mode == 1 ? "y" : "enhanced", 1);
    resetHdrCache_();
}

// Runs fn on a decode stream over an exact-size heap copy of the bytes, so
// that a read past the input is an AddressSanitizer report.
template <class Fn>
bool decodeFrom(const std::uint8_t *data, std::size_t size, Fn fn) {
    std::vector<char> buf(data, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    const bool ok = fn(&xdrs);
    xdr_destroy(&xdrs);
    return ok;
}

// Runs proc on a free stream.
template <class Fn>
void freeWith(Fn fn) {
    XDR xdrs{};
    xdrs.x_op = XDR_FREE;
    fn(&xdrs);
}

// Decodes a fresh record with a (stream, record, header) codec, then runs the
// codec's free mode whatever the decode gave, as the owner of a record whose
// failed decode is left for the free mode releases it.
template <class T>
void decodeThenFree(const Input &in, ZQVHeader *hdr, bool_t (*proc)(XDR *, T *, ZQVHeader *)) {
    T rec{};
    decodeFrom(in.data(), in.size(), [&](XDR *x) { return proc(x, &rec, hdr); });
    freeWith([&](XDR *x) { return proc(x, &rec, hdr); });
}

// Runs fn on an encode stream over a buffer of cap bytes; the bytes written,
// or false when the encode failed (or did not fit).
template <class Fn>
bool encodeTo(std::vector<char> *out, std::size_t cap, Fn fn) {
    out->assign(cap, '\0');
    XDR xdrs;
    xdrmem_create(&xdrs, out->data(), static_cast<unsigned>(cap), XDR_ENCODE);
    const bool ok = fn(&xdrs);
    out->resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return ok;
}

// As decodeThenFree, and a record that decoded is written in the newest
// layout, what was written decoded again and written once more: the two
// writes must be the same bytes, so a codec whose reader and writer disagree
// on any field traps.  (An older peer's layout may differ on purpose: some
// writers send it a field its reader skips.)  A record the writer refuses
// (or that does not fit the room) is no finding.  The receiver of the first
// write gets the header as the writer left it (flag bits that announce
// optional fields).
template <class T>
void decodeReencodeThenFree(const Input &in, ZQVHeader *hdr,
                            bool_t (*proc)(XDR *, T *, ZQVHeader *)) {
    T rec{};
    ZQVHeader readHdr = *hdr;
    const bool decoded =
        decodeFrom(in.data(), in.size(), [&](XDR *x) { return proc(x, &rec, &readHdr); });
    const std::size_t cap = 8 * in.size() + 65536;
    std::vector<char> first;
    ZQVHeader newest = *hdr;
    newest.version = ZQV_HDR_VERSION;
    ZQVHeader firstHdr = newest;
    if (decoded && encodeTo(&first, cap, [&](XDR *x) { return proc(x, &rec, &firstHdr); })) {
        // One read back and second write; a failure is tried once more, so
        // that a transient lack of memory (which the allocation sweeps of
        // the tests inject) is no finding.
        auto readBackAgrees = [&] {
            T back{};
            ZQVHeader backHdr = firstHdr;
            bool agrees =
                decodeFrom(reinterpret_cast<const std::uint8_t *>(first.data()), first.size(),
                           [&](XDR *x) { return proc(x, &back, &backHdr); });
            std::vector<char> second;
            ZQVHeader secondHdr = newest;
            agrees = agrees &&
                     encodeTo(&second, cap, [&](XDR *x) { return proc(x, &back, &secondHdr); }) &&
                     second == first;
            freeWith([&](XDR *x) { return proc(x, &back, &backHdr); });
            return agrees;
        };
        if (!readBackAgrees() && !readBackAgrees())
            __builtin_trap();  // the reader refuses the write, or it is written otherwise
    }
    freeWith([&](XDR *x) { return proc(x, &rec, &readHdr); });
}

// The bytes in an anonymous memory file, opened by path like a real file.
class MemFile {
  public:
    MemFile(const void *data, std::size_t size) {
        fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd_ < 0)
            return;
        const char *p = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = write(fd_, p, size);
            if (n <= 0)
                break;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    MemFile(const MemFile &) = delete;
    MemFile &operator=(const MemFile &) = delete;
    const char *path() const { return path_.c_str(); }

  private:
    int fd_ = -1;
    std::string path_;
};

// A connected socket pair: a writer thread sends the payload into one end in
// pieces whose sizes come from the cut bytes, then closes it; the reader
// takes the other end.  The destructor waits for the writer and closes the
// read end unless it was released.  One writer thread serves every feed,
// since starting a thread per input would cost more than the read.
class SocketFeed {
  public:
    SocketFeed(std::vector<std::uint8_t> cuts, const std::uint8_t *data, std::size_t size)
        : cuts_(std::move(cuts)), payload_(data, data + size) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        Writer &w = writer();
        std::lock_guard<std::mutex> lock(w.mutex);
        w.job = this;
        w.wake.notify_all();
    }
    ~SocketFeed() {
        if (fds_[0] >= 0)
            close(fds_[0]);  // a reader that stopped early unblocks the writer
        if (fds_[1] < 0)
            return;
        Writer &w = writer();
        std::unique_lock<std::mutex> lock(w.mutex);
        w.wake.wait(lock, [&] { return w.job != this; });
    }
    SocketFeed(const SocketFeed &) = delete;
    SocketFeed &operator=(const SocketFeed &) = delete;
    int readEnd() const { return fds_[0]; }
    // Hands the read end to a caller that closes it.
    int release() {
        const int fd = fds_[0];
        fds_[0] = -1;
        return fd;
    }

  private:
    struct Writer {
        std::mutex mutex;
        std::condition_variable wake;
        SocketFeed *job = nullptr;
        std::thread thread;
    };
    static Writer &writer() {
        static Writer *w = [] {
            auto *made = new Writer;
            made->thread = std::thread([made] {
                std::unique_lock<std::mutex> lock(made->mutex);
                for (;;) {
                    made->wake.wait(lock, [made] { return made->job != nullptr; });
                    SocketFeed *job = made->job;
                    lock.unlock();
                    job->feed();
                    lock.lock();
                    made->job = nullptr;
                    made->wake.notify_all();
                }
            });
            made->thread.detach();
            return made;
        }();
        return *w;
    }
    void feed() {
        std::size_t off = 0;
        std::size_t cut = 0;
        while (off < payload_.size()) {
            std::size_t piece = payload_.size() - off;
            if (cut < cuts_.size())
                piece = std::min<std::size_t>(piece, cuts_[cut++] + 1u);
            const ssize_t n = send(fds_[1], payload_.data() + off, piece, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            off += static_cast<std::size_t>(n);
        }
        close(fds_[1]);
    }
    std::vector<std::uint8_t> cuts_;
    std::vector<std::uint8_t> payload_;
    int fds_[2] = {-1, -1};
};

// An argument vector from the lines of text: first, then one word a line,
// at most max words in all.  The words keep their storage; argv() points
// into them and ends with a null entry.
class LineWords {
  public:
    LineWords(const std::string &text, const char *first, std::size_t max) {
        words_.emplace_back(first);
        std::size_t start = 0;
        while (start <= text.size() && words_.size() < max) {
            const std::size_t end = text.find('\n', start);
            words_.push_back(
                text.substr(start, end == std::string::npos ? end : end - start).c_str());
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        for (auto &w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(argv_.size()) - 1; }
    char **argv() { return argv_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char *> argv_;
};

}  // namespace fuzz
