// Site programs: reading output of any size, the abort value, the names and
// folders each program is looked for in, the execution wrapper's input and
// exit status, and the group-membership program.
#include "baselib/auth/ext_prog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/baselib/auth/auth_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

using authtest::ProgramTest;

class ExtProg : public ProgramTest {
  protected:
    // getEData of "/bin/sh -c body"; "<failed>" on -1.
    std::string output(const std::string &body, int *length = nullptr) {
        const char *argv[] = {"/bin/sh", "-c", body.c_str(), nullptr};
        eData out{-5, nullptr};
        if (getEData(&out, const_cast<char **>(argv), nullptr) != 0) {
            EXPECT_EQ(out.text, nullptr);
            EXPECT_EQ(out.length, 0);
            return "<failed>";
        }
        if (length)
            *length = out.length;
        if (out.text == nullptr) {
            EXPECT_EQ(out.length, 0);
            return "<none>";
        }
        EXPECT_EQ(out.text[out.length], '\0');
        std::string s(out.text, out.length);
        free(out.text);
        return s;
    }
};

TEST_F(ExtProg, OutputOfAnySizeIsReadWhole) {
    for (int size : {1, 16383, 16384, 16385, 40000}) {
        SCOPED_TRACE(size);
        int length = -1;
        std::string s =
            output("head -c " + std::to_string(size) + " /dev/zero | tr '\\0' x", &length);
        EXPECT_EQ(length, size);
        EXPECT_EQ(s, std::string(size, 'x'));
    }
    EXPECT_EQ(output("exit 0"), "<none>");
    EXPECT_EQ(output("cat"), "<none>");  // its input is closed at once
}

TEST_F(ExtProg, AbortValueAndSignalsFailTheRunAndKeepItsMessage) {
    struct Case {
        const char *abortValue;  // null: unset
        const char *body;
        const char *result;
        const char *kept;  // lastEData_ text; null: empty
    } cases[] = {
        {nullptr, "printf msg; exit 97", "msg", nullptr},
        {"97", "printf msg; exit 97", "<failed>", "msg"},
        {"97", "printf msg; exit 0", "msg", nullptr},
        {"97", "exit 97", "<failed>", nullptr},
        {"97", "printf gone; kill -9 $$", "<failed>", "gone"},
        {nullptr, "printf gone; kill -9 $$", "gone", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        if (c.abortValue)
            setenv("ZJQ_SUB_ABORT_VALUE", c.abortValue, 1);
        else
            unsetenv("ZJQ_SUB_ABORT_VALUE");
        EXPECT_EQ(output(c.body), c.result);
        eData *last = lastEData_();
        if (c.kept) {
            ASSERT_NE(last->text, nullptr);
            EXPECT_EQ(std::string(last->text, last->length), c.kept);
        } else {
            EXPECT_EQ(last->text, nullptr);
            EXPECT_EQ(last->length, 0);
        }
    }
}

TEST_F(ExtProg, SubmissionChecksFindTheirNamesInOrder) {
    setenv("ZJQ_SUB_ABORT_VALUE", "97", 1);
    struct Case {
        const char *what;
        int (*run)(eData *, const char *);
        std::vector<const char *> files;  // installed, each printing its name
        const char *ran;                  // null: none found
    } cases[] = {
        {"xvet", runXvet, {"xvet", "xvet.bat"}, "xvet"},
        {"xvet.bat", runXvet, {"xvet.bat"}, "xvet.bat"},
        {"mxvet", runMXvet_, {"mxvet", "mxvet.bat", "mxvet.cmd"}, "mxvet"},
        {"mxvet.cmd", runMXvet_, {"mxvet.cmd"}, "mxvet.cmd"},
        {"no xvet", runXvet, {"mxvet"}, nullptr},
        {"no mxvet", runMXvet_, {"xvet"}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *name : {"xvet", "xvet.bat", "mxvet", "mxvet.bat", "mxvet.cmd"})
            std::filesystem::remove(dir + "/" + name);
        for (const char *name : c.files)
            script(name, std::string("printf '%s' ") + name + " \"$*\"");
        for (const char *folder : {static_cast<const char *>(nullptr), dir.c_str()}) {
            eData out{-5, reinterpret_cast<char *>(1)};
            qwzerrno = 0;
            int rc = c.run(&out, folder);
            if (c.ran == nullptr) {
                EXPECT_EQ(rc, -1);
                EXPECT_EQ(qwzerrno, QWZE_XVET);
                EXPECT_EQ(out.text, nullptr);
                continue;
            }
            ASSERT_EQ(rc, 0);
            ASSERT_NE(out.text, nullptr);
            // Given a folder the program gets "-r"; from ZQV_SERVERDIR nothing.
            EXPECT_EQ(std::string(out.text), std::string(c.ran) + (folder ? "-r" : ""));
            free(out.text);
        }
    }
}

TEST_F(ExtProg, SubmissionCheckAbortIsMinusTwoWithTheMessageKept) {
    setenv("ZJQ_SUB_ABORT_VALUE", "97", 1);
    script("xvet", "printf 'bad queue'; exit 97");
    eData out{0, nullptr};
    EXPECT_EQ(runXvet(&out, nullptr), -2);
    EXPECT_EQ(out.text, nullptr);
    EXPECT_EQ(out.length, 0);
    ASSERT_NE(lastEData_()->text, nullptr);
    EXPECT_STREQ(lastEData_()->text, "bad queue");
    authtest::currentUser = nullptr;  // no scheduler name
    script("xvet", "printf ok");
    EXPECT_EQ(runXvet(&out, nullptr), -2);
}

TEST_F(ExtProg, ProgramsRunOnlyFromAnAbsoluteFolder) {
    // The empty folder text and relative folders would run whatever lies in
    // the current folder: they are refused.
    script("xvet", "touch \"$PWD/ran\"; printf x");
    script("xrunwrap", "touch \"$PWD/ran\"");
    script("xmembers", "touch \"$PWD/ran\"; printf x");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    eData out{0, nullptr};
    for (const char *folder : {"", ".", "sub/dir"}) {
        SCOPED_TRACE(folder);
        qwzerrno = 0;
        EXPECT_EQ(runXvet(&out, folder), -1);
        EXPECT_EQ(qwzerrno, QWZE_XVET);
        EXPECT_EQ(runMXvet_(&out, folder), -1);
        EXPECT_EQ(runXrunwrap("-r", 7, nullptr, folder), -1);
        EXPECT_EQ(qwzerrno, QWZE_XVET);
        setenv("ZQV_SERVERDIR", folder, 1);
        EXPECT_EQ(runXvet(&out, nullptr), -1);
        EXPECT_EQ(runXrunwrap("-x", 7, nullptr, nullptr), -1);
        char *err = nullptr;
        EXPECT_EQ(runXMembers("-u", "g", &err), nullptr);
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(std::strncmp(err, "Checking file ", 14), 0) << err;
        free(err);
    }
    unsetenv("ZQV_SERVERDIR");
    EXPECT_EQ(runXvet(&out, nullptr), -1);
    EXPECT_EQ(runXrunwrap("-r", 7, nullptr, nullptr), -1);
    EXPECT_FALSE(exists("ran"));
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(ExtProg, WrapperGetsItsInputAndItsExitStatusCounts) {
    script("xrunwrap",
           "cat > \"$ZQV_SERVERDIR/input\"; printf '%s' \"$*\" > \"$ZQV_SERVERDIR/args\"; "
           "exit \"${WRAP_EXIT:-0}\"");
    char text[] = "job file\nline two\n";
    eData input{static_cast<std::int32_t>(std::strlen(text)), text};
    struct Case {
        const char *option;
        const char *folder;
        const char *exitCode;
        int rc;
        const char *args;
    } cases[] = {
        {"-r", nullptr, "0", 0, "-r"},   // folder given below
        {"-x", nullptr, "0", 0, ""},     // from ZQV_SERVERDIR
        {"-r", nullptr, "3", -1, "-r"},  // a failing wrapper is a failure
        {"-p", nullptr, "1", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.option) + " exit " + c.exitCode);
        std::filesystem::remove(dir + "/input");
        setenv("WRAP_EXIT", c.exitCode, 1);
        EXPECT_EQ(runXrunwrap(c.option, 42, &input, dir.c_str()), c.rc);
        EXPECT_EQ(file("input"), text);
        EXPECT_EQ(file("args"), c.args);
    }
    unsetenv("WRAP_EXIT");
    script("xrunwrap", "kill -9 $$");
    EXPECT_EQ(runXrunwrap("-r", 42, &input, dir.c_str()), -1);
    std::filesystem::remove(dir + "/xrunwrap");
    script("xrunwrap.bat", "exit 0");
    EXPECT_EQ(runXrunwrap("-r", 42, nullptr, dir.c_str()), 0);
    std::filesystem::remove(dir + "/xrunwrap.bat");
    qwzerrno = 0;
    EXPECT_EQ(runXrunwrap("-r", 42, &input, dir.c_str()), -1);
    EXPECT_EQ(qwzerrno, QWZE_XVET);
}

TEST_F(ExtProg, WrapperThatStopsReadingDoesNotEndTheCaller) {
    // More input than a pipe holds, to a wrapper that exits at once: the
    // write fails instead of raising the broken-pipe signal here.
    script("xrunwrap", "exit 0");
    std::string big(1 << 20, 'x');
    eData input{static_cast<std::int32_t>(big.size()), big.data()};
    EXPECT_EQ(runXrunwrap("-r", 1, &input, dir.c_str()), 0);
    EXPECT_EQ(runXrunwrap("-p", 1, &input, dir.c_str()), 0);
}

TEST_F(ExtProg, MembershipProgramOutputArgumentsAndMissingProgram) {
    script("xmembers", "printf '%s ' \"$@\"; echo alice bob");
    char *members = runXMembers("-u", "staff group", nullptr);
    ASSERT_NE(members, nullptr);
    EXPECT_STREQ(members, "-u staff group alice bob\n");
    free(members);

    script("xmembers", "exit 0");
    EXPECT_EQ(runXMembers("-m", "hosts", nullptr), nullptr);

    std::filesystem::remove(dir + "/xmembers");
    script("xmembers.bat", "echo from bat");
    members = runXMembers("-m", "hosts", nullptr);
    ASSERT_NE(members, nullptr);
    EXPECT_STREQ(members, "from bat\n");
    free(members);

    std::filesystem::remove(dir + "/xmembers.bat");
    char *err = nullptr;
    EXPECT_EQ(runXMembers("-u", "staff", &err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err), "Checking file " + dir + "/xmembers.bat, " + std::strerror(ENOENT));
    free(err);
    EXPECT_EQ(runXMembers("-u", "staff", nullptr), nullptr);

    authtest::currentUser = nullptr;
    script("xmembers", "echo alice");
    EXPECT_EQ(runXMembers("-u", "staff", nullptr), nullptr);
}

TEST_F(ExtProg, CreatePipesRefusesMissingArgumentsAndReportsStartFailures) {
    const char *argv[] = {"/bin/true", nullptr};
    win::HANDLE w = nullptr, r = nullptr;
    procTabEnt rec{};
    char **av = const_cast<char **>(argv);
    EXPECT_EQ(createPipes(nullptr, &w, &r, &rec, nullptr), -1);
    EXPECT_EQ(createPipes(av, nullptr, &r, &rec, nullptr), -1);
    EXPECT_EQ(createPipes(av, &w, nullptr, &rec, nullptr), -1);
    EXPECT_EQ(createPipes(av, &w, &r, nullptr, nullptr), -1);

    const char *missing[] = {"/nonexistent/prog", nullptr};
    qwzerrno = 0;
    EXPECT_EQ(createPipes(const_cast<char **>(missing), &w, &r, &rec, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_FORK);
    eData out{0, nullptr};
    EXPECT_EQ(getEData(&out, const_cast<char **>(missing), nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_PIPE);
}

}  // namespace
