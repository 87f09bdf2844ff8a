// End-to-end runs of vqshow on long replies: the listing is decoded and
// printed by the one process (no child process is forked while it runs), on
// a whole reply, on replies that break or carry a record that does not
// decode part-way through, and on a reply with a record of several
// megabytes among the rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batchlib/records/job_info.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/test_paths.h"

// A namespace of its own: the sanitizer build compiles the test sources in
// batches, where these names would meet those of the other listings' tests.
namespace long_listing {
namespace {

// A reply long enough that the channel reads it ahead on its thread.
constexpr std::int64_t kJobs = 22000;
constexpr const char *kColumns =
    "jobid stat user queue job_name from_host exec_host submit_time proj_name cpu_used";

// The most forked child processes that a process started by the calling
// thread had at once, sampled every millisecond from /proc while the watch
// lives.
class ForkWatch {
  public:
    ForkWatch() : tid_(gettid()), thread_([this] { sample(); }) {}
    ~ForkWatch() { stop(); }
    ForkWatch(const ForkWatch &) = delete;
    ForkWatch &operator=(const ForkWatch &) = delete;

    int stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return most_;
    }

  private:
    static std::vector<pid_t> childrenOf(pid_t pid, pid_t tid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                         "/children");
        std::vector<pid_t> out;
        for (pid_t child; in >> child;) out.push_back(child);
        return out;
    }

    // Whether the process signals its parent when it ends, as a fork does;
    // the leak checker's tracer of the sanitizer build is a clone that does
    // not (field 38 of its stat line, the exit signal, is 0).
    static bool forked(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        // Read through the stream's guarded input: a process that ends
        // meanwhile fails the read, which only leaves the line empty.
        std::string stat;
        std::getline(in, stat);
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos)
            return false;
        std::istringstream fields(stat.substr(end + 1));
        std::string field;
        for (int n = 3; fields >> field; n++) {
            if (n == 38)
                return field == std::to_string(SIGCHLD);
        }
        return false;
    }

    void sample() {
        const pid_t self = getpid();
        while (!stop_) {
            for (pid_t child : childrenOf(self, tid_)) {
                const std::vector<pid_t> grandchildren = childrenOf(child, child);
                const auto n = std::count_if(grandchildren.begin(), grandchildren.end(), forked);
                most_ = std::max(most_, static_cast<int>(n));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const pid_t tid_;
    std::atomic<bool> stop_{false};
    int most_ = 0;
    std::thread thread_;
};

// The test daemons: the load-information daemon naming the cluster, and a
// streaming master serving the synthetic jobs (or those of make) on the
// selected-field query.
class LongCluster {
  public:
    LongCluster(const std::string &dir, fakes::StreamOptions opts,
                std::function<fakes::SampleJob(std::int64_t)> make = fakes::syntheticJob)
        : hxd_(0, 120000), master_(kJobs, std::move(make), std::move(opts)) {
        hxd_.setClusterName("long");
        hxd_.setMaster("localhost", hxd_.port());
        fakes::serveClusterNames(hxd_, {"long"});
        e2e::writeClusterConf(dir, hxd_.port(), master_.port());
    }
    bool ok() const { return hxd_.ok() && master_.ok(); }

  private:
    fakes::FakeHxd hxd_;
    fakes::StreamingJobMaster master_;
};

fakes::StreamOptions fieldAnswer() {
    fakes::StreamOptions opts;
    opts.headIds = kJobs;
    fakes::streamFieldQuery(&opts);
    return opts;
}

// The selected-field answer with the body of record `index` replaced by as
// many bytes that do not decode.
fakes::StreamOptions withGarbledRecord(std::int64_t index) {
    fakes::StreamOptions opts = fieldAnswer();
    opts.streamedQuery = [inner = opts.streamedQuery, index](const fakes::QhbSeen &seen,
                                                             const std::vector<std::int64_t> &ids,
                                                             fakes::StreamedAnswer *answer) {
        if (!inner(seen, ids, answer))
            return false;
        answer->record = [record = answer->record, index](const fakes::SampleJob &job) {
            std::string body = record(job);
            if (job.jobNumber == fakes::syntheticJob(index).jobNumber)
                body.assign(body.size(), '\xff');
            return body;
        };
        return true;
    };
    return opts;
}

// Runs vqshow as e2e::runVqshow does, with standard output on outFd and
// standard error in errPath; the wait status (killed after 60 seconds).
int runWithOutput(const std::string &dir, const std::vector<std::string> &args, int outFd,
                  const std::string &errPath) {
    std::vector<std::string> envText = {"PATH=/usr/bin:/bin",
                                        "TZ=UTC",
                                        "LC_ALL=C",
                                        "ZQV_ENVDIR=" + dir,
                                        "ZQV_REGISTRY_DIR=" + dir + "/registry",
                                        "SYSTEMROOT=" + dir};
    std::vector<std::string> argText = {"vqshow"};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char *> envp, argv;
    for (std::string &e : envText) envp.push_back(e.data());
    for (std::string &a : argText) argv.push_back(a.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);
    const std::string bin = binaryPath("cmd/vqshow/vqshow");
    const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (errFd < 0 || nullFd < 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        signal(SIGPIPE, SIG_DFL);
        execve(bin.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(errFd);
    close(nullFd);
    int status = -1;
    for (int waited = 0; pid > 0 && waited < 60000; waited++) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return -1;
}

// One run of the listing, and the most child processes it forked at once.
struct ListingRun {
    e2e::RunResult result;
    int forks = 0;
};

ListingRun runOnce(const std::string &dir, const std::vector<std::string> &args) {
    ListingRun r;
    ForkWatch watch;
    r.result = e2e::runVqshow(dir, args, {});
    r.forks = watch.stop();
    return r;
}

// Whether a line of the default listing begins with the job number.
bool listsJob(const std::string &out, int jobNumber) {
    const std::string start = std::to_string(jobNumber) + " ";
    for (const std::string &line : e2e::lines(out)) {
        if (line.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

struct Listing {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const Listing &l, std::ostream *os) {
    *os << l.name;
}

const Listing kListings[] = {
    {"default", {"-a"}},
    {"wide", {"-w", "-a"}},
    {"ten columns", {"-X", "-o", kColumns, "-a"}},
    {"ten columns without header", {"-o", kColumns, "-noheader", "-a"}},
    {"columns with widths and a delimiter",
     {"-o", "jobid:10 stat user:-8 queue job_name:12 exec_host submit_time delimiter=','", "-a"}},
    {"ten columns as JSON", {"-X", "-json", "-o", kColumns, "-a"}},
};

class LongListingWhole : public ::testing::TestWithParam<Listing> {};

TEST_P(LongListingWhole, ListsEveryRecordInOneProcess) {
    const Listing &l = GetParam();
    TempDir dir;
    LongCluster cluster(dir.path(), fieldAnswer());
    ASSERT_TRUE(cluster.ok());
    const ListingRun r = runOnce(dir.path(), l.args);
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.result.err, "");
    EXPECT_GE(e2e::lines(r.result.out).size(), static_cast<std::size_t>(kJobs));
    EXPECT_NE(r.result.out.find(std::to_string(fakes::syntheticJob(kJobs - 1).jobNumber)),
              std::string::npos);
    EXPECT_EQ(r.forks, 0) << "the listing forked";
}

INSTANTIATE_TEST_SUITE_P(Listings, LongListingWhole, ::testing::ValuesIn(kListings),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// A reply that fails at record `at`: the records before it are listed, then
// the error.
struct Failure {
    const char *name;
    std::int64_t at;
    fakes::StreamOptions (*answer)(std::int64_t at);
    const char *err;
};

void PrintTo(const Failure &f, std::ostream *os) {
    *os << f.name;
}

// A reply that ends before its last byte is a connection the master closed.
const char kClosedError[] =
    "Failed in an ZQV library call: Failed in sending/receiving a message: Connection reset by "
    "peer\n";

const Failure kFailures[] = {
    {"connection_closed_before_a_record", 16001,
     [](std::int64_t at) {
         fakes::StreamOptions opts = fieldAnswer();
         opts.cutAfter = at;
         return opts;
     },
     kClosedError},
    {"record_cut_to_half", 17003,
     [](std::int64_t at) {
         fakes::StreamOptions opts = fieldAnswer();
         opts.shortRecord = at;
         return opts;
     },
     kClosedError},
    {"record_that_does_not_decode", 13500, withGarbledRecord, "XDR encode/decode error\n"},
};

class LongListingFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(LongListingFailure, ListsTheRecordsBeforeTheFailureThenItsError) {
    const Failure &f = GetParam();
    TempDir dir;
    LongCluster cluster(dir.path(), f.answer(f.at));
    ASSERT_TRUE(cluster.ok());
    const ListingRun r = runOnce(dir.path(), {"-a"});
    EXPECT_EQ(r.result.status, 255);
    EXPECT_EQ(r.result.err, f.err);
    // Every record before the failing one, and none after it.
    EXPECT_GE(e2e::lines(r.result.out).size(), static_cast<std::size_t>(f.at));
    EXPECT_TRUE(listsJob(r.result.out, fakes::syntheticJob(f.at - 1).jobNumber));
    EXPECT_FALSE(listsJob(r.result.out, fakes::syntheticJob(f.at).jobNumber));
    EXPECT_EQ(r.forks, 0) << "the listing forked";
}

INSTANTIATE_TEST_SUITE_P(Failures, LongListingFailure, ::testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// The listing written to a file, to a file opened to append (after what it
// held) and through a pipe prints the same bytes; to a full disk it prints
// nothing else and ends as the listing does, and into a pipe whose reader
// has gone it ends by SIGPIPE.
TEST(LongListing, OutputToFilesAndPipesAndFailedWrites) {
    TempDir dir;
    LongCluster cluster(dir.path(), fieldAnswer());
    ASSERT_TRUE(cluster.ok());
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-a"}, {"-X", "-json", "-o", kColumns, "-a"}}) {
        SCOPED_TRACE(args.back());
        const e2e::RunResult piped = e2e::runVqshow(dir.path(), args, {});
        ASSERT_EQ(piped.status, 0) << piped.err;
        const std::string errPath = dir.path() + "/stderr";
        const std::string outPath = dir.path() + "/stdout";
        int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        int status = runWithOutput(dir.path(), args, fd, errPath);
        close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(e2e::readFile(outPath) == piped.out) << "to a file";

        fd = open(outPath.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        status = runWithOutput(dir.path(), args, fd, errPath);
        close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(e2e::readFile(outPath) == piped.out + piped.out) << "appended";

        fd = open("/dev/full", O_WRONLY);
        ASSERT_GE(fd, 0);
        status = runWithOutput(dir.path(), args, fd, errPath);
        close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(e2e::readFile(errPath), "");

        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        close(fds[0]);
        status = runWithOutput(dir.path(), args, fds[1], errPath);
        close(fds[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    }
}

// A record of more than 2 MB (a job on 200,000 slots) after the first
// records: the listing goes on past it.
TEST(LongListing, VeryLargeRecordAmongTheRows) {
    constexpr std::int64_t kLargeAt = 3000;
    TempDir dir;
    LongCluster cluster(dir.path(), fieldAnswer(), [](std::int64_t i) {
        fakes::SampleJob j = fakes::syntheticJob(i);
        if (i == kLargeAt) {
            j.status = JOB_STAT_RUN;
            j.startTime = j.submitTime + 10;
            j.pendReasons.clear();
            j.exHosts.clear();
            for (int s = 0; s < 200000; s++) j.exHosts.push_back("bignode" + std::to_string(s));
        }
        return j;
    });
    ASSERT_TRUE(cluster.ok());
    const ListingRun r = runOnce(dir.path(), {"-w", "-a"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_NE(r.result.out.find("bignode199999"), std::string::npos);
    EXPECT_TRUE(listsJob(r.result.out, fakes::syntheticJob(kJobs - 1).jobNumber));
}

}  // namespace
}  // namespace long_listing
