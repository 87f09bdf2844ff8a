// File copy on the local host, copy specifications, the directory helpers,
// the string helpers and the portable wrappers.
#include "baselib/rexec/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "tests/baselib/rexec/rf_conf_dir.h"
#include "tests/fakes/log_capture.h"
#include "winlib/identity.h"

namespace {

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool isDir(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

struct FileCopyTest : ::testing::Test {
    std::string root;

    void SetUp() override {
        char tmpl[] = "/tmp/fcopyXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + root + "'";
        (void)!std::system(cmd.c_str());
    }
};

// A request for a copy between two paths of the local host.
struct LocalRequest {
    rcpRequest req{};
    LocalRequest(const std::string &src, const std::string &dst) {
        initRcpRequest(&req);
        char user[64] = "";
        getZQVUser_(user, static_cast<int>(sizeof user));
        const char *me = qwz_getmyhostname2();
        req.srcUser = strdup(user);
        req.dstUser = strdup(user);
        req.srcHost = strdup(me != nullptr ? me : "localhost");
        req.dstHost = strdup(me != nullptr ? me : "localhost");
        req.srcPath = strdup(src.c_str());
        req.dstPath = strdup(dst.c_str());
    }
    ~LocalRequest() { freeRcpRequest(&req); }
};

TEST_F(FileCopyTest, LocalCopyOntoTheSameFileIsLeftAlone) {
    const std::string src = root + "/src";
    const std::string dst = root + "/dst";
    writeFile(src, "spool file\n");
    ASSERT_EQ(link(src.c_str(), dst.c_str()), 0);  // same status on both names
    LocalRequest r(src, dst);
    std::vector<char> buf(RCP_BUFFER_SIZE);
    LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(copyFile(&r.req, buf.data(), 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(LogCapture::saw("source and destination are identical"));
    EXPECT_EQ(readFile(dst), "spool file\n");
}

TEST_F(FileCopyTest, LocalCopyReplacesOrAppends) {
    const std::string src = root + "/src";
    const std::string dst = root + "/dst";
    // Larger than one step of the buffer, so the copy loops.
    std::string body(RCP_BUFFER_SIZE + 4321, 'x');
    for (std::size_t i = 0; i < body.size(); i += 997) body[i] = static_cast<char>('a' + i % 26);
    writeFile(src, body);
    writeFile(dst, "old text that is longer than nothing");
    std::vector<char> buf(RCP_BUFFER_SIZE);
    {
        LocalRequest r(src, dst);
        ASSERT_EQ(copyFile(&r.req, buf.data(), 0), 0);
        EXPECT_EQ(readFile(dst), body);
    }
    writeFile(dst, "head:");
    {
        LocalRequest r(src, dst);
        r.req.options = RCP_OPT_APPEND;
        ASSERT_EQ(copyFile(&r.req, buf.data(), 0), 0);
        EXPECT_EQ(readFile(dst), "head:" + body);
    }
    {
        LocalRequest r(root + "/missing", dst);
        LogCapture log;
        EXPECT_EQ(copyFile(&r.req, buf.data(), 0), -1);
        EXPECT_TRUE(LogCapture::saw("mystat_ error"));
    }
}

TEST_F(FileCopyTest, CopyRefusesAccountMapping) {
    LocalRequest r(root + "/a", root + "/b");
    std::free(r.req.dstUser);
    r.req.dstUser = strdup("someoneelse");
    std::vector<char> buf(RCP_BUFFER_SIZE);
    LogCapture log;
    EXPECT_EQ(copyFile(&r.req, buf.data(), 0), -1);
    EXPECT_TRUE(LogCapture::saw("copyFile: VXD does not support account mapping using rcp"));
}

struct SpecCase {
    const char *spec;
    int rc;
    const char *user;  // "" for the caller
    const char *host;  // "" for the local host
    const char *path;
};

TEST_F(FileCopyTest, RemoteFileSpecifications) {
    writeFile(root + "/hosts", "10.9.8.7 hostb.site hostb\n");
    hostCacheSettings s{};
    s.hostsDir = root.c_str();
    s.cacheDisable = "y";
    ns_configure_(&s);
    char me[64] = "";
    ASSERT_EQ(getZQVUser_(me, static_cast<int>(sizeof me)), 0);
    const std::string local = qwz_getmyhostname2() != nullptr ? qwz_getmyhostname2() : "";
    const SpecCase cases[] = {
        {"hostb:/spool/f", 0, "", "hostb.site", "/spool/f"},
        {"alice@hostb:/spool/f", 0, "alice", "hostb.site", "/spool/f"},
        {"@hostb:/spool/f", 0, "", "hostb.site", "/spool/f"},
        {"C:\\spool\\f", 0, "", "", "C:\\spool\\f"},
        {"hostb:\\\\server\\share\\f", 0, "", "hostb.site", "\\\\server\\share\\f"},
        {"hostb:", 0, "", "", "hostb:"},
        {"/spool/f", 0, "", "", "/spool/f"},
        {"nosuchhost.invalid:/f", 0, "", "nosuchhost.invalid", "/f"},
        {"x@:/f", 0, "", "", "x@:/f"},
        {"", -1, nullptr, nullptr, nullptr},
        {nullptr, -1, nullptr, nullptr, nullptr},
    };
    for (const SpecCase &c : cases) {
        SCOPED_TRACE(c.spec != nullptr ? c.spec : "(null)");
        char *user = nullptr;
        char *host = nullptr;
        char *path = nullptr;
        ASSERT_EQ(parseRemoteFileSpec(c.spec, &user, &host, &path), c.rc);
        if (c.rc == 0) {
            EXPECT_STREQ(user, *c.user != '\0' ? c.user : me);
            EXPECT_STREQ(host, *c.host != '\0' ? c.host : local.c_str());
            EXPECT_STREQ(path, c.path);
        }
        std::free(user);
        std::free(host);
        std::free(path);
    }
    ns_configure_(nullptr);
}

TEST_F(FileCopyTest, CreateFullPathCreatesTheMissingLevels) {
    char msg[1024];
    ASSERT_EQ(mkdir((root + "/a").c_str(), 0755), 0);
    EXPECT_EQ(createFullPathEx_((root + "/a/b/c").c_str(), msg, 0), 2);
    EXPECT_TRUE(isDir(root + "/a/b/c"));
    EXPECT_STREQ(msg, "");
    // Nothing is missing any more; a trailing separator is dropped.
    EXPECT_EQ(createFullPathEx_((root + "/a/b/c/").c_str(), msg, 0), 0);
    EXPECT_EQ(makeFullPath((root + "/a/b/c/d").c_str(), msg), 1);
    EXPECT_EQ(createFullPathEx_("", msg, 0), -1);
    EXPECT_EQ(createFullPathEx_(nullptr, msg, 0), -1);
    EXPECT_EQ(createFullPathEx_((root + "/x").c_str(), nullptr, 0), -1);
    const std::string huge = root + "/" + std::string(8200, 'h');
    EXPECT_EQ(createFullPathEx_(huge.c_str(), msg, 0), -1);
}

TEST_F(FileCopyTest, CreateFullPathFailsOnAFileAndUndoesItsWork) {
    char msg[1024];
    ASSERT_EQ(mkdir((root + "/a").c_str(), 0755), 0);
    writeFile(root + "/a/b", "not a directory");
    EXPECT_EQ(createFullPathEx_((root + "/a/b/c").c_str(), msg, 0), -1);
    EXPECT_NE(std::strstr(msg, "createFullPathEx_: FindFirstFile failed, error="), nullptr) << msg;
    EXPECT_NE(std::strstr(msg, (root + "/a/b").c_str()), nullptr) << msg;
    EXPECT_FALSE(isDir(root + "/a/b"));

    // A level that cannot be made after one that was: the made one goes.
    const std::string tooLong(300, 'n');
    EXPECT_EQ(createFullPathEx_((root + "/a/m/" + tooLong + "/d").c_str(), msg, 0), -1);
    EXPECT_NE(std::strstr(msg, "createFullPathEx_: CreateFile failed, error="), nullptr) << msg;
    EXPECT_FALSE(exists(root + "/a/m"));
}

TEST_F(FileCopyTest, PrepareTargetPathMakesAtMostTwoLevels) {
    EXPECT_EQ(rfPrepareTargetPath((root + "/x/y/file").c_str()), 0);
    EXPECT_TRUE(isDir(root + "/x/y"));
    // Open to every user, but nobody removes another user's file.
    for (const char *d : {"/x", "/x/y"}) {
        struct stat st {};
        ASSERT_EQ(stat((root + d).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 01777u) << d;
    }
    EXPECT_EQ(rfPrepareTargetPath((root + "/p/q/r/file").c_str()), -1);
    EXPECT_FALSE(exists(root + "/p"));
    // An existing directory and a bare name need nothing.
    EXPECT_EQ(rfPrepareTargetPath((root + "/x/y/other").c_str()), 0);
    EXPECT_EQ(rfPrepareTargetPath("file"), 0);
    EXPECT_EQ(rfPrepareTargetPath(nullptr), -1);
}

TEST_F(FileCopyTest, RemoveTreeDoesNotDescend) {
    const std::string dir = root + "/spool";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    writeFile(dir + "/one", "1");
    writeFile(dir + "/two", "2");
    ASSERT_EQ(mkdir((dir + "/empty").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    writeFile(dir + "/sub/inner", "3");
    EXPECT_NE(removeTree(dir.c_str()), 0);
    EXPECT_FALSE(exists(dir + "/one"));
    EXPECT_FALSE(exists(dir + "/two"));
    EXPECT_FALSE(exists(dir + "/empty"));
    EXPECT_TRUE(exists(dir + "/sub/inner"));

    ASSERT_EQ(unlink((dir + "/sub/inner").c_str()), 0);
    writeFile(dir + "/again", "4");
    EXPECT_EQ(removeTree((dir + "/sub").c_str()), 0);
    EXPECT_EQ(removeTree(dir.c_str()), 0);
    EXPECT_FALSE(exists(dir));
}

struct PatternCase {
    const char *text;
    const char *pattern;
    const char *cut;   // cutAtPattern
    const char *kept;  // keepAfterPattern
};

TEST(FileCopyStrings, PatternsAndBlanks) {
    const PatternCase cases[] = {
        {"  name = value  ", "=", "name", "value"},
        {"key:\t  rest of it ", ":", "key", "rest of it"},
        {"no marker here ", "#", "no marker here ", "no marker here "},
        {"a#b#c", "#", "a", "b#c"},
        {"#leading", "#", "", "leading"},
    };
    for (const PatternCase &c : cases) {
        SCOPED_TRACE(c.text);
        char a[64];
        char b[64];
        std::strcpy(a, c.text);
        std::strcpy(b, c.text);
        cutAtPattern(a, c.pattern);
        keepAfterPattern(b, c.pattern);
        EXPECT_STREQ(a, c.cut);
        EXPECT_STREQ(b, c.kept);
    }
    const char *blanks[][2] = {{"  x y  ", "x y"}, {" \t\n ", ""}, {"", ""}, {"z", "z"}};
    for (const auto &c : blanks) {
        char t[16];
        std::strcpy(t, c[0]);
        trimBlanksInPlace(t);
        EXPECT_STREQ(t, c[1]);
    }
}

TEST_F(FileCopyTest, PortableWrappers) {
    const int fd = myopen_("/dev/null", O_WRONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(fd);
    FILE *fp = wrapFopen_("/dev/null", "w");
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);

    const std::string f = root + "/f";
    writeFile(f, "abc");
    EXPECT_EQ(isFileExist(f.c_str()), 0);
    EXPECT_EQ(isFileExist((root + "/none").c_str()), -1);
    EXPECT_EQ(my_access(f.c_str(), 6, 12345), 0);
    EXPECT_EQ(mystat_(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_STREQ(wrapPath_(f.c_str()), f.c_str());
    EXPECT_EQ(wrapMkdir_((root + "/d").c_str(), 0755), 0);
    EXPECT_EQ(wrapUnlink_(f.c_str()), 0);
    EXPECT_EQ(isFileExist(f.c_str()), -1);
    // A drive whose root is absent is refused before any change of directory.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(wrapChdir_("Q:\\nowhere"), -1);
    EXPECT_EQ(wrapChdir_((root + "/d").c_str()), 0);
    EXPECT_EQ(chdir(here), 0);
}

TEST(FileCopyRcp, TheCommandIsNamedButNotRun) {
    rcpRequest req{};
    initRcpRequest(&req);
    req.srcPath = strdup("/local/a");
    req.dstPath = strdup("/remote/b");
    writeRfConf("/nonexistent", 0);
    initenv_(nullptr, nullptr);
    char *saved = baseParams[BP_ZQV_REMOTE_COPY_CMD].value;
    baseParams[BP_ZQV_REMOTE_COPY_CMD].value = strdup("scp -q -B -o x");
    {
        LogCapture log;
        EXPECT_EQ(doXferRcp(&req, 0), -1);
        EXPECT_TRUE(LogCapture::saw("doXferRcp(), exec scp -q -B")) << LogCapture::lines().size();
        EXPECT_FALSE(LogCapture::saw("-o x"));
    }
    std::free(baseParams[BP_ZQV_REMOTE_COPY_CMD].value);
    baseParams[BP_ZQV_REMOTE_COPY_CMD].value = nullptr;
    {
        LogCapture log;
        EXPECT_EQ(doXferRcp(&req, 0), -1);
        EXPECT_TRUE(LogCapture::saw("doXferRcp(), exec rcp"));
        // Exclusive creation or append would go through the remote shell.
        EXPECT_EQ(doXferRcp(&req, 1), -1);
    }
    baseParams[BP_ZQV_REMOTE_COPY_CMD].value = saved;
    freeRcpRequest(&req);
}

}  // namespace
