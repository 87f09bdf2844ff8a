// Tests of the job file text.
#include "batchlib/submit/job_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/acct_map.h"
#include "batchlib/submit/env_option.h"

extern char **environ;

namespace {

// Builds the job file of a request under the given environment.
class JobFile : public ::testing::Test {
  protected:
    void TearDown() override {
        std::free(out.data);
        freeIdValueList(&req.submitExt);
        getXvetEData()->length = 0;
        getXvetEData()->text = nullptr;
    }

    std::string build(std::vector<std::string> env, const char *command = "run") {
        vars_ = std::move(env);
        std::vector<char *> ptrs;
        for (std::string &v : vars_) ptrs.push_back(v.data());
        ptrs.push_back(nullptr);
        std::string cmd = command;
        if (req.command == nullptr)
            req.command = cmd.data();
        char **saved = environ;
        environ = ptrs.data();
        const int rc = createJobInfoFile(&req, &out);
        environ = saved;
        if (req.command == cmd.data())
            req.command = nullptr;
        EXPECT_EQ(rc, 0);
        return rc == 0 ? std::string(out.data) : std::string();
    }

    // The variable lines of a text: what stands between the version line
    // and the trap lines.
    static std::string varLines(const std::string &text) {
        const std::size_t from = text.find("export ZQV_VERSION\n") + 19;
        return text.substr(from, text.find("$ZJQ_TRAPSIGS") - from);
    }

    submitJobReq req = [] {
        submitJobReq r;
        initSubmitJobReq(&r);
        return r;
    }();
    subReqBytes out{0, nullptr};
    std::vector<std::string> vars_;
};

TEST_F(JobFile, EmptyEnvironmentGivesTheFixedLines) {
    const std::string text = build({});
    EXPECT_EQ(
        text,
        "#! /bin/sh\n\nZQV_VERSION='34'; export ZQV_VERSION\n"
        "$ZJQ_TRAPSIGS\n$ZJQ_RCP1\n$ZJQ_RCP2\n$ZJQ_RCP3\n# ZJQWORK: User input\nrun"
        "\nExitStat=$?\nwait\n# ZJQWORK: End user input\ntrue\nexit `expr $? \"|\" $ExitStat`\n"
        "# ZJQWORK: edata\n0\n");
    EXPECT_EQ(out.len, static_cast<int>(text.size()) + 1);
}

TEST_F(JobFile, VariablesKeptLeftOutAndQuoted) {
    const struct {
        const char *var;
        const char *line;  // "" when left out
    } cases[] = {
        {"FOO=bar", "FOO='bar'; export FOO\n"},
        // A single quote is written the shell's way, so the value reads back whole.
        {"FOO=a'b", "FOO='a'\\''b'; export FOO\n"},
        {"Q=''", "Q=''\\'''\\'''; export Q\n"},
        {"NOVALUE", "NOVALUE=''; export NOVALUE\n"},
        {"EMPTY=", "EMPTY=''; export EMPTY\n"},
        {"_x1=v", "_x1='v'; export _x1\n"},
        {"Term=x", "Term='x'; export Term\n"},
        {"TERM=xterm", ""},
        {"TERMCAP=x", ""},
        {"HOME=/h", ""},
        {"PWD=/p", ""},
        {"USER=u", ""},
        {"ZJQ_SUB_X=1", ""},
        {"ZJQ_JOBID=5", ""},
        {"temp=/t", ""},
        {"SystemRoot=/s", ""},
        // Names the shell would run as commands stay out.
        {"A-B=1", ""},
        {"1A=1", ""},
        {"A;rm -rf x=1", ""},
        {"=x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.var);
        std::free(out.data);
        out.data = nullptr;
        EXPECT_EQ(varLines(build({c.var})), c.line);
    }
}

TEST_F(JobFile, InteractiveJobKeepsTerminalAndStartPrefix) {
    req.options = ZJQ_SUB_INTERACTIVE;
    EXPECT_EQ(varLines(build({"TERM=xterm", "TERMCAP=t"})),
              "TERM='xterm'; export TERM\nTERMCAP='t'; export TERMCAP\n");
    std::free(out.data);
    req.options2 = ZJQ_SUB2_INTERACTIVE_DETACH;
    EXPECT_NE(build({}, "notepad").find("User input\nstart /i notepad\nExitStat"),
              std::string::npos);
    std::free(out.data);
    EXPECT_NE(build({}, "start x").find("User input\nstart x\nExitStat"), std::string::npos);
}

TEST_F(JobFile, AccountMapCommandExtensionAndEData) {
    acctMapText = strdup("hostA o'brien ");
    addIdValuePair(&req.submitExt, JF_EXT_COMMAND, "from-ext");
    char edata[] = {'a', '\0', 'b'};
    getXvetEData()->text = edata;
    getXvetEData()->length = 3;
    const std::string text = build({"ZJQ_CONTAINER_IMAGE=img", "JOB_GPU_VENDOR=nvidia"});
    EXPECT_EQ(
        text.rfind(
            "#! /bin/sh\n\nZJQ_ACCT_MAP='hostA o'\\''brien '; export ZJQ_ACCT_MAP\nZQV_VERSION=",
            0),
        0u);
    EXPECT_EQ(acctMapText, nullptr);
    EXPECT_NE(text.find("User input\nfrom-ext\nExitStat"), std::string::npos);
    EXPECT_EQ(findIdValue(req.submitExt, JF_EXT_COMMAND), nullptr);
    EXPECT_STREQ(findIdValue(req.submitExt, JF_EXT_CONTAINER_IMAGE), "img");
    EXPECT_STREQ(findIdValue(req.submitExt, JF_EXT_GPU_VENDOR), "2");
    EXPECT_NE(text.find("# ZJQWORK: edata\n3\n"), std::string::npos);
    ASSERT_EQ(out.len, static_cast<int>(text.size()) + 1 + 3);
    EXPECT_EQ(std::memcmp(out.data + text.size() + 1, edata, 3), 0);
}

TEST_F(JobFile, LargeEnvironmentsAndCommandsGrowTheText) {
    std::vector<std::string> env;
    std::string expect;
    for (int i = 0; i < 3000; ++i) {
        env.push_back("V" + std::to_string(i) + "=" + std::string(40, 'x'));
        expect += "V" + std::to_string(i) + "='" + std::string(40, 'x') + "'; export V" +
                  std::to_string(i) + "\n";
    }
    const std::string big(20000, 'c');
    const std::string text = build(env, big.c_str());
    EXPECT_EQ(varLines(text), expect);
    EXPECT_NE(text.find(big + "\nExitStat"), std::string::npos);
}

int gEnvAllocsLeft = -1;  // allocations until the failing one; -1: never fail
void *countdownEnvAlloc(std::size_t size) {
    if (gEnvAllocsLeft == 0)
        return nullptr;
    if (gEnvAllocsLeft > 0)
        --gEnvAllocsLeft;
    return std::malloc(size);
}

// With -env the file holds the job environment the option built and never a
// variable it left out; when the texts of that environment cannot be had,
// the file is not written.
TEST_F(JobFile, EnvOptionWritesOnlyTheJobEnvironment) {
    setenv("JFT_KEEP", "k", 1);
    setenv("JFT_SECRET", "s", 1);
    char option[] = "all,~JFT_SECRET";
    req.subEnvVars = option;
    req.options4 |= ZQV_SUB4_SUB_ENV_VARS;
    char command[] = "run";
    req.command = command;
    ASSERT_EQ(processEnvVarRequest(option), 0);
    ASSERT_EQ(createJobInfoFile(&req, &out), 0);
    std::string text = out.data;
    EXPECT_NE(text.find("JFT_KEEP='k'; export JFT_KEEP\n"), std::string::npos);
    EXPECT_EQ(text.find("JFT_SECRET"), std::string::npos);
    std::free(out.data);
    out.data = nullptr;

    setJobEnvAlloc_(countdownEnvAlloc);
    for (int n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        gEnvAllocsLeft = n;
        zjqerrno = 0;
        EXPECT_EQ(createJobInfoFile(&req, &out), -1);
        EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
        EXPECT_EQ(out.data, nullptr);
        std::free(out.data);
        out.data = nullptr;
    }
    setJobEnvAlloc_(nullptr);
    gEnvAllocsLeft = -1;
    // Without a table built the option's file holds no variable at all.
    releaseJobEnvTable();
    ASSERT_EQ(createJobInfoFile(&req, &out), 0);
    EXPECT_EQ(varLines(out.data), "");
    req.subEnvVars = nullptr;
    req.command = nullptr;
    unsetenv("JFT_KEEP");
    unsetenv("JFT_SECRET");
}

}  // namespace
