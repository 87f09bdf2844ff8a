// Wildcard and path matchers, the command-line splitter, stream close,
// command-name completion, the port probe, error texts, block checks and the
// console read without echo.
#include "winlib/nt_utils.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "winlib/nt_params.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

namespace {

// One row shape serves the three matcher tables. Either string may be null, which has to count as
// no match.
struct MatchCase {
    const char *pattern;
    const char *text;
    int expected;
};

// A star stands for any run of characters, also an empty one, so "a*c" matches "ac". The question
// mark is no wildcard here, "a?c" does not match "abc", and letters compare by case.
TEST(MatchWildcardTest, MatchesTable) {
    const MatchCase cases[] = {
        {"a*c", "abbc", 1}, {"a*c", "abcd", 0}, {"a*c", "ac", 1},      {"*", "", 1},
        {"", "x", 0},       {"", "", 1},        {"***", "abc", 1},     {"a**b", "ab", 1},
        {"*b*", "abc", 1},  {"*b*", "acd", 0},  {"abc", "abc", 1},     {"abc", "ABC", 0},
        {"a?c", "abc", 0},  {"a*", "", 0},      {"*x*y", "axbxcy", 1}, {"a*c*", "abd", 0},
        {nullptr, "a", 0},  {"a", nullptr, 0},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(matchWildcard(c.pattern, c.text), c.expected)
            << (c.pattern ? c.pattern : "null") << " / " << (c.text ? c.text : "null");
}

// The pattern must end where a path part ends: "/a/b" matches "/a/b/c" and "/a/b[2]" but not
// "/a/bc". An index on the pattern is ignored, so "/a[1]" matches "/a/b". The empty pattern
// matches only text that goes on with a slash.
TEST(MatchPathPrefixTest, MatchesTable) {
    const MatchCase cases[] = {
        {"/a/b", "/a/b", 1},    {"/a/b", "/a/b/c", 1}, {"/a/b", "/a/b[2]", 1}, {"/a/b", "/a/bc", 0},
        {"/a/b", "/a", 0},      {"/a/*", "/a/xyz", 1}, {"/a[1]", "/a/b", 1},   {"/a[1]", "/ab", 0},
        {"/a/b", "/a[1]/b", 0}, {"", "/a", 1},         {"", "a", 0},           {nullptr, "/a", 0},
        {"/a", nullptr, 0},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(matchPathPrefix(c.pattern, c.text), c.expected)
            << (c.pattern ? c.pattern : "null") << " / " << (c.text ? c.text : "null");
}

// The index in brackets is dropped on both sides before the names are compared, so "job1[2]"
// matches "job1". A name that is nothing but an index doesn't match "job1".
TEST(MatchNameNoIndexTest, MatchesTable) {
    const MatchCase cases[] = {
        {"job*", "job1[3]", 1}, {"job1", "job1[1-10]", 1}, {"job1[2]", "job1", 1},
        {"[1]", "job1", 0},     {"job", "[1]", 0},         {"job2", "job1[2]", 0},
        {nullptr, "job", 0},    {"job", nullptr, 0},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(matchNameNoIndex(c.pattern, c.text), c.expected)
            << (c.pattern ? c.pattern : "null") << " / " << (c.text ? c.text : "null");
}

// Copies the words up to the closing null pointer, which the splitter has to supply.
std::vector<std::string> words(char **argv) {
    std::vector<std::string> out;
    for (char **p = argv; *p != nullptr; ++p) out.push_back(*p);
    return out;
}

// When first is not null it stands ahead of the words of the line, and it is the only word if the
// line is empty.
struct SplitCase {
    const char *first;
    const char *line;
    std::vector<std::string> expected;
};

// Single quotes keep a backslash as it is, while in double quotes and outside quotes it makes the
// next character plain. Quoted parts join their neighbours, so ab"c d"e is one word. An unclosed
// quote runs to the end, and a lone backslash at the end is dropped but still makes an empty word.
TEST(SplitArgvTest, SplitsTableOfLines) {
    const SplitCase cases[] = {
        {nullptr, "  a 'b c' d\\ e \"\" ", {"a", "b c", "d e", ""}},
        {"prog", "x\t\ty", {"prog", "x", "y"}},
        {nullptr, "", {}},
        {nullptr, " \t ", {}},
        {"prog", "", {"prog"}},
        {nullptr, "\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        {nullptr, "'a\\b' \"a\\\"b\"", {"a\\b", "a\"b"}},
        {nullptr, "ab\"c d\"e", {"abc de"}},
        {nullptr, "'unclosed quote", {"unclosed quote"}},
        {nullptr, "a\\\\b", {"a\\b"}},
        {nullptr, "tail\\", {"tail"}},
        {nullptr, "x \\", {"x", ""}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.line);
        // The splitter takes a writable line, so each row works on its own copy, which lives until
        // the words have been read.
        std::string line = c.line;
        char **argv = splitArgv(c.first, line.data());
        ASSERT_NE(argv, nullptr);
        EXPECT_EQ(words(argv), c.expected);
        // The vector is one allocation; the words need no release of their own.
        std::free(argv);
    }
}

// Makes 46 words with the first one, so that the vector has to be enlarged without losing or
// reordering any.
TEST(SplitArgvTest, GrowsPastTheFirstVector) {
    std::string line;
    std::vector<std::string> expected = {"first"};
    for (int i = 0; i < 45; ++i) {
        line += "w" + std::to_string(i) + " ";
        expected.push_back("w" + std::to_string(i));
    }
    char **argv = splitArgv("first", line.data());
    ASSERT_NE(argv, nullptr);
    EXPECT_EQ(words(argv), expected);
    std::free(argv);
}

// A close sets the caller's pointer to null, so a repeated close meets a null stream. That still
// returns 0 but sets the close error, as a null argument does.
TEST(CloseStreamTest, ClosesAndReportsNullStreams) {
    FILE *stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    qwzerrno = 0;
    EXPECT_EQ(closeStream(&stream), 0);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(qwzerrno, 0);

    EXPECT_EQ(closeStream(&stream), 0);
    EXPECT_EQ(qwzerrno, QWZE_FILE_CLOSE);
    qwzerrno = 0;
    EXPECT_EQ(closeStream(nullptr), 0);
    EXPECT_EQ(qwzerrno, QWZE_FILE_CLOSE);
}

// Linux lets /dev/full be opened but fails each write with no space left. The short text stays in
// the stdio buffer, so the failure appears only when the close flushes it. The pointer becomes
// null even then.
TEST(CloseStreamTest, FailedFlushSetsFileError) {
    FILE *stream = fopen("/dev/full", "w");
    if (stream == nullptr)
        GTEST_SKIP() << "no /dev/full";
    fputs("data", stream);
    qwzerrno = 0;
    EXPECT_LT(closeStream(&stream), 0);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(qwzerrno, QWZE_FILE_SYS);
}

// Gives each test an empty directory and remembers the files made in it, because rmdir removes the
// directory only when it is empty.
class ExeFileNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/exename.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        for (const std::string &f : made_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    void touch(const std::string &name) {
        std::string path = dir_ + "/" + name;
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
        made_.push_back(path);
    }
    std::string dir_;
    std::vector<std::string> made_;
};

// The extensions are tried as .exe, .bat, .cmd and .sh, so with job.sh and job.bat present the
// result is job.bat. A dot in the name doesn't count as an extension: "v1.2" becomes "v1.2.sh". If
// none exists the path is left unchanged.
TEST_F(ExeFileNameTest, CompletesWithTheFirstExistingExtension) {
    struct Case {
        std::vector<std::string> files;
        const char *base;
        int result;
        const char *completed;
    };
    const Case cases[] = {
        {{"tool.cmd"}, "tool", 0, "tool.cmd"}, {{"job.sh", "job.bat"}, "job", 0, "job.bat"},
        {{"a.exe", "a.sh"}, "a", 0, "a.exe"},  {{"other.exe"}, "none", -1, "none"},
        {{"v1.2.sh"}, "v1.2", 0, "v1.2.sh"},   {{}, "v1.2", -1, "v1.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        for (const std::string &f : c.files) touch(f);
        // The extension is added in place, so the buffer is larger than the path needs.
        char path[512];
        std::snprintf(path, sizeof path, "%s/%s", dir_.c_str(), c.base);
        EXPECT_EQ(getExeFileName(path), c.result);
        EXPECT_EQ(std::string(path), dir_ + "/" + c.completed);
        // The files go before the next row, so that they can't satisfy it, and the list is emptied
        // because TearDown would otherwise try them again.
        for (const std::string &f : made_) unlink(f.c_str());
        made_.clear();
    }
}

// Port 0 lets the system choose a free port, which avoids clashes with other programs. The number
// is read back after the bind; -1 means no listening socket could be made.
int listeningSocket(std::uint16_t *port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(fd, 4) != 0)
        return -1;
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

TEST(PortInUseTest, TellsListeningFromFreePorts) {
    std::uint16_t port = 0;
    int fd = listeningSocket(&port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(portInUse_(port), 1);
    close(fd);
    // Nothing listens on the port once the socket is closed.
    EXPECT_EQ(portInUse_(port), 0);
}

// The texts come without a line break at the end, and an unknown code gives an empty text rather
// than null.
TEST(FormatWinErrorTest, GivesSystemTexts) {
    EXPECT_STREQ(formatWinError(win::WSAECONNREFUSED),
                 "No connection could be made because the target machine actively refused it.");
    char *first = formatWinError(win::ERROR_ACCESS_DENIED);
    EXPECT_STREQ(first, "Access is denied.");
    // One shared buffer, overwritten by the next call.
    EXPECT_EQ(formatWinError(win::ERROR_FILE_NOT_FOUND), first);
    EXPECT_STREQ(first, "The system cannot find the file specified.");
    EXPECT_STREQ(formatWinError(0xDEADBEEF), "");
}

// The supply counts only in whole blocks: 10 with blocks of 4 gives 8, so a demand of 8 fits and 9
// does not. A block of 1 lets even 6 fit into 5, and a demand of 0 fits when no whole block is
// left. A negative demand, no supply, or a block size of zero or less is refused.
TEST(BlockFitTest, WholeBlocksTable) {
    struct Case {
        int demand, supply, block, expected;
    };
    const Case cases[] = {
        {8, 10, 4, 1}, {9, 10, 4, 0},  {0, 5, 1, 1},   {5, 5, 1, 1}, {6, 5, 1, 1},
        {0, 3, 4, 1},  {1, 3, 4, 0},   {-1, 5, 1, 0},  {1, 0, 1, 0}, {1, 5, 0, 0},
        {1, 5, -2, 0}, {12, 12, 6, 1}, {13, 12, 6, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitsWholeBlocks(c.demand, c.supply, c.block), c.expected)
            << c.demand << "," << c.supply << "," << c.block;
}

TEST(BlockFitTest, AnyBlockSizeTable) {
    // The first two rows are unusable sizes that have to be passed over. They still use up places
    // in the count given to the function.
    const BlockSizeRec sizes[] = {{0}, {-3}, {4}, {3}};
    const BlockSizeRec unit[] = {{1}};
    const BlockSizeRec none[] = {{0}, {-1}};
    EXPECT_EQ(fitsAnyBlockSize(8, 10, 4, sizes), 1);   // 4 fits
    // Blocks of 4 give 8 out of 10, too few for 9, while blocks of 3 give exactly 9.
    EXPECT_EQ(fitsAnyBlockSize(9, 10, 4, sizes), 1);   // 3 fits where 4 does not
    EXPECT_EQ(fitsAnyBlockSize(10, 10, 4, sizes), 0);  // neither
    // A count of 2 ends the search before the sizes 4 and 3 are reached.
    EXPECT_EQ(fitsAnyBlockSize(10, 10, 2, sizes), 0);  // only the unusable rows counted
    EXPECT_EQ(fitsAnyBlockSize(50, 10, 1, unit), 1);   // a block of 1 always fits
    EXPECT_EQ(fitsAnyBlockSize(1, 10, 2, none), 0);
    EXPECT_EQ(fitsAnyBlockSize(-1, 10, 4, sizes), 0);
    EXPECT_EQ(fitsAnyBlockSize(1, 0, 4, sizes), 0);
    EXPECT_EQ(fitsAnyBlockSize(1, 10, 0, sizes), 0);
    EXPECT_EQ(fitsAnyBlockSize(1, 10, 4, nullptr), 0);
}

// Runs readNoEcho in a child whose standard input is the slave of a pseudo
// terminal; types the input once echo is off and gives back what the child
// read, whether echo was back on afterwards, and what the terminal echoed.
struct ConsoleRun {
    std::string word;
    // The word a plain scanf reads next, which shows what readNoEcho left in the input.
    std::string next;
    bool echoRestored = false;
    std::string echoed;
};

// The size is passed on to readNoEcho as the length of a 64-byte buffer, so it must not exceed 64.
// If the terminal or the pipe can't be set up, the failure is recorded and an empty run comes
// back.
ConsoleRun readThroughTerminal(const std::string &typed, std::size_t size) {
    ConsoleRun run;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo terminal";
        return run;
    }
    // Copied because ptsname returns static storage, and done before the fork so that the child
    // has the name.
    std::string slaveName = ptsname(master);
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        // The flag keeps the terminal from becoming the child's controlling terminal.
        int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        dup2(slave, STDIN_FILENO);
        char buffer[64];
        readNoEcho(buffer, size);
        char next[64] = "";
        if (scanf("%63s", next) != 1)
            next[0] = '\0';
        struct termios mode;
        tcgetattr(STDIN_FILENO, &mode);
        // Sends three lines: the word, the next word and the echo state. Neither word can hold a
        // line break, so the parent can split the text at the first two.
        std::string result =
            std::string(buffer) + "\n" + next + "\n" + ((mode.c_lflag & ECHO) ? "echo" : "quiet");
        ssize_t ignored = write(out[1], result.data(), result.size());
        (void)ignored;
        _exit(0);
    }
    close(out[1]);
    // Type only once the child has turned echo off (bounded wait).
    bool quiet = false;
    for (int i = 0; i < 500 && !quiet; ++i) {
        struct termios mode;
        // On Linux the master side reports the modes of the slave, so the parent can watch the
        // child's change from here.
        if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ECHO) == 0)
            quiet = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(quiet);
    ssize_t ignored = write(master, typed.data(), typed.size());
    (void)ignored;

    std::string result;
    char buf[256];
    ssize_t n;
    pollfd pfd{out[0], POLLIN, 0};
    // Waits at most 5 seconds for each piece, so a silent child doesn't block the read. The loop
    // ends normally when the child's exit closes the pipe.
    while (poll(&pfd, 1, 5000) > 0 && (n = read(out[0], buf, sizeof buf)) > 0)
        result.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    // Whatever the terminal sent back while the word was typed.
    pollfd mfd{master, POLLIN, 0};
    // The parent never opens the slave, so after the child's exit the read fails once the leftover
    // output is taken, and the loop ends.
    while (poll(&mfd, 1, 100) > 0 && (n = read(master, buf, sizeof buf)) > 0)
        run.echoed.append(buf, static_cast<std::size_t>(n));
    close(master);
    close(out[0]);

    std::size_t a = result.find('\n');
    std::size_t b = result.find('\n', a + 1);
    // Without both line breaks the child did not deliver its three parts; what came is shown in
    // the failure.
    if (a == std::string::npos || b == std::string::npos) {
        ADD_FAILURE() << "child output: " << result;
        return run;
    }
    run.word = result.substr(0, a);
    run.next = result.substr(a + 1, b - a - 1);
    run.echoRestored = result.substr(b + 1) == "echo";
    return run;
}

// Lets a test skip itself on a machine without pseudo terminals instead of failing.
bool havePseudoTerminal() {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    close(master);
    return true;
}

// Blanks before the word are skipped, and reading stops after the word, so "next" is still there
// for the following read.
TEST(ReadNoEchoTest, ReadsOneWordWithoutEcho) {
    if (!havePseudoTerminal())
        GTEST_SKIP() << "no pseudo terminal on this machine";
    ConsoleRun run = readThroughTerminal("  secret next\n", 64);
    EXPECT_EQ(run.word, "secret");
    EXPECT_EQ(run.next, "next");
    EXPECT_TRUE(run.echoRestored);
    // The whole output of the terminal is searched, since the word could have been echoed anywhere
    // in it.
    EXPECT_EQ(run.echoed.find("secret"), std::string::npos) << run.echoed;
}

// A size of 4 leaves room for 3 characters and the terminator, so "abcdefgh" is stored as "abc".
TEST(ReadNoEchoTest, CutsALongWordToTheBuffer) {
    if (!havePseudoTerminal())
        GTEST_SKIP() << "no pseudo terminal on this machine";
    ConsoleRun run = readThroughTerminal("abcdefgh next\n", 4);
    EXPECT_EQ(run.word, "abc");
    EXPECT_EQ(run.next, "next");  // the rest of the long word is dropped
    EXPECT_TRUE(run.echoRestored);
}

// /dev/null is not a terminal, so the mode can't be read and the process has to end with code 1.
// If readNoEcho returned instead, the child would leave with 0 and the check would fail.
TEST(ReadNoEchoTest, ExitsWhenStdinIsNoConsole) {
    EXPECT_EXIT(
        {
            int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            // The message goes to standard output; send it where the check sees it.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            char buffer[16];
            readNoEcho(buffer, sizeof buffer);
            fflush(stdout);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "Can't get console mode");
}

}  // namespace
