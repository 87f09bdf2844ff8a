// The library-client benchmarks' set-up: a private configuration folder
// that points the batch library at the test daemons, and a measurement run
// in a child process of its own, so that its peak resident size is its own.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// A private temporary folder, removed with its files.
class ClientFolder {
  public:
    ClientFolder() {
        char tmpl[] = "/tmp/libclientbenchXXXXXX";
        const char *d = mkdtemp(tmpl);
        path_ = d != nullptr ? d : "";
    }
    ~ClientFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ClientFolder(const ClientFolder &) = delete;
    ClientFolder &operator=(const ClientFolder &) = delete;
    const std::string &path() const { return path_; }

    // The configuration naming the test load-information daemon's and the
    // test master's ports.
    void writeConf(int hxdPort, int qhbPort) const {
        std::ofstream(path_ + "/zqv.conf")
            << "ZQV_CONFDIR=" << path_ << "\nZQV_SERVERDIR=" << path_
            << "\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=" << path_ << "\nZQV_HXD_PORT=" << hxdPort
            << "\nZAN_HXD_PORT=" << hxdPort << "\nZJQ_QHB_PORT=" << qhbPort
            << "\nZQV_SERVER_HOSTS=127.0.0.1\nZQV_API_CONNTIMEOUT=5\nZQV_API_RECVTIMEOUT=60\n";
    }

    // Points this process's library at the configuration (in the child).
    void use() const {
        setenv("ZQV_ENVDIR", path_.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (path_ + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", path_.c_str(), 1);
    }

  private:
    std::string path_;
};

// The peak resident size of this process, in kilobytes.
inline long peakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Runs measure() (returning a plain record of figures) in a forked child
// and hands its result back through a pipe.  False when the child could not
// run or did not exit 0.
template <class Figures, class Fn>
bool measureInChild(Fn measure, Figures *out) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Figures f = measure();
        const bool written = write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    bool ok = pid > 0 && read(fds[0], out, sizeof *out) == static_cast<ssize_t>(sizeof *out);
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
