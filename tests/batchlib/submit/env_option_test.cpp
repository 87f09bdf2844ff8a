#include "batchlib/submit/env_option.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "baselib/runtime/tokens.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_env.h"
#include "tests/fakes/log_capture.h"

namespace {

// A process environment with a snapshot taken before NEWVAR was set, as a
// submission front takes it.
class EnvOptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto &[name, value] : kBefore) setenv(name, value, 1);
        unsetenv("NEWVAR");
        ASSERT_EQ(saveProcessEnvVars(&snapshot_), 0);
        setEnvSnapshot(&snapshot_);
        setenv("NEWVAR", "n", 1);
    }
    void TearDown() override {
        setEnvSnapshot(nullptr);
        h_releaseTab_(&snapshot_);
        releaseJobEnvTable();
        for (const auto &[name, value] : kBefore) unsetenv(name);
        unsetenv("NEWVAR");
    }

    // The job environment the option builds: name -> value.
    static std::map<std::string, std::string> jobEnv() {
        std::map<std::string, std::string> out;
        for (char **v = getJobEnvVars(); v != nullptr && *v != nullptr; ++v) {
            const char *eq = std::strchr(*v, '=');
            out[std::string(*v, static_cast<std::size_t>(eq - *v))] = eq + 1;
        }
        return out;
    }

    static constexpr std::pair<const char *, const char *> kBefore[] = {{"ENVT_HOME", "/home/u"},
                                                                        {"ENVT_TMP", "/tmp/u"},
                                                                        {"ENVT_OTHER", "o"},
                                                                        {"VQPOST_QUIET_INFO", "1"}};
    hTab snapshot_{};
};

TEST_F(EnvOptionTest, TheOptionChoosesTheJobEnvironment) {
    struct Case {
        const char *option;
        std::vector<std::string> present;  // name=value
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"ENVT_HOME,ENVT_TMP",
         {"ENVT_HOME=/home/u", "ENVT_TMP=/tmp/u", "NEWVAR=n", "VQPOST_QUIET_INFO=1"},
         {"ENVT_OTHER", "PATH"}},
        {"none", {"NEWVAR=n", "VQPOST_QUIET_INFO=1"}, {"ENVT_HOME", "ENVT_OTHER", "PATH"}},
        {" None ", {"NEWVAR=n"}, {"ENVT_HOME"}},
        {"all,~ENVT_HOME",
         {"ENVT_TMP=/tmp/u", "ENVT_OTHER=o", "NEWVAR=n",
          "PATH=" + std::string(std::getenv("PATH"))},
         {"ENVT_HOME"}},
        {"ALL", {"ENVT_HOME=/home/u", "ENVT_OTHER=o"}, {}},
        {"FOO='a,b'", {"FOO=a,b", "NEWVAR=n"}, {"ENVT_HOME"}},
        {"FOO=' x y ' , ENVT_TMP", {"FOO=x y", "ENVT_TMP=/tmp/u"}, {"ENVT_OTHER"}},
        {"ENVT_OTHER=new", {"ENVT_OTHER=new"}, {"ENVT_HOME"}},
        {",, ENVT_HOME", {"ENVT_HOME=/home/u"}, {"ENVT_TMP"}},
        {"all,ENVT_OTHER=new,~NEWVAR", {"ENVT_OTHER=new", "ENVT_HOME=/home/u"}, {"NEWVAR"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        // Each case works from a fresh snapshot: the call removes entries.
        h_releaseTab_(&snapshot_);
        unsetenv("NEWVAR");
        ASSERT_EQ(saveProcessEnvVars(&snapshot_), 0);
        setenv("NEWVAR", "n", 1);
        ASSERT_EQ(processEnvVarRequest(c.option), 0);
        const auto env = jobEnv();
        for (const std::string &p : c.present) {
            const std::size_t eq = p.find('=');
            const auto it = env.find(p.substr(0, eq));
            ASSERT_NE(it, env.end()) << p;
            EXPECT_EQ(it->second, p.substr(eq + 1));
        }
        for (const std::string &a : c.absent) EXPECT_EQ(env.count(a), 0u) << a;
        releaseJobEnvTable();
    }
}

TEST_F(EnvOptionTest, RefusedOptionsNameTheirFault) {
    struct Case {
        const char *option;
        const char *logged;
    };
    const Case cases[] = {
        {"all,ENVT_HOME", "checkEnvParamValidation(): invalid operation: ENVT_HOME"},
        {"ENVT_NO_SUCH",
         "addValidEnvOptionToProcEnv: there is no environment variable named "
         "ENVT_NO_SUCH"},
        {"all=1", "checkEnvParamValidation(): \"all\" is a reserved word"},
        {"~none", "checkEnvParamValidation(): \"none\" is a reserved word"},
        {"none,FOO", "checkEnvParamValidation(): \"none\" must be used alone"},
        {"all,none", "checkEnvParamValidation(): invalid case: 3"},
        {"FOO='a,b", "Unmatched '"},
        {"FOO=''", "checkEnvParamValidation(): the value of variable can't be empty"},
        {"~ENVT_HOME", "checkEnvParamValidation(): invalid operation: ~ENVT_HOME"},
        {"all,~FOO=1", "checkEnvParamValidation(): invalid operation: FOO=1"},
        {"=x", "checkEnvParamValidation(): variable name can't be empty"},
        {" , ,", "getAllEnvNameValue(): trimAllStrings() failed, there is no valid parameters"},
        {"", "processEnvVarRequest(): the parameter for -env is NULL or empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(processEnvVarRequest(c.option), -1);
        EXPECT_EQ(zjqerrno, 679);
        EXPECT_TRUE(LogCapture::saw(c.logged));
        char **left = getJobEnvVars();  // no table kept: no variables
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left[0], nullptr);
        EXPECT_EQ(envParams.items, nullptr);
    }
}

TEST_F(EnvOptionTest, ItemsTheExternalCheckSetKeepTheCheckValue) {
    setenv("FOO", "fromcheck", 1);
    char *names[] = {strdup("foo"), nullptr};
    char **saved = xvetSavedEnv;
    xvetSavedEnv = names;
    ASSERT_EQ(processEnvVarRequest("FOO=mine,ENVT_HOME"), 0);
    const auto env = jobEnv();
    EXPECT_EQ(env.at("FOO"), "fromcheck");
    EXPECT_EQ(env.at("ENVT_HOME"), "/home/u");
    xvetSavedEnv = saved;
    std::free(names[0]);
    unsetenv("FOO");
}

TEST(EnvOptionItems, ItemFormsAndTrimming) {
    struct Case {
        const char *text;
        int operation;
        const char *name;
        const char *value;
    };
    const Case cases[] = {
        {"HOME", 1, "HOME", nullptr},       {" FOO = bar ", 4, "FOO", "bar"},
        {"FOO='  a b  '", 4, "FOO", "a b"}, {"FOO='", 4, "FOO", "'"},
        {"~HOME", 2, "HOME", nullptr},      {"~ X=1", 6, "X=1", "1"},
        {"A=b=c", 4, "A", "b=c"},           {"\t\r\nX\v\f", 1, "X", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        envParamItem item{};
        ASSERT_EQ(getItemInfo(text.data(), &item), 0);
        EXPECT_EQ(item.operation, c.operation);
        EXPECT_EQ(item.valid, 1);
        EXPECT_STREQ(item.name, c.name);
        if (c.value == nullptr) {
            EXPECT_EQ(item.value, nullptr);
        } else {
            EXPECT_STREQ(item.value, c.value);
        }
    }
    envParamItem item{};
    char empty[] = "";
    EXPECT_EQ(getItemInfo(empty, &item), -1);
    EXPECT_EQ(getItemInfo(nullptr, &item), -1);

    char a[] = "  a ", b[] = "   ", c[] = "b\t";
    char *texts[] = {a, b, c, nullptr};
    int count = -1;
    EXPECT_EQ(trimAllStrings(texts, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(texts[0], "a");
    EXPECT_STREQ(texts[1], "b");
    EXPECT_EQ(texts[2], nullptr);
    EXPECT_EQ(trimAllStrings(nullptr, &count), -1);
    EXPECT_EQ(count, 0);

    EXPECT_EQ(isKeptEnvVar("zjq_xsnap_method"), 1);
    EXPECT_EQ(isKeptEnvVar("ZQV_LOGON_DESKTOP"), 1);
    EXPECT_EQ(isKeptEnvVar("HOME"), 0);
}

TEST(EnvOptionSplit, QuotedSeparatorsAndTheirFailures) {
    struct Case {
        const char *text;
        char sep;
        std::vector<std::string> words;  // empty: refused
        const char *logged;
    };
    const Case cases[] = {
        {"a,'b,c',,d", ',', {"a", "'b,c'", "d"}, nullptr},
        {"x y  z", ' ', {"x", "y", "z"}, nullptr},
        {"a,'b", ',', {}, "Unmatched '"},
        {",,,", ',', {}, "splitString(): there is no valid parameters"},
        {"", ',', {}, "splitString(): invalid parameter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        std::string text = c.text;
        int count = -1;
        char **words = splitString(text.data(), c.sep, &count);
        if (c.words.empty()) {
            EXPECT_EQ(words, nullptr);
            EXPECT_EQ(count, 0);
            EXPECT_TRUE(LogCapture::saw(c.logged));
            continue;
        }
        ASSERT_NE(words, nullptr);
        ASSERT_EQ(count, static_cast<int>(c.words.size()));
        for (int i = 0; i < count; ++i) EXPECT_EQ(words[i], c.words[static_cast<std::size_t>(i)]);
        EXPECT_EQ(words[count], nullptr);
        std::free(words);
    }
}

}  // namespace
