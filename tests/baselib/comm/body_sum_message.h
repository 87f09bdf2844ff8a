// A request as a peer in enhanced checking mode sends it: authentication
// data and a two-word body behind a 72-byte header that carries the body
// sum.  Built with the mode set for the encode only, so the reading side
// keeps its own mode.
#pragma once

#include <rpc/xdr.h>

#include <cstring>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "tests/baselib/comm/checking_mode.h"

namespace commtest {

// The body that follows the header: 32 bytes of authentication data and
// the words 7 and 9.
constexpr std::uint32_t BODY_SUM_BODY_LEN = 40;

// The whole message; with damaged, the last body byte is changed after the
// sum was computed.
inline std::string bodySumMessage(bool damaged) {
    CheckingMode mode("enhanced");
    int words[2] = {7, 9};
    zqvAuth auth{};
    std::strcpy(auth.username, "u");
    auth.kind = ZQV_AUTH_NONE;
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = 3;
    std::vector<char> buf(256);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    const auto body = [](XDR *x, void *b, ZQVHeader *) -> bool_t {
        int *w = static_cast<int *>(b);
        return xdr_int(x, &w[0]) && xdr_int(x, &w[1]);
    };
    const int ok = xdr_encodeMsg(&xdrs, words, &hdr, body, 0, &auth);
    std::string out(buf.data(), ok == 1 ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    if (damaged && !out.empty())
        out.back() ^= 1;
    return out;
}

}  // namespace commtest
