// A test password service on a named-pipe socket.
#include "tests/fakes/password_service.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fakes {

FakePasswordService::FakePasswordService(const std::string &pipeDir, const std::string &host,
                                         const std::string &service, int lifetimeMs)
    : lifetimeMs_(lifetimeMs) {
    std::string dir = pipeDir;
    if (!host.empty()) {
        dir += "/" + host;
        mkdir(dir.c_str(), 0700);
    }
    path_ = dir + "/" + service + ".passwdnpp";
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path_.size() >= sizeof a.sun_path)
        return;
    std::memcpy(a.sun_path, path_.c_str(), path_.size() + 1);
    unlink(path_.c_str());
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 8) != 0) {
        close(s);
        return;
    }
    fd_ = s;
    thread_ = std::thread([this] { run(); });
}

FakePasswordService::~FakePasswordService() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
    }
}

void FakePasswordService::setReply(int code, const std::string &text) {
    std::lock_guard<std::mutex> g(mu_);
    replies_[code] = text;
}

std::vector<std::string> FakePasswordService::requests() const {
    std::lock_guard<std::mutex> g(mu_);
    return seen_;
}

void FakePasswordService::run() {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs_);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0)
            continue;
        char buf[2048];
        pollfd q{c, POLLIN, 0};
        ssize_t n = poll(&q, 1, 2000) > 0 ? recv(c, buf, sizeof buf - 1, 0) : -1;
        if (n > 0) {
            buf[n] = '\0';
            std::string request(buf, strnlen(buf, static_cast<size_t>(n)));
            std::string reply = "4 8";
            {
                std::lock_guard<std::mutex> g(mu_);
                seen_.push_back(request);
                auto it = replies_.find(std::atoi(request.c_str()));
                if (it != replies_.end())
                    reply = it->second;
            }
            send(c, reply.c_str(), reply.size() + 1, MSG_NOSIGNAL);
        }
        close(c);
    }
}

}  // namespace fakes
