// Path, command and list checks.
#include "batchlib/conf/path_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// checkSpoolDir edits its argument in place, so each call gets a writable copy instead of the
// literal from the table.
int spool(const std::string &value) {
    std::string text = value;
    return checkSpoolDir(text.data());
}

TEST(CheckSpoolDir, PathForms) {
    // At most one bar may split the value, into a Unix path and then a Windows path. Each side has
    // to be absolute, though %U and %H may begin the Unix side where %J may not. A side of a
    // single character is accepted where a longer one of the same kind is refused: "/unix|w"
    // passes and "/unix|win" does not.
    const struct {
        const char *value;
        int rc;
    } cases[] = {
        {"/var/spool", 0},        {"D:\\spool", 0},
        {"\\\\server\\share", 0}, {"relative/dir", -1},
        {"/unix|D:\\spool", 0},   {"/unix|win", -1},
        {"/a|D:\\b|E:\\c", -1},   {"", 0},
        {"%U/spool", 0},          {"%J/spool", -1},
        {"  /lead", 0},           {"x|D:\\spool", 0},
        {"rel|D:\\spool", -1},    {"%H/u|\\\\srv\\s", 0},
        {"/unix|  D:\\w", 0},     {"/unix|w", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(spool(c.value), c.rc) << c.value;
    // These two calls fix the length limit: 4094 characters are the longest accepted value.
    EXPECT_EQ(spool(std::string(4095, '/')), -1);
    EXPECT_EQ(spool(std::string(4094, '/')), 0);
    std::string lead = "  /lead";
    checkSpoolDir(lead.data());
    // The leading blanks are removed in the caller's buffer. The std::string keeps its old size of
    // 7, so the comparison has to stop at the terminator, as STREQ does.
    EXPECT_STREQ(lead.c_str(), "/lead");
}

// Without a bar a relative path passes, but once there is a bar the Unix side must be absolute.
// Unlike checkSpoolDir, this check also refuses %U at the start of the Unix side of a pair.
TEST(CheckJobCwdDir, SinglePathsAlwaysPass) {
    const struct {
        const char *value;
        int rc;
    } cases[] = {
        {"relative/dir", 0},
        {"relative/x|D:\\w", -1},
        {"/u|D:\\w", 0},
        {"%U/u|D:\\w", -1},
        {"/u|w", 0},
        {"a|b|c", -1},
        {"", 0},
    };
    for (const auto &c : cases) {
        std::string text = c.value;
        EXPECT_EQ(checkJobCwdDir(text.data(), "DEFAULT_JOB_CWD"), c.rc) << c.value;
    }
    std::string text = "/x";
    EXPECT_EQ(checkJobCwdDir(text.data(), nullptr), -1);
    EXPECT_EQ(checkJobCwdDir(nullptr, "DEFAULT_JOB_CWD"), -1);
}

TEST(CheckDirExists, ExistingDirectories) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zqvdir" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The result is 1 for an existing directory, with or without one trailing separator of either
    // kind. A server name without a share counts as not existing, and so does a relative path.
    const struct {
        std::string value;
        int rc;
    } cases[] = {
        {dir.string(), 1},       {dir.string() + "\\", 1},
        {dir.string() + "/", 1}, {dir.string() + "/none", 0},
        {"\\\\server", 0},       {"\\\\server\\", 0},
        {"relative", 0},
    };
    for (const auto &c : cases) {
        std::string text = c.value;
        EXPECT_EQ(checkDirExists(text.data()), c.rc) << c.value;
    }
    // The trailing backslash is cut from the caller's buffer too, so the text may be shorter after
    // the call.
    std::string trailing = dir.string() + "\\";
    checkDirExists(trailing.data());
    EXPECT_STREQ(trailing.c_str(), dir.string().c_str());
    std::filesystem::remove_all(dir);
}

// Quotes are removed only when one pair encloses the whole command. The text "a" "b" starts and
// ends with a quote, but these belong to different pairs, so it stays unchanged. The result is a
// new string that the caller frees, also for empty input; only null gives null.
TEST(StripCommandQuotes, OnePairEnclosingTheCommand) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"  \"power off\"  ", "power off"}, {"\" a \"", "a"}, {"\"a\" \"b\"", "\"a\" \"b\""},
        {"plain cmd", "plain cmd"},         {"\"", "\""},     {"", ""},
    };
    for (const auto &c : cases) {
        char *out = stripCommandQuotes(c.in);
        ASSERT_NE(out, nullptr) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
        std::free(out);
    }
    EXPECT_EQ(stripCommandQuotes(nullptr), nullptr);
    char text[] = "\t a b \n";
    trimBlanksInPlace(text);
    EXPECT_STREQ(text, "a b");
}

TEST(CheckEnvPair, PairsAndReservedNames) {
    // A result of -1 means a malformed pair, with a log line and an error code. A result of -2
    // means a reserved name, matched without regard to case, and sets no error code, so the caller
    // can drop the pair and go on. Blank text is accepted.
    const struct {
        const char *pair;
        int rc;
        const char *message;
    } cases[] = {
        {"A='x'", 0, nullptr},
        {"  ", 0, nullptr},
        {"TEMP='x'", -2, nullptr},
        {"temp='x'", -2, nullptr},
        {"ZJQ_SUB_='x'", -2, nullptr},
        // Reserved names are whole names: a longer name beginning with one is accepted.
        {"ZJQ_SUB_X='x'", 0, nullptr},
        {"TEMPDIR='x'", 0, nullptr},
        {"A = 'x'", -1, "must have no space around ="},
        {"A=x", -1, "must have no space around ="},
        {"A= 'x'", -1, "must have no space around ="},
        {"A 'x'", -1, "did not contain ="},
        {"='x'", -1, "did not contain a name"},
        {"'A'='x'", -1, "must have no space around ="},
        {"A=x'", -1, "must have no space around ="},
        {"A='x'y'", -1, "contains too many '"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        // Cleared for each case, since a 98 left by an earlier malformed pair would fail the cases
        // that expect 0.
        zjqerrno = 0;
        EXPECT_EQ(checkEnvPair(c.pair, "prof"), c.rc) << c.pair;
        EXPECT_EQ(zjqerrno, c.rc == -1 ? ZJQE_ERROR_98 : 0) << c.pair;
        if (c.message != nullptr) {
            char expected[256];
            std::snprintf(expected, sizeof expected,
                          "checkEnvPair: The defined environment variable <%s> in the <prof> %s",
                          c.pair, c.message);
            EXPECT_TRUE(LogCapture::saw(expected)) << c.pair;
        }
    }
    EXPECT_EQ(checkEnvPair(nullptr, "prof"), 0);
}

TEST(CheckEnvVars, RebuiltValue) {
    // The rebuilt value joins the accepted pairs with bare commas, so the blank after the comma in
    // the first case is gone. A reserved pair is left out and the rest kept, still with result 0.
    // When no pair remains, as with TEMP alone, there is no rebuilt value.
    const struct {
        const char *value;
        int rc;
        const char *rebuilt;  // null: none
        const char *after;    // the value afterwards
        const char *message;
    } cases[] = {
        {"\"A='x', B='y'\"", 0, "\"A='x',B='y'\"", nullptr, nullptr},
        {"\"A='x',TEMP='t'\"", 0, "\"A='x'\"", nullptr,
         "checkEnvVars: The value for ENV_VARS <\"A='x',TEMP='t'\"> in the application profile "
         "<prof> is not valid. Ignoring ZQV internal/local specific environment variable "
         "TEMP='t'"},
        {"\"TEMP='t'\"", 0, nullptr, nullptr,
         "checkEnvVars: The value for ENV_VARS is empty in the application profile <prof>."},
        {"\"   \"", 0, nullptr, "\"\"", "The value for ENV_VARS is empty"},
        {"A='x'", -1, nullptr, nullptr, "is not defined inside \"\". Parameter ENV_VARS ignored."},
        {"\"A=\"x\"\"", -1, nullptr, nullptr, "ENV_VARS  <\"A=\"x\"\"> in the application profile"},
        {"\"A='x',B=y\"", -1, nullptr, nullptr, "must have no space around ="},
        {"", 0, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        LogCapture log;
        std::string value = c.value;
        // Null must survive the call when nothing is rebuilt; STREQ and free both accept null, so
        // those cases need no branch.
        char *rebuilt = nullptr;
        zjqerrno = 0;
        EXPECT_EQ(checkEnvVars(value.data(), "prof", &rebuilt), c.rc) << c.value;
        EXPECT_STREQ(rebuilt, c.rebuilt) << c.value;
        std::free(rebuilt);
        if (c.after != nullptr) {
            EXPECT_STREQ(value.c_str(), c.after) << c.value;
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.value;
            // The error code is expected along with each message, even where the result is 0, so
            // the result alone does not tell whether something was dropped.
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.value;
        }
    }
}

// Words are compared with regard to case, so A and a both stay, and the order is that of first
// appearance.
TEST(UniqueWordList, FirstOccurrencesInOrder) {
    const struct {
        const char *text;
        std::vector<std::string> kept;
    } cases[] = {
        {"a b a c b", {"a", "b", "c"}},
        {"A a", {"A", "a"}},
        {"  one  ", {"one"}},
    };
    for (const auto &c : cases) {
        char **words = nullptr;
        const int n = uniqueWordList(c.text, &words);
        // Must stop the test on a mismatch, because the loop below indexes both the expected words
        // and the returned array up to n.
        ASSERT_EQ(n, static_cast<int>(c.kept.size())) << c.text;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(c.kept[i], words[i]) << c.text;
            // Each word is its own allocation besides the array, so both levels have to be freed.
            std::free(words[i]);
        }
        std::free(words);
    }
    // A marker address that is never dereferenced. With no words the output is not written, so a
    // caller must look at the count before it uses the pointer.
    char **untouched = reinterpret_cast<char **>(0x1);
    EXPECT_EQ(uniqueWordList(nullptr, &untouched), 0);
    EXPECT_EQ(uniqueWordList("   ", &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<char **>(0x1));
}

TEST(SetParamUidList, CopiesTheIds) {
    int ids[] = {501, 502};
    const uidListRec rec{2, ids};
    EXPECT_EQ(setParamUidList(&rec), 0);
    ASSERT_NE(paramUidList, nullptr);
    EXPECT_EQ(paramUidList[0], 501);
    EXPECT_EQ(paramUidList[1], 502);
    // Changing the source after the call shows that the global list is a copy and not the caller's
    // array.
    ids[0] = 7;
    EXPECT_EQ(paramUidList[0], 501);
    // A count of zero clears the global list even though the ids pointer is not null, and leaves
    // no list for later tests.
    const uidListRec none{0, ids};
    EXPECT_EQ(setParamUidList(&none), 0);
    EXPECT_EQ(paramUidList, nullptr);
    EXPECT_EQ(setParamUidList(nullptr), 0);
}

}  // namespace
