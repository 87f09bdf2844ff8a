// The multi-character option scanner.
#include "baselib/runtime/scan_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winlib/getopt.h"

namespace {

// Holds an argument vector and scans it from its first option.
class ScanOption : public ::testing::Test {
  protected:
    std::vector<std::string> words;
    std::vector<char *> argv;

    void use(std::vector<std::string> w) {
        words = std::move(w);
        argv.clear();
        for (auto &s : words) argv.push_back(s.data());
        argv.push_back(nullptr);
        nt::optind = 1;
    }
    const char *scan(const char *optionList, char **msg = nullptr) {
        return scanOption(static_cast<int>(words.size()), argv.data(), optionList, msg);
    }
};

constexpr const char *sumOptions = "sum|psum|o:";

TEST_F(ScanOption, MatchesWholeAndJoinedForms) {
    const struct {
        std::vector<std::string> words;
        const char *name;
        const char *arg;
        int nextIndex;
    } cases[] = {
        {{"cmd", "-psum"}, "psum", nullptr, 2},  {{"cmd", "-sum", "x"}, "sum", nullptr, 2},
        {{"cmd", "-o", "fmt"}, "o", "fmt", 3},   {{"cmd", "-ofmt"}, "o", "fmt", 2},
        {{"cmd", "-o", "-sum"}, "o", "-sum", 3},
    };
    for (const auto &c : cases) {
        use(c.words);
        const char *name = scan(sumOptions);
        ASSERT_NE(name, nullptr) << c.words[1];
        EXPECT_STREQ(name, c.name);
        if (c.arg) {
            EXPECT_STREQ(nt::optarg, c.arg);
        } else {
            EXPECT_EQ(nt::optarg, nullptr);
        }
        EXPECT_EQ(nt::optind, c.nextIndex);
    }
}

TEST_F(ScanOption, ErrorsAreReported) {
    const struct {
        std::vector<std::string> words;
        const char *message;
    } cases[] = {
        {{"/usr/bin/vqsub", "-o"}, "vqsub: option requires an argument -- o\n"},
        {{"vqsub", "-x"}, "vqsub: illegal option -- x\n"},
        {{"vqsub", "-summary"}, "vqsub: option cannot have an argument -- sum\n"},
        {{"vqsub", "-"}, "vqsub: illegal option -- \n"},
    };
    for (const auto &c : cases) {
        use(c.words);
        testing::internal::CaptureStderr();
        EXPECT_STREQ(scan(sumOptions), ":");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);

        // With a message buffer the report goes there instead.
        use(c.words);
        char text[QWZ_SCAN_MSG_SIZE] = "";
        char *msg = text;
        testing::internal::CaptureStderr();
        EXPECT_STREQ(scan(sumOptions, &msg), ":");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_STREQ(text, c.message);
    }
}

TEST_F(ScanOption, EndOfOptions) {
    use({"cmd", "-sum", "--", "-o"});
    EXPECT_STREQ(scan(sumOptions), "sum");
    EXPECT_EQ(scan(sumOptions), nullptr);  // "--" is consumed
    EXPECT_EQ(nt::optind, 3);
    use({"cmd", "file", "-sum"});
    EXPECT_EQ(scan(sumOptions), nullptr);
    EXPECT_EQ(nt::optind, 1);
    use({"cmd"});
    EXPECT_EQ(scan(sumOptions), nullptr);
}

TEST_F(ScanOption, EntryOrderAndUnterminatedEntry) {
    // An entry that is a prefix of another must come after it.
    use({"cmd", "-psum"});
    EXPECT_STREQ(scan("p:psum|"), "p");
    EXPECT_STREQ(nt::optarg, "sum");
    // An entry without a separator ends the search without a report.
    use({"cmd", "-zz"});
    testing::internal::CaptureStderr();
    EXPECT_STREQ(scan("a|b"), ":");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ScanOption, JoinedNameIsCutAndLongOptionIsSafe) {
    use({"cmd", "-abcdefghijklmnopqrstuvwxyzVALUE"});
    EXPECT_STREQ(scan("abcdefghijklmnopqrstuvwxyz:"), "abcdefghijklmno");
    EXPECT_STREQ(nt::optarg, "VALUE");

    std::string huge = "-" + std::string(5000, 'q');
    use({"cmd", huge});
    char text[QWZ_SCAN_MSG_SIZE];
    char *msg = text;
    EXPECT_STREQ(scan(sumOptions, &msg), ":");
    EXPECT_LT(std::string(text).size(), static_cast<size_t>(QWZ_SCAN_MSG_SIZE));
}

}  // namespace
