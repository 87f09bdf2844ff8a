// Benchmark of the job listing: runs the built vqshow against the test
// load-information daemon and the replaying test master, which makes each
// reply of N synthetic jobs once and then sends its bytes as fast as the
// client reads them, so that the elapsed times measure vqshow.  Standard
// output goes to /dev/null.  The paths: "vqshow -X -a" and "vqshow -X -w -a"
// (classic query), "vqshow -u all" and "vqshow -a" (the default
// field-selected query), ten
// custom columns with -X -o and the same columns with -X -json, and, up to
// 10,000 jobs, the long display "vqshow -l -a".
//
// Each path runs five times (--runs K) and the median is shown beside two
// floors measured in the same run, also medians of as many: a plain reader
// reading the same reply bytes from the same master over loopback, and the
// same number of output bytes written to /dev/null; the ratio is vqshow's
// elapsed time over their sum.  With two or more sizes it prints how much the
// peak resident size grew per job between the smallest and the largest, and
// the long display's time per job at each size.  The JSON document is held
// until its job count is known; its size per job is the peak of -json less
// the peak of -o, shown beside its printed text per job.
//
// Usage: bench_vqshow_list [--vqshow PATH] [--runs K] [--cpus A,B] [--path NAME ...] [N ...]
//        (default N: 1000 10000 100000 1000000; --path "vqshow -a" runs only
//        the paths named, each by the name the figures give it; --cpus keeps
//        vqshow and the floors on those processors)
//        bench_vqshow_list --serve SECONDS N
//        (starts the daemons for N jobs and prints the environment for
//        running vqshow against them by hand, e.g. under perf)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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
#include "tests/fakes/replay_master.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bound of one child run and of one floor measurement.
constexpr int kRunSeconds = 900;

// The processors of --cpus: vqshow runs on them (with its receiving
// thread), and so does the floors' reader and writer; empty for any.
cpu_set_t benchCpus;
bool benchCpusSet = false;

// Keeps the calling thread on the --cpus processors for the scope.
class OnBenchCpus {
  public:
    OnBenchCpus() {
        if (benchCpusSet && sched_getaffinity(0, sizeof saved_, &saved_) == 0)
            pinned_ = sched_setaffinity(0, sizeof benchCpus, &benchCpus) == 0;
    }
    ~OnBenchCpus() {
        if (pinned_)
            sched_setaffinity(0, sizeof saved_, &saved_);
    }
    OnBenchCpus(const OnBenchCpus &) = delete;
    OnBenchCpus &operator=(const OnBenchCpus &) = delete;

  private:
    cpu_set_t saved_{};
    bool pinned_ = false;
};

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
        if (benchCpusSet)
            sched_setaffinity(0, sizeof benchCpus, &benchCpus);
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
    // The child's exit is waited for on a pidfd, so the time ends when the
    // child does; without one, wait4 is polled.  Either way a hung child is
    // killed at the deadline.
    if (const int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); pfd >= 0) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            pollfd p{pfd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) > 0)
                break;
        }
        close(pfd);
        // An unreaped child keeps its pid, so this cannot hit another process.
        if (Clock::now() > deadline)
            kill(pid, SIGKILL);
    }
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

// The loopback floor: sends the request to the master as vqshow sent it,
// shuts down the writing half and reads the reply to its end (the master
// closes when the next request does not come).  Returns the bytes read, -1
// on error.
std::int64_t readReplyOverLoopback(int port, const std::string &request, double *seconds) {
    const Clock::time_point t0 = Clock::now();
    const int fd = connectLoopback(port);
    std::int64_t got = -1;
    if (fd >= 0) {
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.size()) &&
            shutdown(fd, SHUT_WR) == 0)
            got = drain(fd, -1);
        close(fd);
    }
    *seconds = secondsSince(t0);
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

// The long display runs up to this size by default.
constexpr std::int64_t kLongRunsUpTo = 10000;

struct Mode {
    const char *name;
    std::vector<std::string> args;
    bool classic = false;      // kept on the classic query by the configuration
    std::int64_t maxJobs = 0;  // run only up to this size (0: every size)
};

// One path at one size: medians of the runs, and of the floors measured
// beside each run.
struct PathFigures {
    bool ran = false;
    double seconds = 0;
    double cpuSeconds = 0;
    long rssKb = 0;  // the largest peak of the runs
    std::int64_t replyBytes = 0;
    std::uint64_t outBytes = 0;
    std::uint64_t outLines = 0;
    double loopSeconds = 0;
    double writeSeconds = 0;
    std::string load;  // load average when the path started

    double floorSeconds() const { return loopSeconds + writeSeconds; }
    double ratio() const { return floorSeconds() > 0 ? seconds / floorSeconds() : 0; }
};

struct Figures {
    std::int64_t jobs = 0;
    std::vector<PathFigures> paths;  // per mode
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 != 0 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// The three load averages of /proc/loadavg.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

bool hasArg(const Mode &m, const char *arg) {
    return std::find(m.args.begin(), m.args.end(), arg) != m.args.end();
}

// A configuration folder pointing vqshow at the two daemons.
void writeConf(const std::string &dir, int hxdPort, int masterPort, bool classicOnly) {
    fs::create_directories(dir);
    std::ofstream out(dir + "/zqv.conf");
    out << "ZQV_CONFDIR=" << dir << "\nZQV_SERVERDIR=" << dir
        << "\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=" << dir << "\nZQV_HXD_PORT=" << hxdPort
        << "\nZAN_HXD_PORT=" << hxdPort << "\nZJQ_QHB_PORT=" << masterPort
        << "\nZQV_SERVER_HOSTS=127.0.0.1\nZQV_API_CONNTIMEOUT=5\nZQV_API_RECVTIMEOUT=600\n";
    // The plain listing would take the selected-field query by default; this
    // keeps it on the classic path, which the short and wide lists are
    // measured on.
    if (classicOnly)
        out << "ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME=Y\n";
}

// True when the master has counted a reply since before.  It counts a reply
// once its last bytes are sent, which on a loaded machine may come a little
// after vqshow, which read them, has ended.
bool masterReplied(const fakes::ReplayMaster &master, std::int64_t before) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (master.replies() == before) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs one path: a first run that makes the master keep the reply and
// counts the output, then the measured runs with the floors beside each.
// False when a run failed.
bool benchOnePath(const Launcher &launcher, const std::string &bin, const std::string &conf,
                  const fakes::ReplayMaster &master, const Mode &mode, int runs, std::int64_t n,
                  PathFigures *fig) {
    fig->load = loadAverage();
    std::int64_t before = master.replies();
    const ChildRun counted = launcher.run(bin, conf, mode.args, true);
    if (!counted.exited || counted.status != 0 || !masterReplied(master, before)) {
        std::fprintf(stderr, "  %s failed: status %d\n  %s\n", mode.name, counted.status,
                     counted.err.c_str());
        return false;
    }
    if (!counted.err.empty())
        std::printf("  %s wrote to standard error: %s\n", mode.name, counted.err.c_str());
    // The job listing is the last query of the run.
    const std::string request = master.lastRequest();
    fig->replyBytes = master.lastReplyBytes();
    fig->outBytes = counted.outBytes;
    fig->outLines = counted.outLines;
    std::vector<double> secs, cpus, loops, writes;
    for (int r = 0; r < runs; ++r) {
        before = master.replies();
        const ChildRun run = launcher.run(bin, conf, mode.args, false);
        if (!run.exited || run.status != 0 || !masterReplied(master, before)) {
            std::fprintf(stderr, "  %s failed: status %d\n  %s\n", mode.name, run.status,
                         run.err.c_str());
            return false;
        }
        secs.push_back(run.seconds);
        cpus.push_back(run.cpuSeconds);
        fig->rssKb = std::max(fig->rssKb, run.maxRssKb);
        double loopSec = 0;
        OnBenchCpus pinned;
        if (readReplyOverLoopback(master.port(), request, &loopSec) != fig->replyBytes) {
            std::fprintf(stderr, "  %s: reading its reply over loopback failed\n", mode.name);
            return false;
        }
        loops.push_back(loopSec);
        writes.push_back(writeToDevNull(counted.outBytes));
    }
    fig->seconds = median(secs);
    fig->cpuSeconds = median(cpus);
    fig->loopSeconds = median(loops);
    fig->writeSeconds = median(writes);
    fig->ran = true;
    const double jobs = static_cast<double>(n);
    std::printf("  %-30s %9.3f s %10.0f jobs/s  CPU %8.3f s  peak RSS %7ld KB  (load %s)\n",
                mode.name, fig->seconds, jobs / fig->seconds, fig->cpuSeconds, fig->rssKb,
                fig->load.c_str());
    std::printf(
        "  %-30s reply %.1f MB (%.0f B/job) over loopback %.4f s, output %.1f MB (%llu lines) "
        "to /dev/null %.4f s: ratio %.2f\n",
        "", static_cast<double>(fig->replyBytes) / 1e6, static_cast<double>(fig->replyBytes) / jobs,
        fig->loopSeconds, static_cast<double>(fig->outBytes) / 1e6,
        static_cast<unsigned long long>(fig->outLines), fig->writeSeconds, fig->ratio());
    return true;
}

// Runs the paths at one size; false when a run failed.
bool benchOneSize(const Launcher &launcher, const std::string &bin, std::int64_t n,
                  const std::vector<Mode> &modes, int runs, Figures *fig) {
    fig->jobs = n;
    fig->paths.assign(modes.size(), PathFigures{});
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
    // The replies are kept in files of the temporary folder: a million
    // classic records take 2.6 GB.
    fakes::ReplayMaster master(n, fakes::syntheticJob, opts, dir.path(), lifetimeMs * 4);
    if (!hxd.ok() || !master.ok()) {
        std::fprintf(stderr, "the test daemons did not start\n");
        return false;
    }
    const std::string classicDir = dir.path() + "/classic";
    const std::string fieldDir = dir.path() + "/field";
    writeConf(classicDir, hxd.port(), master.port(), true);
    writeConf(fieldDir, hxd.port(), master.port(), false);

    std::printf("\nN = %lld jobs (load %s)\n", static_cast<long long>(n), loadAverage().c_str());
    bool ok = true;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const Mode &mode = modes[m];
        if (mode.maxJobs > 0 && n > mode.maxJobs)
            continue;
        ok = benchOnePath(launcher, bin, mode.classic ? classicDir : fieldDir, master, mode, runs,
                          n, &fig->paths[m]) &&
             ok;
    }
    // The JSON document beside the -o run, which reads and formats the
    // same records: its time, and what holding it costs.
    for (std::size_t j = 0; j < modes.size(); ++j) {
        if (!hasArg(modes[j], "-json") || !fig->paths[j].ran)
            continue;
        for (std::size_t t = 0; t < modes.size(); ++t) {
            if (t == j || !hasArg(modes[t], "-o") || hasArg(modes[t], "-json") ||
                !fig->paths[t].ran)
                continue;
            const PathFigures &js = fig->paths[j];
            const PathFigures &o = fig->paths[t];
            std::printf("  %s over %s: %.2f times the elapsed time\n", modes[j].name, modes[t].name,
                        js.seconds / o.seconds);
            std::printf(
                "  held JSON document (its peak less the -o peak): %.1f bytes/job; "
                "its printed text %.1f bytes/job\n",
                static_cast<double>(js.rssKb - o.rssKb) * 1024.0 / static_cast<double>(n),
                static_cast<double>(js.outBytes) / static_cast<double>(n));
            break;
        }
    }
    std::printf("  replies made by the streaming master: %d\n", master.recordings());
    return ok;
}

// The figures of every size as one table.
void printTable(const std::vector<Mode> &modes, const std::vector<Figures> &all) {
    std::printf(
        "\n| N | path | elapsed | CPU | peak RSS | reply | loopback floor | output floor | "
        "ratio | load |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Figures &f : all) {
        for (std::size_t m = 0; m < modes.size(); ++m) {
            const PathFigures &p = f.paths[m];
            if (!p.ran)
                continue;
            std::printf(
                "| %lld | `%s` | %.3f s | %.3f s | %ld KB | %.1f MB | %.4f s | %.4f s | %.2f | "
                "%s |\n",
                static_cast<long long>(f.jobs), modes[m].name + 7, p.seconds, p.cpuSeconds, p.rssKb,
                static_cast<double>(p.replyBytes) / 1e6, p.loopSeconds, p.writeSeconds, p.ratio(),
                p.load.c_str());
        }
    }
}

// Peak resident size growth per job between the smallest and the largest
// size each path ran at, and the time per job at each size.
void printGrowth(const std::vector<Mode> &modes, const std::vector<Figures> &all) {
    std::printf(
        "\nPer path, from the smallest to the largest N it ran at (a job ID is 8 bytes):\n");
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const Figures *lo = nullptr;
        const Figures *hi = nullptr;
        std::string perJob;
        for (const Figures &f : all) {
            if (!f.paths[m].ran)
                continue;
            if (lo == nullptr || f.jobs < lo->jobs)
                lo = &f;
            if (hi == nullptr || f.jobs > hi->jobs)
                hi = &f;
            char buf[64];
            std::snprintf(buf, sizeof buf, " %.2f us at %lld;",
                          f.paths[m].seconds * 1e6 / static_cast<double>(f.jobs),
                          static_cast<long long>(f.jobs));
            perJob += buf;
        }
        if (lo == nullptr || hi == nullptr || hi->jobs <= lo->jobs)
            continue;
        std::printf("  %-30s peak RSS %+8.1f bytes/job (%ld KB -> %ld KB); per job:%s\n",
                    modes[m].name,
                    static_cast<double>(hi->paths[m].rssKb - lo->paths[m].rssKb) * 1024.0 /
                        static_cast<double>(hi->jobs - lo->jobs),
                    lo->paths[m].rssKb, hi->paths[m].rssKb, perJob.c_str());
    }
}

// Starts the two daemons for n jobs, prints the environment that points a
// vqshow at them (classic and field-selected configuration), and serves for
// the given seconds, so that vqshow can be run by hand under a profiler.
int serveOnly(std::int64_t n, int seconds) {
    TempFolder dir;
    if (dir.path().empty())
        return 1;
    const int lifetimeMs = seconds * 1000;
    fakes::FakeHxd hxd(0, lifetimeMs);
    hxd.setClusterName("bench");
    hxd.setMaster("localhost", hxd.port());
    fakes::serveClusterNames(hxd, {"bench"});
    fakes::StreamOptions opts;
    opts.headIds = n;
    fakes::streamFieldQuery(&opts);
    fakes::ReplayMaster master(n, fakes::syntheticJob, opts, dir.path(), lifetimeMs);
    if (!hxd.ok() || !master.ok())
        return 1;
    for (const char *kind : {"classic", "field"}) {
        const std::string conf = dir.path() + "/" + kind;
        writeConf(conf, hxd.port(), master.port(), std::strcmp(kind, "classic") == 0);
        std::printf(
            "%s: env -i PATH=/usr/bin:/bin TZ=UTC LC_ALL=C ZQV_ENVDIR=%s "
            "ZQV_REGISTRY_DIR=%s/registry SYSTEMROOT=%s\n",
            kind, conf.c_str(), conf.c_str(), conf.c_str());
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string bin;
    int runs = 5;
    std::vector<std::int64_t> sizes;
    std::vector<std::string> only;  // the paths to run, by name (all when empty)
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--vqshow" && i + 1 < argc) {
            bin = argv[++i];
            continue;
        }
        if (a == "--cpus" && i + 1 < argc) {
            // --cpus A,B,...: the processors of vqshow and the floors.
            CPU_ZERO(&benchCpus);
            std::stringstream list(argv[++i]);
            for (std::string cpu; std::getline(list, cpu, ',');) {
                const int n = std::atoi(cpu.c_str());
                if (n >= 0 && n < CPU_SETSIZE) {
                    CPU_SET(n, &benchCpus);
                    benchCpusSet = true;
                }
            }
            continue;
        }
        if (a == "--path" && i + 1 < argc) {
            only.push_back(argv[++i]);
            continue;
        }
        if (a == "--serve" && i + 2 < argc) {
            // --serve SECONDS N: the daemons only, for runs by hand.
            signal(SIGPIPE, SIG_IGN);
            return serveOnly(std::atoll(argv[i + 2]), std::atoi(argv[i + 1]));
        }
        if (a == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs >= 1 && runs <= 99)
                continue;
        }
        char *end = nullptr;
        const long long n = std::strtoll(a.c_str(), &end, 10);
        if (end == a.c_str() || *end != '\0' || n <= 0 || n > 100000000) {
            std::fprintf(
                stderr,
                "usage: %s [--vqshow PATH] [--runs K] [--cpus A,B] [--path NAME ...] [N ...]\n",
                argv[0]);
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {1000, 10000, 100000, 1000000};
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

    const std::vector<Mode> every = {
        {"vqshow -X -a", {"-X", "-a"}, true},
        {"vqshow -X -w -a", {"-X", "-w", "-a"}, true},
        {"vqshow -u all", {"-u", "all"}},
        {"vqshow -a", {"-a"}},
        {"vqshow -X -o COLUMNS -a", {"-X", "-o", kTenColumns, "-a"}},
        {"vqshow -X -json -o COLUMNS -a", {"-X", "-json", "-o", kTenColumns, "-a"}},
        {"vqshow -l -a", {"-l", "-a"}, false, kLongRunsUpTo}};
    std::vector<Mode> modes;
    for (const Mode &m : every)
        if (only.empty() || std::find(only.begin(), only.end(), m.name) != only.end())
            modes.push_back(m);
    if (modes.empty()) {
        std::fprintf(stderr, "%s: no path of that name (\"vqshow -a\" ...)\n", argv[0]);
        return 2;
    }
    std::printf("vqshow: %s\n", bin.c_str());
    std::printf("COLUMNS: \"%s\"; -l runs up to N = %lld; medians of %d runs\n", kTenColumns,
                static_cast<long long>(kLongRunsUpTo), runs);
    std::printf("bench process RSS before the runs: %ld KB\n", selfRssKb());

    std::vector<Figures> all;
    bool ok = true;
    for (std::int64_t n : sizes) {
        Figures f;
        ok = benchOneSize(launcher, bin, n, modes, runs, &f) && ok;
        all.push_back(f);
    }
    std::printf("bench process RSS after the runs: %ld KB\n", selfRssKb());
    printTable(modes, all);
    if (all.size() >= 2)
        printGrowth(modes, all);
    return ok ? 0 : 1;
}
