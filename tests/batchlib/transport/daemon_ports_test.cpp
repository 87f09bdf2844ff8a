// Where batch requests go: ports and their caches, the handshake choice, the
// retry settings, the proxy list, the master name with its cache and its
// plug-in behind the ownership check, the CPU-factor wait, and the per-host
// daemon call.
#include "batchlib/transport/daemon_ports.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/dyn_lib.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/record_xdr.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr const char *HXD_SILENT = "ZQV daemon (HXD) not responding ... still trying\n";

class DaemonPortsTest : public QhbTest {
  protected:
    // Sets one batch parameter and forgets the port caches.
    void set(int row, const char *value) {
        setBatch(row, value);
        resetDaemonPorts_();
    }
};

TEST_F(DaemonPortsTest, MasterPort) {
    struct Case {
        const char *port;   // ZJQ_QHB_PORT
        const char *debug;  // ZJQ_DEBUG
        int expect;         // host order, 0: failure with 56
    };
    const Case cases[] = {
        {"1234", nullptr, 1234},
        {"70000", nullptr, 70000 & 0xffff},
        {"65536", nullptr, 0},
        {"65536", "1", 0},  // a number with zero low bits is not replaced by the debug port
        {nullptr, "1", QHB_DEBUG_PORT},
        {"12x", "1", QHB_DEBUG_PORT},
        {nullptr, nullptr, 0},  // no services entry "qhubd" on a test machine
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port != nullptr ? c.port : "unset");
        setBatch(BT_ZJQ_DEBUG, c.debug);
        set(BT_ZJQ_QHB_PORT, c.port);
        zjqerrno = 0;
        EXPECT_EQ(ntohs(getQhbPort()), c.expect);
        EXPECT_EQ(zjqerrno, c.expect == 0 ? ZJQE_SERVICE : 0);
    }
}

TEST_F(DaemonPortsTest, FailedPortIsLookedUpAgainFoundPortIsKept) {
    set(BT_ZJQ_QHB_PORT, "65536");
    EXPECT_EQ(getQhbPort(), 0);
    setBatch(BT_ZJQ_QHB_PORT, "2345");
    EXPECT_EQ(ntohs(getQhbPort()), 2345);
    setBatch(BT_ZJQ_QHB_PORT, "3456");
    EXPECT_EQ(ntohs(getQhbPort()), 2345);
}

TEST_F(DaemonPortsTest, QueryPortAndEnhancedQueryPort) {
    struct Case {
        const char *query;
        const char *portEnh;
        const char *enh;
        int port;
        int enabled;
    };
    const Case cases[] = {
        {nullptr, "y", "y", 1234, 0},        {"0", nullptr, "y", 1234, 0},
        {"5555", nullptr, nullptr, 5555, 0}, {"5555", "Y", nullptr, 5555, 1},
        {"5555", nullptr, "y", 5555, 1},     {"5555", "n", "x", 5555, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query != nullptr ? c.query : "unset");
        setBatch(BT_ZJQ_QHB_PORT, "1234");
        setBatch(BT_ZJQ_QUERY_PORT_ENH, c.portEnh);
        setBatch(BT_ZJQ_QUERY_ENH, c.enh);
        set(BT_ZJQ_QUERY_PORT, c.query);
        EXPECT_EQ(ntohs(getQueryPort()), c.port);
        EXPECT_EQ(queryEnhEnabled(), c.enabled);
    }
}

TEST_F(DaemonPortsTest, OtherDaemonPorts) {
    struct Case {
        int row;
        std::uint16_t (*get)();
        const char *value;
        int expect;
        int zjq;
    };
    const Case cases[] = {
        {BT_ZJQ_QND_PORT, getQndPort, "7000", 7000, 0},
        {BT_ZJQ_QND_PORT, getQndPort, "0", 0, ZJQE_SERVICE},
        {BT_ZJQ_QND_PORT, getQndPort, "-3", 0, ZJQE_SERVICE},
        {BT_ZJQ_QND_PORT, getQndPort, "abc", 0, ZJQE_SERVICE},  // no services entry "qnoded"
        {BT_ZJQ_QRD_PORT, getQrdPort, "6000", 6000, 0},
        {BT_ZJQ_QRD_PORT, getQrdPort, "65536", 0, ZJQE_SERVICE},
        {BT_ZJQ_QRD_PORT, getQrdPort, "abc", 0, 0},
        {BT_ZJQ_QRD_PORT, getQrdPort, nullptr, 0, 0},
        {BT_ZJQ_QDEALER_PORT, getQdlPort, "6100", 6100, 0},
        {BT_ZJQ_QDEALER_PORT, getQdlPort, "0", 0, 0},
        {BT_ZQV_PROXY_PORT, getProxyPort, "6200", 6200, 0},
        {BT_ZQV_PROXY_PORT, getProxyPort, "-1", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(batchParams[c.row].name) + "=" + (c.value ? c.value : "unset"));
        set(c.row, c.value);
        zjqerrno = 0;
        EXPECT_EQ(ntohs(c.get()), c.expect);
        EXPECT_EQ(zjqerrno, c.zjq);
    }
}

TEST_F(DaemonPortsTest, HandshakeChoice) {
    struct Case {
        int opcode;
        const char *qkw;
        const char *subHandshake;
        int options;
    };
    const Case cases[] = {
        {2, nullptr, nullptr, 0},
        {1, nullptr, nullptr, CALL_SERVER_NO_HANDSHAKE},
        {1, nullptr, "y", 0},
        {1, nullptr, "Y", 0},
        {96, nullptr, "y", CALL_SERVER_NO_HANDSHAKE},
        {2, "bigclus", nullptr, CALL_SERVER_NO_HANDSHAKE},
        {1, "bigclus", "y", CALL_SERVER_NO_HANDSHAKE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opcode);
        setBatch(BT_ZQV_QKW, c.qkw);
        setBatch(BT_ZJQ_ENABLE_SUB_HANDSHAKE, c.subHandshake);
        EXPECT_EQ(qhbCallOptions(c.opcode), c.options);
    }
}

TEST_F(DaemonPortsTest, RetryStepAndVerbosity) {
    struct Case {
        const char *step;
        int expect;
        bool warns;
    };
    const Case cases[] = {{nullptr, 1, false}, {"3", 3, false}, {"0", 1, true},
                          {"-2", 1, true},     {"2s", 1, true}, {"", 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step != nullptr ? c.step : "unset");
        setBatch(BT_ZJQ_QUERY_RETRY_INTERVAL_STEP, c.step);
        EXPECT_EQ(qhbRetrySleep(), c.expect);
    }
    const struct {
        const char *value;
        int verbose;
    } verbose[] = {{nullptr, 1}, {"y", 1}, {"n", 0}, {"N", 0}};
    for (const auto &v : verbose) {
        setBatch(BT_ZJQ_API_VERBOSE, v.value);
        EXPECT_EQ(isApiVerbose(), v.verbose);
    }
}

TEST_F(DaemonPortsTest, TriesFromTheEnvironment) {
    struct Case {
        const char *value;
        int expect;
    };
    const Case cases[] = {
        {nullptr, ZJQ_NTRIES_UNLIMITED},
        {"3", 3},
        // A count of 0 or less could never be used up: no limit.
        {"0", ZJQ_NTRIES_UNLIMITED},
        {"-5", ZJQ_NTRIES_UNLIMITED},
        {"abc", ZJQ_NTRIES_UNLIMITED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        if (c.value != nullptr)
            setenv("ZJQ_NTRIES", c.value, 1);
        else
            unsetenv("ZJQ_NTRIES");
        resetDaemonPorts_();
        EXPECT_EQ(getNtries(), c.expect);
        // Read once: a later change is not seen.
        setenv("ZJQ_NTRIES", "7", 1);
        EXPECT_EQ(getNtries(), c.expect);
    }
    unsetenv("ZJQ_NTRIES");
}

TEST_F(DaemonPortsTest, BrokerHost) {
    setBatch(BT_ZJQ_QDEALER_HOST, "brokerhost");
    EXPECT_STREQ(getQdlHost(), "brokerhost");
    for (const char *v : {static_cast<const char *>(nullptr), "ZJQ_MASTER"}) {
        setBatch(BT_ZJQ_QDEALER_HOST, v);
        EXPECT_STREQ(getQdlHost(), "localhost");
    }
}

// The load-information daemon's load reply names these hosts; the first
// status word of a name starting with '!' carries the unusable bit.
void answerLoad(fakes::FakeHxd *hxd, std::vector<std::string> names) {
    hxd->setHandler(HXD_LOAD_REQ, [names](const fakes::HxdSeen &, std::string &body) {
        std::vector<hostLoadEnt> ents(names.size());
        std::vector<int> status(names.size() * 2, 0);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool unusable = names[i][0] == '!';
            std::snprintf(ents[i].hostName, sizeof ents[i].hostName, "%s",
                          names[i].c_str() + (unusable ? 1 : 0));
            status[i * 2] = unusable ? 0x10000 : 0;
            ents[i].status = &status[i * 2];
            ents[i].li = nullptr;
        }
        hostLoadReply reply{static_cast<int>(names.size()), 0, nullptr, ents.data(), 0, 0};
        ZQVHeader hdr{};
        initZQVHeader(&hdr);
        std::vector<char> buf(4096);
        XDR xdrs;
        xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
        const bool ok = xdr_hostLoadReply(&xdrs, &reply, &hdr);
        body.assign(buf.data(), ok ? xdr_getpos(&xdrs) : 0);
        xdr_destroy(&xdrs);
        return 1;
    });
}

TEST_F(DaemonPortsTest, ProxyHostsAreTheKnownUsableWordsOnce) {
    answerLoad(hxd.get(), {"hosta.example.com", "HostB", "!hostc"});
    struct Case {
        const char *words;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"hostb hosta", {"hostb", "hosta"}},
        {"hosta hosta.example.com HOSTA", {"hosta"}},
        {"unknown", {}},
        {"hostc", {}},  // reported unusable
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        setBatch(BT_ZQV_PROXY_HOSTS, c.words);
        int count = -1;
        proxyHostEnt **hosts = getProxyHosts(&count);
        ASSERT_EQ(count, static_cast<int>(c.expect.size()));
        EXPECT_EQ(hosts == nullptr, c.expect.empty());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(hosts[i]->hostName, c.expect[i]);
            EXPECT_EQ(hosts[i]->fail, 0);
        }
        freeProxyHosts(hosts, count);
    }
}

TEST_F(DaemonPortsTest, MasterNameAndItsCache) {
    EXPECT_STREQ(getMasterName(), "localhost");
    EXPECT_STREQ(getMasterName(), "localhost");
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 2);  // no cache yet: asked each time

    const char *cached = getMasterNameCached();
    ASSERT_STREQ(cached, "localhost");
    EXPECT_EQ(getMasterName(), cached);
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 3);

    freeCachedMasterName();
    EXPECT_STREQ(getMasterName(), "localhost");
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 4);
}

TEST_F(DaemonPortsTest, SilentDaemonGivesNoMasterNameAfterTheTries) {
    struct Case {
        const char *verbose;
        std::string err;
    };
    const Case cases[] = {{nullptr, HXD_SILENT}, {"n", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.verbose != nullptr ? c.verbose : "unset");
        TearDown();
        SetUp();
        setenv("ZJQ_NTRIES", "2", 1);
        setBatch(BT_ZJQ_API_VERBOSE, c.verbose);
        // Reply code 8 (master not located) counts as silence, as a time-out
        // does, without the wait.
        fakes::HxdRule unknownMaster;
        unknownMaster.replyCode = 8;
        hxd->setRule(HXD_GET_MASTINFO, unknownMaster);
        CaptureStderr();
        getMasterNameCached();  // a failure must not be cached
        GetCapturedStderr();
        qhbtest::pauses().clear();
        CaptureStderr();
        EXPECT_EQ(getMasterName(), nullptr);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
        EXPECT_EQ(qhbtest::pauses(), std::vector<int>{connTimeout});
        unsetenv("ZJQ_NTRIES");

        hxd->setRule(HXD_GET_MASTINFO, fakes::HxdRule{});
        EXPECT_STREQ(getMasterName(), "localhost");
    }
}

TEST_F(DaemonPortsTest, MasterNameRefusalThatIsNotSilenceEndsAtOnce) {
    fakes::HxdRule refuse;
    refuse.replyCode = 16;
    hxd->setRule(HXD_GET_MASTINFO, refuse);
    CaptureStderr();
    EXPECT_EQ(getMasterName(), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    EXPECT_TRUE(qhbtest::pauses().empty());
}

// A plug-in library whose entry point names "plughost", built with the
// system compiler into dir; empty when no compiler is at hand.
std::string buildPlugin(const std::string &dir, const char *returned) {
    const std::string src = dir + "/plugin.c";
    std::ofstream(src) << "const char *zjq_get_master_name(void) { return " << returned << "; }\n";
    const std::string lib = dir + "/" + MASTER_NAME_LIB;
    const std::string cmd = "cc -shared -fPIC -o '" + lib + "' '" + src + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return {};
    return lib;
}

TEST_F(DaemonPortsTest, PluginLoadedOnlyWhenItPassesTheOwnershipCheck) {
    const std::string libdir = dir_ + "/lib";
    ASSERT_EQ(mkdir(libdir.c_str(), 0700), 0);
    const std::string lib = buildPlugin(libdir, "\"plughost\"");
    if (lib.empty())
        GTEST_SKIP() << "no C compiler to build the plug-in";
    // The library works when loaded without the check.
    void *raw = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(raw, nullptr);
    auto fn = reinterpret_cast<const char *(*)()>(dlsym(raw, MASTER_NAME_SYM));
    ASSERT_NE(fn, nullptr);
    EXPECT_STREQ(fn(), "plughost");
    dlclose(raw);

    setBatch(BT_ZQV_LIBDIR, libdir.c_str());
    void *checked = openDynLib_(lib.c_str());
    const bool trusted = checked != nullptr;
    closeDynLib_(checked);
    resetDaemonPorts_();
    EXPECT_STREQ(getMasterName(), trusted ? "plughost" : "localhost");

    // Writable by everyone: refused, the load-information daemon names the
    // master, and the plug-in is not tried again.
    ASSERT_EQ(chmod(lib.c_str(), 0777), 0);
    resetDaemonPorts_();
    EXPECT_STREQ(getMasterName(), "localhost");
    ASSERT_EQ(chmod(lib.c_str(), 0755), 0);
    EXPECT_STREQ(getMasterName(), "localhost");
}

TEST_F(DaemonPortsTest, PluginWithoutANameFallsBackToTheDaemon) {
    const std::string libdir = dir_ + "/lib";
    ASSERT_EQ(mkdir(libdir.c_str(), 0700), 0);
    if (buildPlugin(libdir, "0").empty())
        GTEST_SKIP() << "no C compiler to build the plug-in";
    setBatch(BT_ZQV_LIBDIR, libdir.c_str());
    EXPECT_STREQ(getMasterName(), "localhost");
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 1);

    // No library at all in the folder.
    resetDaemonPorts_();
    setBatch(BT_ZQV_LIBDIR, dir_.c_str());
    EXPECT_STREQ(getMasterName(), "localhost");
}

TEST_F(DaemonPortsTest, CpuFactorWaitIsBounded) {
    // Reply code 8 (master not located) is one of the silences waited for.
    fakes::HxdRule unknownMaster;
    unknownMaster.replyCode = 8;
    hxd->setRule(HXD_GET_CPUF, unknownMaster);
    CaptureStderr();
    EXPECT_EQ(getCpuFactorWait("someModel", 2), nullptr);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    EXPECT_EQ(qhbtest::pauses().size(), static_cast<std::size_t>(CPU_FACTOR_WAIT_TRIES - 1));
    std::string expect;
    for (int i = 1; i < CPU_FACTOR_WAIT_TRIES; ++i) expect += HXD_SILENT;
    EXPECT_EQ(err, expect);
}

TEST_F(DaemonPortsTest, CpuFactorOtherFailureEndsAtOnce) {
    fakes::HxdRule badModel;
    badModel.replyCode = 12;  // bad host model
    hxd->setRule(HXD_GET_CPUF, badModel);
    EXPECT_EQ(getCpuFactorWait("someModel", 2), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    EXPECT_TRUE(qhbtest::pauses().empty());
    EXPECT_EQ(hxd->count(HXD_GET_CPUF), 1);
}

TEST_F(DaemonPortsTest, HostDaemonCallHasNoHandshake) {
    setBatch(BT_ZJQ_QND_PORT, std::to_string(qhb->port()).c_str());
    qhb->script(9, {fakes::replyWith(0, "qnd")});
    std::vector<char> req = qhbtest::encodeRequest(9);
    char *body = nullptr;
    ZQVHeader reply{};
    EXPECT_EQ(
        cmdCallQND_("localhost", req.data(), static_cast<int>(req.size()), &body, &reply, nullptr),
        3);
    std::free(body);
    EXPECT_EQ(qhb->handshakes(), 0);
    EXPECT_EQ(qhb->count(9), 1);

    qhb->script(9, {fakes::dropConnection()});
    EXPECT_EQ(
        cmdCallQND_("localhost", req.data(), static_cast<int>(req.size()), &body, &reply, nullptr),
        -1);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
}

TEST_F(DaemonPortsTest, PolicyDaemonNeedsItsCluster) {
    std::vector<char> req = qhbtest::encodeRequest(9);
    char *body = nullptr;
    ZQVHeader reply{};
    EXPECT_EQ(callqrd(req.data(), static_cast<int>(req.size()), &body, &reply, nullptr, 0, nullptr),
              -1);
    EXPECT_EQ(zjqerrno, 607);

    // A cluster the load-information daemon does not know.
    freeKnownClusters_();
    hxd->serveRemoteCluster("policy", "localhost");
    set(BT_ZJQ_QRD_CLUSTER, "nosuch");
    zjqerrno = 0;
    EXPECT_EQ(callqrd(req.data(), static_cast<int>(req.size()), &body, &reply, nullptr, 0, nullptr),
              -1);
    EXPECT_EQ(zjqerrno, 607);
}

// The policy daemon of a known cluster is asked again, up to ZJQ_NTRIES
// times, after a failure to reach it, with the notice of that failure (a
// pause after a refusal); another error ends the call.
TEST_F(DaemonPortsTest, PolicyDaemonFailuresAndTheirNotices) {
    struct Case {
        const char *name;
        std::vector<int> handshakes;  // the daemon's answers (-1 drop)
        int rc;
        std::string err;
        std::vector<int> pauses;
    };
    const Case cases[] = {
        {"answered", {}, 0, "", {}},
        {"dropped", {-1}, 0, "QRD is down. Please wait...\n", {}},
        {"refused", {65}, 0, "QRD is down. Please wait...\n", {1}},
        {"connect timed out", {64}, 0, "Cannot connect to QRD. Please wait ...\n", {}},
        {"other error", {60}, -2, "", {}},
        {"refused at every try",
         {65, 65},
         -2,
         "QRD is down. Please wait...\nQRD is down. Please wait...\n",
         {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        freeKnownClusters_();
        hxd->serveRemoteCluster("policy", "localhost");
        fakes::FakeQhb qrd;
        ASSERT_TRUE(qrd.ok());
        set(BT_ZJQ_QRD_CLUSTER, "policy");
        set(BT_ZJQ_QRD_PORT, std::to_string(qrd.port()).c_str());
        setenv("ZJQ_NTRIES", "2", 1);
        qrd.scriptHandshake(c.handshakes);
        std::vector<char> req = qhbtest::encodeRequest(9);
        char *body = nullptr;
        ZQVHeader reply{};
        CaptureStderr();
        EXPECT_EQ(
            callqrd(req.data(), static_cast<int>(req.size()), &body, &reply, nullptr, 0, nullptr),
            c.rc);
        std::free(body);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(qrd.count(9), c.rc == 0 ? 1 : 0);
        EXPECT_EQ(qhbtest::pauses(), c.pauses);
        unsetenv("ZJQ_NTRIES");
    }
}

}  // namespace
