// A test password service: listens on the named-pipe socket of one service
// ("<pipe dir>/<service>.passwdnpp" for the local machine, else
// "<pipe dir>/<host>/<service>.passwdnpp"), run by the test's own user so
// that the client's server check accepts it.  Each connection carries one
// request; the service answers the scripted reply text of the request's code
// ("4 8" when none is scripted), records what it received, and stops by
// itself after a bounded lifetime.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

class FakePasswordService {
  public:
    // host empty: the local machine.  The host folder is made when needed.
    FakePasswordService(const std::string &pipeDir, const std::string &host,
                        const std::string &service, int lifetimeMs = 20000);
    ~FakePasswordService();
    FakePasswordService(const FakePasswordService &) = delete;
    FakePasswordService &operator=(const FakePasswordService &) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }

    // The reply text sent (with its NUL) to requests of code.
    void setReply(int code, const std::string &text);
    // The requests received, as sent ("<code> <text>", without the NUL).
    std::vector<std::string> requests() const;

  private:
    void run();

    std::string path_;
    int fd_ = -1;
    int lifetimeMs_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mu_;
    std::map<int, std::string> replies_;
    std::vector<std::string> seen_;
    std::thread thread_;
};

}  // namespace fakes
