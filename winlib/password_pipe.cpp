// The request/reply exchange with the password service over its named pipe.
#include "winlib/password_pipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "winlib/nt_log.h"

namespace {

constexpr const char *DEFAULT_PIPE_DIR = "/run/zqv/pipe";
std::mutex dirLock;
std::string pipeDir;
std::string pipeDirInUse;

// The directory in use, as a copy that no other call changes.
std::string currentPipeDir() {
    std::lock_guard<std::mutex> guard(dirLock);
    if (!pipeDir.empty())
        return pipeDir;
    const char *env = std::getenv("ZQV_PIPE_DIR");
    return env && *env ? env : DEFAULT_PIPE_DIR;
}

// How long a busy pipe is waited for, and how long one exchange may take.
constexpr int BUSY_WAIT_MS = 5000;
constexpr int EXCHANGE_TIMEOUT_SECONDS = 120;

bool safePart(const std::string &part) {
    return !part.empty() && part != ".." && part.find('/') == std::string::npos;
}

// Opens a connection to the pipe's socket, waiting while the pipe is busy.
// The socket, or -1.
int openPipe(const char *path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(BUSY_WAIT_MS);
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0)
            return fd;
        int err = errno;
        ::close(fd);
        // A full backlog is a busy pipe: wait for it and try again.
        if ((err != EAGAIN && err != EINTR) || Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The peer must be the administrator or this process's own user.
bool trustedPeer(int fd, const char *path) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    if (cred.uid == 0 || cred.uid == ::geteuid())
        return true;
    ntLog(LOG_ERR, "%s: pipe %s is served by user ID %d, not trusted", "callPasswdService", path,
          static_cast<int>(cred.uid));
    return false;
}

bool setBlockingWithTimeouts(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    timeval tv{EXCHANGE_TIMEOUT_SECONDS, 0};
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) == 0;
}

}  // namespace

void setNamedPipeDir(const char *dir) {
    std::lock_guard<std::mutex> guard(dirLock);
    pipeDir = dir ? dir : "";
}

const char *getNamedPipeDir() {
    std::string dir = currentPipeDir();
    std::lock_guard<std::mutex> guard(dirLock);
    pipeDirInUse = dir;
    return pipeDirInUse.c_str();
}

int namedPipeSocketPath(const char *pipeName, char *out, std::size_t size) {
    if (pipeName == nullptr || out == nullptr)
        return -1;
    try {
        std::string name = pipeName;
        if (name.compare(0, 2, "\\\\") != 0)
            return -1;
        std::size_t hostEnd = name.find('\\', 2);
        if (hostEnd == std::string::npos)
            return -1;
        std::string host = name.substr(2, hostEnd - 2);
        const std::string marker = "\\pipe\\";
        if (name.compare(hostEnd, marker.size(), marker) != 0)
            return -1;
        std::string pipe = name.substr(hostEnd + marker.size());
        if (!safePart(host) || !safePart(pipe) || pipe.find('\\') != std::string::npos)
            return -1;
        std::string path = currentPipeDir();
        if (host != ".")
            path += "/" + host;
        path += "/" + pipe;
        if (path.size() >= size || path.size() >= sizeof(sockaddr_un{}.sun_path))
            return -1;
        std::memcpy(out, path.c_str(), path.size() + 1);
        return 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int passwdServicePipeName(const char *host, const char *service, int code, char *out,
                          std::size_t size) {
    const char *h = host && *host ? host : ".";
    const char *suffix = code == 3 || code == 30 ? "passwdnpp" : "srvnpp";
    int n = std::snprintf(out, size, "\\\\%s\\pipe\\%s.%s", h, service ? service : "", suffix);
    if (n < 0 || static_cast<std::size_t>(n) >= size)
        return -1;
    for (char *p = out; *p; ++p)
        if (*p == ' ')
            *p = '_';
    return 0;
}

int callPasswdService(const char *host, const char *service, int code, const char *request,
                      char *reply) {
    const char *text = request ? request : "";
    if (std::strlen(text) > PASSWD_PIPE_REQUEST_MAX)
        return PASSWD_PIPE_REQUEST_TOO_LONG;

    char name[1024];
    char path[sizeof(sockaddr_un{}.sun_path)];
    if (passwdServicePipeName(host, service, code, name, sizeof(name)) != 0 ||
        namedPipeSocketPath(name, path, sizeof(path)) != 0)
        return PASSWD_PIPE_OPEN_FAILED;
    int fd = openPipe(path);
    if (fd < 0)
        return PASSWD_PIPE_OPEN_FAILED;
    if (!trustedPeer(fd, path)) {
        ::close(fd);
        return PASSWD_PIPE_OPEN_FAILED;
    }
    if (!setBlockingWithTimeouts(fd)) {
        ::close(fd);
        return PASSWD_PIPE_EXCHANGE_FAILED;
    }

    char message[PASSWD_PIPE_REQUEST_MAX + 16];
    int len = std::snprintf(message, sizeof(message), "%d %s", code, text);
    char answer[PASSWD_PIPE_REPLY_SIZE + 1];
    ssize_t got = -1;
    if (::send(fd, message, static_cast<std::size_t>(len) + 1, MSG_NOSIGNAL) == len + 1) {
        do {
            got = ::recv(fd, answer, PASSWD_PIPE_REPLY_SIZE, MSG_TRUNC);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    // A failed read, an empty reply or one longer than the reply room.
    if (got <= 0 || static_cast<std::size_t>(got) > PASSWD_PIPE_REPLY_SIZE)
        return PASSWD_PIPE_EXCHANGE_FAILED;
    answer[got] = '\0';

    if (reply != nullptr) {
        std::size_t n = strnlen(answer, PASSWD_PIPE_REPLY_SIZE - 1);
        std::memcpy(reply, answer, n);
        reply[n] = '\0';
    }
    int kind = 0;
    int result = 0;
    if (std::sscanf(answer, "%d %d", &kind, &result) == 2 && kind == 4)
        return result == 8 ? 0 : result;
    return PASSWD_PIPE_BAD_REPLY;
}
