// The analytics figures of a job: the energy and storage-I/O requests over
// the plain channel and over HTTPS, their replies, the long display of the
// energy figures, the channel's reopening, and a service that goes away.
#include "cmd/vqshow/output/vtg_figures.h"

#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/comm/channel.h"
#include "baselib/conf/params.h"
#include "baselib/conf/resources.h"
#include "batchlib/client/vantage_conn.h"
#include "batchlib/events/event_service.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/analytics_http.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/long_format.h"
#include "tests/cmd/vqshow/output/cluster_info_reply.h"
#include "tests/cmd/vqshow/output/long_display_env.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/http_service.h"
#include "winlib/qwz_errno.h"

namespace {

// 2026-12-15 10:00:00 UTC.
constexpr std::int64_t FIGURES_T0 = 1797328800;

// ---- A keep-alive HTTP service on 127.0.0.1 answering from a script ----

struct Seen {
    int conn;          // 0 for the first connection accepted
    // Ends with the CRLF of the last header; the blank line after it is cut off.
    std::string head;  // request line and headers
    std::string body;
};

// What the service sends back: the pieces with a pause between them, then
// the connection closed when asked (no pieces and close: dropped unanswered).
struct Answer {
    std::vector<std::string> pieces;
    bool close = false;
};

// The length is counted from the body, so the client can find the end of the reply on a connection
// that stays open. Lines in extra must bring their own CRLF, as "Connection: Close\r\n" does. With
// status 200 and body "{}" the text is "HTTP/1.1 200 X\r\nContent-Length: 2\r\n\r\n{}".
std::string reply(int status, const std::string &body, const std::string &extra = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One thread accepts and serves one connection at a time, so a second client waits in the listen
// queue until the first connection ends. The script runs on that thread. Variables it captures by
// reference must be declared before the service, so that the destructor joins the thread while
// they still exist.
class ScriptedHttp {
  public:
    using Script = std::function<Answer(const Seen &)>;

    explicit ScriptedHttp(Script script) : script_(std::move(script)) {
        // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
        // tells which. If any of the calls in the condition fails, port_ stays 0.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), len) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        // Started last: fd_ and port_ are set by now and do not change while the thread runs, so
        // they need no lock.
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedHttp() {
        // The loops look at stop_ between polls of 50 ms, so the join is short when the thread is
        // idle. The listening socket is closed only after the join, when the thread can no longer
        // use it.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    int connections() const { return conns_; }
    // Gives a copy, since the thread may append at the same time. A request is recorded before it
    // is answered, so a caller that has its reply will find the request here.
    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

  private:
    // True also when the peer has closed: poll reports that as well, and the recv that follows
    // returns 0. False after 10 seconds without input or once stop_ is set.
    bool wait(int fd) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }
    void run() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            // Counted on accept, before any request is read, so connections() also includes a
            // client that has sent nothing.
            const int conn = conns_++;
            serve(c, conn);
            ::close(c);
        }
    }
    // Answers requests on one connection until it is closed by either side.
    void serve(int c, int conn) {
        // Lives as long as the connection: bytes read beyond one request stay here as the start of
        // the next.
        std::string in;
        char buf[8192];
        while (true) {
            std::size_t end;
            // The whole buffer is searched again after each read, so a blank line split between
            // two reads is still found.
            while ((end = in.find("\r\n\r\n")) == std::string::npos) {
                if (!wait(c))
                    return;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                in.append(buf, static_cast<std::size_t>(n));
            }
            // end + 2 keeps the CRLF of the last header. For "POST / HTTP/1.1\r\nA: b\r\n\r\n" end
            // is 21 and the head is the first 23 characters.
            Seen s{conn, in.substr(0, end + 2), ""};
            std::size_t length = 0;
            // Header names may come in any case. 15 is the length of "Content-Length:", and
            // strtoul skips the space after it. Without the header the length stays 0 and the body
            // is empty.
            const char *cl = strcasestr(s.head.c_str(), "Content-Length:");
            if (cl != nullptr)
                length = std::strtoul(cl + 15, nullptr, 10);
            // Removes the head with its whole blank line, so that the size of the buffer can be
            // compared directly with the body's length below.
            in.erase(0, end + 4);
            while (in.size() < length) {
                if (!wait(c))
                    return;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                in.append(buf, static_cast<std::size_t>(n));
            }
            s.body = in.substr(0, length);
            in.erase(0, length);
            {
                // Held only for the append, so seen() does not have to wait for the script or for
                // the pauses between the pieces.
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(s);
            }
            const Answer a = script_(s);
            // The pause comes before each piece but the first, so that the client is likely to get
            // them in separate reads. MSG_NOSIGNAL keeps a client that has already gone from
            // ending the test process with SIGPIPE.
            for (std::size_t i = 0; i < a.pieces.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                (void)!::send(c, a.pieces[i].data(), a.pieces[i].size(), MSG_NOSIGNAL);
            }
            if (a.close)
                return;
        }
    }

    Script script_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> conns_{0};
    // Mutable so that the const seen() can lock it.
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::thread thread_;
};

// 7200000 joules are 2 kWh (3600000 joules each), the value the long display is checked for.
const char kEnergyReply[] = R"({"respEnergy":{"jobs":[{"job_id":"1234","total_energy":7200000}]}})";

// Two job elements: every pool listed is kept and counted.
const char kIoReply[] = R"({"respIO":{"jobs":[
  {"hvfs":[{"storage_pool":"p1","total_read_bytes":100,"total_write_bytes":10,
            "last_read_iops":1,"last_write_iops":2,"last_read_bps":3,"last_write_bps":4,
            "last_read_tpo":5,"last_write_tpo":6},
           {"storage_pool":"p2","total_read_bytes":200,"total_write_bytes":20}]},
  {"hvfs":[{"STORAGE_POOL":"p3","Total_Read_Bytes":400,"total_write_bytes":40}]}]}})";

// A 200 reply in one piece; the connection stays open for the next request.
Answer ok(const std::string &body) {
    return {{reply(200, body)}, false};
}

// The JSON object at the end of a request (its body), parsed.
struct FiguresJson {
    // Null when the text is not JSON. The object owns the tree, so pointers from at() and job()
    // are good only while it lives.
    cJSON *root = nullptr;
    explicit FiguresJson(const std::string &text) : root(cJSON_Parse(text.c_str())) {}
    ~FiguresJson() { cJSON_Delete(root); }
    // Follows the keys down from the root and gives null from the first missing one on, also when
    // the root itself is null.
    cJSON *at(std::initializer_list<const char *> path) const {
        cJSON *j = root;
        for (const char *k : path) j = j ? cJSON_GetObjectItemCaseSensitive(j, k) : nullptr;
        return j;
    }
    // The first element of the "jobs" array under the given request name, or null when there is
    // none.
    cJSON *job(const char *req) const { return cJSON_GetArrayItem(at({req, "jobs"}), 0); }
};

// The channel, the request count, the gone flag and the last request's body and address are
// globals, not members, so TearDown has to put them back or one test would start with the state of
// another.
class VtgFiguresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(env.start("vtgfig"));

        // Submitted 59 seconds past a full minute and started on the next one: the storage
        // request's rounding down to the minute shows in the first value.
        env.baseJob(job, JOB_STAT_RUN, FIGURES_T0 + 59, FIGURES_T0 + 60);
        // Three forms of host name: with a domain, with a cluster, and with both. Requests must
        // carry only "hostB", "hostC" and "h".
        hosts[0] = text("hostB.example.com");
        hosts[1] = text("hostC@clus2");
        hosts[2] = text("h.d@c");
        // The job points at the fixture's own array, so a test that replaces hosts[0] changes the
        // job too.
        job.exHosts = hosts;
        job.numExHosts = 3;
    }

    void TearDown() override {
        // Only values from 0 up are open channels; -1 stands for no connection and -2 for HTTPS,
        // and neither has anything to close.
        if (vtgChannel >= 0)
            chanClose_(vtgChannel);
        vtgChannel = -1;
        vtgServiceGone = 0;
        vtgIoRequestCount = 0;
        // Each freed pointer is also set to null, so that the next test neither reads nor frees it
        // again.
        std::free(vtgRequestBody);
        vtgRequestBody = nullptr;
        std::free(vtgRequestUrl);
        vtgRequestUrl = nullptr;
        std::free(batchParams[BT_ZQV_QUERY_VTG_SERVERS].value);
        batchParams[BT_ZQV_QUERY_VTG_SERVERS].value = nullptr;
        std::free(batchParams[BT_ZQV_QUERY_VTG_FUNCTIONS].value);
        batchParams[BT_ZQV_QUERY_VTG_FUNCTIONS].value = nullptr;
        // Set only by the HTTPS fixture, whose TearDown relies on this one to remove it.
        unsetenv("SSL_CERT_FILE");
        freeIdValueList(&job.submit.submitExt);
        env.stop();
    }

    // Stores a heap copy, because the old value is passed to free here and in TearDown. The row
    // must therefore hold null or a malloc'ed string beforehand.
    static void setBatch(int row, const std::string &value) {
        std::free(batchParams[row].value);
        batchParams[row].value = strdup(value.c_str());
    }
    char *text(const std::string &s) { return env.text(s); }

    // Connects as the command's start-up does: the channel, or HTTPS (-2)
    // for a server given with "https://".
    void connect(const std::string &servers) {
        setBatch(BT_ZQV_QUERY_VTG_SERVERS, servers);
        // Fills in host, port and url, which the tests then hand to each request.
        vtgChannel = connectVantageServer(host, &port, url);
        ASSERT_GE(vtgChannel, 0);
        // With HTTPS the address in url is kept and the opened channel is given up for the marker
        // -2; with a plain server the channel is kept and url is emptied.
        if (std::strstr(url, "https://") != nullptr) {
            chanClose_(vtgChannel);
            vtgChannel = -2;
        } else {
            url[0] = '\0';
        }
    }
    void connectTo(const ScriptedHttp &svc) {
        connect("nohost 127.0.0.1:" + std::to_string(svc.port()));
    }

    LongDisplayEnv env;
    char *hosts[3] = {};
    jobInfoRec job{};
    char host[1025] = "";
    char url[4096] = "";
    int port = 0;
};

TEST_F(VtgFiguresTest, EnergyOverTheChannelAndItsLongDisplay) {
    ScriptedHttp svc([](const Seen &) { return ok(kEnergyReply); });
    // Checked only through hasQueryVtgFunction: the other tests leave this parameter unset and
    // still get their figures.
    setBatch(BT_ZQV_QUERY_VTG_FUNCTIONS, "energy");
    ASSERT_EQ(hasQueryVtgFunction("energy"), 1);
    connectTo(svc);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, svc.port());

    jobEnergyInfo *info = getJobEnergy(&job, host, port, url);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->job_id, "1234");
    EXPECT_DOUBLE_EQ(info->total_energy, 7200000.0);

    const std::vector<Seen> seen = svc.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The head is compared as a whole, which fixes the order and spelling of the headers as well
    // as their values.
    const std::string expectHead =
        "POST /tarnwell/ws/vantage/api/10.1/vqshow HTTP/1.1\r\n"
        "Accept: */*\r\nHost: 127.0.0.1:" +
        std::to_string(svc.port()) +
        "\r\nUser-Agent: zqv vqshow <0.1>\r\n"
        "Content-Type: application/json\r\nContent-Length: " +
        std::to_string(seen[0].body.size()) + "\r\n";
    EXPECT_EQ(seen[0].head, expectHead);

    const FiguresJson body(seen[0].body);
    ASSERT_NE(body.root, nullptr) << seen[0].body;
    EXPECT_STREQ(cJSON_GetStringValue(body.at({"reqEnergy", "cluster"})), "fakeclus");
    cJSON *j = body.job("reqEnergy");
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j, "job_id")), "1234");
    cJSON *names = cJSON_GetObjectItem(j, "host_name");
    ASSERT_EQ(cJSON_GetArraySize(names), 3);
    // Names are cut at the first "." or "@": "hostB.example.com" gives "hostB" and "h.d@c" gives
    // "h".
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetArrayItem(names, 0)), "hostB");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetArrayItem(names, 1)), "hostC");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetArrayItem(names, 2)), "h");
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(j, "start_time")), FIGURES_T0 + 60);
    // Sent although the job's status is still running; it is a zero end time, as in the next test,
    // that leaves the member out.
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(j, "end_time")), FIGURES_T0 + 120);
    // The members go in their fixed order.
    const std::string &b = seen[0].body;
    // Lookups by key do not show the order, so the positions in the raw text are compared.
    EXPECT_LT(b.find("\"cluster\""), b.find("\"jobs\""));
    EXPECT_LT(b.find("\"job_id\""), b.find("\"host_name\""));
    EXPECT_LT(b.find("\"host_name\""), b.find("\"start_time\""));
    EXPECT_LT(b.find("\"start_time\""), b.find("\"end_time\""));

    job.status = JOB_STAT_DONE;
    // The long display takes the energy figures from this global. It is cleared again before info
    // is freed, so it never points at freed memory.
    currentJobEnergy = info;
    testing::internal::CaptureStdout();
    prtJobLongFormat(&job, nullptr, -1.0f, 0, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    currentJobEnergy = nullptr;
    std::free(info);
    EXPECT_NE(out.find("\n ENERGY USAGE:\n 7200000.00 Joule/ 2.0000 kWh\n"), std::string::npos)
        << out;
}

TEST_F(VtgFiguresTest, EnergyRequestsFollowTheJob) {
    ScriptedHttp svc([](const Seen &) { return ok(kEnergyReply); });
    connectTo(svc);

    // A job that has not started gets no request.
    job.startTime = 0;
    EXPECT_EQ(getJobEnergy(&job, host, port, url), nullptr);
    // The connection is open at this point, but no request has gone over it.
    EXPECT_EQ(svc.seen().size(), 0u);
    EXPECT_EQ(getJobEnergy(nullptr, host, port, url), nullptr);

    // A running array element: no end time, the index in the id.
    job.startTime = FIGURES_T0 + 60;
    job.endTime = 0;
    // The array index sits in the upper 32 bits and the job number in the lower ones: index 3 and
    // job 1234 make 12884903122, sent as "1234[3]".
    job.jobId = (std::int64_t{3} << 32) | 1234;
    hosts[0] = text("a@b.c");
    job.numExHosts = 1;
    jobEnergyInfo *info = getJobEnergy(&job, host, port, url);
    ASSERT_NE(info, nullptr);
    std::free(info);
    ASSERT_EQ(svc.seen().size(), 1u);
    const FiguresJson body(svc.seen()[0].body);
    cJSON *j = body.job("reqEnergy");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j, "job_id")), "1234[3]");
    EXPECT_EQ(cJSON_GetObjectItem(j, "end_time"), nullptr);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetArrayItem(cJSON_GetObjectItem(j, "host_name"), 0)),
                 "a");

    // No usable connection: nothing is asked.
    chanClose_(vtgChannel);
    // Set by hand after the close, so that TearDown does not close the same channel twice.
    vtgChannel = -1;
    EXPECT_EQ(getJobEnergy(&job, host, port, url), nullptr);
    EXPECT_EQ(svc.seen().size(), 1u);
}

TEST_F(VtgFiguresTest, RepliesWithoutFiguresKeepTheRunGoing) {
    struct Case {
        const char *name;
        std::string reply;
    } cases[] = {
        {"status 404", reply(404, "{}")},
        {"status 500", reply(500, kEnergyReply)},
        {"no Content-Length", "HTTP/1.1 200 OK\r\n\r\n"},
        {"not JSON", reply(200, "<html>")},
        {"no respEnergy", reply(200, R"({"respIO":{"jobs":[]}})")},
        {"no jobs", reply(200, R"({"respEnergy":{}})")},
    };
    // Even values pick the case next / 2, odd ones the good reply: 0 is the first case, 1 a good
    // reply, 2 the second case. It is raised only after a call has returned, since the script
    // reads it during the call.
    std::size_t next = 0;
    ScriptedHttp svc([&](const Seen &s) {
        // Each request gets the case's answer; the one after it a good reply.
        return Answer{{s.body.find("reqEnergy") != std::string::npos && next % 2 == 0
                           ? cases[next / 2].reply
                           : reply(200, kEnergyReply)},
                      false};
    });
    connectTo(svc);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 500 reply carries valid figures, so there the status alone must be enough to refuse
        // it.
        EXPECT_EQ(getJobEnergy(&job, host, port, url), nullptr);
        next++;
        // A good request after each bad one shows that nothing of the refused reply is left on the
        // channel to be taken for the next.
        jobEnergyInfo *info = getJobEnergy(&job, host, port, url);
        next++;
        ASSERT_NE(info, nullptr);
        EXPECT_DOUBLE_EQ(info->total_energy, 7200000.0);
        std::free(info);
    }
    // All twelve requests went over one connection: none of these replies makes the client
    // reconnect.
    EXPECT_EQ(svc.connections(), 1);
}

TEST_F(VtgFiguresTest, StorageIoKeepsEveryListedPool) {
    // The reply comes in three pieces.
    ScriptedHttp svc([](const Seen &) {
        // The head takes 39 bytes, so the cut at 50 falls 11 bytes into the body. The client has
        // to keep reading until Content-Length is reached.
        const std::string r = reply(200, kIoReply);
        return Answer{{r.substr(0, 50), r.substr(50, 200), r.substr(250)}, false};
    });
    connectTo(svc);
    jobIOInfo *io = getJobStorageIO(&job, host, &port, url);
    ASSERT_NE(io, nullptr);
    // The pools of both job elements end up in one array, in the order of the reply.
    ASSERT_EQ(io->numPools, 3);
    EXPECT_STREQ(io->pools[0].storage_pool, "p1");
    EXPECT_STREQ(io->pools[1].storage_pool, "p2");
    // This pool's key is written "STORAGE_POOL" in the reply, so keys must match whatever their
    // case.
    EXPECT_STREQ(io->pools[2].storage_pool, "p3");
    // Totals over the three pools: 100 + 200 + 400 read and 10 + 20 + 40 written.
    EXPECT_DOUBLE_EQ(io->total_read_bytes, 700);
    EXPECT_DOUBLE_EQ(io->total_write_bytes, 70);
    const jobIOPool &p = io->pools[0];
    EXPECT_DOUBLE_EQ(p.last_read_iops, 1);
    EXPECT_DOUBLE_EQ(p.last_write_iops, 2);
    EXPECT_DOUBLE_EQ(p.last_read_bps, 3);
    EXPECT_DOUBLE_EQ(p.last_write_bps, 4);
    EXPECT_DOUBLE_EQ(p.last_read_tpo, 5);
    EXPECT_DOUBLE_EQ(p.last_write_tpo, 6);
    // The reply has no last_* values for p2, and missing ones read as 0.
    EXPECT_DOUBLE_EQ(io->pools[1].last_read_iops, 0);
    freeJobIOInfo(io);

    const std::vector<Seen> seen = svc.seen();
    ASSERT_EQ(seen.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests how the head begins.
    EXPECT_EQ(seen[0].head.rfind("POST /tarnwell/ws/vantage/api/10.1/vqshow/io HTTP/1.1\r\n", 0),
              0u);
    const FiguresJson body(seen[0].body);
    EXPECT_STREQ(cJSON_GetStringValue(body.at({"reqIO", "cluster"})), "fakeclus");
    cJSON *type = body.at({"reqIO", "type"});
    ASSERT_EQ(cJSON_GetArraySize(type), 1);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetArrayItem(type, 0)), "hvfs");
    cJSON *j = body.job("reqIO");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(j, "job_id")), "1234");
    // 59 seconds past a minute goes as that minute.
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(j, "submit_time_utc")), FIGURES_T0);
    EXPECT_EQ(vtgIoRequestCount, 1);
}

TEST_F(VtgFiguresTest, StorageIoRepliesWithoutFigures) {
    const char *bodies[] = {R"({"respEnergy":{"jobs":[]}})", R"({"respIO":{}})", "[1,"};
    int i = 0;
    ScriptedHttp svc([&](const Seen &) { return ok(bodies[i++ % 3]); });
    connectTo(svc);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(getJobStorageIO(&job, host, &port, url), nullptr);
    // Even the JSON that breaks off leaves the channel in use, as the HTTP reply around it was
    // complete.
    EXPECT_EQ(svc.connections(), 1);
    // Requests count whether or not their reply holds figures.
    EXPECT_EQ(vtgIoRequestCount, 3);
    // A job element without pools gives figures with none.
    bodies[0] = R"({"respIO":{"jobs":[{"other":1}]}})";
    i = 0;
    jobIOInfo *io = getJobStorageIO(&job, host, &port, url);
    ASSERT_NE(io, nullptr);
    // Not the same as the null results above: the caller gets a structure it must free, with a
    // null pool array.
    EXPECT_EQ(io->numPools, 0);
    EXPECT_EQ(io->pools, nullptr);
    freeJobIOInfo(io);
}

TEST_F(VtgFiguresTest, ChannelIsReopenedAfterTwoHundredRequests) {
    ScriptedHttp svc([](const Seen &) { return ok(kIoReply); });
    connectTo(svc);
    for (int i = 0; i < 201; ++i) {
        jobIOInfo *io = getJobStorageIO(&job, host, &port, url);
        ASSERT_NE(io, nullptr) << i;
        freeJobIOInfo(io);
    }
    // 201 requests still fit on the first connection; it is the next one that moves to a new one.
    EXPECT_EQ(svc.connections(), 1);
    jobIOInfo *io = getJobStorageIO(&job, host, &port, url);
    ASSERT_NE(io, nullptr);
    freeJobIOInfo(io);
    const std::vector<Seen> seen = svc.seen();
    ASSERT_EQ(seen.size(), 202u);
    // Indexes start at 0: seen[200] is the 201st request, the last on the old connection, and
    // seen[201] the first on the new one.
    EXPECT_EQ(seen[200].conn, 0);
    EXPECT_EQ(seen[201].conn, 1);
    // The count starts afresh with the new connection and has only the last request in it.
    EXPECT_EQ(vtgIoRequestCount, 1);
    EXPECT_GE(vtgChannel, 0);
}

TEST_F(VtgFiguresTest, RefusedReplyThatClosesReopensAtOnce) {
    int n = 0;
    ScriptedHttp svc([&](const Seen &) {
        // Only the first request is refused, with a header that announces the close and then the
        // close itself.
        if (n++ == 0)
            return Answer{{reply(503, "", "Connection: Close\r\n")}, true};
        return ok(kIoReply);
    });
    connectTo(svc);
    EXPECT_EQ(getJobStorageIO(&job, host, &port, url), nullptr);
    // The call gives no figures but has already opened a new channel before it returns.
    EXPECT_GE(vtgChannel, 0);
    // The service counts the reconnect once it accepts it.
    for (int i = 0; i < 200 && svc.connections() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A connect can succeed from the listen queue before the thread accepts it, hence the wait
    // above of up to 200 times 10 ms, or 2 seconds.
    EXPECT_EQ(svc.connections(), 2);
    EXPECT_EQ(vtgIoRequestCount, 1);
    jobIOInfo *io = getJobStorageIO(&job, host, &port, url);
    ASSERT_NE(io, nullptr);
    freeJobIOInfo(io);
    EXPECT_EQ(svc.seen().back().conn, 1);
}

// A service that drops the connection in the middle of a request is said
// so once; the rest of the listing goes on without asking it again.
TEST_F(VtgFiguresTest, DroppedConnectionStopsTheFiguresNotTheRun) {
    struct Case {
        const char *name;
        bool io;
        const char *message;
    } cases[] = {
        {"energy", false, "readBlockFromVTG the connection is closed by Vantage\n"},
        {"storage I/O", true, "readBlockFromVTG_ the connection is closed by Vantage\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttp svc([](const Seen &) { return Answer{{}, true}; });
        // The flag outlives a case, so it is cleared before the next one, and connectTo then
        // replaces the channel value -1 that the case before left.
        vtgServiceGone = 0;
        connectTo(svc);
        testing::internal::CaptureStderr();
        // The two calls return different pointer types; the casts give the expression one type,
        // and the result is only compared with null.
        void *first = c.io ? static_cast<void *>(getJobStorageIO(&job, host, &port, url))
                           : static_cast<void *>(getJobEnergy(&job, host, port, url));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, nullptr);
        // Compared as a whole, so the message must appear once with nothing beside it. The two
        // texts differ only in the underscore after the function's name.
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(vtgChannel, -1);
        // Whichever kind of request met the drop, both kinds are now skipped: the service has
        // still seen one request and one connection.
        EXPECT_EQ(getJobEnergy(&job, host, port, url), nullptr);
        EXPECT_EQ(getJobStorageIO(&job, host, &port, url), nullptr);
        EXPECT_EQ(svc.seen().size(), 1u);
        EXPECT_EQ(svc.connections(), 1);
    }
}

// Runs the same job against a TLS service. The base fixture is set up first and also torn down
// first, so the globals are reset while the service still exists.
class VtgHttpsTest : public VtgFiguresTest {
  protected:
    void SetUp() override {
        VtgFiguresTest::SetUp();
        svc = std::make_unique<fakes::HttpService>(fakes::HttpService::Scheme::Https);
        ASSERT_TRUE(svc->listening());
        // OpenSSL reads its trusted certificates from this file, so the client can verify the
        // service's certificate. It must be set before the first HTTPS request.
        setenv("SSL_CERT_FILE", fakes::HttpService::caBundlePath().c_str(), 1);
    }
    void TearDown() override {
        VtgFiguresTest::TearDown();
        svc.reset();
    }
    std::unique_ptr<fakes::HttpService> svc;
};

TEST_F(VtgHttpsTest, FiguresThroughTheWebClient) {
    // The request address is the server's text followed by the path.
    fakes::HttpResponse energy;
    energy.body = kEnergyReply;
    svc->setRoute("/base/tarnwell/ws/vantage/api/10.1/vqshow", energy);
    fakes::HttpResponse io;
    io.body = kIoReply;
    svc->setRoute("/base/tarnwell/ws/vantage/api/10.1/vqshow/io", io);
    // The extra "/base" shows that a path in the server's text is kept in front of the request
    // path.
    connect(svc->baseUrl() + "/base");
    ASSERT_EQ(vtgChannel, -2);

    jobEnergyInfo *e = getJobEnergy(&job, host, port, url);
    ASSERT_NE(e, nullptr);
    EXPECT_DOUBLE_EQ(e->total_energy, 7200000.0);
    std::free(e);
    // Copied into strings, because the pointers are globals that a later request could free or
    // replace.
    const std::string energyBody = vtgRequestBody;
    const std::string energyUrl = vtgRequestUrl;
    EXPECT_EQ(energyUrl, svc->baseUrl() + "/base/tarnwell/ws/vantage/api/10.1/vqshow");

    // The I/O exchange leaves the job's energy request as it was.
    jobIOInfo *figs = getJobStorageIO(&job, host, &port, url);
    ASSERT_NE(figs, nullptr);
    EXPECT_EQ(figs->numPools, 3);
    freeJobIOInfo(figs);
    EXPECT_EQ(std::string(vtgRequestBody), energyBody);
    EXPECT_EQ(std::string(vtgRequestUrl), energyUrl);
    EXPECT_EQ(vtgChannel, -2);

    // In order of arrival: the energy request first, then the storage one.
    const std::vector<fakes::HttpRequest> reqs = svc->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "POST");
    const FiguresJson body(reqs[0].body);
    EXPECT_STREQ(cJSON_GetStringValue(body.at({"reqEnergy", "cluster"})), "fakeclus");
    const FiguresJson ioBody(reqs[1].body);
    EXPECT_NE(ioBody.at({"reqIO", "type"}), nullptr);
}

TEST_F(VtgHttpsTest, RefusedAnswerGivesNoFigures) {
    fakes::HttpResponse refused;
    refused.status = 500;
    refused.body = kEnergyReply;
    // Only the energy path has a route, so the storage request below is refused for a different
    // reason.
    svc->setRoute("/tarnwell/ws/vantage/api/10.1/vqshow", refused);
    connect(svc->baseUrl());
    ASSERT_EQ(vtgChannel, -2);
    EXPECT_EQ(getJobEnergy(&job, host, port, url), nullptr);
    EXPECT_EQ(getJobStorageIO(&job, host, &port, url), nullptr);  // 404
    // A refusal over HTTPS leaves the connection marker alone, unlike a dropped channel, which
    // sets it to -1.
    EXPECT_EQ(vtgChannel, -2);
    // Both requests reached the service, so the refused first one did not hold back the second.
    EXPECT_EQ(svc->requests().size(), 2u);
}

}  // namespace
