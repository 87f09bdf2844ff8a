// The channel's kept reads of one byte stream, twice: reading ahead (a
// message the buffer holds whole is taken out of it at once) and without
// read-ahead (every message through the general read).  Both must
// give the same headers, bodies and errors, message after message.  First byte: the
// checking mode; the rest: the stream, sent whole and then closed.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/channel.h"
#include "baselib/xdr/header.h"
#include "fuzz/fuzz_input.h"
#include "winlib/qwz_errno.h"

namespace {

// Small enough for the socket pair to hold it whole before the reads.
constexpr std::size_t keptReadStreamMax = 32768;

// One read as text: the whole header and the body, or the error.
std::string keptReadWord(int chfd) {
    chanBuf got{};
    ZQVHeader hdr{};
    qwzerrno = 0;
    errno = 0;
    const int rc = chanReadKept_(chfd, &got, &hdr, 0);
    if (rc < 0)
        return "E" + std::to_string(qwzerrno) + "/" + std::to_string(errno);
    std::string word(reinterpret_cast<const char *>(&hdr), sizeof hdr);
    word += std::to_string(got.len) + ":";
    if (got.len > 0)
        word.append(got.data, got.len);
    return word;
}

std::string keptReadAll(const std::uint8_t *data, std::size_t size, bool readAhead) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return "no socket pair";
    const bool sent = size == 0 || ::write(sv[1], data, size) == static_cast<ssize_t>(size);
    ::close(sv[1]);
    const int chfd = chanAdoptStream_(sv[0], CHAN_OPT_NOQUEUE);
    if (chfd < 0) {
        ::close(sv[0]);
        return "no channel";
    }
    std::string words = sent ? "" : "short send";
    if (!readAhead || chanSetReadAhead_(chfd, 1) == 0) {
        for (int left = 64; left > 0;) {
            const std::string w = keptReadWord(chfd);
            words += w + "|";
            --left;
            if (w[0] == 'E')
                break;
        }
    }
    chanClose_(chfd);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool tableMade = chanTableInit_() == 0;
    if (!tableMade)
        return 0;
    fuzz::Input in(data, size);
    fuzz::setCheckingMode(in.take() % 3);
    const std::size_t n = in.size() < keptReadStreamMax ? in.size() : keptReadStreamMax;
    const std::string ahead = keptReadAll(in.data(), n, true);
    const std::string plain = keptReadAll(in.data(), n, false);
    if (ahead != plain)
        std::abort();
    return 0;
}
