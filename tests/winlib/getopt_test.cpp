// The option scanner: letters, arguments, the ends of the scan and its messages.
//
// The scanner's state lives for the process and is never reset, so every scan
// runs in a child process of its own.
#include "winlib/getopt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The two strings come over separate pipes, so a test can compare the trace and the messages
// independently. Both stay empty when the pipes can't be made.
struct ChildOutput {
    std::string result;  // what the child's routine returned
    std::string err;     // what it wrote on standard error
};

// Reads until every write end of the pipe is closed, so the caller must close its own write end
// first or the loop waits forever. A read error ends the loop like an end of file and gives what
// was gathered so far.
std::string readAll(int fd) {
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// Runs the routine in a forked child and collects its result and standard error.
ChildOutput runInChild(const std::function<std::string()> &routine) {
    int resultPipe[2];
    int errPipe[2];
    if (pipe(resultPipe) != 0 || pipe(errPipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    // The child starts from a copy of this process's memory. The tests here scan in children only,
    // so what one scan leaves in the scanner's state dies with its child.
    pid_t pid = fork();
    if (pid == 0) {
        close(resultPipe[0]);
        close(errPipe[0]);
        dup2(errPipe[1], STDERR_FILENO);
        std::string result = routine();
        // _exit does not flush stdio, so text still buffered for standard error would be lost
        // without this.
        fflush(stderr);
        ssize_t ignored = write(resultPipe[1], result.data(), result.size());
        (void)ignored;
        // Leaves without the exit handlers and test teardown copied from the parent. It also
        // closes the child's pipe ends, which is what lets readAll finish.
        _exit(0);
    }
    // While the parent holds a write end, its own reads never see the end of the data.
    close(resultPipe[1]);
    close(errPipe[1]);
    ChildOutput out;
    out.result = readAll(resultPipe[0]);
    out.err = readAll(errPipe[0]);
    close(resultPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return out;
}

// One step of a scan as "<result>:<optarg>:<optind>"; a '?' carries optopt.
std::string step(int c) {
    // -1 is spelled out because the cast would turn it into an unprintable character. A letter 'a'
    // with no argument and optind 1 gives "a:-:1".
    std::string s = c == -1 ? "-1" : std::string(1, static_cast<char>(c));
    if (c == '?')
        s += static_cast<char>(nt::optopt);
    s += ':';
    // A null argument shows as a dash; an empty one would show as nothing between the colons.
    s += nt::optarg != nullptr ? nt::optarg : "-";
    s += ':' + std::to_string(nt::optind);
    return s;
}

// Scans the words to the end (at most 20 steps) and gives the steps.
std::string scanAll(const char *optstring, std::vector<std::string> words) {
    // The pointers lead into the by-value copy of the words, which is not resized afterwards and
    // lives until the trace is complete.
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    std::string trace;
    // The limit turns a scan that never reports its end into a trace mismatch instead of a hang.
    for (int i = 0; i < 20; ++i) {
        int c = nt::getopt(argc, argv.data(), optstring);
        trace += (trace.empty() ? "" : " ") + step(c);
        if (c == -1)
            break;
    }
    return trace;
}

// The trace holds the steps joined by blanks, and err is the whole text of standard error. For
// "-ab value rest" with "ab:", the letter a leaves optind at 1 because its word is not used up, b
// takes "value" and moves optind to 3, and the final -1 still shows the old argument.
struct ScanCase {
    const char *name;
    const char *optstring;
    std::vector<std::string> words;
    const char *trace;
    const char *err;
};

const ScanCase scanCases[] = {
    {"group then separate argument",
     "ab:",
     {"prog", "-ab", "value", "rest"},
     "a:-:1 b:value:3 -1:value:3",
     ""},
    {"attached argument", "ab:", {"prog", "-bval", "-a", "op"}, "b:val:2 a:-:3 -1:-:3", ""},
    {"missing argument",
     "ab:",
     {"/usr/bin/prog", "-b"},
     "?b:-:2 -1:-:2",
     "prog: option requires an argument -- b\n"},
    {"missing argument keeps the last argument",
     "a:b:",
     {"prog", "-ax", "-b"},
     "a:x:2 ?b:x:3 -1:x:3",
     "prog: option requires an argument -- b\n"},
    {"illegal letter",
     "a",
     {"prog", "-x", "-a"},
     "?x:-:2 a:-:3 -1:-:3",
     "prog: illegal option -- x\n"},
    {"illegal letter inside a group",
     "ab",
     {"prog", "-axb"},
     "a:-:1 ?x:-:1 b:-:2 -1:-:2",
     "prog: illegal option -- x\n"},
    {"backslash is no separator",
     "a",
     {"c:\\bin\\prog.exe", "-x"},
     "?x:-:2 -1:-:2",
     "c:\\bin\\prog.exe: illegal option -- x\n"},
    {"leading colon is an ordinary letter",
     ":a",
     {"prog", "-:"},
     "?::-:2 -1:-:2",
     "prog: illegal option -- :\n"},
    {"double dash word is consumed", "ab", {"prog", "--verbose", "x"}, "-1:-:2", ""},
    {"bare double dash", "ab", {"prog", "--", "-a"}, "-1:-:2", ""},
    {"lone dash stays an operand", "ab", {"prog", "-", "x"}, "-1:-:1", ""},
    {"dash inside a group ends the scan", "ab", {"prog", "-a-b"}, "a:-:1 -1:-:1", ""},
    {"optional argument absent",
     "c::",
     {"prog", "-c", "-d"},
     "c:-:2 ?d:-:3 -1:-:3",
     "prog: illegal option -- d\n"},
    {"optional argument attached", "c::", {"prog", "-cval", "op"}, "c:val:2 -1:val:2", ""},
    {"operand first", "ab:", {"prog", "a", "-a"}, "-1:-:1", ""},
    {"no words", "ab:", {"prog"}, "-1:-:1", ""},
};

// Each row gets a child of its own, so no row depends on the ones before it.
TEST(GetoptTest, ScansTableOfCommandLines) {
    for (const ScanCase &c : scanCases) {
        SCOPED_TRACE(c.name);
        ChildOutput out = runInChild([&] { return scanAll(c.optstring, c.words); });
        EXPECT_EQ(out.result, c.trace);
        EXPECT_EQ(out.err, c.err);
    }
}

TEST(GetoptTest, PublicVariablesDoNotSteerTheScan) {
    ChildOutput out = runInChild([] {
        std::vector<std::string> words = {"prog", "-a", "-x", "-b"};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        std::string trace = step(nt::getopt(4, argv.data(), "ab"));
        // Neither rewinding optind nor clearing opterr reaches the scanner.
        nt::optind = 1;
        // The message for -x is expected all the same, and the last item of the trace shows opterr
        // back at 1.
        nt::opterr = 0;
        trace += " " + step(nt::getopt(4, argv.data(), "ab"));
        trace += " " + step(nt::getopt(4, argv.data(), "ab"));
        trace += " " + std::to_string(nt::opterr);
        return trace;
    });
    EXPECT_EQ(out.result, "a:-:2 ?x:-:3 b:-:4 1");
    EXPECT_EQ(out.err, "prog: illegal option -- x\n");
}

// With "a:vb", the letter a takes the rest of "-avb" as its argument and optind moves to 2. After
// the unget, "vb" is scanned as letters: v leaves optind at 1 because the word is unfinished
// again, b brings it to 2, and the operand "op" ends the scan there.
TEST(GetoptTest, UngetRescansTheRestOfAGroup) {
    ChildOutput out = runInChild([] {
        std::vector<std::string> words = {"prog", "-avb", "op"};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        std::string trace = step(nt::getopt(3, argv.data(), "a:vb"));
        const char *back = ungetOptArg();
        // Building a string from a null pointer is undefined, so null is written as a word.
        trace += std::string(" unget:") + (back != nullptr ? back : "null");
        for (int i = 0; i < 3; ++i) trace += " " + step(nt::getopt(3, argv.data(), "a:vb"));
        return trace;
    });
    EXPECT_EQ(out.result, "a:vb:2 unget:vb v:-:1 b:-:2 -1:-:2");
    EXPECT_EQ(out.err, "");
}

}  // namespace
