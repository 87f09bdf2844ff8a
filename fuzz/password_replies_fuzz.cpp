// The replies the password clients decode: a password service reply text
// (first byte 0: the text of a result chosen by the second byte, and the
// stored text of a lookup answer) and the counted bytes of the load daemon's
// answer to a password fetch (first byte 1).  Every text written stays
// terminated inside its buffer.
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/auth/password_service.h"
#include "baselib/cluster/password_requests.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int kind = in.take() % 2;
    if (kind == 0) {
        static const int results[] = {0, 5, 6, 7, 9, 10, 11, 12, 31, -1};
        const int result = results[in.take() % (sizeof results / sizeof results[0])];
        const std::string reply = in.text().c_str();
        char text[64];
        passwdServiceErrorText(result, reply.c_str(), text, sizeof text);
        if (strnlen(text, sizeof text) == sizeof text)
            std::abort();
        char stored[512];
        if (parsePasswdLookupReply_(reply.c_str(), stored, sizeof stored) == 0 &&
            (stored[0] == '\0' || std::strchr(stored, ' ') != nullptr))
            std::abort();
        return 0;
    }
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    passwdFetchReply reply;
    std::memset(&reply, 0x55, sizeof reply);
    if (fuzz::decodeFrom(in.data(), in.size(),
                         [&](XDR *x) { return xdr_passwdFetchReply(x, &reply, &hdr); }) &&
        reply.text[PASSWD_FETCH_SIZE - 1] != '\0')
        std::abort();
    return 0;
}
