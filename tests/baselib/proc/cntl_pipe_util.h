// Helpers of the control-pipe tests: a pipe folder, raw exchanges and
// line reads with a deadline.
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "winlib/password_pipe.h"

// A pipe folder of its own for each test.
class CntlPipeDir {
  public:
    CntlPipeDir() {
        char tmpl[] = "/tmp/zqvcntlXXXXXX";
        root_ = mkdtemp(tmpl) ? tmpl : "";
        chmod(root_.c_str(), 0755);
        dir_ = root_ + "/pipe";
        setenv("ZQV_PIPE_DIR", dir_.c_str(), 1);
        setNamedPipeDir(nullptr);
    }
    ~CntlPipeDir() {
        unsetenv("ZQV_PIPE_DIR");
        std::string cmd = "rm -rf '" + root_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    const std::string &dir() const { return dir_; }

  private:
    std::string root_;
    std::string dir_;
};

// Sends one raw text (its terminator included) to a socket path and returns
// the reply text; empty when nothing came.
inline std::string rawExchange(const std::string &path, const std::string &text) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        send(fd, text.c_str(), text.size() + 1, MSG_NOSIGNAL) > 0) {
        char buf[65] = {};
        ssize_t n = recv(fd, buf, 64, 0);
        if (n > 0)
            reply.assign(buf, strnlen(buf, static_cast<size_t>(n)));
    }
    close(fd);
    return reply;
}

// Reads lines of the pipe until one begins with the prefix, for up to the
// limit; the line, or empty.
inline std::string waitLine(int fd, const std::string &prefix, std::string *seen,
                            int limitMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        std::size_t at = 0;
        while ((at = seen->find('\n')) != std::string::npos) {
            std::string line = seen->substr(0, at);
            seen->erase(0, at + 1);
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return "";
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            return "";
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return "";
        seen->append(buf, static_cast<size_t>(n));
    }
}
