// End-to-end runs of the built vqshow against the test load-information
// daemon and the test master serving a sample cluster.  Each case is a
// folder under tests/fixtures/vqshow/ holding:
//   args    the command-line words, one per line
//   stdout  the expected standard output (absent: empty)
//   stderr  the expected standard error (absent: empty)
//   status  the expected exit status (absent: 0)
//   env     optional KEY=VALUE lines set for the run
//   conf    optional lines added to zqv.conf
// The time of day in the pending-reason summary's first line reads <TIME>.
//
// SampleCluster.Serve is the demo's daemon: with ZQV_SAMPLE_CLUSTER_DIR set
// it writes a configuration folder there for the sample cluster and serves
// it until the file "stop" appears in that folder or ZQV_SAMPLE_CLUSTER_SECONDS
// (default 300) pass; without the variable it is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batchlib/client/job_info.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/fake_qhb.h"
#include "tests/fakes/test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> readLines(const fs::path &p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The jobs the end-to-end cases see: the common sample cluster and a few
// jobs the displays are checked on.
std::vector<fakes::SampleJob> e2eJobs() {
    std::vector<fakes::SampleJob> jobs;
    for (const fakes::SampleJob &j : fakes::sampleCluster()) {
        if (j.jobNumber != 123)  // 123 is the running job below
            jobs.push_back(j);
    }
    fakes::SampleJob three;  // running on three hosts
    three.jobNumber = 123;
    three.user = "alice";
    three.status = JOB_STAT_RUN;
    three.queue = "normal";
    three.fromHost = "hosta";
    three.exHosts = {"hostc", "hostd", "hoste"};
    three.jobName = "three";
    three.submitTime = 1700000000;
    three.startTime = 1700000100;
    three.numProcessors = 3;
    jobs.push_back(three);
    fakes::SampleJob big;  // a job number wider than its column
    big.jobNumber = 12345678;
    big.user = "bob";
    big.status = JOB_STAT_PEND;
    big.queue = "short";
    big.fromHost = "hostb";
    big.jobName = "big";
    big.submitTime = 1700000200;
    big.pendReasons = {1300};
    jobs.push_back(big);
    return jobs;
}

// The two test daemons with the sample cluster and a configuration folder
// that points vqshow at them.
class SampleCluster {
  public:
    explicit SampleCluster(const std::string &dir, int lifetimeMs = 60000)
        : dir_(dir), hxd_(0, lifetimeMs), qhb_(0, lifetimeMs) {
        hxd_.setClusterName("sample");
        hxd_.setMaster("localhost", hxd_.port());
        fakes::serveClusterNames(hxd_, {"sample"});
        const std::vector<fakes::SampleJob> jobs = e2eJobs();
        fakes::installClassicQuery(qhb_, jobs);
        fakes::installFieldQuery(qhb_, jobs);
        fakes::installSlotSummary(qhb_, jobs);
        fakes::installPairReply(qhb_, fakes::QHB_JOB_SCRIPT_REQ, 0,
                                {{"Content of Job Scipt", "#!/bin/sh\nsleep 100"}});
        fakes::installPairReply(qhb_, fakes::QHB_JOB_ENV_REQ, 0,
                                {{"Prefix of Env Key1", "HOME=/home/alice"},
                                 {"Prefix of Env Key2", "PATH=/usr/bin:/bin"}});
        qhb_.setHandler(fakes::QHB_PEND_SUMMARY_REQ, [](const fakes::QhbSeen &) {
            char slots[] = "Not enough job slot(s); 2 hosts";
            char closed[] = "Queue is closed\n";
            char busy[] = "Host is busy";
            pendReasonSummaryEnt mainReasons[] = {{slots, 0, 5, 0, 0}, {closed, 0, 1, 0, 0}};
            pendReasonSummaryEnt hostReasons[] = {{busy, 0, 0, 3, 0}};
            pendReasonSummary sum{2, mainReasons, 1, hostReasons, 0, nullptr, 0, nullptr};
            return std::vector<fakes::QhbPacket>{{0, fakes::encodePendSummary(sum), 0}};
        });
    }

    bool ok() const { return hxd_.ok() && qhb_.ok(); }

    // zqv.conf of the cluster, with extra lines.
    void writeConf(const std::string &extra = "") const {
        std::ofstream(dir_ + "/zqv.conf")
            << "ZQV_CONFDIR=" << dir_ << "\nZQV_SERVERDIR=" << dir_
            << "\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=" << dir_ << "\nZQV_HXD_PORT=" << hxd_.port()
            << "\nZAN_HXD_PORT=" << hxd_.port() << "\nZJQ_QHB_PORT=" << qhb_.port()
            << "\nZQV_SERVER_HOSTS=127.0.0.1\nZQV_API_CONNTIMEOUT=5\nZQV_API_RECVTIMEOUT=10\n"
            << extra;
    }

    const fakes::FakeQhb &master() const { return qhb_; }

  private:
    std::string dir_;
    fakes::FakeHxd hxd_;
    fakes::FakeQhb qhb_;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs vqshow with a cleared environment pointing at the folder; bounded to
// 30 seconds.
RunResult runVqshow(const std::string &dir, const std::vector<std::string> &args,
                    const std::vector<std::string> &env) {
    RunResult r;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return r;
    const std::string bin = binaryPath("cmd/vqshow/vqshow");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("TZ", "UTC", 1);
        setenv("LC_ALL", "C", 1);
        setenv("ZQV_ENVDIR", dir.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir.c_str(), 1);
        for (const std::string &kv : env) {
            const size_t eq = kv.find('=');
            if (eq != std::string::npos)
                setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
        std::vector<char *> argv{const_cast<char *>("vqshow")};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool outOpen = true, errOpen = true;
    char buf[8192];
    while (outOpen || errOpen) {
        pollfd p[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                       {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        if (poll(p, 2, 200) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                    continue;
                }
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Replaces the time of day that the pending-reason summary prints.
std::string maskTime(std::string text) {
    const std::string lead = "Pending reason summary: published ";
    const size_t at = text.find(lead);
    if (at != std::string::npos) {
        const size_t start = at + lead.size();
        const size_t end = text.find('\n', start);
        text.replace(start, end == std::string::npos ? std::string::npos : end - start, "<TIME>");
    }
    return text;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fixturePath("vqshow"), ec)) {
        if (e.is_directory() && fs::exists(e.path() / "args"))
            names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VqshowEndToEnd, CaseFiles) {
    const std::vector<std::string> names = caseNames();
    ASSERT_FALSE(names.empty()) << "no case folders under " << fixturePath("vqshow");
    TempDir dir;
    SampleCluster cluster(dir.path());
    ASSERT_TRUE(cluster.ok());
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const fs::path folder = fs::path(fixturePath("vqshow")) / name;
        cluster.writeConf(fs::exists(folder / "conf") ? readFile(folder / "conf") : "");
        const RunResult r = runVqshow(
            dir.path(), readLines(folder / "args"),
            fs::exists(folder / "env") ? readLines(folder / "env") : std::vector<std::string>{});
        const std::string wantOut =
            fs::exists(folder / "stdout") ? readFile(folder / "stdout") : std::string();
        const std::string wantErr =
            fs::exists(folder / "stderr") ? readFile(folder / "stderr") : std::string();
        const int wantStatus =
            fs::exists(folder / "status") ? std::atoi(readFile(folder / "status").c_str()) : 0;
        EXPECT_EQ(maskTime(r.out), wantOut);
        EXPECT_EQ(r.err, wantErr);
        EXPECT_EQ(r.status, wantStatus);
    }
}

TEST(SampleCluster, Serve) {
    const char *where = std::getenv("ZQV_SAMPLE_CLUSTER_DIR");
    if (where == nullptr || where[0] == '\0')
        GTEST_SKIP() << "the demo's daemon runs only with ZQV_SAMPLE_CLUSTER_DIR";
    int seconds = 300;
    if (const char *s = std::getenv("ZQV_SAMPLE_CLUSTER_SECONDS"); s != nullptr && std::atoi(s) > 0)
        seconds = std::min(std::atoi(s), 3600);
    const std::string dir = where;
    SampleCluster cluster(dir, (seconds + 5) * 1000);
    ASSERT_TRUE(cluster.ok());
    cluster.writeConf();
    std::ofstream(dir + "/ready") << "ready\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until && !fs::exists(dir + "/stop"))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace
