// Log file names, places, checks, modes and rotation.
#include "baselib/runtime/log_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "baselib/runtime/log.h"
#include "tests/baselib/runtime/log_fixture.h"

namespace {

// Adds a logs directory beneath the base fixture's own directory, which is also where the logs go
// when the requested place can't be used. Keeping the two apart lets a test tell from the path
// which one was chosen.
class LogFilesTest : public LogDirTest {
  protected:
    void SetUp() override {
        // The base class goes first, because path() builds on the directory of the base fixture.
        LogDirTest::SetUp();
        logDirPath = path("logs");
        mkdir(logDirPath.c_str(), 0755);
    }
    // Returns only the permission bits. A missing file gives 0, so a comparison with 0644 fails in
    // the ordinary way.
    static mode_t modeOf(const std::string &file) {
        struct stat st;
        return stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    std::string logDirPath;
};

TEST_F(LogFilesTest, StampedMainLogNameAndLines) {
    // The directory and the ".EXE" ending are cut from the program path, whatever the case of the
    // ending. What remains names both the file and the identity.
    openMainLogStamped("/x/vqshow.EXE", logDirPath.c_str(), 0, "LOG_INFO");
    std::string expected = logDirPath + "/vqshow.log.testhost.txt";
    EXPECT_EQ(std::string(getMainLogPath()), expected);
    EXPECT_STREQ(logIdent, "vqshow");
    EXPECT_EQ(std::string(logDir), logDirPath);
    EXPECT_EQ(getLogState(), 1);
    EXPECT_EQ(logMask, 127u);
    ASSERT_TRUE(std::filesystem::exists(expected));
    EXPECT_EQ(modeOf(expected), 0644u);

    // The first of the five equal lines is written and the other four are just counted. The count
    // reaches the file when a different line arrives, which is why the warning follows a line
    // saying "repeated 4 time(s)".
    for (int i = 0; i < 5; ++i) logMessage(LOG_INFO, "%s: reading jobs", "main");
    logMessage(LOG_WARNING, "%s: done", "main");
    // Level 7 needs bit 128, which the mask 127 lacks. The line is dropped, leaving three lines in
    // the file.
    logMessage(LOG_DEBUG, "not in the mask");
    auto lines = readLines(expected);
    ASSERT_EQ(lines.size(), 3u);
    std::string prefix = linePrefixPattern();
    EXPECT_TRUE(matchesWhole(lines[0], std::string(prefix + "6 10\\.1 main: reading jobs")))
        << lines[0];
    EXPECT_TRUE(
        matchesWhole(lines[1], std::string(prefix + "Last message repeated 4 time\\(s\\)\\.")))
        << lines[1];
    EXPECT_TRUE(matchesWhole(lines[2], std::string(prefix + "4 10\\.1 main: done"))) << lines[2];
}

TEST_F(LogFilesTest, NamesOfKindsProgramsAndHosts) {
    struct Case {
        const char *progPath;
        const char *host;
        // Selects the log to open: 0 for main, 1 for performance and 2 for query.
        int kind;
        const char *file;
        const char *ident;
    };
    // Slash, backslash and colon each end the directory part of the program path. A colon in the
    // host name becomes a dot, so "h1:2" turns into "h1.2". The identity is cut to 9 characters
    // while the file name keeps the whole program name, as "qwzlongername" shows.
    const Case cases[] = {
        {"C:\\zqv\\bin\\vqshow.exe", "testhost", 0, "vqshow.log.testhost.txt", "vqshow"},
        {"bin:vqshow.Exe", "h1:2", 0, "vqshow.log.h1.2.txt", "vqshow"},
        {"/usr/bin/qwzlongername", "testhost", 0, "qwzlongername.log.testhost.txt", "qwzlonger"},
        {"vqshow", "testhost", 1, "vqshow.perflog.testhost.txt", "vqshow"},
        {"vqshow", "testhost", 2, "vqshow.querylog.testhost.txt", "vqshow"},
    };
    for (const auto &c : cases) {
        // The host part of the file name is taken from this variable, so the expected names don't
        // depend on the machine.
        setenv("VIRTUAL_HOSTNAME", c.host, 1);
        if (c.kind == 0)
            openMainLog(c.progPath, logDirPath.c_str(), 0, nullptr);
        else if (c.kind == 1)
            openPerfLog(c.progPath, logDirPath.c_str(), 0, nullptr);
        else
            openQueryLog(c.progPath, logDirPath.c_str(), 0, nullptr);
        const char *got = c.kind == 0 ? mainLogPath : c.kind == 1 ? perfLogPath : queryLogPath;
        EXPECT_EQ(std::string(got), logDirPath + "/" + c.file) << c.progPath;
        EXPECT_TRUE(std::filesystem::exists(logDirPath + "/" + c.file)) << c.file;
        EXPECT_STREQ(logIdent, c.ident);
        // Without a mask setting the level is LOG_WARNING, whichever log is opened.
        EXPECT_EQ(logMask, 31u);
    }
}

TEST_F(LogFilesTest, EveryLogFileIsMode0644) {
    // Also the programs and masks for which a world-writable file was once made.
    const std::pair<const char *, const char *> cases[] = {{"vxd", "LOG_INFO"},
                                                           {"vqshow", "LOG_DEBUG"},
                                                           {"qnodedc", "LOG_DEBUG3"},
                                                           {"vqshow", "LOG_INFO"}};
    for (const auto &[prog, mask] : cases) {
        openMainLog(prog, logDirPath.c_str(), 0, mask);
        // The mode has to be the same for each program and mask, including the last case, which
        // opens a file that an earlier case made.
        EXPECT_EQ(modeOf(mainLogPath), 0644u) << prog << " " << mask;
        EXPECT_EQ(getLogState(), 1);
    }
}

TEST_F(LogFilesTest, ConsoleTouchesNoFileAndLogsNoMaskMessage) {
    testing::internal::CaptureStderr();
    // The bad mask falls back to 31 as usual, but for a console open the complaint about it is not
    // written anywhere.
    openMainLog("vqshow", logDirPath.c_str(), 1, "LOG_BAD");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(getLogState(), 2);
    EXPECT_EQ(logMask, 31u);
    EXPECT_TRUE(std::filesystem::is_empty(logDirPath));
}

// The state is shared by the three logs, so the last open wins: a file open
// after a console open leaves the console, and a console open after a file
// open takes it back.
TEST_F(LogFilesTest, LastOpenWinsTheStateOfAllLogs) {
    openMainLog("vqshow", logDirPath.c_str(), 1, "LOG_INFO");
    EXPECT_EQ(getLogState(), 2);
    openPerfLog("vqshow", logDirPath.c_str(), 0, "LOG_INFO");
    EXPECT_EQ(getLogState(), 1);
    // Captured to show that the line goes to the file and not to the console as well.
    testing::internal::CaptureStderr();
    logPerfMessage(LOG_INFO, "perf line");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    auto perf = readLines(perfLogPath);
    ASSERT_EQ(perf.size(), 1u);
    EXPECT_TRUE(perf[0].ends_with(" 6 3.4.0 perf line"));
    openQueryLog("vqshow", logDirPath.c_str(), 1, "LOG_INFO");
    EXPECT_EQ(getLogState(), 2);
    testing::internal::CaptureStderr();
    // The console was asked for through the query log, yet a line for the main log lands there
    // too.
    logMessage(LOG_INFO, "main line");
    err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.ends_with(" 6 3.4.0 main line\n")) << err;
}

TEST_F(LogFilesTest, FailuresEndInSystemLogState) {
    struct Case {
        const char *what;
        std::string dir;
        // Puts the obstacle at the exact path the log would use, before the log is opened. Null
        // when the directory alone causes the failure.
        void (*prepare)(const std::string &file);
    };
    std::string longDir(1025, 'd');
    const Case cases[] = {
        {"directory too long", "/" + longDir, nullptr},
        {"path is a directory", logDirPath, [](const std::string &f) { mkdir(f.c_str(), 0755); }},
        {"path has a second link", logDirPath,
         [](const std::string &f) {
             // Makes an ordinary file and gives it the log's name as a second hard link. Writing
             // to the log would then also change a file known by another name, and the open must
             // refuse that.
             std::string other = f + ".other";
             fclose(fopen(other.c_str(), "w"));
             link(other.c_str(), f.c_str());
         }},
        {"path is a symbolic link", logDirPath,
         [](const std::string &f) {
             // The target is a regular file that exists, so the open fails because of the symbolic
             // link itself and not because it leads nowhere.
             std::string target = f + ".target";
             fclose(fopen(target.c_str(), "w"));
             symlink(target.c_str(), f.c_str());
         }},
    };
    for (const auto &c : cases) {
        // Each case leaves something else at the log path, so the directory is rebuilt from
        // nothing.
        std::filesystem::remove_all(logDirPath);
        mkdir(logDirPath.c_str(), 0755);
        if (c.prepare != nullptr)
            c.prepare(logDirPath + "/vqshow.log.testhost.txt");
        // Filled in beforehand to show that a failed open empties the path and doesn't leave the
        // old one in use.
        snprintf(mainLogPath, sizeof mainLogPath, "stale");
        openMainLog("vqshow", c.dir.c_str(), 0, "LOG_INFO");
        EXPECT_EQ(getLogState(), 0) << c.what;
        EXPECT_STREQ(mainLogPath, "") << c.what;
    }
    // Lines now reach the system log.
    sysLogLines().clear();
    logMessage(LOG_ERR, "after");
    ASSERT_EQ(sysLogLines().size(), 1u);
    EXPECT_EQ(sysLogLines()[0].second, "after");
}

TEST_F(LogFilesTest, DirectoryThatCannotHoldTheFileFallsBackToTemporary) {
    std::string missing = path("no/such/dir");
    // A missing directory is not created. The log goes to the fixture's directory instead and
    // logDir follows it, so this counts as a successful open with state 1, unlike the failures
    // above.
    openMainLog("vqshow", missing.c_str(), 0, nullptr);
    EXPECT_EQ(getLogState(), 1);
    EXPECT_EQ(std::string(mainLogPath), dir + "/vqshow.log.testhost.txt");
    EXPECT_EQ(std::string(logDir), dir);
    // Reopening reuses the file in the fallback directory.
    openMainLog("vqshow", missing.c_str(), 0, nullptr);
    EXPECT_EQ(std::string(mainLogPath), dir + "/vqshow.log.testhost.txt");
}

TEST_F(LogFilesTest, EmptyDirectoryMeansTemporary) {
    openMainLog("vqshow", "", 0, nullptr);
    EXPECT_EQ(std::string(mainLogPath), dir + "/vqshow.log.testhost.txt");
    // A null directory is treated like the empty one, and for the performance log as well.
    openPerfLog("vqshow", nullptr, 0, nullptr);
    EXPECT_EQ(std::string(perfLogPath), dir + "/vqshow.perflog.testhost.txt");
}

TEST_F(LogFilesTest, BadMaskMessageGoesToTheNewLog) {
    unsetenv("ZQV_ENABLE_ZAN");
    openMainLog("vqshow", logDirPath.c_str(), 0, "LOG_NONE");
    // The complaint can only be written once the file is open. It is logged at level 3, which the
    // fallback mask 31 lets through, and is the sole line in the new file.
    auto lines = readLines(mainLogPath);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(matchesWhole(
        lines[0],
        std::string(linePrefixPattern() +
                    "3 [0-9.]+ Invalid log mask LOG_NONE defined in the zan\\.conf file.*")))
        << lines[0];
}

TEST_F(LogFilesTest, RotationShiftsCopies) {
    struct Case {
        long fileSize;
        int sizeMB;
        int count;
        bool rotated;
    };
    // The file has to be larger than the limit, so exactly 1048576 bytes with a limit of 1 MB
    // stays. A size or count of 0 turns rotation off.
    const Case cases[] = {
        {2 * 1048576, 1, 3, true},
        {1048576, 1, 3, false},
        {2 * 1048576, 0, 3, false},
        {2 * 1048576, 1, 0, false},
    };
    std::string file = logDirPath + "/main.txt";
    auto copy = [&](int k) {
        return logDirPath + "/qwzlonger.log.testhost." + std::to_string(k) + ".txt";
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all(logDirPath);
        mkdir(logDirPath.c_str(), 0755);
        // The left side of the comma creates the file, which resize_file needs to exist, and the
        // right side supplies its path. Resizing sets the length without writing the data.
        std::filesystem::resize_file(
            (fclose(fopen(file.c_str(), "w")), std::filesystem::path(file)), c.fileSize);
        for (int k = 1; k <= 3; ++k) {
            FILE *f = fopen(copy(k).c_str(), "w");
            fprintf(f, "copy %d", k);
            fclose(f);
        }
        // Starts at 0 and must come back as the current time even when nothing is rotated. The
        // check below allows two seconds.
        time_t checked = 0;
        EXPECT_EQ(rotateLogFile(file.c_str(), c.sizeMB, c.count, logDirPath.c_str(), "qwzlonger",
                                &checked),
                  0);
        EXPECT_GE(checked, time(nullptr) - 2);
        // The file becomes copy 1, copy 1 becomes 2 and copy 2 becomes 3. With a count of 3 the
        // old copy 3 is lost. Shifting has to begin at the highest number, or a copy would
        // overwrite the next before that had moved.
        if (c.rotated) {
            EXPECT_FALSE(std::filesystem::exists(file));
            EXPECT_EQ(std::filesystem::file_size(copy(1)), static_cast<uintmax_t>(c.fileSize));
            EXPECT_EQ(readFile(copy(2)), "copy 1");
            EXPECT_EQ(readFile(copy(3)), "copy 2");
        } else {
            EXPECT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(c.fileSize));
            EXPECT_EQ(readFile(copy(1)), "copy 1");
            EXPECT_EQ(readFile(copy(3)), "copy 3");
        }
    }
    unsetenv("VIRTUAL_HOSTNAME");
}

TEST_F(LogFilesTest, DirectWriterRotatesTheMainLog) {
    openMainLog("/bin/qwzlongername", logDirPath.c_str(), 0, "LOG_INFO");
    setLogRotation(1, 2);
    int size = 0, count = 0;
    // The identity buffer holds 9 characters and the terminator.
    char p[LOG_PATH_MAX], ident[10], d[1024];
    getLogFileSettings(p, ident, d, &size, &count);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(ident, "qwzlonger");
    // One byte more than 1 MB, the smallest size that triggers a rotation.
    std::filesystem::resize_file(mainLogPath, 1048577);
    // Forgets the time of the last check, so the next line looks at the file size again.
    lastRotateCheck = 0;
    // The rotation happens before the line is written. The old file keeps its 1048577 bytes as
    // copy 1, and the new one starts with this line.
    logMessage(LOG_ERR, "fresh");
    EXPECT_EQ(std::filesystem::file_size(logDirPath + "/qwzlonger.log.testhost.1.txt"), 1048577u);
    auto lines = readLines(mainLogPath);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("fresh"));
    // Both values must be above 0 to replace the stored ones.
    setLogRotation(0, 5);
    // Outputs the caller doesn't want may be null.
    getLogFileSettings(nullptr, nullptr, nullptr, &size, &count);
    EXPECT_EQ(count, 2);
}

TEST_F(LogFilesTest, ConfFileOwner) {
    std::string conf = path("zqv.conf");
    fclose(fopen(conf.c_str(), "w"));
    setenv("ZQV_ENABLE_ZAN", "n", 1);
    setenv("ZQV_ENVDIR", dir.c_str(), 1);
    // Placeholder numbers that the call must replace with the owner of the file just created,
    // which is the user running the test.
    uid_t uid = 12345;
    gid_t gid = 12345;
    EXPECT_EQ(getConfFileOwner(&uid, &gid), 0);
    EXPECT_EQ(uid, getuid());
    EXPECT_EQ(gid, getgid());
    // Without a zqv.conf in the directory there is no owner to report, and the call returns -1.
    setenv("ZQV_ENVDIR", path("none").c_str(), 1);
    EXPECT_EQ(getConfFileOwner(&uid, &gid), -1);
    unsetenv("ZQV_ENABLE_ZAN");
    unsetenv("ZQV_ENVDIR");
}

TEST_F(LogFilesTest, RestoreModeAndStateAccessors) {
    openMainLog("vqshow", logDirPath.c_str(), 0, "LOG_INFO");
    chmod(mainLogPath, 0600);
    // With the LOG_INFO mask the mode goes back to 0644 and the state drops to 0, so a caller who
    // wants to go on writing to the file has to set the state again.
    restoreLogFileMode(1);
    EXPECT_EQ(modeOf(mainLogPath), 0644u);
    EXPECT_EQ(getLogState(), 0);
    setLogState(1);
    // With the LOG_DEBUG mask the same call does nothing: the mode stays 0600 and the state stays
    // 1.
    logMask = 255;
    chmod(mainLogPath, 0600);
    restoreLogFileMode(1);
    EXPECT_EQ(modeOf(mainLogPath), 0600u);
    EXPECT_EQ(getLogState(), 1);
    // Only the stored text changes. The path isn't opened or checked, and clearing it leaves an
    // empty string, not null.
    setMainLogPath("/a/b");
    EXPECT_STREQ(getMainLogPath(), "/a/b");
    clearMainLogPath();
    EXPECT_STREQ(getMainLogPath(), "");
}

// Covers text that is no SID, a null pointer, and a prefix with nothing after it. Each gives 1.
TEST(EnableFileAccountPrivilegeTest, BadSidIsRejected) {
    EXPECT_EQ(EnableFileAccountPrivilege("/tmp/x", "not-a-sid"), 1);
    EXPECT_EQ(EnableFileAccountPrivilege("/tmp/x", nullptr), 1);
    EXPECT_EQ(EnableFileAccountPrivilege("/tmp/x", "S-1-"), 1);
}

}  // namespace
