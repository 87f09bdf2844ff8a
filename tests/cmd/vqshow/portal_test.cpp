// Portal hand-off against the local HTTP and HTTPS test service: log-on
// files, the command text and its quoting, uploads, the environment block,
// the reply forms and certificates.
#include "cmd/vqshow/portal.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/events/event_service.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/http_service.h"
#include "tests/fakes/test_paths.h"

namespace fs = std::filesystem;
using fakes::HttpService;

namespace {

std::string portalReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string unescape(const std::string &text) {
    int n = 0;
    char *raw = curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &n);
    std::string out(raw, static_cast<std::size_t>(n));
    curl_free(raw);
    return out;
}

// A desktop client's folders under a private directory, logged on to a test
// service, with the current folder and standard input of the test's own.
class PortalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/portaltestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        appData_ = dir_ + "/appdata";
        dcDir_ = dir_ + "/ZQV_Desktop_Client";
        fs::create_directories(appData_ + "/ZQV_Desktop_Client/output");
        fs::create_directories(dcDir_ + "/3rdparty");
        fs::create_directories(dir_ + "/temp");
        fs::create_directories(dir_ + "/work");
        fs::copy_file(HttpService::caBundlePath(), dcDir_ + "/3rdparty/cacert.pem");
        setenv("LOCALAPPDATA", appData_.c_str(), 1);
        setenv("TEMP", (dir_ + "/temp").c_str(), 1);
        setenv("TMPDIR", (dir_ + "/temp").c_str(), 1);
        ASSERT_EQ(chdir((dir_ + "/work").c_str()), 0);
        ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
        char host[64] = "";
        gethostname(host, sizeof host - 1);
        host_ = host;
    }

    void TearDown() override {
        service_.reset();
        fs::remove_all(dir_);
    }

    // Starts the service, logs on to it and answers the execute request.
    void logOn(HttpService::Scheme scheme, const std::string &reply,
               const std::string &token = "BearerABC123") {
        service_ = std::make_unique<HttpService>(scheme);
        ASSERT_TRUE(service_->listening());
        service_->setRoute("/ws/scripts/execute", {200, {}, reply});
        service_->setRoute("/ws/jobfiles/file/upload", {200, {}, "uploaded ok"});
        writeLogOn(service_->baseUrl(), "alice", token);
    }

    void writeLogOn(const std::string &server, const std::string &user, const std::string &token) {
        std::string out = appData_ + "/ZQV_Desktop_Client/output/";
        std::ofstream(out + "server") << server << "\n";
        std::ofstream(out + "user") << user << "\n";
        std::ofstream(out + "token") << token << "\n";
    }

    // Hands argv to the portal; the result, with standard output and error.
    int handOff(std::vector<std::string> args) {
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = call_RUV(static_cast<int>(args.size()), argv.data(), dcDir_.c_str());
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
        return rc;
    }

    std::vector<fakes::HttpRequest> requestsTo(const std::string &path) const {
        std::vector<fakes::HttpRequest> out;
        for (auto &r : service_->requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    // The command text the portal was asked to run.
    std::string sentCommand() const {
        auto reqs = requestsTo("/ws/scripts/execute");
        return reqs.empty() ? "" : unescape(reqs.back().formField("command"));
    }

    std::string dir_, appData_, dcDir_, host_, out_, err_;
    std::unique_ptr<HttpService> service_;
};

const char kNotLoggedOn[] =
    "You are not logged on to TNW Lumora ZQV Launchdeck. Use the ruvlogon command to log on\n";

struct runResult {
    int status = -1;
    std::string out, err;
};

// Runs the built command with only the given environment and standard input
// from /dev/null; killed after 30 seconds.
runResult runCommand(const std::vector<std::string> &args, const std::vector<std::string> &env,
                     const std::string &cwd) {
    const ProgramRun run = runProgram(args[0], args, env, 30, cwd);
    return runResult{run.status, run.out, run.err};
}

}  // namespace

TEST_F(PortalTest, ReplyFormsGiveOutputAndExitCode) {
    struct {
        const char *reply;
        int rc;
        const char *out;
    } cases[] = {
        {"3~done", 3, "done"},
        {"0~JOBID QUEUE\n1 normal\n", 0, "JOBID QUEUE\n1 normal\n"},
        {"{\"message\":\"Job not found\"}", 0, "Job not found\n"},
        {"no exit code here", 0, "no exit code here"},
    };
    for (const auto &c : cases) {
        logOn(HttpService::Scheme::Https, c.reply);
        EXPECT_EQ(handOff({"vqshow", "-l"}), c.rc) << c.reply << " " << err_;
        EXPECT_EQ(out_, c.out);
        EXPECT_EQ(err_, "");
    }
}

TEST_F(PortalTest, ArgumentsAreQuotedForThePortal) {
    logOn(HttpService::Scheme::Https, "0~");
    ASSERT_EQ(handOff({"C:\\ZQV\\bin\\vqshow.exe", "a", "b;c", "d e", "", "x y\\", "f(1)"}), 0)
        << err_;
    EXPECT_EQ(sentCommand(), "cd ~;vqshow a \"b;c\" \"d e\" \"\" \"x y\\\\\" \"f(1)\"  #" + host_);
    auto reqs = requestsTo("/ws/scripts/execute");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].header("Authorization"), "BearerABC123");
    EXPECT_EQ(reqs[0].header("Auth-User"), "alice");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json");
}

TEST_F(PortalTest, CookieTokenWithQuotes) {
    logOn(HttpService::Scheme::Https, "0~", "t&quot;1&quot;");
    ASSERT_EQ(handOff({"vqshow"}), 0) << err_;
    auto reqs = requestsTo("/ws/scripts/execute");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].header("Authorization"), "");
    EXPECT_EQ(reqs[0].header("Cookie"), "tarnwell_token=t#quote#1#quote#");
}

TEST_F(PortalTest, MissingLogOnFilesMeanNotLoggedOn) {
    for (const char *missing : {"server", "user", "token"}) {
        logOn(HttpService::Scheme::Https, "0~");
        fs::remove(appData_ + "/ZQV_Desktop_Client/output/" + missing);
        EXPECT_EQ(handOff({"vqshow"}), -1) << missing;
        EXPECT_EQ(err_, kNotLoggedOn);
        EXPECT_TRUE(service_->requests().empty());
    }
    unsetenv("LOCALAPPDATA");
    EXPECT_EQ(handOff({"vqshow"}), -1);
}

TEST_F(PortalTest, TokenTravelsInTheClearOnlyToThisHost) {
    // Plain HTTP to a loopback address is allowed.
    logOn(HttpService::Scheme::Http, "2~plain");
    EXPECT_EQ(handOff({"vqshow"}), 2) << err_;
    EXPECT_EQ(out_, "plain");
    std::size_t sent = service_->requests().size();

    // Plain HTTP anywhere else sends nothing.
    writeLogOn("http://portal.invalid:8080", "alice", "Bearer secret");
    EXPECT_EQ(handOff({"vqshow"}), -1);
    EXPECT_NE(err_.find("the access token is sent only over HTTPS"), std::string::npos) << err_;
    EXPECT_NE(err_.find(kNotLoggedOn), std::string::npos);
    EXPECT_EQ(service_->requests().size(), sent);
}

TEST_F(PortalTest, ServerCertificateIsVerified) {
    logOn(HttpService::Scheme::Https, "0~");
    // A bundle that does not hold the test authority: the first transfer,
    // the environment block's upload, fails and nothing reaches the service.
    std::ofstream(dcDir_ + "/3rdparty/cacert.pem", std::ios::trunc) << "";
    EXPECT_EQ(handOff({"vqshow"}), 301);
    EXPECT_EQ(err_.rfind("Failed to upload the '", 0), 0u) << err_;
    EXPECT_TRUE(service_->requests().empty());
}

TEST_F(PortalTest, FilesNamedByOptionsAreUploaded) {
    logOn(HttpService::Scheme::Https, "0~");
    std::ofstream("in.txt") << "input data\n";
    std::ofstream("my job.sh") << "#!/bin/sh\n";
    ASSERT_EQ(handOff({"vqshow", "-f", "in.txt > out.txt", "-is", "my job.sh", "-i", "absent.txt",
                       "-hostfile", "'in.txt'"}),
              0)
        << err_;
    std::string cmd = sentCommand();
    std::string prefix = "cd ~/desktopclient/alice_";
    ASSERT_EQ(cmd.compare(0, prefix.size(), prefix), 0) << cmd;
    std::string jobDir = cmd.substr(std::string("cd ~/desktopclient/").size(),
                                    cmd.find(';') - std::string("cd ~/desktopclient/").size());
    EXPECT_EQ(cmd.substr(cmd.find(';') + 1),
              "vqshow -f \"in.txt 0x3e out.txt\" -is \"my job.sh\" -i absent.txt -hostfile "
              "in.txt  #" +
                  host_);

    auto uploads = requestsTo("/ws/jobfiles/file/upload");
    ASSERT_EQ(uploads.size(), 4u);  // three files and the environment block
    EXPECT_EQ(uploads[0].formField("filename"), "in.txt");
    EXPECT_EQ(uploads[0].formField("file"), "input data\n");
    EXPECT_EQ(uploads[0].formField("workdir"), "desktopclient/" + jobDir);
    EXPECT_EQ(uploads[0].header("Authorization"), "BearerABC123");
    EXPECT_EQ(uploads[1].formField("filename"), "my%20job.sh");
    EXPECT_EQ(uploads[2].formField("filename"), "in.txt");
    // The reply files under TEMP are gone.
    EXPECT_TRUE(fs::is_empty(dir_ + "/temp"));
}

TEST_F(PortalTest, BadFileArgumentsStopTheHandOff) {
    logOn(HttpService::Scheme::Https, "0~");
    struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"vqshow", "-f", "in.txt"},
         "Invalid file operation \"\" specification in -f \"in.txt\"\n"},
        {{"vqshow", "-f", " > out"},
         "Invalid file operation \">\" specification in -f \" > out\"\n"},
        {{"vqshow", "-f", "a > b > c"},
         "Invalid file operation \">\" specification in -f \"a > b > c\"\n"},
        {{"vqshow", "-is", "unreadable"}, "Bad file descriptor. Job not submitted\n"},
        {{"vqshow", "-pack", "unreadable"}, "Bad file descriptor. Job not submitted\n"},
    };
    fs::create_directory("unreadable");
    for (const auto &c : cases) {
        EXPECT_EQ(handOff(c.args), -1) << c.args[2];
        EXPECT_EQ(err_, c.err);
    }
    EXPECT_TRUE(requestsTo("/ws/scripts/execute").empty());
}

TEST_F(PortalTest, StandardInputGoesUpAsTempShWithoutTouchingTheUsersFile) {
    logOn(HttpService::Scheme::Https, "0~");
    std::ofstream("temp.sh") << "the user's own file\n";
    std::ofstream(dir_ + "/stdin.txt") << "echo from stdin\n";
    ASSERT_NE(std::freopen((dir_ + "/stdin.txt").c_str(), "r", stdin), nullptr);
    ASSERT_EQ(handOff({"vqshow"}), 0) << err_;

    EXPECT_EQ(portalReadFile("temp.sh"), "the user's own file\n");
    auto uploads = requestsTo("/ws/jobfiles/file/upload");
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(uploads[0].formField("filename"), "temp.sh");
    EXPECT_EQ(uploads[0].formField("file"), "echo from stdin\n");
    std::string cmd = sentCommand();
    EXPECT_NE(cmd.find(";vqshow 0x3c temp.sh #" + host_), std::string::npos) << cmd;
    EXPECT_TRUE(fs::is_empty(dir_ + "/temp"));
}

TEST_F(PortalTest, EnvironmentIsSentOnlyWhenItChanged) {
    logOn(HttpService::Scheme::Https, "0~");
    const std::string server = service_->baseUrl();
    const std::string bundle = dcDir_ + "/3rdparty/cacert.pem";
    const std::string stored = appData_ + "/ZQV_Desktop_Client/output/dc_env_alice_pc1";
    setenv("PORTAL_TEST_VALUE", "one", 1);
    auto sync = [&] {
        return syncDesktopEnv("alice", "pc1", server.c_str(), "Bearer abc", bundle.c_str(), 1);
    };

    ASSERT_EQ(sync(), 0);
    auto uploads = requestsTo("/ws/jobfiles/file/upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].formField("workdir"), "desktopclient/dc_env_dir_alice");
    EXPECT_EQ(uploads[0].formField("filename"), "dc_env_alice_pc1");
    std::string block = uploads[0].formField("file");
    EXPECT_NE(block.find(std::string("PORTAL_TEST_VALUE=one") + '\0'), std::string::npos);
    EXPECT_EQ(portalReadFile(stored), block);

    ASSERT_EQ(sync(), 0);
    EXPECT_EQ(requestsTo("/ws/jobfiles/file/upload").size(), 1u);

    setenv("PORTAL_TEST_VALUE", "two", 1);
    ASSERT_EQ(sync(), 0);
    EXPECT_EQ(requestsTo("/ws/jobfiles/file/upload").size(), 2u);
}

TEST_F(PortalTest, FailedEnvironmentUploadIsRetriedNextTime) {
    logOn(HttpService::Scheme::Https, "0~");
    const std::string bundle = dcDir_ + "/3rdparty/cacert.pem";
    const std::string stored = appData_ + "/ZQV_Desktop_Client/output/dc_env_alice_pc1";
    std::string dead;
    {
        HttpService gone(HttpService::Scheme::Https, 1);
        dead = gone.baseUrl();
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(syncDesktopEnv("alice", "pc1", dead.c_str(), "Bearer abc", bundle.c_str(), 1), 301);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to upload the '" + stored + "' file.\n");
    EXPECT_FALSE(fs::exists(stored));

    const std::string server = service_->baseUrl();
    EXPECT_EQ(syncDesktopEnv("alice", "pc1", server.c_str(), "Bearer abc", bundle.c_str(), 1), 0);
    EXPECT_EQ(requestsTo("/ws/jobfiles/file/upload").size(), 1u);

    // A stored block that cannot be written is reported.
    fs::remove(stored);
    fs::create_directory(stored);
    setenv("PORTAL_TEST_VALUE", "changed", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(syncDesktopEnv("alice", "pc1", server.c_str(), "Bearer abc", bundle.c_str(), 1), 302);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open the '" + stored + "' file.\n");
}

TEST(DesktopClient, FoundOnThePath) {
    struct {
        const char *path;
        int found;
        const char *dir;
    } cases[] = {
        {"C:\\bin;C:\\Apps\\ZQV_Desktop_Client\\bin;D:\\ZQV_Desktop_Client", 1,
         "C:\\Apps\\ZQV_Desktop_Client\\bin"},
        {"/opt/ZQV_Desktop_Client", 1, "/opt/ZQV_Desktop_Client"},
        {"/usr/bin:/bin", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const auto &c : cases) {
        setenv("PATH", c.path, 1);
        char *dir = nullptr;
        EXPECT_EQ(isDesktopClient(&dir), c.found) << c.path;
        if (c.dir != nullptr) {
            ASSERT_NE(dir, nullptr);
            EXPECT_STREQ(dir, c.dir);
        } else {
            EXPECT_EQ(dir, nullptr);
        }
        std::free(dir);
    }
}

TEST(PortalTexts, ReplaceAndUploadNames) {
    struct {
        const char *text, *from, *to, *want;
    } replaces[] = {
        {"a&quot;b&quot;", "&quot;", "#quote#", "a#quote#b#quote#"},
        {"none", "&quot;", "#quote#", "none"},
        {"", "&quot;", "#quote#", ""},
        {"xxxx", "xx", "y", "yy"},
    };
    for (const auto &r : replaces) {
        char *out = str_replace(r.text, r.from, r.to);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, r.want);
        std::free(out);
    }
    // A token far longer than any fixed work buffer.
    std::string big, want;
    for (int i = 0; i < 300; i++) {
        big += "&quot;";
        want += "#quote#";
    }
    char *out = str_replace(big.c_str(), "&quot;", "#quote#");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out, want);
    std::free(out);

    struct {
        const char *path, *want;
    } names[] = {
        {"/home/u/job.sh", "job.sh"},
        {"C:\\work\\in.txt", "in.txt"},
        {"rel/a\\b", "b"},
        {"plain", "plain"},
    };
    for (const auto &n : names) {
        char *name = getUploadName(n.path);
        EXPECT_STREQ(name, n.want);
        std::free(name);
    }
}

TEST_F(PortalTest, CommandExitsWithThePortalsExitCode) {
    logOn(HttpService::Scheme::Https, "3~done");
    std::vector<std::string> env = {"PATH=/usr/bin:/bin;" + dcDir_, "LOCALAPPDATA=" + appData_,
                                    "TEMP=" + dir_ + "/temp", "TMPDIR=" + dir_ + "/temp"};
    const std::string cmd = binaryPath("cmd/vqshow/vqshow");
    runResult r = runCommand({cmd, "-l", "b;c"}, env, dir_ + "/work");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "done");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(sentCommand().find(";vqshow -l \"b;c\"  #"), std::string::npos) << sentCommand();

    fs::remove(appData_ + "/ZQV_Desktop_Client/output/server");
    r = runCommand({cmd, "-l"}, env, dir_ + "/work");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kNotLoggedOn);
}

TEST_F(PortalTest, OverlongCommandTextIsRefused) {
    logOn(HttpService::Scheme::Https, "0~");
    std::string fits(16000, 'a'), tooMuch(16383, 'a');
    EXPECT_EQ(handOff({"vqshow", fits}), 0) << err_;
    EXPECT_EQ(sentCommand().size(),
              std::string("cd ~;vqshow ").size() + fits.size() + 3 + host_.size());
    EXPECT_EQ(handOff({"vqshow", tooMuch}), -1);
    EXPECT_EQ(err_, "The command line is longer than 16383 characters.\n");
    EXPECT_EQ(requestsTo("/ws/scripts/execute").size(), 1u);
}
