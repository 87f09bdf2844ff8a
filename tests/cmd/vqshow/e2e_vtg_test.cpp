// End-to-end runs of the built vqshow against the analytics service of the
// sample cluster: what the service receives for the energy and storage-I/O
// figures over the kept plain channel and over HTTPS, and what is printed.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/http_service.h"

namespace {

using e2e::RunResult;
using e2e::runVqshow;
using e2e::SampleCluster;
using fakes::HttpRequest;

constexpr char kEnergyPath[] = "/tarnwell/ws/vantage/api/10.1/vqshow";
constexpr char kIoPath[] = "/tarnwell/ws/vantage/api/10.1/vqshow/io";

// A parsed request body.
struct RequestJson {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root;
    explicit RequestJson(const std::string &text) : root(cJSON_Parse(text.c_str()), cJSON_Delete) {}
    const cJSON *at(std::initializer_list<const char *> path) const {
        const cJSON *j = root.get();
        for (const char *k : path) j = j ? cJSON_GetObjectItemCaseSensitive(j, k) : nullptr;
        return j;
    }
    // The one job object of the request.
    const cJSON *job(const char *req) const {
        const cJSON *jobs = at({req, "jobs"});
        return cJSON_GetArraySize(jobs) == 1 ? cJSON_GetArrayItem(jobs, 0) : nullptr;
    }
};

std::string text(const cJSON *j, const char *key) {
    const char *s = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(j, key));
    return s != nullptr ? s : "<none>";
}

double number(const cJSON *j, const char *key) {
    const cJSON *n = cJSON_GetObjectItemCaseSensitive(j, key);
    return cJSON_IsNumber(n) ? cJSON_GetNumberValue(n) : -1;
}

// The blank-separated strings of an array member.
std::string strings(const cJSON *j, const char *key) {
    std::string out;
    const cJSON *item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(j, key)) {
        const char *s = cJSON_GetStringValue(item);
        out += (out.empty() ? "" : " ") + std::string(s != nullptr ? s : "<not text>");
    }
    return out;
}

class VqshowAnalytics : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cluster.ok());
        cluster.writeConf();
    }

    // vqshow -l for the jobs with the analytics settings.
    RunResult longDisplay(const std::vector<std::string> &jobs, const std::string &functions,
                          const std::string &servers, bool withCa = true) {
        std::vector<std::string> args{"-l", "-X", "-u", "all"};
        args.insert(args.end(), jobs.begin(), jobs.end());
        std::vector<std::string> env{"ZQV_QUERY_VTG_FUNCTIONS=" + functions,
                                     "ZQV_QUERY_VTG_SERVERS=" + cluster.expand(servers)};
        if (withCa)
            env.push_back(cluster.expand("SSL_CERT_FILE=<TLS_CA>"));
        return runVqshow(dir.path(), args, env);
    }

    TempDir dir;
    SampleCluster cluster{dir.path()};
};

TEST_F(VqshowAnalytics, EnergyOverTheChannel) {
    const RunResult r = longDisplay({"1252"}, "energy", "nohost 127.0.0.1:<VTG_PORT>");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\n ENERGY USAGE:\n 7200000.00 Joule/ 2.0000 kWh\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("HVFSIO DATA:"), std::string::npos);

    const std::vector<HttpRequest> seen = cluster.analytics().requests();
    ASSERT_EQ(seen.size(), 1u);
    const HttpRequest &req = seen[0];
    EXPECT_EQ(req.line, "POST /tarnwell/ws/vantage/api/10.1/vqshow HTTP/1.1");
    EXPECT_EQ(req.header("User-Agent"), "zqv vqshow <0.1>");
    EXPECT_EQ(req.header("Host"), "127.0.0.1:" + std::to_string(cluster.analytics().port()));
    EXPECT_EQ(req.header("Accept"), "*/*");
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_EQ(req.header("Content-Length"), std::to_string(req.body.size()));

    const RequestJson body(req.body);
    ASSERT_NE(body.root, nullptr) << req.body;
    EXPECT_EQ(text(body.at({"reqEnergy"}), "cluster"), "sample");
    const cJSON *job = body.job("reqEnergy");
    ASSERT_NE(job, nullptr) << req.body;
    EXPECT_EQ(text(job, "job_id"), "1252");
    EXPECT_EQ(strings(job, "host_name"), "hostd hoste");
    EXPECT_EQ(number(job, "start_time"), 1700100360);
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(job, "end_time"), nullptr) << "a running job";
    // Members in their fixed order.
    const std::string &b = req.body;
    EXPECT_LT(b.find("\"cluster\""), b.find("\"jobs\""));
    EXPECT_LT(b.find("\"job_id\""), b.find("\"host_name\""));
    EXPECT_LT(b.find("\"host_name\""), b.find("\"start_time\""));
    EXPECT_TRUE(cluster.analyticsTls().requests().empty());
}

TEST_F(VqshowAnalytics, StorageIoOverTheChannel) {
    const RunResult r = longDisplay({"1252"}, "hvfsio", "nohost 127.0.0.1:<VTG_PORT>");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n HVFSIO DATA:\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ENERGY USAGE:"), std::string::npos);

    const std::vector<HttpRequest> seen = cluster.analytics().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].line, "POST /tarnwell/ws/vantage/api/10.1/vqshow/io HTTP/1.1");
    EXPECT_EQ(seen[0].header("User-Agent"), "zqv vqshow <0.1>");
    const RequestJson body(seen[0].body);
    EXPECT_EQ(text(body.at({"reqIO"}), "cluster"), "sample");
    EXPECT_EQ(strings(body.at({"reqIO"}), "type"), "hvfs");
    const cJSON *job = body.job("reqIO");
    ASSERT_NE(job, nullptr) << seen[0].body;
    EXPECT_EQ(text(job, "job_id"), "1252");
    // Submitted 30 seconds past a whole minute: sent as that minute.
    EXPECT_EQ(number(job, "submit_time_utc"), 1700100300);
}

// Every figure of a listing goes over the one kept connection, each reply
// arriving in pieces; a job the service has no figures for is refused and
// the listing goes on.
TEST_F(VqshowAnalytics, ListingKeepsOneConnection) {
    const RunResult r = longDisplay({"1252", "1253", "1254"}, "all", "nohost 127.0.0.1:<VTG_PORT>");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<HttpRequest> seen = cluster.analytics().requests();
    struct Want {
        const char *path;
        const char *member;
        const char *job;
    } want[] = {
        {kEnergyPath, "reqEnergy", "1252"},
        {kIoPath, "reqIO", "1252"},
        {kEnergyPath, "reqEnergy", "1253"},
        {kEnergyPath, "reqEnergy", "1254"},
    };
    ASSERT_EQ(seen.size(), std::size(want));
    for (std::size_t i = 0; i < seen.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].path, want[i].path);
        EXPECT_EQ(text(RequestJson(seen[i].body).job(want[i].member), "job_id"), want[i].job);
        EXPECT_EQ(seen[i].conn, 0);
    }
    EXPECT_EQ(cluster.analytics().connections(), 1);
    // A finished job's request carries its end time.
    EXPECT_EQ(number(RequestJson(seen[2].body).job("reqEnergy"), "end_time"),
              1700100360 + 10 + 3600);
    EXPECT_NE(r.out.find(" 7200000.00 Joule/ 2.0000 kWh\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 1800000.50 Joule/ 0.5000 kWh\n"), std::string::npos) << r.out;
    // Job 1254's section, the last one, has no figures.
    const std::size_t last = r.out.find("Job <1254>");
    ASSERT_NE(last, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ENERGY USAGE:", last), std::string::npos);
}

TEST_F(VqshowAnalytics, FiguresOverHttps) {
    const RunResult r = longDisplay({"1252"}, "all", "nohost https://127.0.0.1:<VTGS_PORT>");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\n ENERGY USAGE:\n 7200000.00 Joule/ 2.0000 kWh\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n HVFSIO DATA:\n"), std::string::npos) << r.out;

    const std::vector<HttpRequest> seen = cluster.analyticsTls().requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, kEnergyPath);
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(text(RequestJson(seen[0].body).job("reqEnergy"), "job_id"), "1252");
    EXPECT_EQ(seen[1].path, kIoPath);
    EXPECT_EQ(text(RequestJson(seen[1].body).job("reqIO"), "job_id"), "1252");
    EXPECT_TRUE(cluster.analytics().requests().empty());
}

// A service whose certificate does not verify is not sent the request.
TEST_F(VqshowAnalytics, HttpsServiceMustVerify) {
    const RunResult r =
        longDisplay({"1252"}, "energy", "https://127.0.0.1:<VTGS_PORT>", /*withCa=*/false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("ENERGY USAGE:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Job <1252>"), std::string::npos) << r.out;
    EXPECT_TRUE(cluster.analyticsTls().requests().empty());
}

// A service that drops the connection during a request is asked nothing
// more in the run; the listing still ends well (the printed texts are in
// the case long_energy_dropped).
TEST_F(VqshowAnalytics, DroppedConnectionEndsTheQuestionsNotTheListing) {
    const RunResult r = longDisplay({"1251", "1252"}, "all", "nohost 127.0.0.1:<VTG_PORT>");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Job <1252>"), std::string::npos) << r.out;
    const std::vector<HttpRequest> seen = cluster.analytics().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(text(RequestJson(seen[0].body).job("reqEnergy"), "job_id"), "1251");
    EXPECT_EQ(cluster.analytics().connections(), 1);
}

}  // namespace
