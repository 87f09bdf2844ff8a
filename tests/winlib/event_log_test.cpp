// Event-log copies: thresholds, priorities, daemon source names, job
// processes, and the event line in the log file.
#include "winlib/event_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "winlib/accounts.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"

namespace {

// The parameter table the base library would serve.
std::map<std::string, std::string> params;

const char *readParam(const char *name) {
    auto it = params.find(name);
    return it != params.end() ? it->second.c_str() : nullptr;
}

struct Event {
    std::string time, type, id, source, user, message;
};

class EventLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/eventlog.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(setEventLogDir(dir_.c_str()), 0);
        params.clear();
        ntSetParamReader(readParam);
        unsetenv("QWZ_JOBPID");
        unsetenv("ZJQ_JOBID");
    }
    void TearDown() override {
        ntSetParamReader(nullptr);
        setEventLogDir(nullptr);
        unlink(logFile().c_str());
        rmdir(dir_.c_str());
    }
    std::string logFile() const { return dir_ + "/Application.log"; }

    // The events written so far; the file is emptied for the next case.
    std::vector<Event> takeEvents() {
        std::vector<Event> events;
        std::ifstream in(logFile());
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream fields(line);
            std::string field;
            while (std::getline(fields, field, '\t')) f.push_back(field);
            EXPECT_EQ(f.size(), 6u) << line;
            f.resize(6);
            events.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
        }
        unlink(logFile().c_str());
        return events;
    }
    std::string dir_;
};

TEST_F(EventLogTest, ThresholdsAndPriorities) {
    struct Case {
        const char *mask;  // ZQV_LOG_MASK_WIN, null: unset
        int priority;
        const char *type;  // null: nothing copied
        const char *id;
    };
    const Case cases[] = {
        {nullptr, LOG_ERR, "ERROR", "0xC0000003"},
        {nullptr, LOG_WARNING, nullptr, nullptr},
        {nullptr, LOG_CRIT, nullptr, nullptr},  // below the threshold but not copied
        {"LOG_ERR", LOG_ERR, "ERROR", "0xC0000003"},
        {"LOG_ERR", LOG_WARNING, nullptr, nullptr},
        {"LOG_WARNING", LOG_WARNING, "WARNING", "0x80000004"},
        {"LOG_WARNING", LOG_ERR, "ERROR", "0xC0000003"},
        {"LOG_WARNING", LOG_NOTICE, nullptr, nullptr},
        {"LOG_INFO", LOG_NOTICE, nullptr, nullptr},
        {"LOG_INFO", LOG_INFO, "INFORMATION", "0x40000005"},
        {"LOG_INFO", LOG_DEBUG, nullptr, nullptr},
        {"log_err", LOG_ERR, nullptr, nullptr},  // case counts: no copies at all
        {"LOG_DEBUG", LOG_ERR, nullptr, nullptr},
        {"", LOG_ERR, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mask ? c.mask : "unset") + " / " + std::to_string(c.priority));
        params.clear();
        if (c.mask != nullptr)
            params["ZQV_LOG_MASK_WIN"] = c.mask;
        int written = copyToEventLog("qhubd.exe", c.priority, "qhubd: something happened");
        std::vector<Event> events = takeEvents();
        if (c.type == nullptr) {
            EXPECT_EQ(written, 0);
            EXPECT_TRUE(events.empty());
            continue;
        }
        EXPECT_EQ(written, 1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, c.type);
        EXPECT_EQ(events[0].id, c.id);
        EXPECT_EQ(events[0].message, "qhubd: something happened");
    }
}

TEST_F(EventLogTest, SourceNamesOfTheDaemons) {
    struct Case {
        const char *exe;
        std::map<std::string, std::string> settings;
        const char *source;  // null: no event
    };
    const Case cases[] = {
        {"hxd.exe", {}, "TNW Lumora ZQV HXD "},
        {"hxd.exe", {{"ZAN_CLUSTER_ID", "c1"}}, "TNW Lumora ZQV HXD c1"},
        {"hxd", {{"ZQV_CLUSTER_ID", "c2"}}, "TNW Lumora ZQV HXD c2"},
        {"vxd.exe", {{"ZQV_CLUSTER_ID", "a"}, {"ZAN_CLUSTER_ID", "b"}}, "TNW Lumora ZQV VXD b"},
        {"qnoded",
         {{"ZQV_CLUSTER_ID", "a"}, {"ZAN_CLUSTER_ID", "b"}, {"ZQV_ENABLE_ZAN", "n"}},
         "TNW Lumora ZQV QND a"},
        {"qhubd.exe", {{"ZAN_CLUSTER_ID", "b"}, {"ZQV_ENABLE_ZAN", "n"}}, "TNW Lumora ZQV QHB b"},
        {"qhubd.exe", {{"ZQV_CLUSTER_ID", "a"}, {"ZQV_ENABLE_ZAN", "y"}}, "TNW Lumora ZQV QHB a"},
        {"QdeskAide.exe", {}, "Rizovaro Daduzuza Zoze Dadado "},
        {"qdeskaide.exe", {}, nullptr},  // case counts
        {"QHUBD.EXE", {}, nullptr},
        {"qhubd.ex", {}, nullptr},
        {"vqshow", {}, nullptr},  // commands write no events
        {"vqshow.exe", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exe);
        params = c.settings;
        copyToEventLog(c.exe, LOG_ERR, "message");
        std::vector<Event> events = takeEvents();
        if (c.source == nullptr) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].source, c.source);
    }
}

TEST_F(EventLogTest, DaemonsInsideJobsWriteNothing) {
    const char *jobVariables[] = {"ZJQ_JOBID", "QWZ_JOBPID"};
    for (const char *variable : jobVariables) {
        SCOPED_TRACE(variable);
        setenv(variable, "1234", 1);
        EXPECT_EQ(copyToEventLog("qhubd.exe", LOG_ERR, "message"), 0);
        EXPECT_TRUE(takeEvents().empty());
        unsetenv(variable);
    }
    EXPECT_EQ(copyToEventLog("qhubd.exe", LOG_ERR, "message"), 1);
    EXPECT_EQ(takeEvents().size(), 1u);
}

TEST_F(EventLogTest, EventLineCarriesUserAndOneLineMessage) {
    copyToEventLog("hxd.exe", LOG_ERR, "first line\nsecond line\n");
    std::vector<Event> events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "first line second line");
    win::SID user;
    win::processTokenUser(&user);
    EXPECT_EQ(events[0].user, win::sidText(&user));
    EXPECT_EQ(events[0].time.size(), 19u);  // YYYY-MM-DD HH:MM:SS

    // Events are appended, one line each.
    copyToEventLog("hxd.exe", LOG_ERR, "one");
    copyToEventLog("hxd.exe", LOG_ERR, "two");
    events = takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, "one");
    EXPECT_EQ(events[1].message, "two");
}

TEST_F(EventLogTest, LogDirectoryChoiceAndUnusableLogs) {
    // Neither a directory of its own nor ZQV_LOGDIR: nothing can be written.
    setEventLogDir(nullptr);
    EXPECT_EQ(reportToEventLog("m", EVENT_ID_ERROR, EVENTLOG_ERROR_TYPE, "src "), 0);

    // ZQV_LOGDIR stands in for a directory of its own.
    params["ZQV_LOGDIR"] = dir_;
    EXPECT_EQ(reportToEventLog("from logdir", EVENT_ID_ERROR, EVENTLOG_ERROR_TYPE, "src "), 1);
    std::vector<Event> events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "from logdir");
    EXPECT_EQ(events[0].source, "src ");

    // A directory of its own wins, and a missing one fails silently.
    std::string missing = dir_ + "/no/such/dir";
    setEventLogDir(missing.c_str());
    EXPECT_EQ(reportToEventLog("m", EVENT_ID_ERROR, EVENTLOG_ERROR_TYPE, "src "), 0);
    EXPECT_TRUE(takeEvents().empty());
    params.clear();

    setEventLogDir(dir_.c_str());
    EXPECT_EQ(reportToEventLog("m", EVENT_ID_WARNING, EVENTLOG_WARNING_TYPE, "src "), 1);
    events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "WARNING");
    EXPECT_EQ(events[0].id, "0x80000004");
}

TEST_F(EventLogTest, SyslogInThisProgramCopiesNothing) {
    // The test program is no daemon of the table.
    nt::openlog("test", 0, 0);
    EXPECT_EQ(nt::setlogmask(0xff), 0);
    nt::syslog(LOG_ERR, "an error line %s", "ignored argument");
    nt::closelog();
    EXPECT_TRUE(takeEvents().empty());
}

TEST(EventSourceTableTest, FiveDaemonsInOrder) {
    ASSERT_EQ(daemonEventSourceCount(), 5);
    const char *exes[] = {"hxd.exe", "vxd.exe", "qnoded.exe", "qhubd.exe", "QdeskAide.exe"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(daemonEventSource(i), nullptr);
        EXPECT_STREQ(daemonEventSource(i)->exeName, exes[i]);
    }
    EXPECT_STREQ(daemonEventSource(3)->sourceName, "TNW Lumora ZQV QHB");
    EXPECT_EQ(daemonEventSource(5), nullptr);
    EXPECT_EQ(daemonEventSource(-1), nullptr);
}

}  // namespace

namespace {

// Runs this test program again under a daemon's name: syslog there names the
// process itself and writes the event.
TEST(SyslogDaemonTest, DaemonProgramWritesThroughSyslog) {
    if (const char *helperDir = std::getenv("EVENT_LOG_TEST_DIR")) {
        setEventLogDir(helperDir);
        nt::syslog(LOG_WARNING, "below the threshold");
        nt::syslog(LOG_ERR, "from the daemon");
        return;
    }
    char tmpl[] = "/tmp/eventdaemon.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string program = dir + "/qhubd";
    std::error_code ec;
    std::filesystem::copy_file("/proc/self/exe", program, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::permissions(program, std::filesystem::perms::owner_all, ec);

    pid_t pid = fork();
    if (pid == 0) {
        setenv("EVENT_LOG_TEST_DIR", dir.c_str(), 1);
        unsetenv("ZJQ_JOBID");
        unsetenv("QWZ_JOBPID");
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(program.c_str(), "qhubd", "--gtest_filter=SyslogDaemonTest.*", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(dir + "/Application.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\tERROR\t0xC0000003\tTNW Lumora ZQV QHB \t"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("\tfrom the daemon"), std::string::npos) << lines[0];

    std::filesystem::remove_all(dir, ec);
}

}  // namespace
