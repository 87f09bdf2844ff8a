// Byte helpers of the load-information tests: hand-written hex fixtures,
// word builders, and encoding or decoding a record with its XDR routine.
#pragma once

#include <arpa/inet.h>
#include <rpc/xdr.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "baselib/xdr/header.h"
#include "tests/fakes/test_paths.h"

namespace hxdbytes {

// The bytes of a hex fixture under tests/fixtures ('#' starts a comment).
inline std::string readHex(const std::string &name) {
    std::ifstream in(fixturePath(name));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        std::string digits;
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Appends one big-endian word.
inline void word(std::string &b, std::uint32_t v) {
    v = htonl(v);
    b.append(reinterpret_cast<const char *>(&v), 4);
}

// Appends an XDR string: its length and the bytes padded to 4.
inline void str(std::string &b, const std::string &s) {
    word(b, static_cast<std::uint32_t>(s.size()));
    b += s;
    b.append((4 - s.size() % 4) % 4, '\0');
}

// The body of a cluster-name list reply (request 12).
inline std::string clusterNames(std::initializer_list<const char *> names) {
    std::string b;
    word(b, static_cast<std::uint32_t>(names.size()));
    for (const char *n : names) str(b, n);
    return b;
}

// Encodes rec with proc; empty on failure.
template <class T>
std::string encode(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, ZQVHeader *hdr,
                   size_t cap = 0x40000) {
    std::string buf(cap, '\0');
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    bool ok = proc(&x, rec, hdr);
    buf.resize(ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    return buf;
}

// Decodes the bytes into rec with proc; true when it succeeds and reads them
// all.
template <class T>
bool decode(bool_t (*proc)(XDR *, T *, ZQVHeader *), const std::string &bytes, T *rec,
            ZQVHeader *hdr) {
    std::string buf = bytes;
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    bool ok = proc(&x, rec, hdr) && xdr_getpos(&x) == buf.size();
    xdr_destroy(&x);
    return ok;
}

// Runs proc on a free stream.
template <class T>
void release(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, ZQVHeader *hdr) {
    XDR x{};
    x.x_op = XDR_FREE;
    proc(&x, rec, hdr);
}

}  // namespace hxdbytes
