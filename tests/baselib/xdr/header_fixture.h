// Test tools of the message header tests: checking modes set in a child
// process (the mode answers are cached for the life of a process), hex
// texts, a fake connection for the readers and writers, and captured log
// lines.
#pragma once

#include <gtest/gtest.h>
#include <rpc/xdr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/header.h"

namespace hdrtest {

using Bytes = std::vector<unsigned char>;

// Sets the two settings that choose the checking mode; null unsets.
inline void setMode(const char *strictChecking, const char *secureComm = nullptr) {
    if (strictChecking)
        setenv("ZQV_STRICT_CHECKING", strictChecking, 1);
    else
        unsetenv("ZQV_STRICT_CHECKING");
    if (secureComm)
        setenv("ZQV_SECURE_COMM", secureComm, 1);
    else
        unsetenv("ZQV_SECURE_COMM");
}

// Runs fn in a child process with the given mode (and the mode caches
// forgotten) and returns the text it produced, or a text starting with "child failed" when it did
// not end well.
inline std::string inChild(const char *strictChecking, const char *secureComm,
                           const std::function<std::string()> &fn) {
    int fds[2];
    if (pipe(fds) != 0)
        return "child failed: pipe";
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return "child failed: fork";
    if (pid == 0) {
        close(fds[0]);
        alarm(30);
        setMode(strictChecking, secureComm);
        resetHdrCache_();
        const std::string out = fn();
        size_t off = 0;
        while (off < out.size()) {
            const ssize_t n = write(fds[1], out.data() + off, out.size() - off);
            if (n <= 0)
                _exit(3);
            off += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed: " + out;
    return out;
}

inline std::string hex(const unsigned char *p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
        s += b;
    }
    return s;
}
inline std::string hex(const Bytes &b) {
    return hex(b.data(), b.size());
}

// Bytes of a hex text such as "00 01 ff".
inline Bytes unhex(const std::string &text) {
    Bytes out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<unsigned char>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Encodes hdr with codec into a buffer of cap bytes; the bytes written, or
// "encode failed".
inline std::string encodeHex(bool_t (*codec)(XDR *, ZQVHeader *), ZQVHeader *hdr, int cap = 128) {
    std::vector<char> buf(static_cast<size_t>(cap));
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(cap), XDR_ENCODE);
    const bool ok = codec(&x, hdr);
    const u_int n = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok)
        return "encode failed";
    return hex(reinterpret_cast<unsigned char *>(buf.data()), n);
}

// Decodes bytes with codec from a buffer of exactly their size (so that any
// read past them is caught by the address checker).
inline bool decodeBytes(bool_t (*codec)(XDR *, ZQVHeader *), const Bytes &bytes, ZQVHeader *hdr) {
    std::unique_ptr<char[]> buf(new char[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        std::memcpy(buf.get(), bytes.data(), bytes.size());
    XDR x;
    xdrmem_create(&x, buf.get(), static_cast<u_int>(bytes.size()), XDR_DECODE);
    const bool ok = codec(&x, hdr);
    xdr_destroy(&x);
    return ok;
}

inline ZQVHeader makeHeader(std::int16_t opcode, std::uint16_t refcode, std::uint32_t length,
                            std::uint32_t reserved1, std::int32_t reserved2) {
    ZQVHeader h{};
    h.opcode = opcode;
    h.refcode = refcode;
    h.length = length;
    h.reserved1 = reserved1;
    h.reserved2 = reserved2;
    return h;
}

// The fields of a header as one text, for comparisons.
inline std::string fields(const ZQVHeader &h) {
    char b[160];
    snprintf(b, sizeof b, "op=%d ref=%u ver=%u pkt=%u r0=%u len=%u r1=%08x r2=%d sum=%08x",
             h.opcode, h.refcode, h.version, h.pktnum, h.reserved0, h.length, h.reserved1,
             h.reserved2, h.checkSum);
    return b;
}

// A connection that delivers its bytes (at most limit of them) and then
// reports end of stream; and records what is written to it.
struct FakeConn {
    Bytes in;
    size_t limit = SIZE_MAX;
    size_t pos = 0;
    Bytes out;
    int writeLimit = -1;  // bytes a write reports at most; -1 for all
    int reads = 0;
};

inline int fakeRead(std::intptr_t handle, char *buf, int len) {
    auto *c = reinterpret_cast<FakeConn *>(handle);
    ++c->reads;
    const size_t avail = std::min(c->in.size(), c->limit);
    const size_t n = std::min(static_cast<size_t>(len), avail > c->pos ? avail - c->pos : 0);
    if (n > 0)
        std::memcpy(buf, c->in.data() + c->pos, n);
    c->pos += n;
    return static_cast<int>(n);
}

inline int fakeWrite(std::intptr_t handle, const char *buf, int len) {
    auto *c = reinterpret_cast<FakeConn *>(handle);
    const int n = c->writeLimit >= 0 ? std::min(len, c->writeLimit) : len;
    c->out.insert(c->out.end(), buf, buf + n);
    return n;
}

inline std::intptr_t handleOf(FakeConn *c) {
    return reinterpret_cast<std::intptr_t>(c);
}

// Log lines go to standard error at every level so that tests can read them.
inline void logToStderr(std::uint32_t classes = 0) {
    logState = 2;
    logMask = 0xffffffffu;
    logClassMask = classes;
    resetLogRepeat();
}

// Captures what fn logs.
inline std::string capturedLog(const std::function<void()> &fn) {
    resetLogRepeat();
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

}  // namespace hdrtest
