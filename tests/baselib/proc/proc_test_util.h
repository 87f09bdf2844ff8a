// Helpers of the process-layer tests: children, pipes and bounded waits.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "baselib/proc/proc_start.h"
#include "winlib/win_handles.h"

// Threads of this process now.
inline int threadCount() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

// Polls the condition every 5 ms for up to the limit; its last answer.
inline bool eventually(const std::function<bool()> &cond, int limitMs = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts "/bin/sh -c script" through procStart_; its pid, or -1.
inline int startShell(const char *script, std::uint32_t flags = 0, procTabEnt *out = nullptr) {
    const char *argv[] = {"/bin/sh", "-c", script, nullptr};
    procTabEnt rec{};
    if (procStart_(const_cast<char **>(argv), nullptr, flags, nullptr, &rec) != 0)
        return -1;
    if (out)
        *out = rec;
    return static_cast<int>(rec.pid);
}

// A pipe whose write end is a handle for redirection; read() returns what
// the children wrote once every write end is closed.
struct TestPipe {
    int readFd = -1;
    win::HANDLE writeEnd = nullptr;
    TestPipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            readFd = fds[0];
            writeEnd = win::handleFromFd(fds[1], win::HandleKind::Pipe);
        }
    }
    ~TestPipe() {
        closeWrite();
        if (readFd >= 0)
            close(readFd);
    }
    void closeWrite() {
        if (writeEnd)
            win::CloseHandle(writeEnd);
        writeEnd = nullptr;
    }
    std::string read() {
        closeWrite();
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = ::read(readFd, buf, sizeof buf)) > 0) out.append(buf, n);
        return out;
    }
};
