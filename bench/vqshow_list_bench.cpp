// Benchmark of the job listing: runs the built vqshow against the test
// load-information daemon and a test master that streams N synthetic jobs,
// for "vqshow -X -a" and "vqshow -X -w -a" (classic query), and, up to
// 100,000 jobs, ten custom columns with -o and the same columns with -json
// (selected-field query), with standard output to /dev/null.  It prints
// jobs per second, elapsed seconds and the child's peak resident size
// beside two floors measured here: reading the same reply bytes over
// loopback, and writing the same number of output bytes to /dev/null.
// With two or more sizes it prints how much the peak resident size grew per
// job between the smallest and the largest: the classic listing holds one
// job at a time, so the growth should not exceed the job-ID list.  The JSON
// document is held until its job count is known; its size per job is the
// peak of -json less the peak of -o, shown beside its printed text per job.
//
// Usage: bench_vqshow_list [--vqshow PATH] [N ...]   (default N: 100000 1000000)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/xdr/header.h"
#include "bench/process_memory.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bound of one child run and of one floor measurement.
constexpr int kRunSeconds = 900;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A private temporary folder, removed with its files.
class TempFolder {
  public:
    TempFolder() {
        char tmpl[] = "/tmp/vqshowbenchXXXXXX";
        const char *d = mkdtemp(tmpl);
        path_ = d != nullptr ? d : "";
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// The outcome of one child run.
struct ChildRun {
    bool exited = false;
    int status = -1;             // exit status when exited
    double seconds = 0;          // fork to reaping
    long maxRssKb = 0;           // wait4's ru_maxrss
    double cpuSeconds = 0;       // user and system time of the child
    std::uint64_t outBytes = 0;  // standard output counted (pipe runs only)
    std::uint64_t outLines = 0;
    std::string err;  // start of standard error
};

// Runs vqshow with a cleared environment pointing at the configuration
// folder.  With countOutput its standard output goes to a pipe whose bytes
// and lines are counted, otherwise to /dev/null.  Killed after kRunSeconds.
ChildRun runVqshow(const std::string &bin, const std::string &dir,
                   const std::vector<std::string> &args, bool countOutput) {
    ChildRun r;
    // Everything the child needs is built before the fork.
    std::vector<std::string> envText = {"PATH=/usr/bin:/bin",
                                        "TZ=UTC",
                                        "LC_ALL=C",
                                        "ZQV_ENVDIR=" + dir,
                                        "ZQV_REGISTRY_DIR=" + dir + "/registry",
                                        "SYSTEMROOT=" + dir};
    std::vector<char *> envp;
    for (std::string &e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = {"vqshow"};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errPath = dir + "/stderr";

    int outPipe[2] = {-1, -1};
    if (countOutput && pipe2(outPipe, O_CLOEXEC) != 0)
        return r;
    const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (errFd < 0 || nullFd < 0) {
        for (int fd : {errFd, nullFd, outPipe[0], outPipe[1]})
            if (fd >= 0)
                close(fd);
        return r;
    }

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(nullFd, 0);
        dup2(countOutput ? outPipe[1] : nullFd, 1);
        dup2(errFd, 2);
        execve(bin.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(errFd);
    close(nullFd);
    if (countOutput)
        close(outPipe[1]);
    if (pid < 0) {
        if (countOutput)
            close(outPipe[0]);
        return r;
    }

    const Clock::time_point deadline = t0 + std::chrono::seconds(kRunSeconds);
    int st = 0;
    rusage ru{};
    if (countOutput) {
        std::vector<char> buf(1 << 16);
        for (;;) {
            pollfd p{outPipe[0], POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
                const ssize_t n = read(outPipe[0], buf.data(), buf.size());
                if (n <= 0)
                    break;
                r.outBytes += static_cast<std::uint64_t>(n);
                r.outLines +=
                    static_cast<std::uint64_t>(std::count(buf.data(), buf.data() + n, '\n'));
            }
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                break;
            }
        }
        close(outPipe[0]);
    }
    // Reaped by polling so that a hung child is killed at the deadline.
    for (;;) {
        const pid_t w = wait4(pid, &st, WNOHANG, &ru);
        if (w == pid)
            break;
        if (w < 0)
            return r;
        if (Clock::now() > deadline)
            kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    r.seconds = secondsSince(t0);
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : -1;
    r.maxRssKb = ru.ru_maxrss;
    r.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::ifstream in(errPath);
    std::ostringstream s;
    s << in.rdbuf();
    r.err = s.str().substr(0, 400);
    return r;
}

// The children are forked by a launcher process made at start-up, before the
// test daemons' threads and buffers exist: a forked child's peak resident
// size starts from its parent's resident pages, so forking from this process
// would add its own size to vqshow's figure.
class Launcher {
  public:
    // Forks the launcher; call before any thread starts.
    bool start() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
            return false;
        pid_ = fork();
        if (pid_ < 0) {
            close(sv[0]);
            close(sv[1]);
            return false;
        }
        if (pid_ == 0) {
            close(sv[0]);
            serve(sv[1]);
            _exit(0);
        }
        close(sv[1]);
        fd_ = sv[0];
        return true;
    }

    ~Launcher() {
        if (fd_ >= 0)
            close(fd_);  // the launcher ends when it reads the end of the channel
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    // Runs vqshow as runVqshow does, in the launcher.
    ChildRun run(const std::string &bin, const std::string &dir,
                 const std::vector<std::string> &args, bool countOutput) const {
        ChildRun r;
        std::string req(countOutput ? "1" : "0");
        for (const std::string &w : {bin, dir}) req += '\0' + w;
        for (const std::string &a : args) req += '\0' + a;
        Reply rep{};
        if (fd_ < 0 || send(fd_, req.data(), req.size(), MSG_NOSIGNAL) < 0 ||
            recv(fd_, &rep, sizeof rep, 0) != static_cast<ssize_t>(sizeof rep))
            return r;
        r.exited = rep.exited != 0;
        r.status = rep.status;
        r.seconds = rep.seconds;
        r.maxRssKb = rep.maxRssKb;
        r.cpuSeconds = rep.cpuSeconds;
        r.outBytes = rep.outBytes;
        r.outLines = rep.outLines;
        rep.err[sizeof rep.err - 1] = '\0';
        r.err = rep.err;
        return r;
    }

  private:
    struct Reply {
        int exited;
        int status;
        double seconds;
        long maxRssKb;
        double cpuSeconds;
        std::uint64_t outBytes;
        std::uint64_t outLines;
        char err[404];
    };

    static void serve(int fd) {
        std::vector<char> buf(1 << 16);
        for (;;) {
            const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0)
                return;
            std::vector<std::string> words;
            std::string word;
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[static_cast<std::size_t>(i)] == '\0') {
                    words.push_back(word);
                    word.clear();
                } else {
                    word += buf[static_cast<std::size_t>(i)];
                }
            }
            words.push_back(word);
            Reply rep{};
            if (words.size() >= 3) {
                const ChildRun r = runVqshow(
                    words[1], words[2], std::vector<std::string>(words.begin() + 3, words.end()),
                    words[0] == "1");
                rep.exited = r.exited ? 1 : 0;
                rep.status = r.status;
                rep.seconds = r.seconds;
                rep.maxRssKb = r.maxRssKb;
                rep.cpuSeconds = r.cpuSeconds;
                rep.outBytes = r.outBytes;
                rep.outLines = r.outLines;
                std::snprintf(rep.err, sizeof rep.err, "%s", r.err.c_str());
            }
            if (send(fd, &rep, sizeof rep, MSG_NOSIGNAL) < 0)
                return;
        }
    }

    int fd_ = -1;
    pid_t pid_ = -1;
};

int connectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the connection to its end, appending to sink when it is open;
// returns the bytes read, or -1 on an error or past the deadline.
std::int64_t drain(int fd, int sink) {
    std::vector<char> buf(1 << 16);
    std::int64_t total = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kRunSeconds);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int rc = poll(&p, 1, 200);
        if (rc < 0 || Clock::now() > deadline)
            return -1;
        if (rc == 0)
            continue;
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0)
            return -1;
        if (n == 0)
            return total;
        if (sink >= 0) {
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(sink, buf.data() + done, static_cast<size_t>(n - done));
                if (w <= 0)
                    return -1;
                done += w;
            }
        }
        total += n;
    }
}

// Asks the streaming master for its classic reply as vqshow does (a request
// of opcode 2; the master reads no more of it) and saves every byte of the
// reply to capturePath (nothing when it is empty).  The master closes after the last packet once
// this side has shut down its writing half.  Returns the bytes read, -1 on error.
std::int64_t captureMasterReply(int port, const std::string &capturePath, double *seconds) {
    const int sink = capturePath.empty() ? -1
                                         : open(capturePath.c_str(),
                                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (sink < 0 && !capturePath.empty())
        return -1;
    const Clock::time_point t0 = Clock::now();
    const int fd = connectLoopback(port);
    std::int64_t got = -1;
    if (fd >= 0) {
        ZQVHeader hdr{};
        initZQVHeader(&hdr);
        hdr.opcode = fakes::QHB_JOB_QUERY;
        char buf[ZQV_HDR_SIZE_ENHANCED] = {};
        const int len = getHdrSize_();
        if (encodeHdrToBuf_(buf, &hdr) &&
            send(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL) == len &&
            shutdown(fd, SHUT_WR) == 0)
            got = drain(fd, sink);
        close(fd);
    }
    *seconds = secondsSince(t0);
    if (sink >= 0)
        close(sink);
    return got;
}

// The loopback floor: a server thread sends the saved reply bytes from the
// page cache and closes; this side reads them to the end.  Returns the bytes
// read, -1 on error.
std::int64_t replayOverLoopback(const std::string &capturePath, double *seconds) {
    const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lfd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof a;
    if (bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(lfd, 1) != 0 ||
        getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &alen) != 0) {
        close(lfd);
        return -1;
    }
    std::thread server([lfd, capturePath] {
        pollfd p{lfd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            return;
        const int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        const int in = open(capturePath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat sb {};
        if (c >= 0 && in >= 0 && fstat(in, &sb) == 0) {
            off_t off = 0;
            while (off < sb.st_size) {
                if (sendfile(c, in, &off, static_cast<size_t>(sb.st_size - off)) <= 0)
                    break;
            }
        }
        if (in >= 0)
            close(in);
        if (c >= 0)
            close(c);
    });
    const Clock::time_point t0 = Clock::now();
    const int fd = connectLoopback(ntohs(a.sin_port));
    const std::int64_t got = fd >= 0 ? drain(fd, -1) : -1;
    *seconds = secondsSince(t0);
    if (fd >= 0)
        close(fd);
    server.join();
    close(lfd);
    return got;
}

// The loopback floor of a reply that was not saved: as many bytes, from a
// file of zeros in the page cache.  Returns the bytes read, -1 on error.
std::int64_t replaySizeOverLoopback(const std::string &path, std::int64_t bytes, double *seconds) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    std::vector<char> block(1 << 16, '\0');
    bool ok = true;
    for (std::int64_t left = bytes; ok && left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 16));
        ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
        left -= static_cast<std::int64_t>(n);
    }
    close(fd);
    const std::int64_t got = ok ? replayOverLoopback(path, seconds) : -1;
    std::error_code ec;
    fs::remove(path, ec);
    return got;
}

// The output floor: writes bytes to /dev/null in blocks of the size stdio
// uses for it.  Returns the seconds taken.
double writeToDevNull(std::uint64_t bytes) {
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::vector<char> block(4096, 'x');
    const Clock::time_point t0 = Clock::now();
    for (std::uint64_t left = bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n))
            break;
        left -= n;
    }
    const double s = secondsSince(t0);
    close(fd);
    return s;
}

// Where vqshow is built beside this program: <build>/bench/.. /cmd/vqshow/vqshow.
std::string vqshowBesideMe() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "cmd/vqshow/vqshow";
    return (self.parent_path().parent_path() / "cmd" / "vqshow" / "vqshow").string();
}

// The custom columns of the -o and -json runs.
constexpr const char *kTenColumns =
    "jobid stat user queue job_name from_host exec_host submit_time proj_name cpu_used";

// The -o and -json runs are made up to this size by default.
constexpr std::int64_t kColumnRunsUpTo = 100000;

struct Mode {
    const char *name;
    std::vector<std::string> args;
    bool selective = false;    // takes the selected-field query
    std::int64_t maxJobs = 0;  // run only up to this size (0: every size)
};

struct Figures {
    std::int64_t jobs = 0;
    std::vector<long> rssKb;              // per mode, 0 when not run
    std::vector<std::uint64_t> outBytes;  // per mode
};

// A configuration folder pointing vqshow at the two daemons.
void writeConf(const std::string &dir, int hxdPort, int masterPort, bool classicOnly) {
    fs::create_directories(dir);
    std::ofstream out(dir + "/zqv.conf");
    out << "ZQV_CONFDIR=" << dir << "\nZQV_SERVERDIR=" << dir
        << "\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=" << dir << "\nZQV_HXD_PORT=" << hxdPort
        << "\nZAN_HXD_PORT=" << hxdPort << "\nZJQ_QHB_PORT=" << masterPort
        << "\nZQV_SERVER_HOSTS=127.0.0.1\nZQV_API_CONNTIMEOUT=5\nZQV_API_RECVTIMEOUT=60\n";
    // The plain listing would take the selected-field query by default; this
    // keeps it on the classic path, which the short and wide lists are
    // measured on.
    if (classicOnly)
        out << "ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME=Y\n";
}

// Runs the listings at one size; false when a run failed.
bool benchOneSize(const Launcher &launcher, const std::string &bin, std::int64_t n,
                  const std::vector<Mode> &modes, Figures *fig) {
    fig->jobs = n;
    fig->rssKb.assign(modes.size(), 0);
    fig->outBytes.assign(modes.size(), 0);
    TempFolder dir;
    if (dir.path().empty()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return false;
    }
    const int lifetimeMs = (kRunSeconds * 4 + 60) * 1000;
    fakes::FakeHxd hxd(0, lifetimeMs);
    hxd.setClusterName("bench");
    hxd.setMaster("localhost", hxd.port());
    fakes::serveClusterNames(hxd, {"bench"});
    // The head lists every job ID, as a real master's does.
    fakes::StreamOptions opts;
    opts.headIds = n;
    fakes::streamFieldQuery(&opts);
    fakes::StreamingJobMaster master(n, fakes::syntheticJob, opts, lifetimeMs);
    if (!hxd.ok() || !master.ok()) {
        std::fprintf(stderr, "the test daemons did not start\n");
        return false;
    }
    const std::string classicDir = dir.path() + "/classic";
    const std::string fieldDir = dir.path() + "/field";
    writeConf(classicDir, hxd.port(), master.port(), true);
    writeConf(fieldDir, hxd.port(), master.port(), false);

    std::printf("\nN = %lld jobs\n", static_cast<long long>(n));

    // Floors of the reply: the master's own stream, then the same bytes
    // replayed from the page cache.
    const std::string capture = dir.path() + "/reply";
    double masterSec = 0, captureSec = 0, loopSec = 0;
    const std::int64_t replyBytes = captureMasterReply(master.port(), "", &masterSec);
    const std::int64_t captured = captureMasterReply(master.port(), capture, &captureSec);
    const std::int64_t replayed =
        captured == replyBytes ? replayOverLoopback(capture, &loopSec) : -1;
    std::error_code ec;
    fs::remove(capture, ec);
    if (replyBytes <= 0 || replayed != replyBytes) {
        std::fprintf(stderr, "reading the master's reply failed\n");
        return false;
    }
    std::printf("  reply: %lld bytes (%.0f per job)\n", static_cast<long long>(replyBytes),
                static_cast<double>(replyBytes) / static_cast<double>(n));
    std::printf("  %-34s %10.3f s %12.0f jobs/s\n", "floor: master stream read", masterSec,
                static_cast<double>(n) / masterSec);
    std::printf("  %-34s %10.3f s %12.0f jobs/s\n", "floor: same bytes over loopback", loopSec,
                static_cast<double>(n) / loopSec);

    bool ok = true;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const Mode &mode = modes[m];
        if (mode.maxJobs > 0 && n > mode.maxJobs)
            continue;
        const std::string &conf = mode.selective ? fieldDir : classicDir;
        // The output size, from a run whose output is counted.
        const std::int64_t sentBefore = master.sent();
        const std::int64_t bytesBefore = master.bytesSent();
        const ChildRun counted = launcher.run(bin, conf, mode.args, true);
        const std::int64_t sentCounted = master.sent() - sentBefore;
        const std::int64_t modeReplyBytes = master.bytesSent() - bytesBefore;
        const ChildRun run = launcher.run(bin, conf, mode.args, false);
        const std::int64_t sentRun = master.sent() - sentBefore - sentCounted;
        if (!counted.exited || counted.status != 0 || !run.exited || run.status != 0 ||
            sentCounted != n || sentRun != n) {
            std::fprintf(stderr,
                         "  %s failed: status %d/%d, records sent %lld/%lld of %lld\n  %s\n",
                         mode.name, counted.status, run.status, static_cast<long long>(sentCounted),
                         static_cast<long long>(sentRun), static_cast<long long>(n),
                         (run.err.empty() ? counted.err : run.err).c_str());
            ok = false;
            continue;
        }
        if (!run.err.empty())
            std::printf("  %s wrote to standard error: %s\n", mode.name, run.err.c_str());
        // The selected-field reply differs from the classic one measured
        // above: its own size and loopback floor.
        if (mode.selective) {
            double sec = 0;
            const std::int64_t got =
                replaySizeOverLoopback(dir.path() + "/reply", modeReplyBytes, &sec);
            std::printf("  %s: reply of %lld bytes (%.0f per job)\n", mode.name,
                        static_cast<long long>(modeReplyBytes),
                        static_cast<double>(modeReplyBytes) / static_cast<double>(n));
            if (got == modeReplyBytes)
                std::printf("  %-34s %10.3f s %12.0f jobs/s\n", "  floor: its bytes over loopback",
                            sec, static_cast<double>(n) / sec);
        }
        const double writeSec = writeToDevNull(counted.outBytes);
        fig->rssKb[m] = run.maxRssKb;
        fig->outBytes[m] = counted.outBytes;
        std::printf("  %-34s %10.3f s %12.0f jobs/s  peak RSS %7ld KB (%.1f bytes/job)\n",
                    mode.name, run.seconds, static_cast<double>(n) / run.seconds, run.maxRssKb,
                    static_cast<double>(run.maxRssKb) * 1024.0 / static_cast<double>(n));
        // vqshow's own cost, apart from waiting for the master.
        std::printf("  %-34s %10.3f s %12.0f jobs/s\n", "  CPU time of vqshow", run.cpuSeconds,
                    static_cast<double>(n) / run.cpuSeconds);
        std::printf("  %-34s %10.3f s   (%llu bytes, %llu lines; counted run %.3f s)\n",
                    "  floor: same output to /dev/null", writeSec,
                    static_cast<unsigned long long>(counted.outBytes),
                    static_cast<unsigned long long>(counted.outLines), counted.seconds);
    }
    // What the held JSON document costs: the -json run's peak beyond the -o
    // run's, which reads and formats the same records.
    for (std::size_t j = 0; j < modes.size(); ++j) {
        if (std::find(modes[j].args.begin(), modes[j].args.end(), "-json") == modes[j].args.end())
            continue;
        for (std::size_t t = 0; t < modes.size(); ++t) {
            if (t == j || !modes[t].selective || fig->rssKb[t] == 0 || fig->rssKb[j] == 0 ||
                std::find(modes[t].args.begin(), modes[t].args.end(), "-json") !=
                    modes[t].args.end())
                continue;
            std::printf(
                "  held JSON document (%s peak less %s peak): %.1f bytes/job; "
                "its printed text %.1f bytes/job\n",
                modes[j].name, modes[t].name,
                static_cast<double>(fig->rssKb[j] - fig->rssKb[t]) * 1024.0 /
                    static_cast<double>(n),
                static_cast<double>(fig->outBytes[j]) / static_cast<double>(n));
            break;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    std::string bin;
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--vqshow" && i + 1 < argc) {
            bin = argv[++i];
            continue;
        }
        char *end = nullptr;
        const long long n = std::strtoll(a.c_str(), &end, 10);
        if (end == a.c_str() || *end != '\0' || n <= 0 || n > 100000000) {
            std::fprintf(stderr, "usage: %s [--vqshow PATH] [N ...]\n", argv[0]);
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {100000, 1000000};
    if (bin.empty())
        bin = vqshowBesideMe();
    if (access(bin.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "%s: no vqshow program at %s (give --vqshow PATH)\n", argv[0],
                     bin.c_str());
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they are measured
    Launcher launcher;
    if (!launcher.start()) {
        std::fprintf(stderr, "%s: cannot start the launcher process\n", argv[0]);
        return 2;
    }

    const std::vector<Mode> modes = {
        {"vqshow -X -a", {"-X", "-a"}},
        {"vqshow -X -w -a", {"-X", "-w", "-a"}},
        {"vqshow -X -o COLUMNS -a", {"-X", "-o", kTenColumns, "-a"}, true, kColumnRunsUpTo},
        {"vqshow -X -json -o COLUMNS -a",
         {"-X", "-json", "-o", kTenColumns, "-a"},
         true,
         kColumnRunsUpTo}};
    std::printf("vqshow: %s\n", bin.c_str());
    std::printf("COLUMNS: \"%s\" (runs up to N = %lld)\n", kTenColumns,
                static_cast<long long>(kColumnRunsUpTo));
    std::printf("bench process RSS before the runs: %ld KB\n", selfRssKb());

    std::vector<Figures> all;
    bool ok = true;
    for (std::int64_t n : sizes) {
        Figures f;
        ok = benchOneSize(launcher, bin, n, modes, &f) && ok;
        all.push_back(f);
    }
    std::printf("bench process RSS after the runs: %ld KB\n", selfRssKb());

    if (all.size() >= 2) {
        const Figures &lo = *std::min_element(all.begin(), all.end(),
                                              [](auto &a, auto &b) { return a.jobs < b.jobs; });
        const Figures &hi = *std::max_element(all.begin(), all.end(),
                                              [](auto &a, auto &b) { return a.jobs < b.jobs; });
        if (hi.jobs > lo.jobs) {
            std::printf(
                "\nPeak RSS growth per job from N=%lld to N=%lld "
                "(a job ID is 8 bytes):\n",
                static_cast<long long>(lo.jobs), static_cast<long long>(hi.jobs));
            for (std::size_t m = 0; m < modes.size(); ++m) {
                if (lo.rssKb.size() <= m || hi.rssKb.size() <= m || lo.rssKb[m] == 0 ||
                    hi.rssKb[m] == 0)
                    continue;
                std::printf("  %-20s %8.1f bytes/job (%ld KB -> %ld KB)\n", modes[m].name,
                            static_cast<double>(hi.rssKb[m] - lo.rssKb[m]) * 1024.0 /
                                static_cast<double>(hi.jobs - lo.jobs),
                            lo.rssKb[m], hi.rssKb[m]);
            }
        }
    }
    return ok ? 0 : 1;
}
