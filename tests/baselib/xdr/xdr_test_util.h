// Helpers of the XDR tests: wire bytes written by hand, encoding into and
// decoding from exactly sized memory streams, headers of a given version.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "baselib/xdr/header.h"

using Bytes = std::vector<unsigned char>;

// Builds expected wire bytes: big-endian words, strings and padded blocks.
class Wire {
  public:
    Wire &w(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b_.push_back(static_cast<unsigned char>(v >> s));
        return *this;
    }
    Wire &i(std::int32_t v) { return w(static_cast<std::uint32_t>(v)); }
    // Bytes padded to a multiple of 4, without a count.
    Wire &raw(std::string_view s) {
        b_.reserve(b_.size() + s.size());
        b_.insert(b_.end(), s.begin(), s.end());
        while (b_.size() % 4 != 0) b_.push_back(0);
        return *this;
    }
    // A counted string or block: the length, the bytes, the padding.
    Wire &str(std::string_view s) { return w(static_cast<std::uint32_t>(s.size())).raw(s); }
    Wire &dbl(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return w(static_cast<std::uint32_t>(bits >> 32)).w(static_cast<std::uint32_t>(bits));
    }
    Wire &flt(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return w(bits);
    }
    Wire &bytes(const Bytes &more) {
        b_.reserve(b_.size() + more.size());
        b_.insert(b_.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes &get() const { return b_; }
    operator Bytes() const { return b_; }

  private:
    Bytes b_;
};

using XdrFn = std::function<bool_t(XDR *)>;

// Runs fn on an encode stream; the bytes written, ok set to fn's result.
inline Bytes encodeWith(const XdrFn &fn, bool *ok = nullptr, unsigned size = 1 << 16) {
    std::vector<char> buf(size);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), size, XDR_ENCODE);
    bool result = fn(&xdrs);
    if (ok != nullptr)
        *ok = result;
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return out;
}

// Runs fn on a decode stream over the first n bytes, held in a heap block of
// exactly n bytes so that a read past it is caught by the address sanitizer.
// pos (if set) receives the position where fn stopped.
inline bool decodeWith(const Bytes &bytes, size_t n, const XdrFn &fn, unsigned *pos = nullptr) {
    char *buf = static_cast<char *>(std::malloc(n == 0 ? 1 : n));
    if (n > 0)
        std::memcpy(buf, bytes.data(), n);
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(n), XDR_DECODE);
    bool result = fn(&xdrs);
    if (pos != nullptr)
        *pos = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    std::free(buf);
    return result;
}

inline bool decodeAll(const Bytes &bytes, const XdrFn &fn, unsigned *pos = nullptr) {
    return decodeWith(bytes, bytes.size(), fn, pos);
}

// A header of the given protocol version, everything else 0.
inline ZQVHeader hdrOf(int version) {
    ZQVHeader h{};
    h.version = static_cast<std::uint8_t>(version);
    return h;
}

// Runs fn on a free stream.
inline bool freeWith(const XdrFn &fn) {
    XDR xdrs{};
    xdrs.x_op = XDR_FREE;
    return fn(&xdrs);
}
