// Tests of the submission options embedded in job scripts.
#include "batchlib/submit/opt_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/submit/submit_options.h"
#include "winlib/getopt.h"

namespace {

// Copies the words out so that a test can compare them as a whole. It also reads argv[argc], so
// the vector must be non-null and end in a null pointer as getopt-style scanners expect; this
// holds for refused lines too.
std::vector<std::string> vectorOf(int argc, char **argv) {
    std::vector<std::string> out;
    for (int i = 0; i < argc; i++) out.push_back(argv[i]);
    EXPECT_EQ(argv[argc], nullptr);
    return out;
}

using Words = std::vector<std::string>;

// Each text is given as readOptFile would hand it over. Blanks around "#" and right after the
// marker are optional, quotes of either kind group words and protect the other kind, and an
// unquoted "#" ends the line. The marker is case-sensitive, and the first thing after it must be
// an option.
TEST(OptFileLine, WordsOfTheCollectedText) {
    const struct {
        const char *text;
        int rc;
        Words words;  // after "vqpost"
    } cases[] = {
        {"#VQPOST -q night -n 4 ", 0, {"-q", "night", "-n", "4"}},
        {"  #  VQPOST\t-q night", 0, {"-q", "night"}},
        {"#VQPOST-q night", 0, {"-q", "night"}},
        {"#VQPOST -J \"two words\" -q x", 0, {"-J", "two words", "-q", "x"}},
        {"#VQPOST -J 'it \"x\"' -q a", 0, {"-J", "it \"x\"", "-q", "a"}},
        {"#VQPOST -J \"it's\"", 0, {"-J", "it's"}},
        {"#VQPOST -q a #comment", 0, {"-q", "a"}},
        {"#VQPOSTX -q a", -1, {}},
        {"#VQPOST q", -1, {}},
        {"VQPOST -q a", -1, {}},
        {"# vqpost -q a", -1, {}},
        {"", -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int argc = 0;
        char **argv = nullptr;
        ASSERT_EQ(parseLine_(c.text, &argc, &argv, nullptr), c.rc);
        // A refused text still yields a vector, holding the command name alone, so the comparison
        // runs for both results.
        Words want = {"vqpost"};
        want.insert(want.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(vectorOf(argc, argv), want);
    }
}

// The command name plus 100 pairs makes 1 + 2 * 100 = 201 words, so the last one, "j99", sits at
// index 200.
TEST(OptFileLine, VectorGrowsPastItsFirstRoom) {
    std::string text = "#VQPOST";
    for (int i = 0; i < 100; i++) text += " -J j" + std::to_string(i);
    int argc = 0;
    char **argv = nullptr;
    ASSERT_EQ(parseLine_(text.c_str(), &argc, &argv, nullptr), 0);
    ASSERT_EQ(argc, 201);
    EXPECT_STREQ(argv[200], "j99");
}

class OptFile : public testing::Test {
  protected:
    void TearDown() override {
        for (const std::string &p : paths) unlink(p.c_str());
    }
    std::string script(const std::string &body) {
        // mkstemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char path[] = "/tmp/optfile_testXXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
        close(fd);
        paths.push_back(path);
        return path;
    }
    // The vector of the script's marker lines.
    Words collected(const std::string &path) {
        // The text must come from malloc and is passed by address with its size, because
        // readOptFile may move it to a larger block. Only the pointer held after the call may be
        // freed. The terminator set here is what line collection starts from, and it stays in
        // place when a script has no marker lines.
        int size = OPT_FILE_TEXT_SIZE;
        char *text = static_cast<char *>(std::malloc(size));
        text[0] = '\0';
        EXPECT_EQ(readOptFile(path.c_str(), &text, &size), 0);
        Words out;
        // parseLine_ refuses an empty text with -1, so a script without marker lines gives an
        // empty list here and not a lone command name.
        if (text[0] != '\0') {
            int argc = 0;
            char **argv = nullptr;
            EXPECT_EQ(parseLine_(text, &argc, &argv, nullptr), 0);
            out = vectorOf(argc, argv);
        }
        std::free(text);
        return out;
    }
    std::vector<std::string> paths;
};

TEST_F(OptFile, MarkerLinesAreCollected) {
    EXPECT_EQ(collected(script("#!/bin/sh\n"
                               "#VQPOST -q night\n"
                               "#VQPOST -n 4 # four slots\n"
                               "echo hello\n")),
              (Words{"vqpost", "-q", "night", "-n", "4"}));
    // The script holds a backslash followed by "n", not a line break. It ends that line's options,
    // so "-q x" is lost while "-J a" stays.
    EXPECT_EQ(collected(script("# VQPOST -J a\\nb -q x\n"
                               "#VQPOSTX -x\n"
                               "#VQPOST q\n"
                               "  #VQPOST -L /bin/sh\n"
                               "echo #VQPOST -q no\n")),
              (Words{"vqpost", "-J", "a", "-L", "/bin/sh"}));
    EXPECT_EQ(collected(script("#!/bin/sh\necho none\n")), Words{});
    // More marker lines than the first room of the text holds.
    std::string many;
    // 400 lines of two words each plus the command name give 801 words.
    for (int i = 0; i < 400; i++) many += "#VQPOST -J name" + std::to_string(i) + "\n";
    const Words all = collected(script(many));
    ASSERT_EQ(all.size(), 801u);
    EXPECT_EQ(all[800], "name399");

    int size = OPT_FILE_TEXT_SIZE;
    char *text = static_cast<char *>(std::malloc(size));
    text[0] = '\0';
    EXPECT_EQ(readOptFile("/nonexistent/script", &text, &size), -1);
    std::free(text);
}

TEST_F(OptFile, CommandLineOptionsWin) {
    submitJobReq req;
    initSubmitJobReq(&req);
    char *cmdline[] = {const_cast<char *>("vqpost"), const_cast<char *>("-J"),
                       const_cast<char *>("day"), nullptr};
    // The scanner keeps its position in this global, so a scan of a new vector has to start it at
    // 1 again.
    nt::optind = 1;
    ASSERT_EQ(scanSubmitOptions(3, cmdline, optFileOptionSpec, &req, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                nullptr),
              0);
    // The script repeats -J, which the command line has already set, and adds -L, which it has
    // not. Only -L may change the request.
    const std::string path = script("#VQPOST -J night\n#VQPOST -L /bin/csh\n");
    std::vector<char> buf(SUB_OPT_MSG_SIZE, '\0');
    char *msg = buf.data();
    EXPECT_EQ(parseOptFile_(path.c_str(), &req, &msg, 0), &req);
    EXPECT_STREQ(req.jobName, "day");
    EXPECT_STREQ(req.loginShell, "/bin/csh");
    EXPECT_STREQ(msg, "");
    freeIdValueList(&req.submitExt);
}

TEST_F(OptFile, ScriptsWithoutMarkersAndFailures) {
    submitJobReq req;
    initSubmitJobReq(&req);
    // A bytewise copy of the untouched request; comparing it later shows that a script without
    // markers changes no member, pointers included.
    submitJobReq before = req;
    std::vector<char> buf(SUB_OPT_MSG_SIZE, '\0');
    char *msg = buf.data();
    EXPECT_EQ(parseOptFile_(script("#!/bin/sh\n# a comment\nsleep 1\n").c_str(), &req, &msg, 0),
              &req);
    EXPECT_EQ(std::memcmp(&before, &req, sizeof req), 0);

    EXPECT_EQ(parseOptFile_("/nonexistent/script", &req, &msg, 0), nullptr);
    EXPECT_STREQ(msg, "parseOptFile_: access(/nonexistent/script) failed.");

    // The parser's refusal is the script's.
    msg[0] = '\0';
    EXPECT_EQ(parseOptFile_(script("#VQPOST -G \"~g1 g2\"\n").c_str(), &req, &msg, 0), nullptr);
    EXPECT_STREQ(msg, "~g1 g2: Cannot exclude and enforce user groups for the same job");

    testing::internal::CaptureStderr();
    // Without a message buffer the same text goes to standard error.
    EXPECT_EQ(parseOptFile_("/nonexistent/script", &req, nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "parseOptFile_: access(/nonexistent/script) failed.");
    freeIdValueList(&req.submitExt);
}

}  // namespace
