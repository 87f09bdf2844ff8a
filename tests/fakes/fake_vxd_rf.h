// The remote file server of the test remote-execution daemon: attached to a
// FakeVxd, it answers the start of the task "_rf_Server_" (requests 3 and
// 104) with its own port in the reply's opcode field, accepts the client's
// file-request connections on that second port (127.0.0.1) and answers the
// file requests 0 to 9 from a private temporary folder.  Request paths name
// files under that folder ("/a/b" is <root>/a/b).  Every request is recorded;
// the server stops by itself after a bounded lifetime.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

class FakeVxd;

// One file request as the server decoded it.
struct RfSeen {
    int conn;  // file-request connection, 0 first
    int opcode;
    std::string path;  // the whole path, from the field or the long-string list
    std::vector<int> longStrKinds;
    int fd = 0;
    int count = 0;  // flags of an open, byte count of a read or write
    int mode = 0;
    int whence = 0;
    int offset = 0;
};

class FakeRfServer {
  public:
    explicit FakeRfServer(int lifetimeMs = 20000);
    ~FakeRfServer();
    FakeRfServer(const FakeRfServer &) = delete;
    FakeRfServer &operator=(const FakeRfServer &) = delete;

    // Makes the folder and listens; false when either fails.
    bool start();
    // Answers the daemon's task starts of "_rf_Server_" with the port.
    void attach(FakeVxd &vxd);
    std::uint16_t port() const { return port_; }
    // The private folder and a file's place in it.
    const std::string &root() const { return root_; }
    std::string local(const std::string &path) const;

    // Read replies carry this many bytes more than the request asked for.
    void setReadSurplus(int bytes) { readSurplus_ = bytes; }

    std::vector<RfSeen> seen();
    // Requests of an opcode received so far.
    int count(int opcode);
    // Waits (at most ms) until n requests of the opcode are in.
    int waitCount(int opcode, int n, int ms = 5000);
    int connections();

  private:
    void acceptLoop();
    void serve(int sock, int conn);

    int lifetimeMs_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::string root_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> readSurplus_{0};
    std::thread acceptThread_;
    std::vector<std::thread> threads_;
    std::vector<int> socks_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<RfSeen> seen_;
};

}  // namespace fakes
