// The remote file service client against the test remote-execution daemon,
// its remote file server and the test qwio: the connection cache, the
// descriptor table, the requests with their error numbers and long paths,
// and file copies to and from a remote host.
#include "baselib/rexec/remote_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "baselib/cluster/cmd_log.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/rexec/file_copy.h"
#include "baselib/rexec/rexec.h"
#include "baselib/rexec/vxd_connection.h"
#include "tests/baselib/rexec/qwio_fixture.h"
#include "tests/baselib/rexec/rf_conf_dir.h"
#include "tests/fakes/fake_vxd.h"
#include "tests/fakes/fake_vxd_rf.h"
#include "tests/fakes/log_capture.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

std::int64_t &fakeNow() {
    static std::int64_t now = 1000;
    return now;
}

std::int64_t fakeClock() {
    return fakeNow();
}

std::string host(int i) {
    return "rf" + std::to_string(i) + ".test";
}

class RemoteFile : public QwioFixture {
  protected:
    void SetUp() override {
        QwioFixture::SetUp();
        vxd = std::make_unique<fakes::FakeVxd>();
        ASSERT_TRUE(vxd->start());
        rf = std::make_unique<fakes::FakeRfServer>();
        ASSERT_TRUE(rf->start());
        rf->attach(*vxd);
        for (const char *n : {"ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_VXD_DEBUG", "ZQV_AUTH",
                              "ZQV_LOG_MASK", "ZQV_INTERACTIVE_STDERR", "ZQV_VXD_PORT"})
            unsetenv(n);
        // The port also goes into the table: a later load of the file
        // fills only the caller's rows.
        writeRfConf(qwioServerDir(), vxd->port());
        // Six server hosts, all on the loopback address.
        std::ofstream hosts(dir + "/hosts");
        for (int i = 1; i <= 6; ++i) hosts << "127.0.0.1 " << host(i) << " rf" << i << "\n";
        hosts.close();
        // The first load of the configuration takes an empty table.
        std::free(baseParams[BP_ZQV_SERVERDIR].value);
        baseParams[BP_ZQV_SERVERDIR].value = nullptr;
        initenv_(nullptr, nullptr);
        std::free(baseParams[BP_ZQV_VXD_PORT].value);
        baseParams[BP_ZQV_VXD_PORT].value = strdup(std::to_string(vxd->port()).c_str());
        ASSERT_EQ(vxdClientInit(0, 0), 0) << qwzerrno;
        setServerDir(qwioServerDir());
        hostCacheSettings s{};
        s.hostsDir = dir.c_str();
        s.cacheDisable = "y";
        ns_configure_(&s);
        redirectStdio();
        fakeNow() = 1000;
        rfSetClock(fakeClock);
    }
    void TearDown() override {
        restoreStdio();
        rfClientReset_();
        rfSetClock(nullptr);
        for (int i = 1; i <= 6; ++i) {
            int socks[2];
            if (vxdHostSock(host(i).c_str(), socks) == 1 && socks[0] >= 0)
                ::close(socks[0]);
        }
        QwioFixture::TearDown();
        vxdClientReset_();
        qwzRexecReset_();
        ns_configure_(nullptr);
        rf.reset();
        vxd.reset();
    }

    // A file in the server's folder.
    void put(const std::string &path, const std::string &text) {
        std::ofstream(rf->local(path), std::ios::binary) << text;
    }
    std::string get(const std::string &path) {
        std::ifstream in(rf->local(path), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::vector<std::string> cachedHosts() {
        std::vector<std::string> out;
        for (rfConn *c = rfConnections(); c != nullptr; c = c->next) out.push_back(c->host);
        return out;
    }

    std::unique_ptr<fakes::FakeVxd> vxd;
    std::unique_ptr<fakes::FakeRfServer> rf;
};

TEST_F(RemoteFile, TheCacheEndsTheLeastRecentlyUsedIdleConnectionButNotTheNewest) {
    put("/f", "x");
    ntStat st{};
    for (int i = 1; i <= 5; ++i) {
        fakeNow() = i;
        ASSERT_EQ(qwz_rstat(host(i).c_str(), "/f", &st), 0) << i << " " << qwzerrno;
    }
    // Every connection but the newest is used again later; the newest keeps
    // the oldest use, and still stays.
    for (int i = 1; i <= 4; ++i) {
        fakeNow() = 10 + i;
        ASSERT_EQ(qwz_rstat(("rf" + std::to_string(i)).c_str(), "/f", &st), 0);
    }
    EXPECT_EQ(rfConnectionCount(), 5);
    EXPECT_EQ(rf->count(RF_END), 0);
    fakeNow() = 20;
    ASSERT_EQ(qwz_rstat(host(6).c_str(), "/f", &st), 0) << qwzerrno;
    EXPECT_EQ(rfConnectionCount(), 5);
    EXPECT_EQ(cachedHosts(),
              (std::vector<std::string>{host(6), host(5), host(4), host(3), host(2)}));
    ASSERT_EQ(rf->waitCount(RF_END, 1), 1);
    for (const fakes::RfSeen &s : rf->seen())
        if (s.opcode == RF_END) {
            EXPECT_EQ(s.conn, 0);  // the first host's connection
        }
}

TEST_F(RemoteFile, BusyConnectionsStayAndTheSurplusGoesWithItsLastFile) {
    put("/f", "x");
    std::vector<int> fds;
    for (int i = 1; i <= 6; ++i) {
        fds.push_back(qwz_ropen(host(i).c_str(), "/f", O_RDONLY, 0));
        ASSERT_GE(fds.back(), 0) << i << " " << qwzerrno;
    }
    EXPECT_EQ(rfConnectionCount(), 6);
    EXPECT_EQ(rf->count(RF_END), 0);
    // The cache is over its maximum: a connection whose last file closes
    // goes.
    ASSERT_EQ(rfClose(fds[5]), 0);
    EXPECT_EQ(rfConnectionCount(), 5);
    EXPECT_EQ(rf->waitCount(RF_END, 1), 1);
    ASSERT_EQ(rfClose(fds[0]), 0);
    EXPECT_EQ(rfConnectionCount(), 5);
}

TEST_F(RemoteFile, TheDescriptorTableGrowsAndKeepsItsIndices) {
    std::vector<int> fds;
    for (int i = 0; i < 70; ++i) {
        put("/f" + std::to_string(i), "file " + std::to_string(i));
        fds.push_back(qwz_ropen("rf1", ("/f" + std::to_string(i)).c_str(), O_RDONLY, 0));
        ASSERT_EQ(fds.back(), i) << qwzerrno;
        EXPECT_EQ(rfDescTableSize(), i < 64 ? 64 : 128);
    }
    for (int i : {0, 13, 63, 64, 69}) {
        char buf[32] = {};
        const std::string want = "file " + std::to_string(i);
        EXPECT_EQ(rfRead(fds[static_cast<std::size_t>(i)], buf, sizeof buf - 1),
                  static_cast<int>(want.size()));
        EXPECT_EQ(std::string(buf), want);
    }
    EXPECT_EQ(rfConnections()->openFiles, 70);
    for (int fd : fds) ASSERT_EQ(rfClose(fd), 0);
    EXPECT_EQ(rfConnections()->openFiles, 0);
}

TEST_F(RemoteFile, RemoteErrorsComeBackAsLocalErrorNumbers) {
    ntStat st{};
    errno = 0;
    EXPECT_EQ(qwz_ropen("rf1", "/missing", O_RDONLY, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_FILE_SYS);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    qwzerrno = 0;
    EXPECT_EQ(qwz_rstat("rf1", "/missing", &st), -1);
    EXPECT_EQ(qwzerrno, QWZE_FILE_SYS);
    EXPECT_EQ(errno, ENOENT);
    put("/here", "x");
    ASSERT_EQ(mkdir(rf->local("/dir").c_str(), 0755), 0);
    EXPECT_EQ(qwz_ropen("rf1", "/dir", O_WRONLY, 0), -1);
    EXPECT_EQ(errno, EISDIR);
    // Exclusive creation of a file that is there.
    EXPECT_EQ(qwz_ropen("rf1", "/here", O_RDWR | O_TRUNC | O_EXCL | RF_O_PORTABLE_800, 0600), -1);
    EXPECT_EQ(errno, EEXIST);
    // A failed request leaves the connection usable.
    EXPECT_EQ(qwz_rstat("rf1", "/here", &st), 0);
    EXPECT_EQ(rfConnectionCount(), 1);
    // A host that does not resolve.
    EXPECT_EQ(qwz_rstat("nosuchhost.invalid", "/here", &st), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
}

TEST_F(RemoteFile, BadDescriptorsFailWithoutARequest) {
    put("/f", "abc");
    const int fd = qwz_ropen("rf1", "/f", O_RDONLY, 0);
    ASSERT_EQ(fd, 0);
    ASSERT_EQ(rfClose(fd), 0);
    const std::size_t before = rf->seen().size();
    char buf[8];
    ntStat st{};
    for (int bad : {-1, 64, fd}) {
        SCOPED_TRACE(bad);
        qwzerrno = 0;
        EXPECT_EQ(rfRead(bad, buf, sizeof buf), -1);
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
        qwzerrno = 0;
        EXPECT_EQ(qwz_rwrite(bad, "x", 1), -1);
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
        EXPECT_EQ(rfSeek(bad, 0, SEEK_SET), -1);
        EXPECT_EQ(rfFstat(bad, &st), -1);
        EXPECT_EQ(rfClose(bad), -1);
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    }
    EXPECT_EQ(rfDescTableSize(), 64);
    EXPECT_EQ(rf->seen().size(), before);
}

TEST_F(RemoteFile, LongPathsTravelInTheLongStringList) {
    const std::string dirName(150, 'd');
    ASSERT_EQ(mkdir(rf->local("/" + dirName).c_str(), 0755), 0);
    const std::string path = "/" + dirName + "/" + std::string(149, 'f');
    ASSERT_EQ(path.size(), 301u);
    const int fd = qwz_ropen("rf1", path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << qwzerrno;
    ASSERT_EQ(qwz_rwrite(fd, "long", 4), 4);
    ASSERT_EQ(rfClose(fd), 0);
    EXPECT_EQ(get(path), "long");
    ntStat st{};
    ASSERT_EQ(qwz_rstat("rf1", path.c_str(), &st), 0);
    EXPECT_EQ(st.size, 4);
    ASSERT_EQ(qwz_rstat("rf1", "/short", &st), -1);

    std::vector<fakes::RfSeen> got;
    for (const fakes::RfSeen &s : rf->seen())
        if (s.opcode == RF_OPEN || s.opcode == RF_STAT)
            got.push_back(s);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].path, path);
    EXPECT_EQ(got[0].longStrKinds, std::vector<int>{RF_LONGSTR_OPEN});
    EXPECT_EQ(got[1].path, path);
    EXPECT_EQ(got[1].longStrKinds, std::vector<int>{RF_LONGSTR_PATH});
    EXPECT_EQ(got[2].path, "/short");
    EXPECT_TRUE(got[2].longStrKinds.empty());
}

TEST_F(RemoteFile, AReadReplyLongerThanAskedFailsAndWritesNothingPastTheBuffer) {
    put("/f", "0123456789abcdef");
    const int fd = qwz_ropen("rf1", "/f", O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    rf->setReadSurplus(10);
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    qwzerrno = 0;
    EXPECT_EQ(rfRead(fd, buf, 8), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_EQ(std::string(buf + 8, 8), std::string(8, '#'));
    // The reply was drained: the connection still answers in step.
    rf->setReadSurplus(0);
    char more[8] = {};
    EXPECT_EQ(rfRead(fd, more, 8), 8);
    EXPECT_EQ(std::string(more, 8), "89abcdef");
    EXPECT_EQ(rfRead(fd, more, 8), 0);
    EXPECT_EQ(rfClose(fd), 0);

    // A surplus too large to drain: the connection is given up with its
    // descriptors.
    const int again = qwz_ropen("rf1", "/f", O_RDONLY, 0);
    ASSERT_GE(again, 0);
    rf->setReadSurplus(3 << 20);
    EXPECT_EQ(rfRead(again, buf, 8), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_EQ(std::string(buf + 8, 8), std::string(8, '#'));
    EXPECT_EQ(rfConnectionCount(), 0);
    EXPECT_EQ(rfRead(again, buf, 8), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

TEST_F(RemoteFile, RequestsOnAnOpenFileAndTheEndOfService) {
    const int fd = qwz_ropen("rf1", "/data", O_RDWR | O_CREAT | O_TRUNC, 0640);
    ASSERT_GE(fd, 0) << qwzerrno;
    EXPECT_TRUE(isLibSocket(rfConnections()->sock));
    ASSERT_EQ(qwz_rwrite(fd, "hello world", 11), 11);
    EXPECT_EQ(rfSeek(fd, 6, SEEK_SET), 6);
    char buf[16] = {};
    EXPECT_EQ(rfRead(fd, buf, 5), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(rfSeek(fd, -5, SEEK_END), 6);
    EXPECT_EQ(rfSeek(fd, 2, SEEK_CUR), 8);
    ntStat st{};
    ASSERT_EQ(rfFstat(fd, &st), 0);
    EXPECT_EQ(st.size, 11);
    EXPECT_EQ(st.mode & 0777, 0640);
    const std::vector<fakes::RfSeen> seen = rf->seen();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].count, RF_PO_RDWR | RF_PO_CREAT | RF_PO_TRUNC);
    EXPECT_EQ(seen[2].whence, RF_SEEK_START);
    ASSERT_EQ(rfClose(fd), 0);

    ASSERT_EQ(mkdir(rf->local("/d").c_str(), 0755), 0);
    const char *text = rfQueryPath("rf1", "/d");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "directory");
    EXPECT_EQ(rfRemovePath("rf1", "/data"), 0);
    EXPECT_EQ(::access(rf->local("/data").c_str(), F_OK), -1);
    EXPECT_EQ(rfRemovePath("rf1", "/data"), -1);
    EXPECT_EQ(errno, ENOENT);

    // Ending the service closes the connection and its descriptors.
    const int open = qwz_ropen("rf1", "/d", O_RDONLY, 0);
    ASSERT_GE(open, 0);
    const int sock = rfConnections()->sock;
    EXPECT_EQ(rfDisconnect("rf1"), 0);
    EXPECT_EQ(rf->waitCount(RF_END, 1), 1);
    EXPECT_EQ(rfConnectionCount(), 0);
    EXPECT_FALSE(isLibSocket(sock));
    EXPECT_EQ(rfClose(open), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_EQ(rfDisconnectAlias("rf1"), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
}

TEST(RemoteFileSettings, OnlyKnownParametersAreTaken) {
    EXPECT_EQ(rfSetParam(RF_PARAM_MAXCONN, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_EQ(rfSetParam(1, 3), -1);
    EXPECT_EQ(rfSetParam(RF_PARAM_MAXCONN, 2), 0);
    EXPECT_EQ(rfSetParam(RF_PARAM_SERVER_OPTIONS, 0x10), 0);
    rfClientReset_();
}

TEST(RemoteFileFlags, LocalBitsAndPortableBits) {
    struct Row {
        int local;
        int portable;
    };
    const Row rows[] = {
        {O_RDONLY, 0},
        {O_WRONLY | O_CREAT | O_TRUNC, 0x1 | 0x20 | 0x40},
        {O_WRONLY | O_CREAT | O_APPEND, 0x1 | 0x20 | 0x10},
        {O_RDWR | O_TRUNC | O_EXCL | RF_O_PORTABLE_800, 0x2 | 0x40 | 0x80 | 0x800},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(rfOpenFlagsToPortable(r.local), r.portable) << r.local;
        EXPECT_EQ(rfPortableToOpenFlags(r.portable), r.local) << r.portable;
    }
    // The system's own 0x800 is not the portable one.
    EXPECT_EQ(rfOpenFlagsToPortable(O_RDONLY | O_NONBLOCK), 0);
    EXPECT_EQ(rfWhenceToPortable(SEEK_SET), 0);
    EXPECT_EQ(rfWhenceToPortable(SEEK_CUR), 2);
    EXPECT_EQ(rfWhenceToPortable(SEEK_END), 4);
    EXPECT_EQ(rfWhenceToPortable(7), -1);
    EXPECT_EQ(rfPortableToWhence(1), SEEK_SET);
    EXPECT_EQ(rfPortableToWhence(4), SEEK_END);
    EXPECT_EQ(rfPortableToWhence(3), -1);
}

// A copy request from this host's path to a path of rf1, or back.
struct CopyRequest {
    rcpRequest req{};
    CopyRequest(const std::string &srcHost, const std::string &src, const std::string &dstHost,
                const std::string &dst) {
        initRcpRequest(&req);
        char user[64] = "";
        getZQVUser_(user, static_cast<int>(sizeof user));
        req.srcUser = strdup(user);
        req.dstUser = strdup(user);
        req.srcHost = strdup(srcHost.c_str());
        req.dstHost = strdup(dstHost.c_str());
        req.srcPath = strdup(src.c_str());
        req.dstPath = strdup(dst.c_str());
    }
    ~CopyRequest() { freeRcpRequest(&req); }
};

TEST_F(RemoteFile, CopiesToAndFromARemoteHost) {
    const char *me = qwz_getmyhostname2();
    ASSERT_NE(me, nullptr);
    const std::string local = dir + "/local";
    std::string body(RCP_BUFFER_SIZE + 777, 'q');
    body[5] = 'x';
    std::ofstream(local, std::ios::binary) << body;
    std::vector<char> buf(RCP_BUFFER_SIZE);
    {
        CopyRequest r(me, local, host(1), "/spooled");
        ASSERT_EQ(copyFile(&r.req, buf.data(), 1), 0) << qwzerrno;
        EXPECT_EQ(get("/spooled"), body);
        // Exclusive: a second copy onto the file that is now there fails.
        LogCapture log;
        EXPECT_EQ(copyFile(&r.req, buf.data(), 1), -1);
        EXPECT_TRUE(LogCapture::saw("copyFile: qwz_ropen() failed."));
        // Without the exclusive bit, append adds to it.
        r.req.options = RCP_OPT_APPEND;
        ASSERT_EQ(copyFile(&r.req, buf.data(), 0), 0);
        EXPECT_EQ(get("/spooled"), body + body);
    }
    {
        put("/out", "remote output\n");
        CopyRequest r(host(1), "/out", me, dir + "/back");
        ASSERT_EQ(copyFile(&r.req, buf.data(), 0), 0) << qwzerrno;
        std::ifstream in(dir + "/back");
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "remote output");
    }
    {
        // The server's folder is on this host: its file is the local one.
        put("/same", "same");
        CopyRequest r(host(1), "/same", me, rf->local("/same"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(copyFile(&r.req, buf.data(), 0), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "/same and " + rf->local("/same") + " are identical\n");
    }
    {
        CopyRequest r(host(1), "/a", host(2), "/b");
        EXPECT_EQ(copyFile(&r.req, buf.data(), 0), -1);
        EXPECT_EQ(rf->count(RF_OPEN), 4);  // no request for a third-party copy
    }
}

}  // namespace

namespace {

std::string encodeBody(int opcode, rfRequest *req) {
    char buf[1024];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ZQVHeader hdr{};
    const bool ok = rfRequestCodec(opcode)(&x, req, &hdr) != 0;
    const std::string out = ok ? std::string(buf, xdr_getpos(&x)) : std::string();
    xdr_destroy(&x);
    freeLongStrList(&req->longStrs);
    req->longStrs.count = 0;
    return out;
}

std::string words(std::initializer_list<std::uint32_t> ws) {
    std::string out;
    for (std::uint32_t w : ws)
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((w >> shift) & 0xff));
    return out;
}

// Request bodies written by hand from the wire layout: XDR words, strings
// as a length and their bytes padded to four.
TEST(RemoteFileWire, RequestBodiesByHand) {
    char shortPath[] = "/a";
    rfRequest open{};
    open.path = shortPath;
    open.flags = RF_PO_WRONLY | RF_PO_CREAT;
    open.mode = 0600;
    EXPECT_EQ(encodeBody(RF_OPEN, &open),
              words({2, 0x2f610000, 0x21, 0x180, 0}));  // path, flags, mode, no list

    std::string longPath = "/" + std::string(299, 'p');
    rfRequest stat{};
    stat.path = longPath.data();
    EXPECT_EQ(encodeBody(RF_STAT, &stat), words({0, 1, 20, 300}) + longPath);

    rfRequest seek{};
    seek.fd = 7;
    seek.whence = RF_SEEK_END;
    seek.offset = -5;
    EXPECT_EQ(encodeBody(RF_SEEK, &seek), words({7, 4, 0xfffffffb}));
    rfRequest read{};
    read.fd = 7;
    read.flags = 4096;
    EXPECT_EQ(encodeBody(RF_READ, &read), words({7, 4096}));
    EXPECT_EQ(encodeBody(RF_CLOSE, &read), words({7}));
    EXPECT_EQ(rfRequestCodec(RF_END), nullptr);

    // A decoded long path takes the empty field's place.
    const std::string wire = words({0, 0x22, 0x1a4, 1, 21, 300}) + longPath;
    rfRequest got{};
    XDR x;
    xdrmem_create(&x, const_cast<char *>(wire.data()), static_cast<u_int>(wire.size()), XDR_DECODE);
    ZQVHeader hdr{};
    ASSERT_TRUE(rfRequestCodec(RF_OPEN)(&x, &got, &hdr));
    xdr_destroy(&x);
    EXPECT_EQ(std::string(got.path), longPath);
    EXPECT_EQ(got.flags, 0x22);
    EXPECT_EQ(got.mode, 0644);
    rfFreeRequest(&got);
}

}  // namespace
