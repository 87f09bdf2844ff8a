// Tests of zjq_init, the settings it derives and the extra-large cluster
// lookups.  zjq_init runs once per process, so every case runs it in a child
// process that reports what it saw as "R:name=value" lines.
#include "batchlib/transport/init.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "baselib/cluster/hxd_call.h"
#include "baselib/conf/params.h"
#include "baselib/runtime/hash_table.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/exc_handlers.h"
#include "tests/baselib/conf/env_test_util.h"
#include "tests/fakes/fake_hxd.h"
#include "winlib/qwz_errno.h"

namespace {

using Report = std::map<std::string, std::string>;

// Writes one reported value on standard error (the child's channel).
void report(const char *name, const std::string &value) {
    std::fprintf(stderr, "R:%s=%s\n", name, value.c_str());
}

void report(const char *name, int value) {
    report(name, std::to_string(value));
}

void report(const char *name, const char *value) {
    report(name, std::string(value != nullptr ? value : "<null>"));
}

// The derived settings as reported values.
void reportSettings() {
    report("conn", connTimeout);
    report("recv", recvTimeout);
    report("mode", zjqMode);
    report("maxHosts", maxAskedHosts);
    report("integrity", commIntegrityCheck);
    report("year", displayYear);
    report("provision", showProvisionTime);
    report("krb", krbImpersonate);
    report("hideRecalled", hideRecalledJobs);
    report("mxvet", packMxvet);
    report("skipError", packSkipError);
    report("maxPack", packMaxJobs);
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%x", hpcExtensionMask);
    report("hpc", mask);
    report("request", requestCommand);
    report("cadenza", cadenzaCommand);
    report("expandJobid", batchParams[BT_ZJQ_VQSHOW_EXPAND_JOBID].value);
    report("defaultSmt", batchParams[BT_ZJQ_QHX_DEFAULT_SMT].value);
}

Report parseReport(const std::string &text) {
    Report r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("R:", 0) != 0)
            continue;
        auto eq = line.find('=');
        r[line.substr(2, eq - 2)] = line.substr(eq + 1);
    }
    return r;
}

class InitTest : public EnvTest {
  protected:
    void SetUp() override {
        EnvTest::SetUp();
        for (int row = 0; row < BT_COUNT; ++row) unsetenv(batchParams[row].name);
        for (const char *name :
             {"ZQV_QKW_CLUSTER", "ZJQ_SUB_CLUSTER", "ZJQ_INTERNAL_DISABLE_PACK_ENV", "ZQV_HXD_PORT",
              "ZAN_HXD_PORT", "ZQV_SERVER_HOSTS", "ZQV_CALL_HXD_WITH_TCP"})
            unsetenv(name);
        std::filesystem::create_directories(dir.path() + "/env");
        setenv("ZQV_ENVDIR", (dir.path() + "/env").c_str(), 1);
    }

    // Writes zqv.conf: the base settings, then the given lines.
    void writeConf(const std::string &lines, bool withShareDir = true) const {
        std::string text = "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n";
        if (withShareDir)
            text += "ZJQ_SHAREDIR=/share\n";
        dir.write("env/zqv.conf", text + lines);
    }

    // Runs fn in a child and returns what it reported; the whole standard
    // error of the child goes to errText when given.
    static Report inChild(const std::function<void()> &fn, std::string *errText = nullptr) {
        std::string err;
        int rc = runInChild(
            [&]() {
                fn();
                return 0;
            },
            &err);
        EXPECT_EQ(rc, 0) << err;
        if (errText != nullptr)
            *errText = err;
        return parseReport(err);
    }

    // zjq_init(progName) in a child: its result, zjqerrno and the settings.
    static Report initInChild(const char *progName, std::string *errText = nullptr) {
        return inChild(
            [progName]() {
                std::string buf = progName != nullptr ? progName : "";
                int rc = zjq_init(progName != nullptr ? buf.data() : nullptr);
                report("rc", rc);
                report("err", zjqerrno);
                report("prog", progName != nullptr ? buf.c_str() : "<null>");
                reportSettings();
            },
            errText);
    }
};

// Expects every named value of want in got.
void expectReport(const Report &got, const Report &want, const std::string &what) {
    for (const auto &[name, value] : want) {
        auto it = got.find(name);
        ASSERT_NE(it, got.end()) << what << ": " << name << " not reported";
        EXPECT_EQ(it->second, value) << what << ": " << name;
    }
}

TEST_F(InitTest, WithoutShareDirInitFails) {
    writeConf("ZJQ_API_CONNTIMEOUT=20\n", false);
    Report r = inChild([]() {
        char prog[] = "vqshow";
        report("rc", zjq_init(prog));
        report("err", zjqerrno);
        report("text", zjq_errmsg());
        report("conn", connTimeout);
        // Not marked done: the next call tries again and fails again.
        report("rc2", zjq_init(prog));
    });
    expectReport(r,
                 {{"rc", "-1"},
                  {"err", "57"},
                  {"text", "ZJQ_SHAREDIR not defined"},
                  {"conn", "20"},
                  {"rc2", "-1"}},
                 "no ZJQ_SHAREDIR");
}

TEST_F(InitTest, UnreadableConfigurationIsALibraryFailure) {
    // No zqv.conf in ZQV_ENVDIR.
    std::string err;
    Report r = inChild(
        []() {
            report("rc", zjq_init(nullptr));
            report("err", zjqerrno);
            report("qwzerr", qwzerrno);
            report("packEnv", std::getenv("ZJQ_INTERNAL_DISABLE_PACK_ENV"));
        },
        &err);
    expectReport(r, {{"rc", "-1"}, {"err", "53"}, {"qwzerr", "24"}, {"packEnv", ""}},
                 "no zqv.conf");
    EXPECT_NE(err.find("zjq_init: initenv_:fopen("), std::string::npos) << err;
    EXPECT_NE(err.find("zqv.conf) failed, "), std::string::npos) << err;
}

TEST_F(InitTest, DerivedSettings) {
    const struct {
        const char *conf;
        Report want;
    } rows[] = {
        {"",
         {{"rc", "0"},
          {"conn", "10"},
          {"recv", "0"},
          {"mode", "1"},
          {"maxHosts", "512"},
          {"integrity", "0"},
          {"year", "0"},
          {"provision", "0"},
          {"krb", "0"},
          {"hideRecalled", "0"},
          {"mxvet", "1"},
          {"skipError", "0"},
          {"maxPack", "0"},
          {"hpc", "0x8008"},
          {"expandJobid", "Y"}}},
        {"ZJQ_API_CONNTIMEOUT=-5\nZJQ_API_RECVTIMEOUT=-5\n", {{"conn", "10"}, {"recv", "0"}}},
        {"ZJQ_API_CONNTIMEOUT=30\nZJQ_API_RECVTIMEOUT=7\n", {{"conn", "30"}, {"recv", "7"}}},
        {"ZJQ_API_CONNTIMEOUT=soon\nZJQ_API_RECVTIMEOUT=12s\n", {{"conn", "0"}, {"recv", "12"}}},
        {"ZJQ_MODE=qjx\n", {{"mode", "2"}}},
        {"ZJQ_MODE=batch_qjx\n", {{"mode", "3"}}},
        {"ZJQ_MODE=other\n", {{"mode", "1"}}},
        {"ZJQ_MAX_ASKED_HOSTS_NUMBER=many\n", {{"maxHosts", "512"}}},
        {"ZJQ_MAX_ASKED_HOSTS_NUMBER=0\n", {{"maxHosts", "512"}}},
        {"ZJQ_MAX_ASKED_HOSTS_NUMBER=700\n", {{"maxHosts", "700"}}},
        {"ZJQ_MAX_ASKED_HOSTS_NUMBER=70x\n", {{"maxHosts", "512"}}},
        {"ZJQ_COMM_INTEGRITY_CHECK=YES\nZJQ_DISPLAY_YEAR=Y\n", {{"integrity", "1"}, {"year", "1"}}},
        {"ZJQ_COMM_INTEGRITY_CHECK=y\nZJQ_DISPLAY_YEAR=yes\n", {{"integrity", "1"}, {"year", "0"}}},
        {"ZJQ_COMM_INTEGRITY_CHECK=no\n", {{"integrity", "0"}}},
        {"ZJQ_VYQ_DISP_PROVISION_TIME=y\nZJQ_QLK_RECALLED_JOBS_HIDE=Y\n",
         {{"provision", "1"}, {"hideRecalled", "1"}}},
        {"ZQV_AUTH=xident\nZJQ_KRB_IMPERSONATE=y\n", {{"krb", "1"}}},
        {"ZJQ_KRB_IMPERSONATE=y\n", {{"krb", "0"}}},
        {"ZJQ_PACK_MXVET=n\nZJQ_PACK_SKIP_ERROR=y\nZJQ_MAX_PACK_JOBS=40\n",
         {{"mxvet", "0"}, {"skipError", "1"}, {"maxPack", "40"}}},
        {"ZJQ_MAX_PACK_JOBS=-4\n", {{"maxPack", "0"}}},
        {"ZQV_HPC_EXTENSIONS=\"SHORT_PIDLIST NO_HOST_RUSAGE\"\n", {{"hpc", "0x9"}}},
        {"ZJQ_VQSHOW_EXPAND_JOBID=N\nZJQ_QHX_DEFAULT_SMT=2\n",
         {{"expandJobid", "N"}, {"defaultSmt", "<null>"}}},
    };
    for (const auto &row : rows) {
        writeConf(row.conf);
        expectReport(initInChild("vqshow"), row.want, row.conf);
    }
}

TEST_F(InitTest, PackSettingsComeFromTheFileAlone) {
    writeConf("ZJQ_API_CONNTIMEOUT=15\n");
    setenv("ZJQ_PACK_MXVET", "N", 1);
    setenv("ZJQ_PACK_SKIP_ERROR", "Y", 1);
    setenv("ZJQ_API_CONNTIMEOUT", "25", 1);  // other settings still follow the environment
    expectReport(initInChild("vqshow"), {{"mxvet", "1"}, {"skipError", "0"}, {"conn", "25"}},
                 "pack settings in the environment");
}

TEST_F(InitTest, ProgramNameClassifiesTheCommand) {
    const struct {
        const char *prog;
        const char *conf;
        Report want;
    } rows[] = {
        {"C:\\ZQV\\bin\\vqpost.exe",
         "",
         {{"prog", "C:\\ZQV\\bin\\vqpost"}, {"request", "1"}, {"cadenza", "0"}}},
        {"/opt/zqv/bin/VQALTER.EXE", "", {{"prog", "/opt/zqv/bin/VQALTER"}, {"request", "1"}}},
        {"vqcalhist", "", {{"request", "1"}}},
        {"vqshow.exe", "", {{"prog", "vqshow"}, {"request", "0"}}},
        {"vqpost.exe.bak", "", {{"prog", "vqpost.exe.bak"}, {"request", "0"}}},
        {"CADENZA_vqpost", "", {{"request", "0"}, {"cadenza", "1"}}},
        {"cadenza_vqshow", "", {{"cadenza", "0"}}},
        // With the base library's ZQV_AUTH the name is left alone.
        {"C:\\ZQV\\bin\\vqpost.exe",
         "ZQV_AUTH=xident\n",
         {{"prog", "C:\\ZQV\\bin\\vqpost.exe"}, {"request", "0"}}},
    };
    for (const auto &row : rows) {
        writeConf(row.conf);
        Report r = initInChild(row.prog);
        expectReport(r, {{"rc", "0"}}, row.prog);
        expectReport(r, row.want, row.prog);
    }
}

TEST_F(InitTest, SuccessClearsTheErrorNumbersUnlessAuthIsSet) {
    for (const char *conf : {"", "ZQV_AUTH=xident\n"}) {
        writeConf(conf);
        Report r = inChild([]() {
            zjqerrno = 5;
            qwzerrno = 5;
            char prog[] = "vqshow";
            report("rc", zjq_init(prog));
            report("err", zjqerrno);
            report("qwzerr", qwzerrno);
        });
        // initenv_ itself may clear qwzerrno; zjqerrno shows the rule.
        const bool auth = *conf != '\0';
        expectReport(r, {{"rc", "0"}, {"err", auth ? "5" : "0"}}, conf);
        if (!auth)
            expectReport(r, {{"qwzerr", "0"}}, conf);
    }
}

TEST_F(InitTest, SecondCallDoesNotReadTheConfigurationAgain) {
    writeConf("ZJQ_API_CONNTIMEOUT=33\n");
    std::string envDir = dir.path() + "/env";
    Report r = inChild([envDir]() {
        report("rc", zjq_init(nullptr));
        std::filesystem::remove(envDir + "/zqv.conf");
        connTimeout = 1;
        report("rc2", zjq_init(nullptr));
        report("conn", connTimeout);
    });
    expectReport(r, {{"rc", "0"}, {"rc2", "0"}, {"conn", "1"}}, "second call");
}

TEST_F(InitTest, RegistersTheSubmissionUsageHandler) {
    writeConf("");
    Report r = inChild([]() {
        report("rc", zjq_init(nullptr));
        hEnt *e =
            exceptionTable != nullptr ? h_getEnt_(exceptionTable, "ZJQ_BAD_VQPOSTARGS") : nullptr;
        auto *ent = e != nullptr ? static_cast<catchEnt *>(e->data) : nullptr;
        report("registered", ent != nullptr && ent->handler == usageExceptionHandler);
        report("name", ent != nullptr ? ent->name : nullptr);
    });
    expectReport(r, {{"rc", "0"}, {"registered", "1"}, {"name", "ZJQ_BAD_VQPOSTARGS"}},
                 "usage handler");
}

TEST(HpcExtensions, WordsGiveTheirBits) {
    const struct {
        const char *text;
        int mask;
    } rows[] = {
        {nullptr, 0x8008},
        {"", 0x8008},
        {"   ", 0x8008},
        {"SHORT_PIDLIST NO_HOST_RUSAGE", 0x9},
        {"short_pidlist\tno_host_rusage", 0x9},
        {"NO_CUMULATIVE_RUSAGE", 0x8000},
        {"NO_CUMULATIVE_RUSAGE CUMULATIVE_RUSAGE", 0x8008},
        {"NO_HOST_RUSAGE NO_CUMULATIVE_RUSAGE", 0},
        {"BOGUS TASK_MEMLIMIT", 0x8408},
        {"SHORT_PIDLIST SHORT_EVENTFILE TV_SGIQPAR CUMULATIVE_RUSAGE DISP_RES_USAGE_LIMITS "
         "RESERVE_BY_STARTTIME VQFORCE_WITH_TOPOLOGY ZJQ_WXQ_AUTHENTICATION ZJQ_WXQ_ALLOCATION "
         "TASK_SWAPLIMIT TASK_MEMLIMIT SCH_SERIAL_JOB_SAME ZJQ_HCLOSE_BY_VXD "
         "QPAR_REQUEUE_SELECT_TIMEOUT QPAR_VXD_PING_ENH",
         0xffff},
        {"SHORT_PIDLISTX", 0x8008},
    };
    for (const auto &r : rows)
        EXPECT_EQ(parseHpcExtensions(r.text), r.mask) << (r.text ? r.text : "null");
}

TEST(BatchParamSwitches, HpcAllocation) {
    const struct {
        const char *value;
        int on;
    } rows[] = {{nullptr, 0}, {"Y", 1}, {"y", 1}, {"N", 0}, {"yes", 0}};
    for (const auto &r : rows) {
        batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value =
            r.value != nullptr ? strdup(r.value) : nullptr;
        EXPECT_EQ(isHpcAllocationEnabled(), r.on) << (r.value ? r.value : "null");
        std::free(batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value);
        batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value = nullptr;
    }
}

// The extra-large cluster lookups against a test load daemon that names the
// local cluster (or no daemon: the local name is unknown).  The daemon runs
// in the child, so that no thread of the test process is running at fork.
class LargeClusterTest : public InitTest {
  protected:
    // Starts the daemon with the local cluster name (null: none answers)
    // and writes zqv.conf with its port.  Call it in the child.
    std::unique_ptr<fakes::FakeHxd> startCluster(const char *large, const char *local) const {
        auto hxd = std::make_unique<fakes::FakeHxd>(0, local != nullptr ? 30000 : 1);
        int port = hxd->port();
        if (local != nullptr) {
            hxd->setClusterName(local);
        } else {
            hxd.reset();  // a port where nothing answers
            // Only the time-outs are waited for then: a short second.
            setHxdSecondMs_(10);
        }
        std::string conf = "ZQV_HXD_PORT=" + std::to_string(port) +
                           "\nZQV_API_CONNTIMEOUT=1\nZQV_API_RECVTIMEOUT=1\n"
                           "ZQV_HXD_API_NTRIES=1\n";
        if (large != nullptr)
            conf += std::string("ZQV_QKW=") + large + "\n";
        writeConf(conf);
        return hxd;
    }
};

TEST_F(LargeClusterTest, LookupsByLocalNameAndJobEnvironment) {
    const struct {
        const char *large;    // ZQV_QKW
        const char *local;    // the daemon's cluster name, null: no daemon
        const char *jobFrom;  // ZQV_QKW_CLUSTER
        const char *subClus;  // ZJQ_SUB_CLUSTER
        Report want;
    } rows[] = {
        {nullptr,
         "small",
         "big",
         "x",
         {{"outside", "0"}, {"here", "0"}, {"name", "<null>"}, {"env", "1"}, {"sub", "1"}}},
        {"big",
         "big",
         nullptr,
         "x",
         {{"outside", "0"}, {"here", "1"}, {"name", "<null>"}, {"env", "0"}, {"sub", "1"}}},
        {"big",
         "small",
         nullptr,
         "x",
         {{"outside", "1"}, {"here", "0"}, {"name", "<null>"}, {"sub", "0"}}},
        {"big",
         "small",
         "big",
         nullptr,
         {{"outside", "1"}, {"here", "1"}, {"name", "big"}, {"env", "1"}, {"sub", "0"}}},
        {"big", "small", "BIG", nullptr, {{"outside", "1"}, {"here", "0"}, {"name", "<null>"}}},
        {"big",
         nullptr,
         "big",
         "x",
         {{"outside", "-1"}, {"here", "-1"}, {"name", "<null>"}, {"sub", "0"}}},
    };
    for (const auto &row : rows) {
        Report r = inChild([this, &row]() {
            auto hxd = startCluster(row.large, row.local);
            if (row.jobFrom != nullptr)
                setenv("ZQV_QKW_CLUSTER", row.jobFrom, 1);
            if (row.subClus != nullptr)
                setenv("ZJQ_SUB_CLUSTER", row.subClus, 1);
            report("rc", zjq_init(nullptr));
            report("outside", isOutsideLargeCluster());
            report("here", isLargeClusterHere());
            report("name", getLargeClusterName());
            report("env", hasLargeClusterEnv());
            report("sub", isSubmitClusterEnv());
        });
        std::string what = std::string(row.large ? row.large : "unset") + "/" +
                           (row.local ? row.local : "no daemon") + "/" +
                           (row.jobFrom ? row.jobFrom : "no job cluster");
        expectReport(r, {{"rc", "0"}}, what);
        expectReport(r, row.want, what);
    }
}

TEST_F(LargeClusterTest, AdministrativeCommandsRefusedInsideAJobOfTheLargeCluster) {
    const struct {
        const char *prog;
        const char *jobFrom;
        const char *rc;
    } rows[] = {
        {"/usr/bin/vqcontrol", "big", "-1"},
        {"vqtrail", "other", "-1"},  // any job-cluster value counts
        {"vqledger", "big", "-1"},
        {"vqcaps", "big", "-1"},
        {"vqcontrol", nullptr, "0"},
        {"VQCONTROL", "big", "0"},
        {"vqshow", "big", "0"},
    };
    for (const auto &row : rows) {
        Report r = inChild([this, &row]() {
            auto hxd = startCluster("big", "small");
            if (row.jobFrom != nullptr)
                setenv("ZQV_QKW_CLUSTER", row.jobFrom, 1);
            std::string buf = row.prog;
            report("rc", zjq_init(buf.data()));
            report("err", zjqerrno);
            // Initialisation counts as done: a later call succeeds.
            report("rc2", zjq_init(buf.data()));
        });
        expectReport(r, {{"rc", row.rc}, {"rc2", "0"}}, row.prog);
        if (std::string(row.rc) == "-1")
            expectReport(r, {{"err", "473"}}, row.prog);
    }
}

}  // namespace
