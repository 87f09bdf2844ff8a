// Tests of the password-service pipe exchange against a fake service.
#include "winlib/password_pipe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A service that answers one request on the pipe socket at path.
class FakeService {
  public:
    FakeService(const std::string &path, std::string reply) : reply_(std::move(reply)) {
        fs::create_directories(fs::path(path).parent_path());
        fd_ = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0) << path;
        EXPECT_EQ(listen(fd_, 4), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeService() {
        thread_.join();
        close(fd_);
    }
    // The request as received, with its NUL.
    std::string request() {
        thread_.join();
        thread_ = std::thread([] {});
        return request_;
    }

  private:
    void serve() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1)
            return;
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        char buf[2048];
        ssize_t n = recv(c, buf, sizeof(buf), 0);
        if (n > 0)
            request_.assign(buf, n);
        if (!reply_.empty())
            send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        close(c);
    }
    int fd_ = -1;
    std::string reply_;
    std::string request_;
    std::thread thread_;
};

class PasswordPipeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pipetestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setNamedPipeDir(dir_.c_str());
    }
    void TearDown() override {
        setNamedPipeDir(nullptr);
        fs::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(PasswordPipeTest, PipeNamesAndTheirSockets) {
    struct {
        const char *host;
        const char *service;
        int code;
        const char *name;
        const char *socket;  // below the pipe directory; null: refused
    } cases[] = {
        {nullptr, "zqv", 3, "\\\\.\\pipe\\zqv.passwdnpp", "/zqv.passwdnpp"},
        {"", "zqv", 30, "\\\\.\\pipe\\zqv.passwdnpp", "/zqv.passwdnpp"},
        {"host a", "my svc", 5, "\\\\host_a\\pipe\\my_svc.srvnpp", "/host_a/my_svc.srvnpp"},
        {"..", "zqv", 5, "\\\\..\\pipe\\zqv.srvnpp", nullptr},
        {"h/x", "zqv", 5, "\\\\h/x\\pipe\\zqv.srvnpp", nullptr},
        {"h", "a\\b", 5, "\\\\h\\pipe\\a\\b.srvnpp", nullptr},
    };
    for (const auto &c : cases) {
        char name[256], path[256];
        ASSERT_EQ(passwdServicePipeName(c.host, c.service, c.code, name, sizeof(name)), 0);
        EXPECT_STREQ(name, c.name);
        if (c.socket == nullptr) {
            EXPECT_EQ(namedPipeSocketPath(name, path, sizeof(path)), -1) << name;
        } else {
            ASSERT_EQ(namedPipeSocketPath(name, path, sizeof(path)), 0) << name;
            EXPECT_EQ(std::string(path), dir_ + c.socket);
        }
    }
    char path[256];
    EXPECT_EQ(namedPipeSocketPath("\\\\h\\other\\x", path, sizeof(path)), -1);
    EXPECT_EQ(namedPipeSocketPath("C:\\x", path, sizeof(path)), -1);
}

TEST_F(PasswordPipeTest, RepliesGiveTheServiceResult) {
    struct {
        const char *reply;  // sent with its NUL; empty: the service just closes
        int result;
    } cases[] = {
        {"4 8 ok", 0},
        {"4 5", 5},
        {"3 8", PASSWD_PIPE_BAD_REPLY},
        {"junk", PASSWD_PIPE_BAD_REPLY},
        {"", PASSWD_PIPE_EXCHANGE_FAILED},
    };
    for (const auto &c : cases) {
        std::string reply = *c.reply ? std::string(c.reply) + '\0' : "";
        const std::string sock = dir_ + "/host_a/my_svc.srvnpp";
        unlink(sock.c_str());
        FakeService service(sock, reply);
        char got[PASSWD_PIPE_REPLY_SIZE] = "untouched";
        EXPECT_EQ(callPasswdService("host a", "my svc", 27, "alice secret", got), c.result)
            << c.reply;
        EXPECT_EQ(service.request(), std::string("27 alice secret", 16));
        if (*c.reply) {
            EXPECT_STREQ(got, c.reply);
        }
    }
}

TEST_F(PasswordPipeTest, FailuresBeforeTheExchange) {
    std::string longText(PASSWD_PIPE_REQUEST_MAX + 1, 'x');
    EXPECT_EQ(callPasswdService(nullptr, "zqv", 3, longText.c_str(), nullptr),
              PASSWD_PIPE_REQUEST_TOO_LONG);
    // Nobody serves the pipe.
    EXPECT_EQ(callPasswdService(nullptr, "zqv", 3, "x", nullptr), PASSWD_PIPE_OPEN_FAILED);
    // The longest request text still goes through.
    FakeService service(dir_ + "/zqv.passwdnpp", std::string("4 8", 4));
    longText.pop_back();
    EXPECT_EQ(callPasswdService(".", "zqv", 3, longText.c_str(), nullptr), 0);
    EXPECT_EQ(service.request().size(), longText.size() + 3);
}

TEST_F(PasswordPipeTest, ServiceOfAnotherUserIsNotTrusted) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to start a service as another user";
    chmod(dir_.c_str(), 0777);
    const std::string sock = dir_ + "/zqv.passwdnpp";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", sock.c_str());
        if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 1) != 0)
            _exit(3);
        (void)!write(ready[1], "r", 1);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) == 1) {
            int c = accept(fd, nullptr, nullptr);
            char buf[2048];
            pollfd q{c, POLLIN, 0};
            // A request reaching this service would be a leak.
            _exit(poll(&q, 1, 1000) == 1 && recv(c, buf, sizeof(buf), 0) > 0 ? 4 : 0);
        }
        _exit(5);
    }
    close(ready[1]);
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    EXPECT_EQ(callPasswdService(nullptr, "zqv", 3, "alice secret", nullptr),
              PASSWD_PIPE_OPEN_FAILED);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
