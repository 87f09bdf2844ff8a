// Test interactive I/O program: qwio SOCKET MODE.
//
// Takes the socket pair's end by its number, reads the client's process ID
// (4 bytes), answers with the port of a loopback listener of its own
// (2 bytes, network order) and then serves control messages until the stop
// message or the end of the stream.  Everything it gets is appended, a line
// each, to qwio.log in the folder named by QWIO_TEST_DIR:
//   start SOCKET MODE pid=PID port=PORT
//   msg CODE SECOND WORD...            (message 8: msg 8 LEN VALUE N text=TEXT)
//   eof | stopped
// The replies are those of a well-behaved I/O program unless qwio.answers in
// that folder holds lines "CODE REPLYCODE VALUE [WORD...]": each is used once,
// in order, by the next message of that code.  For message 5 the value is
// the reply's byte count and the words (zero-filled to the count) follow it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Answer {
    std::int32_t code;
    std::int32_t replyCode;
    std::int32_t value;
    std::vector<std::int32_t> words;
    bool used = false;
};

std::string testDir() {
    const char *d = std::getenv("QWIO_TEST_DIR");
    return d != nullptr ? d : ".";
}

void logLine(const std::string &line) {
    std::ofstream out(testDir() + "/qwio.log", std::ios::app);
    out << line << '\n';
}

std::vector<Answer> readAnswers() {
    std::vector<Answer> answers;
    std::ifstream in(testDir() + "/qwio.answers");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Answer a{};
        if (!(words >> a.code >> a.replyCode >> a.value))
            continue;
        for (std::int32_t w; words >> w;) a.words.push_back(w);
        answers.push_back(a);
    }
    return answers;
}

bool readAll(int fd, void *buf, std::size_t n) {
    auto *p = static_cast<char *>(buf);
    while (n > 0) {
        const ssize_t cc = ::read(fd, p, n);
        if (cc < 0 && errno == EINTR)
            continue;
        if (cc <= 0)
            return false;
        p += cc;
        n -= static_cast<std::size_t>(cc);
    }
    return true;
}

bool writeAll(int fd, const void *buf, std::size_t n) {
    auto *p = static_cast<const char *>(buf);
    while (n > 0) {
        const ssize_t cc = ::send(fd, p, n, MSG_NOSIGNAL);
        if (cc < 0 && errno == EINTR)
            continue;
        if (cc <= 0)
            return false;
        p += cc;
        n -= static_cast<std::size_t>(cc);
    }
    return true;
}

// The reply code of a well-behaved program; -1 for no reply.
std::int32_t defaultReply(std::int32_t code) {
    switch (code) {
        case 0:
            return -1;
        case 2:
        case 3:
            return 3;
        case 4:
        case 5:
            return 5;
        case 6:
        case 7:
            return 6;
        case 8:
            return 8;
        case 9:
            return 10;
        default:
            return 47;
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qwio SOCKET MODE\n");
        return 2;
    }
    const int sock = std::atoi(argv[1]);
    std::int32_t pid = 0;
    if (!readAll(sock, &pid, 4)) {
        logLine("no pid");
        return 1;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 1;
    logLine("start " + std::string(argv[1]) + " " + argv[2] + " pid=" + std::to_string(pid) +
            " port=" + std::to_string(ntohs(addr.sin_port)));
    if (!writeAll(sock, &addr.sin_port, 2))
        return 1;

    std::vector<Answer> answers = readAnswers();
    for (;;) {
        std::int32_t head[2];
        if (!readAll(sock, head, 8)) {
            logLine("eof");
            return 0;
        }
        const std::int32_t code = head[0];
        std::string line = "msg " + std::to_string(code) + " " + std::to_string(head[1]);
        if (code == 0 || code == 4 || code == 5 || code == 8) {
            if (head[1] < 0 || head[1] > 1 << 20)
                return 1;
            std::vector<char> rest(static_cast<std::size_t>(head[1]));
            if (!readAll(sock, rest.data(), rest.size()))
                return 1;
            const std::size_t words =
                code == 8 ? std::min<std::size_t>(8, rest.size()) / 4 : rest.size() / 4;
            for (std::size_t i = 0; i < words; ++i) {
                std::int32_t w;
                std::memcpy(&w, rest.data() + 4 * i, 4);
                line += " " + std::to_string(w);
            }
            if (code == 8) {
                // The text up to its terminator.
                const std::string text(rest.begin() + static_cast<long>(4 * words), rest.end());
                line += " text=" + std::string(text.c_str());
            }
        }
        logLine(line);

        Answer chosen{code, defaultReply(code), 0, {}};
        for (Answer &a : answers)
            if (!a.used && a.code == code) {
                a.used = true;
                chosen = a;
                break;
            }
        if (chosen.replyCode == -1)
            continue;
        const std::int32_t reply[2] = {chosen.replyCode, chosen.value};
        if (!writeAll(sock, reply, 8))
            return 1;
        if (code == 5 && chosen.replyCode == 5 && chosen.value > 0) {
            std::vector<char> bytes(static_cast<std::size_t>(chosen.value), 0);
            for (std::size_t i = 0; i < chosen.words.size() && 4 * i + 4 <= bytes.size(); ++i)
                std::memcpy(bytes.data() + 4 * i, &chosen.words[i], 4);
            if (!writeAll(sock, bytes.data(), bytes.size()))
                return 1;
        }
        if (code == 6 && chosen.replyCode == 6) {
            logLine("stopped");
            return 0;
        }
    }
}
