// Tests of the submission option parser: argument vectors in, the request's
// members, the result and the message out.
#include "batchlib/submit/submit_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "baselib/runtime/text.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/exc_handlers.h"
#include "tests/fakes/submit_option_list.h"
#include "winlib/getopt.h"

namespace {

// Held as an unsigned 32-bit word because the tests assign it to req.options and combine it with
// other option bits before comparing.
constexpr std::uint32_t kOptModify = ZJQ_SUB_MODIFY;
// All 32 bits set, so a mask with this value leaves the gates of its option word open.
constexpr std::uint32_t kOptAll = 0xffffffffu;

// The six gate words that parse() hands to scanSubmitOptions. By default they let the options
// through. A test closes a group by zeroing one member: with options = 0, -J still consumes its
// argument but leaves jobName null.
struct OptMasks {
    std::uint32_t options = kOptAll, options2 = kOptAll, options3 = kOptAll, options4 = kOptAll;
    std::uint32_t ext = kOptAll, ext2 = kOptAll;
};

// File-level counters, because recordRaise is registered as a plain function and cannot reach the
// fixture. releaseRequest() leaves them alone, so a test that counts raises over several parses
// sets gRaises back to 0 itself.
int gRaises = 0;
int gRaisedOptions = 0;

// Stands in for usageExceptionHandler while a test runs. It returns to the parser, which then
// gives -1, so a raise can be checked in this process. The argument is read as a submitUsageExc,
// whose options word is kept for RaiseCarriesTheOptionsWord.
int recordRaise(void *arg) {
    gRaises++;
    gRaisedOptions = static_cast<submitUsageExc *>(arg)->options;
    return 0;
}

// Drives scanSubmitOptions in this process. parse() builds an argument vector from words, resets
// the scanner and runs the parser on req; the tests then read the request, msg() for the report,
// ext() for the extension list and gRaises for raises. The request points into the vector's texts,
// so those have to outlive the parse. To parse again from a fresh request, a test calls
// releaseRequest() first; otherwise the members of the last parse carry over.
class SubmitOptions : public ::testing::Test {
  protected:
    // Also called by hand inside OptionsOutsideTheGroupsRaise, so it must work more than once per
    // test. It overwrites req without freeing, so a used request has to go through
    // releaseRequest() before the next call.
    void SetUp() override {
        initSubmitJobReq(&req);
        buf.assign(SUB_OPT_MSG_SIZE, '\0');
        bufPtr = buf.data();
        gRaises = 0;
        gRaisedOptions = 0;
        // The table is global to the process: the first test creates it and later ones reuse it.
        // It has to exist before zjq_catch registers the handler.
        if (exceptionTable == nullptr)
            initExceptionTable();
        zjq_catch("ZJQ_BAD_VQPOSTARGS", recordRaise);
        packMode = 0;
        packFileName = nullptr;
        zjqerrno = 0;
    }

    // Puts the process-wide state back: the handler, the pack settings, the method text and the
    // spool switch. Whatever stayed set here would change the parses of the next test.
    void TearDown() override {
        releaseRequest();
        zjq_catch("ZJQ_BAD_VQPOSTARGS", usageExceptionHandler);
        packMode = 0;
        packFileName = nullptr;
        // The parser allocates this text and keeps it across parses, so it is freed here. Clearing
        // the pointer afterwards prevents a second free and lets a later test check that nothing
        // was stored.
        std::free(subAdditionalMethods);
        subAdditionalMethods = nullptr;
        subSpoolDisabled = 0;
    }

    // Frees the resource requirement, the exception list and the extension list, then initializes
    // the request so that no freed pointer stays behind. Text members such as jobName are not
    // freed because they point into words. The message buffer, the raise counter and the pack and
    // method globals are left untouched.
    void releaseRequest() {
        std::free(req.resReq);
        std::free(req.exceptList);
        freeIdValueList(&req.submitExt);
        initSubmitJobReq(&req);
    }

    // Parses the words (the command name is put in front) with the message
    // buffer, or printing to standard error when withBuf is false.
    int parse(const std::vector<std::string> &args, bool withBuf = true, OptMasks m = {},
              bool zsArg = false) {
        // Words are appended and not cleared between parses, so pointers that a request took from
        // an earlier parse stay valid. A deque keeps its elements in place when it grows at the
        // end; a vector would move short strings and leave such pointers dangling.
        words.emplace_back("vqpost");
        // Index of this parse's command name. After a first parse of two words the deque holds
        // three texts, so the second parse starts at index 3 and ignores those before it.
        const std::size_t first = words.size() - 1;
        for (const auto &a : args) words.push_back(a);
        argv.clear();
        for (std::size_t i = first; i < words.size(); i++) argv.push_back(words[i].data());
        // The vector ends with a null pointer as in main(), and the count passed below leaves that
        // entry out.
        argv.push_back(nullptr);
        // Kept in a member so that the text behind c_str() lives beyond this call. With zsArg
        // true, -Zs takes the next word as its argument; without it, -Zs stands alone.
        spec = submitOptionSpec(zsArg);
        buf.assign(SUB_OPT_MSG_SIZE, '\0');
        // The scanner keeps its position in a global. Without this reset a second parse would
        // begin where the previous one stopped instead of at the first word after the command
        // name.
        nt::optind = 1;
        return scanSubmitOptions(static_cast<int>(argv.size()) - 1, argv.data(), spec.c_str(), &req,
                                 m.options, m.options2, m.options3, m.options4, m.ext, m.ext2,
                                 withBuf ? &bufPtr : nullptr);
    }

    // Reads up to the first null byte. parse() refills the buffer with null bytes, so the text
    // belongs to the latest parse and is empty when nothing was reported.
    std::string msg() const { return buf.data(); }
    // Looks up an entry of the request's extension list by its number. The marker "(none)"
    // separates a missing entry from one that holds an empty string.
    std::string ext(unsigned id) const {
        const char *v = findIdValue(req.submitExt, id);
        return v != nullptr ? v : "(none)";
    }

    submitJobReq req;
    std::vector<char> buf;
    // The parser takes the address of this pointer. MessagesAreBoundedByTheBufferSize aims it at a
    // guarded buffer of its own.
    char *bufPtr = nullptr;
    std::deque<std::string> words;  // the argument vector's texts, which the request points into
    std::vector<char *> argv;
    std::string spec;
};

// ---- The frame ----

TEST_F(SubmitOptions, OptionsOutsideTheGroupsRaise) {
    for (const char *opt : {"-A", "-Y", "-_x", "-y", "-9x"}) {
        // Sets the raise counter back to 0, so the check below expects exactly one raise for this
        // option and not a running total.
        SetUp();
        EXPECT_EQ(parse({opt}), -1) << opt;
        EXPECT_EQ(gRaises, 1) << opt;
        // Leaves the message buffer as it is, which is why the check after the loop still sees the
        // report for -9x, the last option tried.
        releaseRequest();
    }
    // The scanner's own report comes first, in the buffer.
    EXPECT_EQ(msg(), "vqpost: illegal option -- 9x\n");
}

// -B is taken first and adds its bit to the preset modify bit; -Kx is then refused. The raise must
// carry the word as it stands at that moment, with both bits.
TEST_F(SubmitOptions, RaiseCarriesTheOptionsWord) {
    req.options = kOptModify;
    EXPECT_EQ(parse({"-B", "-Kx"}), -1);
    EXPECT_EQ(gRaises, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(gRaisedOptions), kOptModify | ZJQ_SUB_NOTIFY_BEGIN);
}

// These checks run on the finished request, after the last option. That is why bits and texts
// preset in the request are refused even with no arguments at all.
TEST_F(SubmitOptions, EndOfOptionsChecks) {
    struct Case {
        const char *name;
        std::uint32_t options, options4;
        const char *dependCond;
        const char *projectName;
        std::vector<std::string> args;
        // An empty text means that the parse succeeds. For the long project name, the leading
        // "ppppp" stands for the whole name and is replaced when comparing.
        const char *message;
    };
    // One character more than the 511 that are accepted.
    const std::string longName(512, 'p');
    const Case cases[] = {
        {"ti without w",
         0,
         ZJQ_SUB4_ORPHAN_TERM_NO_WAIT,
         nullptr,
         nullptr,
         {},
         "Cannot specify -ti without -w"},
        {"ti with empty w",
         kOptModify | ZJQ_SUB_DEPEND_COND,
         ZJQ_SUB4_ORPHAN_TERM_NO_WAIT,
         "",
         nullptr,
         {},
         "Cannot specify -ti with an empty -w string"},
        {"long project",
         0,
         0,
         nullptr,
         longName.c_str(),
         {},
         "ppppp: The length of the project name cannot exceed 511 characters"},
        {"interactive array",
         0,
         0,
         nullptr,
         nullptr,
         {"-J", "a[1-3]", "-I"},
         "Interactive job not supported for job arrays"},
        {"blocking array",
         0,
         0,
         nullptr,
         nullptr,
         {"-K", "-J", "a[1-3]"},
         "Job array doesn't support -K option"},
        {"interactive plain name", 0, 0, nullptr, nullptr, {"-J", "a", "-I"}, ""},
        {"x11 forwarding",
         0,
         0,
         nullptr,
         nullptr,
         {"-XF"},
         "-XF: ssh X11 forwarding job is not supported on Windows"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        req.options = c.options;
        req.options4 = c.options4;
        if (c.dependCond != nullptr)
            req.dependCond = const_cast<char *>(c.dependCond);
        if (c.projectName != nullptr)
            req.projectName = const_cast<char *>(c.projectName);
        const int rc = parse(c.args);
        const std::string expected = c.message;
        EXPECT_EQ(rc, expected.empty() ? 0 : -1) << c.name;
        if (c.projectName == nullptr) {
            EXPECT_EQ(msg(), expected) << c.name;
        } else {
            // Drops the five placeholder letters and puts the real 512-character name in front of
            // the rest of the message.
            EXPECT_EQ(msg(), std::string(c.projectName) + expected.substr(5)) << c.name;
        }
    }
}

// Standard input read from a file at its start marks the request (id 1058);
// a pipe does not.  Both in a child, whose standard input can be replaced.
TEST_F(SubmitOptions, StandardInputAtTheStartOfAFile) {
    // A file just made by mkstemp is at offset 0, and it stays usable through its descriptor after
    // the unlink. The child reports through its exit status, because a failed expectation inside
    // it would not reach the parent.
    EXPECT_EXIT(
        {
            char path[] = "/tmp/subopt_stdin_XXXXXX";
            const int fd = mkstemp(path);
            dup2(fd, 0);
            unlink(path);
            const int rc = parse({});
            std::_Exit(rc == 0 && ext(1058) == "1" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A pipe has no file position, so the mark must be missing. Status 2 tells a failed pipe()
    // apart from a failed check, which gives 1.
    EXPECT_EXIT(
        {
            int fds[2];
            if (pipe(fds) != 0)
                std::_Exit(2);
            dup2(fds[0], 0);
            const int rc = parse({});
            std::_Exit(rc == 0 && ext(1058) == "(none)" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every message is cut to the buffer's size, whatever the argument holds.
TEST_F(SubmitOptions, MessagesAreBoundedByTheBufferSize) {
    const std::string huge(3 * SUB_OPT_MSG_SIZE, 'x');
    // 64 guard bytes follow the part the parser may use, so a write past SUB_OPT_MSG_SIZE shows up
    // as a changed '#'.
    std::vector<char> guarded(SUB_OPT_MSG_SIZE + 64, '#');
    bufPtr = guarded.data();
    words.emplace_back("vqpost");
    words.emplace_back("-Lp");
    words.push_back(huge);
    char *v[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    spec = submitOptionSpec();
    nt::optind = 1;
    EXPECT_EQ(scanSubmitOptions(3, v, spec.c_str(), &req, kOptAll, kOptAll, kOptAll, kOptAll,
                                kOptAll, kOptAll, &bufPtr),
              -1);
    // The message is cut, not dropped: it fills the buffer up to the last byte, which holds the
    // terminating null.
    EXPECT_EQ(std::strlen(guarded.data()), static_cast<std::size_t>(SUB_OPT_MSG_SIZE - 1));
    for (std::size_t i = SUB_OPT_MSG_SIZE; i < guarded.size(); i++) ASSERT_EQ(guarded[i], '#');
}

// In single precision 35791394 rounds to 35791392, and times 60 that is 2147483520, below 2^31.
// 35791395 rounds to 35791396, and its product rounds to 2^31, so it is refused. For the same
// reason 2147483647 fails although it fits an int, while 2147483520, the largest float below 2^31,
// passes.
TEST_F(SubmitOptions, CheckIntProductUsesSinglePrecision) {
    EXPECT_EQ(checkIntProduct(35791394, 60), 1);
    EXPECT_EQ(checkIntProduct(35791395, 60), 0);
    EXPECT_EQ(checkIntProduct(2147483647, 1), 0);  // rounds up to 2^31
    EXPECT_EQ(checkIntProduct(2147483520, 1), 1);
}

// ---- The reset rule ----

TEST_F(SubmitOptions, ResetConflictsInModifyMode) {
    struct Case {
        std::vector<std::string> args;
        int failsAt;  // words parsed before the refusal
    };
    // Both orders are covered, reset before value and value before reset. Two plain -G options
    // also conflict in modify mode, although neither is a reset form.
    const Case cases[] = {
        {{"-Bn", "-B"}, 2},
        {{"-B", "-Bn"}, 2},
        {{"-C", "100", "-Cn"}, 3},
        {{"-Ln", "-Lp", "proj"}, 3},
        {{"-Jn", "-Jd", "text"}, 3},
        {{"-Hn", "-H"}, 2},
        {{"-W", "10", "-Wn"}, 3},
        {{"-Wn", "-W", "10"}, 3},
        {{"-G", "g1", "-G", "g2"}, 4},
        {{"-Zsn", "-Zs", "cmd"}, 3},
        {{"-alloc_flags", "f", "-alloc_flagsn"}, 3},
        {{"-core_isolationn", "-core_isolation", "2"}, 3},
        // A limit reset refuses a later value, and a reset form refuses every
        // option that begins with its text.
        {{"-Cn", "-C", "5"}, 3},
        {{"-Mn", "-M", "5"}, 3},
        {{"-Wen", "-Wep", "5"}, 3},
        {{"-on", "-oo", "f"}, 3},
        {{"-en", "-eo", "f"}, 3},
    };
    for (const Case &c : cases) {
        releaseRequest();
        req.options = kOptModify;
        // This refusal goes to standard error even though a message buffer is passed, so the
        // stream is captured and the buffer is expected to stay empty.
        testing::internal::CaptureStderr();
        // The last argument makes -Zs read "cmd" as its value; the other cases do not depend on
        // it.
        EXPECT_EQ(parse(c.args, true, {}, true), -1) << c.args[0];
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "You cannot modify and reset at the same time")
            << c.args[0];
        // nt::optind also counts the command name. For "-C 100 -Cn" three words are read, so it
        // stands at 4, which shows that the parse stopped at the conflicting option.
        EXPECT_EQ(nt::optind, c.failsAt + 1) << c.args[0];
        EXPECT_EQ(msg(), "") << c.args[0];  // printed, not reported
    }
}

// The reset of one option of a family does not refuse a sibling that its
// group tells apart first (-Ep is no -E, -cwd no -c, -sp no -s).
TEST_F(SubmitOptions, SiblingResetsDoNotConflict) {
    // In each pair the first word resets one option and the second sets another whose name starts
    // with the same letters. A conflict check that compared bare prefixes would refuse them:
    // "-cwd", for instance, begins with "-c", which "-cn" resets.
    const std::vector<std::string> cases[] = {
        {"-En", "-Ep", "post"},  {"-Epn", "-E", "pre"},    {"-Lpn", "-L", "/bin/sh"},
        {"-Jdn", "-J", "job"},   {"-Wn", "-We", "10"},     {"-Wen", "-W", "10"},
        {"-cn", "-cwd", "/tmp"}, {"-on", "-outdir", "/o"}, {"-en", "-eptl", "5"},
        {"-pn", "-ptl", "5"},    {"-sn", "-sp", "5"},      {"-un", "-ul"},
        {"-mn", "-mig", "5"},    {"-appn", "-aps", "x"},   {"-datan", "-datachk"},
        {"-rn", "-rnc", "cmd"},  {"-fn", "-fid", "f1"},    {"-qn", "-qxw", "y"},
    };
    for (const auto &args : cases) {
        releaseRequest();
        req.options = kOptModify;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(args, true, {}, true), 0) << args[0] << " " << args[1];
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << args[0] << " " << args[1];
        EXPECT_EQ(msg(), "") << args[0] << " " << args[1];
    }
}

// A reset leaves its mark in one of several places: a bit in a delOptions word, SUB_LIMIT_RESET in
// a limit or in beginTime, or an entry of the extension list. Code that reads a modify request has
// to look in the place that belongs to the option.
TEST_F(SubmitOptions, ResetFormsSetTheirMarks) {
    req.options = kOptModify;
    ASSERT_EQ(parse({"-Bn", "-Cn", "-En", "-Mn", "-Rn", "-Tn", "-Wen", "-cn", "-bn",
                     "-core_isolationn", "-clustersn", "-Zsn"}),
              0);
    // Marks of -Bn, -En and -Rn. The check after it shows that -Bn does not also set the notify
    // bit in options, which would ask for the opposite.
    EXPECT_EQ(req.delOptions & (ZJQ_SUB_NOTIFY_BEGIN | ZJQ_SUB_PRE_EXEC | ZJQ_SUB_RES_REQ),
              ZJQ_SUB_NOTIFY_BEGIN | ZJQ_SUB_PRE_EXEC | ZJQ_SUB_RES_REQ);
    EXPECT_EQ(req.options & ZJQ_SUB_NOTIFY_BEGIN, 0u);
    EXPECT_EQ(req.rLimits[ZQV_RLIMIT_CORE], SUB_LIMIT_RESET);
    EXPECT_EQ(req.rLimits[ZQV_RLIMIT_RSS], SUB_LIMIT_RESET);
    // -Mn does two things: it resets the memory limit and records "N" under 1090, the entry that
    // holds "Y" for a hard limit such as "2G!".
    EXPECT_EQ(ext(1090), "N");
    EXPECT_EQ(req.rLimits[ZQV_RLIMIT_THREAD], SUB_LIMIT_RESET);
    EXPECT_EQ(req.rLimits[ZQV_RLIMIT_CPU], SUB_LIMIT_RESET);
    EXPECT_EQ(req.delOptions3 & ZJQ_SUB3_RUNTIME_ESTIMATION, ZJQ_SUB3_RUNTIME_ESTIMATION);
    EXPECT_EQ(req.beginTime, SUB_LIMIT_RESET);
    // Core isolation has its own reset bit in the extension options word, not a bit in a
    // delOptions word.
    EXPECT_EQ(getSubExtOptions(req.submitExt), ZJQ_SUB5_CORE_ISOLATION_RESET);
    EXPECT_EQ(req.delOptions4, ZJQ_QLK_SUB_CLUSTERS);
    EXPECT_EQ(req.delOptions2, ZJQ_SUB2_JOB_CMD_SPOOL);
}

// Outside modify mode the reset forms without an argument act as their
// option; those of an option with an argument raise before reading one.
TEST_F(SubmitOptions, ResetFormsOutsideModifyMode) {
    ASSERT_EQ(parse({"-Bn", "-Hn", "-Nn", "-Jn", "-Jdn", "-Ln", "-Lpn", "-arn", "-Zsn"}), 0);
    EXPECT_EQ(req.options & (ZJQ_SUB_NOTIFY_BEGIN | ZJQ_SUB_NOTIFY_END),
              ZJQ_SUB_NOTIFY_BEGIN | ZJQ_SUB_NOTIFY_END);
    EXPECT_EQ(req.options2 & ZJQ_SUB_HOLD, ZJQ_SUB_HOLD);
    // -Jn, -Ln and -Lpn are accepted here but set nothing, while -Bn, -Nn, -Hn, -arn and -Zsn set
    // the bit of their option.
    EXPECT_EQ(req.options & (ZJQ_SUB_JOB_NAME | ZJQ_SUB_LOGIN_SHELL), 0u);
    EXPECT_EQ(req.options2 & ZJQ_SUB2_LICENSE_PROJECT, 0u);
    EXPECT_EQ(req.options3 & ZJQ_SUB3_AUTO_RESIZABLE, ZJQ_SUB3_AUTO_RESIZABLE);
    EXPECT_EQ(req.options2 & ZJQ_SUB2_JOB_CMD_SPOOL, ZJQ_SUB2_JOB_CMD_SPOOL);
    EXPECT_EQ(req.delOptions | req.delOptions2 | req.delOptions3, 0u);
    EXPECT_EQ(gRaises, 0);

    // These belong to options that take an argument. They have to raise before anything is stored,
    // so the delete words, the core limit and the begin time are checked for their initial values
    // after each form.
    for (const char *form :
         {"-Cn",   "-Dn", "-En",  "-Epn",       "-Fn",           "-Gn",
          "-Mn",   "-Pn", "-Qn",  "-Rn",        "-Sn",           "-Tn",
          "-Un",   "-Wn", "-Wen", "-Xn",        "-alloc_flagsn", "-appn",
          "-apsn", "-bn", "-cn",  "-clustersn", "-cn_memn",      "-core_isolationn",
          "-cwdn"}) {
        releaseRequest();
        gRaises = 0;
        EXPECT_EQ(parse({form}), -1) << form;
        EXPECT_EQ(gRaises, 1) << form;
        EXPECT_EQ(req.delOptions | req.delOptions2 | req.delOptions3 | req.delOptions4, 0u) << form;
        EXPECT_EQ(req.rLimits[ZQV_RLIMIT_CORE], SUB_LIMIT_NOT_SET) << form;
        EXPECT_EQ(req.beginTime, 0) << form;
    }
}

TEST_F(SubmitOptions, GatesSkipAndUngatedOptionsAreTaken) {
    // Closing the options mask skips -E, -J and -X, but their arguments are still consumed;
    // otherwise "pre" would end the option scan. -B has no gate, so its bit is set regardless.
    OptMasks m;
    m.options = 0;
    ASSERT_EQ(parse({"-E", "pre", "-B", "-J", "job", "-X", "cond"}, true, m), 0);
    EXPECT_EQ(req.preExecCmd, nullptr);
    EXPECT_EQ(req.jobName, nullptr);
    EXPECT_EQ(req.exceptList, nullptr);
    EXPECT_EQ(req.options, ZJQ_SUB_NOTIFY_BEGIN);
    // This bit is in options2, whose mask is still open, and it is set although the options mask
    // is closed.
    EXPECT_EQ(req.options2 & ZJQ_SUB2_CATEGORY_B, ZJQ_SUB2_CATEGORY_B);
}

// ---- Limits ----

TEST_F(SubmitOptions, SizeLimits) {
    // A limit is stored in one of two arrays. A value that fits 32 bits goes to rLimits and leaves
    // -1 in rLimits64; a larger one goes to rLimits64 and leaves -1 in rLimits.
    struct Case {
        std::vector<std::string> args;
        int index;
        std::int32_t value;
        std::int64_t value64;
        const char *message;
    };
    // Units scale by 1024: "2G" is stored as 2 * 1024 * 1024 = 2097152 and "1M" as 1024.
    // 3000000000 exceeds 2147483647 and so needs the 64-bit array. When an option is repeated, the
    // first value stays: -C 5 then -C 7 keeps 5. Zero is taken for -C but refused for -D, which
    // has already stored it by then.
    const Case cases[] = {
        {{"-C", "0"}, ZQV_RLIMIT_CORE, 0, -1, ""},
        {{"-C", "5", "-C", "7"}, ZQV_RLIMIT_CORE, 5, -1, ""},
        {{"-D", "0"},
         ZQV_RLIMIT_DATA,
         -1,
         0,
         "DATALIMIT value <0> is not valid. Limit must be a positive integer. You can use the "
         "following units for the limit: KB (or K), MB (or M), GB (or G), TB (or T), PB (or P), "
         "EB (or E), ZB (or Z)"},
        {{"-M", "3000000000"}, ZQV_RLIMIT_RSS, -1, 3000000000LL, ""},
        {{"-M", "2G"}, ZQV_RLIMIT_RSS, 2097152, -1, ""},
        {{"-F", "1M"}, ZQV_RLIMIT_FSIZE, 1024, -1, ""},
        {{"-S", "10x"},
         ZQV_RLIMIT_STACK,
         -1,
         -1,
         "STACKLIMIT value <10x> is not valid. Limit must be a positive integer. You can use "
         "the following units for the limit: KB (or K), MB (or M), GB (or G), TB (or T), PB (or "
         "P), EB (or E), ZB (or Z)"},
        {{"-M", "!"},
         ZQV_RLIMIT_RSS,
         -1,
         -1,
         "MEMLIMIT value <!> is not valid. Limit must be a positive integer. You can use the "
         "following units for the limit: KB (or K), MB (or M), GB (or G), TB (or T), PB (or P), "
         "EB (or E), ZB (or Z)"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        const std::string expected = c.message;
        EXPECT_EQ(parse(c.args), expected.empty() ? 0 : -1) << c.args[1];
        EXPECT_EQ(msg(), expected) << c.args[1];
        EXPECT_EQ(req.rLimits[c.index], c.value) << c.args[1];
        EXPECT_EQ(req.rLimits64[c.index], c.value64) << c.args[1];
    }
}

TEST_F(SubmitOptions, HardMemoryLimit) {
    // The trailing '!' is taken off before the number is read and is recorded as "Y" under 1090. A
    // lone '!' leaves no number, so it is refused and the entry reads "N".
    ASSERT_EQ(parse({"-M", "2G!"}), 0);
    EXPECT_EQ(ext(1090), "Y");
    EXPECT_EQ(req.rLimits[ZQV_RLIMIT_RSS], 2097152);
    releaseRequest();
    EXPECT_EQ(parse({"-M", "!"}), -1);
    EXPECT_EQ(ext(1090), "N");
}

TEST_F(SubmitOptions, MinuteLimitsAndHostSpecifications) {
    // The part before the slash is hours and minutes: 10 * 60 + 30 = 630 minutes, stored as 630 *
    // 60 = 37800 seconds.
    ASSERT_EQ(parse({"-c", "10:30/hostA"}), 0);
    EXPECT_EQ(req.rLimits[ZQV_RLIMIT_CPU], 37800);
    ASSERT_NE(req.hostSpec, nullptr);
    EXPECT_STREQ(req.hostSpec, "hostA");
    EXPECT_EQ(req.options & ZJQ_SUB_HOST_SPEC, ZJQ_SUB_HOST_SPEC);
    EXPECT_EQ(req.options2 & ZJQ_SUB2_CATEGORY_A, ZJQ_SUB2_CATEGORY_A);
    releaseRequest();
    // -c and -W share the single hostSpec member, so a second, different host is refused instead
    // of replacing the first.
    EXPECT_EQ(parse({"-c", "10/hostA", "-W", "5/hostB"}), -1);
    EXPECT_EQ(msg(), "More than one host_spec is specified: <hostA> and <hostB>");

    struct Case {
        const char *arg;
        std::int32_t seconds;
        const char *message;
    };
    // 35791395 minutes are 2147483700 seconds, past 2147483647, hence "too big". In 35791394:59
    // the hours give 2147483640 minutes, still in range, but adding 59 passes the limit and the
    // value is refused as not positive. A plain 0 is accepted.
    const Case cases[] = {
        {"90", 5400, ""},
        {"1:30", 5400, ""},
        {"0", 0, ""},
        {"1:-5", -1, "1:-5: Bad RUNLIMIT specification"},
        {"x", -1, "x: Bad RUNLIMIT specification"},
        {"35791395", -1, "35791395: RUNLIMIT value is too big"},
        {"35791394:59", -1, "35791394:59: RUNLIMIT value should be a positive integer"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        const std::string expected = c.message;
        EXPECT_EQ(parse({"-W", c.arg}), expected.empty() ? 0 : -1) << c.arg;
        EXPECT_EQ(msg(), expected) << c.arg;
        EXPECT_EQ(req.rLimits[ZQV_RLIMIT_RUN], c.seconds) << c.arg;
    }
}

TEST_F(SubmitOptions, RunTimeEstimates) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t options3;
        std::int32_t estimate;
        const char *message;
    };
    const std::uint32_t est = ZJQ_SUB3_RUNTIME_ESTIMATION;
    // The percentage form sets the estimation bit as well as its own, so code that tests the
    // estimation bit alone also sees percentages.
    const std::uint32_t perc = est | ZJQ_SUB3_RUNTIME_ESTIMATION_PERC;
    // A percentage is packed into one word, the whole part shifted left by 24 and the hundredths
    // in the low bits. 12.5 becomes (12 << 24) | 50 and 12.05 becomes (12 << 24) | 5. The option
    // bits are set before the argument is checked, so they remain after a refusal while the
    // estimate stays 0.
    const Case cases[] = {
        {{"-We", "1:30"}, est, 5400, ""},
        {{"-We+", "10"}, est | ZJQ_SUB3_RUNTIME_ESTIMATION_ACC, 600, ""},
        {{"-Wep", "12.5"}, perc, (12 << 24) | 50, ""},
        {{"-Wep", "12.05"}, perc, (12 << 24) | 5, ""},
        {{"-Wep", "100"}, perc, 100 << 24, ""},
        {{"-Wep", "100.01"},
         perc,
         0,
         "100.01: Completion percentage must be a value greater than 0 and less than or equal to "
         "100"},
        {{"-Wep", "0"},
         perc,
         0,
         "0: Completion percentage must be a value greater than 0 and less than or equal to 100"},
        {{"-Wep", "10%"}, perc, 0, "10%: Do not include the '%' symbol when running vqalter -Wep"},
        {{"-Wep", "ten"}, perc, 0, "ten: Bad percentage specification"},
        {{"-Wep", "1.234"}, perc, 0, "1.234: More than 2 digits after the decimal point"},
        {{"-We+", "10/hostA"},
         est | ZJQ_SUB3_RUNTIME_ESTIMATION_ACC,
         0,
         "10/hostA: Host specification is not allowed for -We+ or -Wep. Execution host "
         "specification will be used"},
        {{"-We", "x"}, est, 0, "x: Bad RUNTIME specification"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        const std::string expected = c.message;
        EXPECT_EQ(parse(c.args), expected.empty() ? 0 : -1) << c.args[1];
        EXPECT_EQ(msg(), expected) << c.args[1];
        EXPECT_EQ(req.options3, c.options3) << c.args[1];
        EXPECT_EQ(req.runtimeEstimation, c.estimate) << c.args[1];
    }
    releaseRequest();
    // Each of the two options is valid alone; in modify mode the second is refused because a
    // request carries one estimate.
    req.options = kOptModify;
    EXPECT_EQ(parse({"-We", "10", "-Wep", "5"}), -1);
    EXPECT_EQ(msg(), "You must use only one of -We, -We+, or -Wep to modify estimated run time");
}

TEST_F(SubmitOptions, ThreadLimit) {
    struct Case {
        const char *arg;
        std::int32_t stored;
        const char *message;
    };
    // The number is stored before its range is checked, so the refused 0 and 2147483647 are still
    // found in the limit. "x" never becomes a number and leaves -1. 2147483647 is also the value
    // that checkIntProduct refuses with a factor of 1.
    const Case cases[] = {
        {"8", 8, ""},
        {"0", 0, "0: THREADLIMIT value should be a positive integer\n"},
        {"x", -1, "x: THREADLIMIT value should be a positive integer\n"},
        {"2147483647", 2147483647, "2147483647: THREADLIMIT value is too big\n"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        const std::string expected = c.message;
        EXPECT_EQ(parse({"-T", c.arg}), expected.empty() ? 0 : -1) << c.arg;
        EXPECT_EQ(msg(), expected) << c.arg;
        EXPECT_EQ(req.rLimits[ZQV_RLIMIT_THREAD], c.stored) << c.arg;
    }
}

// ---- Options B to Q ----

TEST_F(SubmitOptions, TextOptionsPointIntoTheVector) {
    ASSERT_EQ(parse({"-E",      "pre",  "-Ep",  "post", "-J",   "job",  "-Jd", "desc", "-L",
                     "/bin/sh", "-Lp",  "lp",   "-P",   "proj", "-Q",   "1 2", "-U",   "rsv1",
                     "-app",    "prof", "-aps", "10",   "-cwd", "/tmp", "-G",  "grp",  "-H"}),
              0);
    EXPECT_STREQ(req.preExecCmd, "pre");
    EXPECT_STREQ(req.postExecCmd, "post");
    EXPECT_STREQ(req.jobName, "job");
    EXPECT_STREQ(req.jobDescription, "desc");
    EXPECT_STREQ(req.loginShell, "/bin/sh");
    EXPECT_STREQ(req.licenseProject, "lp");
    EXPECT_STREQ(req.projectName, "proj");
    EXPECT_STREQ(req.requeueEValues, "1 2");
    EXPECT_STREQ(req.rsvId, "rsv1");
    EXPECT_STREQ(req.app, "prof");
    EXPECT_STREQ(req.spsString, "10");
    EXPECT_STREQ(req.cwd, "/tmp");
    EXPECT_STREQ(req.userGroup, "grp");
    // Compares addresses, not text: the member must point at the argument itself. Index 0 is the
    // command name, so "job" is the seventh text. A caller therefore has to keep its argument
    // vector for as long as it uses the request.
    EXPECT_EQ(req.jobName, words[6].data());
    EXPECT_EQ(req.options, ZJQ_SUB_PRE_EXEC | ZJQ_SUB_JOB_NAME | ZJQ_SUB_LOGIN_SHELL |
                               ZJQ_SUB_PROJECT_NAME | ZJQ_SUB_USER_GROUP);
    // The whole word is compared, so a stray bit would fail too. The name of a bit does not tell
    // its word: ZJQ_SUB_HOLD belongs to options2, and ZJQ_SUB_JOB_DESCRIPTION below belongs to
    // options3.
    EXPECT_EQ(req.options2, ZJQ_SUB2_LICENSE_PROJECT | ZJQ_SUB2_USE_RSV | ZJQ_SUB_HOLD |
                                ZJQ_SUB2_CATEGORY_A | ZJQ_SUB2_CATEGORY_B);
    EXPECT_EQ(req.options3, ZJQ_SUB3_POST_EXEC | ZJQ_SUB_JOB_DESCRIPTION | ZJQ_SUB3_JOB_REQUEUE |
                                ZJQ_SUB3_APP | ZJQ_SUB3_ABSOLUTE_PRIORITY | ZJQ_SUB3_CWD);
}

TEST_F(SubmitOptions, LengthLimits) {
    struct Case {
        const char *opt;
        std::size_t taken;  // longest length taken
        const char *suffix;
    };
    // Each limit is tried from both sides, at the longest accepted length and one character
    // beyond. The suffixes are matched literally, including the two spaces in the -G message and
    // the final full stop in the one for -P.
    const Case cases[] = {
        {"-Lp", 2047, ": licenseProject is too long"},
        {"-G", 511, ":  user group name too long"},
        {"-P", 511, ": The length of the project name cannot exceed 511 characters."},
        {"-Q", 511, ": Requeue exit values are too long"},
        {"-app", 60, ": Application profile name too long"},
        {"-cwd", 4094, ": current working directory name too long"},
        {"-Z", 4095, ": File name too long"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        EXPECT_EQ(parse({c.opt, std::string(c.taken, 'a')}), 0) << c.opt;
        releaseRequest();
        const std::string arg(c.taken + 1, 'a');
        EXPECT_EQ(parse({c.opt, arg}), -1) << c.opt;
        EXPECT_EQ(msg(), arg + c.suffix) << c.opt;
    }
    // -Q keeps its bit after the refusal.
    EXPECT_EQ(parse({"-Q", std::string(512, '1')}), -1);
    EXPECT_EQ(req.options3 & ZJQ_SUB3_JOB_REQUEUE, ZJQ_SUB3_JOB_REQUEUE);
}

TEST_F(SubmitOptions, ProjectQuotesAreRefusedBeforeTheGate) {
    OptMasks m;
    // A closed gate would normally skip the option without a word. Getting the message anyway
    // shows that the quote check comes first.
    m.options = 0;
    EXPECT_EQ(parse({"-P", "it's"}, true, m), -1);
    EXPECT_EQ(msg(), "it's: Project names cannot contain single quotes ('), or double quotes (\")");
}

TEST_F(SubmitOptions, InteractiveForms) {
    struct Case {
        const char *form;
        std::uint32_t options, options3;
    };
    const std::uint32_t i = ZJQ_SUB_INTERACTIVE, p = ZJQ_SUB_PTY, s = ZJQ_SUB_PTY_SHELL;
    const std::uint32_t ssh = ZJQ_SUB3_INTERACTIVE_SSH;
    // The forms add up: p adds the terminal bit, s adds the terminal and shell bits, and a capital
    // S adds the ssh bit in options3. -IX sets the ssh bit together with the X-window bit.
    const Case cases[] = {
        {"-I", i, 0},
        {"-Ip", i | p, 0},
        {"-Is", i | p | s, 0},
        {"-IS", i, ssh},
        {"-ISp", i | p, ssh},
        {"-ISs", i | p | s, ssh},
        {"-IX", i, ssh | ZJQ_SUB3_XJOB_SSH},
    };
    // -IX is refused without DISPLAY, so the variable is set for the loop and removed afterwards
    // to test that refusal.
    setenv("DISPLAY", ":0", 1);
    for (const Case &c : cases) {
        releaseRequest();
        EXPECT_EQ(parse({c.form}), 0) << c.form;
        EXPECT_EQ(req.options, c.options) << c.form;
        EXPECT_EQ(req.options3, c.options3) << c.form;
    }
    unsetenv("DISPLAY");
    releaseRequest();
    EXPECT_EQ(parse({"-IX"}), -1);
    EXPECT_EQ(msg(),
              "You cannot submit an interactive X-window job without setting the DISPLAY "
              "environment variable. \nDefine DISPLAY in your environment before submitting "
              "interactive X-window job");
    // -I and -K exclude each other and may not be repeated. A position of 3 shows that the first
    // option was accepted and the second one raised.
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"-Ip", "-K"}, {"-I", "-I"}, {"-K", "-Is"}, {"-K", "-K"}}) {
        releaseRequest();
        gRaises = 0;
        EXPECT_EQ(parse(args), -1) << args[0] << args[1];
        EXPECT_EQ(gRaises, 1);
        EXPECT_EQ(nt::optind, 3);
    }
    packMode = 1;
    // In pack mode this refusal comes before the option's own handling: -XF gets the pack message
    // here, not the one about X11 forwarding. The expected text skips the dash of the form and
    // adds it back.
    for (const char *form : {"-Is", "-K", "-XF", "-V"}) {
        releaseRequest();
        EXPECT_EQ(parse({form}), -1);
        EXPECT_EQ(msg(), std::string("Option -") + (form + 1) +
                             " is not supported in -pack job submission file");
    }
}

TEST_F(SubmitOptions, ExitNotification) {
    ASSERT_EQ(parse({"-Ne"}), 0);
    // -Ne is kept in the extension bits and leaves the notify-end bit in options clear. Plain -N
    // sets that bit and also records a reset of the exit notification, so the two exclude each
    // other.
    EXPECT_EQ(getSubExtBits(req.submitExt, SUB_EXT_BITS_ID), ZJQ_SUB6_NOTIFY_EXIT);
    EXPECT_EQ(req.options & ZJQ_SUB_NOTIFY_END, 0u);
    releaseRequest();
    ASSERT_EQ(parse({"-N"}), 0);
    EXPECT_EQ(req.options & ZJQ_SUB_NOTIFY_END, ZJQ_SUB_NOTIFY_END);
    EXPECT_EQ(getSubExtBits(req.submitExt, SUB_EXT_BITS_ID), ZJQ_SUB6_NOTIFY_EXIT_RESET);

    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    const Case cases[] = {
        {{"-N", "-Ne"}, "Cannot specify -N and -Ne at the same time"},
        {{"-Ne", "-N"}, "Cannot specify -N and -Ne at the same time"},
        {{"-Nn", "-Ne"}, "Cannot specify -Nn and -Ne at the same time"},
        {{"-Ne", "-Nn"}, "Cannot specify -Nn and -Ne at the same time"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        EXPECT_EQ(parse(c.args), -1);
        EXPECT_EQ(msg(), c.message);
    }
}

TEST_F(SubmitOptions, ORecord) {
    // The flag is a global that neither the fixture nor this test's parses clear, so it is set to
    // 0 before each parse.
    subOptOFlag = 0;
    const std::string text(50, 'o');
    // As the sole option, -O goes to the global flag and buffer, and the 50-character text is cut
    // to 39. After another option such as -B it sets ZJQ_SUB_MODIFY_ONCE in the request instead
    // and leaves the flag alone.
    ASSERT_EQ(parse({"-O", text}), 0);
    EXPECT_EQ(subOptOFlag, 1);
    EXPECT_EQ(std::string(subOptOBuffer), text.substr(0, 39));
    EXPECT_EQ(req.options & ZJQ_SUB_MODIFY_ONCE, 0u);
    releaseRequest();
    subOptOFlag = 0;
    ASSERT_EQ(parse({"-B", "-O", "x"}), 0);
    EXPECT_EQ(subOptOFlag, 0);
    EXPECT_EQ(req.options & ZJQ_SUB_MODIFY_ONCE, ZJQ_SUB_MODIFY_ONCE);
}

// ---- Options R to c ----

TEST_F(SubmitOptions, ExceptionList) {
    // Repeated -X options are joined with ';' and leading blanks are dropped, so "a" and "   b"
    // give "a;b".
    ASSERT_EQ(parse({"-X", "a", "-X", "   b"}), 0);
    EXPECT_STREQ(req.exceptList, "a;b");
    EXPECT_EQ(req.options & ZJQ_SUB_EXCEPTION, ZJQ_SUB_EXCEPTION);
    releaseRequest();
    // Conditions beyond the first capacity grow the list.
    std::vector<std::string> args;
    std::string expected;
    // Ten conditions of 35 characters and thirty of 36, joined by 39 separators, make a list of
    // 1469 characters.
    for (int i = 0; i < 40; i++) {
        const std::string cond = "cond" + std::to_string(i) + std::string(30, 'c');
        args.push_back("-X");
        args.push_back(cond);
        expected += (i ? ";" : "") + cond;
    }
    ASSERT_EQ(parse(args), 0);
    EXPECT_EQ(std::string(req.exceptList), expected);
}

// A list that the caller set is extended in a copy, not reallocated.
TEST_F(SubmitOptions, ExceptionListOfTheCaller) {
    char callers[] = "overrun(5)";
    // This array is on the stack. The parser must switch the member to an allocated copy:
    // reallocating the array would be undefined, and releaseRequest() later frees whatever the
    // member points to.
    req.exceptList = callers;
    ASSERT_EQ(addExcept(&req, "  idle(2)", &bufPtr), 0);
    EXPECT_STREQ(req.exceptList, "overrun(5);idle(2)");
    EXPECT_STREQ(callers, "overrun(5)");
}

TEST_F(SubmitOptions, NewCommandOptionsExcludeEachOther) {
    req.options = kOptModify;
    // Refused in both orders, because both options fill newCommand. This message goes to the
    // buffer, unlike the conflict between a reset and a value.
    EXPECT_EQ(parse({"-Zs", "cmd", "-Z", "other"}, true, {}, true), -1);
    EXPECT_EQ(msg(), "Zsn|Zs|Z options are exclusive");
    releaseRequest();
    req.options = kOptModify;
    EXPECT_EQ(parse({"-Z", "cmd", "-Zs", "other"}, true, {}, true), -1);
    EXPECT_EQ(msg(), "Zsn|Zs|Z options are exclusive");
    releaseRequest();
    req.options = kOptModify;
    ASSERT_EQ(parse({"-Zs", "cmd"}, true, {}, true), 0);
    EXPECT_STREQ(req.newCommand, "cmd");
    EXPECT_EQ(req.options2 & (ZJQ_SUB2_MODIFY_CMD | ZJQ_SUB2_JOB_CMD_SPOOL),
              ZJQ_SUB2_MODIFY_CMD | ZJQ_SUB2_JOB_CMD_SPOOL);
    releaseRequest();
    // With spooling off, -Zs is refused even outside modify mode. TearDown switches it back on.
    subSpoolDisabled = 1;
    EXPECT_EQ(parse({"-Zs"}), -1);
    EXPECT_EQ(msg(), "The SPOOL_DIR Feature is disabled");
}

TEST_F(SubmitOptions, MethodErrors) {
    struct Case {
        const char *arg;
        const char *message;
    };
    // 128 commas separate 129 empty arguments, one more than the limit of 128.
    const std::string many = "m(" + std::string(128, ',') + ")";
    // A single argument of 1025 characters, one over the limit.
    const std::string longArg = "m(" + std::string(1025, 'a') + ")";
    const Case cases[] = {
        {"m1(x", "m1(x: Parentheses specifying xvet/xpostvet arguments do not match"},
        {"(x)", "(x): Incorrect use of xvet/xpostvet argument parentheses"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        EXPECT_EQ(parse({"-a", c.arg}), -1) << c.arg;
        EXPECT_EQ(msg(), c.message) << c.arg;
    }
    releaseRequest();
    EXPECT_EQ(parse({"-a", many}), -1);
    EXPECT_EQ(msg(), many + ": The number of xvet/xpostvet arguments exceeds 128");
    releaseRequest();
    EXPECT_EQ(parse({"-a", longArg}), -1);
    EXPECT_EQ(msg(), longArg + ": Xvet/Xpostvet argument exceeds 1024 characters");
}

TEST_F(SubmitOptions, MethodTextFollowsTheConfiguredMethods) {
    // With no method configured, the text is stored unchanged under 1060 and also kept in
    // subAdditionalMethods, arguments included.
    ASSERT_EQ(parse({"-a", "m2 m1(x, y)"}), 0);
    EXPECT_EQ(ext(1060), "m2 m1(x, y)");
    ASSERT_NE(subAdditionalMethods, nullptr);
    EXPECT_STREQ(subAdditionalMethods, "m2 m1(x, y)");
    releaseRequest();
    // The configuration entry is global and points into a local string for the next parse, so the
    // old pointer is put back before that string goes out of scope.
    char *saved = batchParams[BT_ZJQ_XVET_METHOD].value;
    std::string configured = "m1";
    batchParams[BT_ZJQ_XVET_METHOD].value = configured.data();
    EXPECT_EQ(parse({"-a", "m2 m1(x)"}), 0);
    batchParams[BT_ZJQ_XVET_METHOD].value = saved;
    // The configured method comes first, the added one follows, and the arguments are left out:
    // "m2 m1(x)" with "m1" configured gives "m1 m2". The full text with its arguments stays in
    // subAdditionalMethods.
    EXPECT_EQ(ext(1060), "m1 m2");
    releaseRequest();
    // In pack mode the text belongs to one job of the file. It is stored under 1004 and leaves the
    // process-wide subAdditionalMethods as it was.
    packMode = 1;
    ASSERT_EQ(parse({"-a", "m3"}), 0);
    EXPECT_EQ(ext(1004), "m3");
    EXPECT_STREQ(subAdditionalMethods, "m2 m1(x)");  // kept from the earlier parse
}

// A method text longer than any fixed buffer would hold is kept whole.
TEST_F(SubmitOptions, LongMethodTextIsKeptWhole) {
    std::string text;
    // Forty methods with 1000-character arguments, each within the 1024 limit, give a text of
    // 40229 characters.
    for (int i = 0; i < 40; i++)
        text += (i ? " m" : "m") + std::to_string(i) + "(" + std::string(1000, 'a') + ")";
    ASSERT_EQ(parse({"-a", text}), 0);
    EXPECT_EQ(ext(1060), text);
    EXPECT_GT(text.size(), 16416u);
}

TEST_F(SubmitOptions, MethodsAndAPackFileExcludeEachOther) {
    EXPECT_EQ(parse({"-pack", "jobs.pack", "-a", "m1"}), -1);
    EXPECT_EQ(gRaises, 1);
    // All four words were read, so the raise comes from -a, after -pack had been accepted.
    EXPECT_EQ(nt::optind, 5);
    releaseRequest();
    // releaseRequest() does not touch these globals. If they stayed set, the second parse would
    // raise for the leftovers of the first and not for its own options.
    packFileName = nullptr;
    std::free(subAdditionalMethods);
    subAdditionalMethods = nullptr;
    gRaises = 0;
    EXPECT_EQ(parse({"-a", "m1", "-pack", "jobs.pack"}), -1);
    EXPECT_EQ(gRaises, 1);
    EXPECT_EQ(packFileName, nullptr);
}

TEST_F(SubmitOptions, OrphanTerminationNeedsADependency) {
    EXPECT_EQ(parse({"-ti"}), -1);
    EXPECT_EQ(msg(), "Cannot specify -ti without -w");
    releaseRequest();
    // -ti may come before -w because the dependency is checked once the options have been read.
    EXPECT_EQ(parse({"-ti", "-w", "done(12)"}), 0);
    releaseRequest();
    req.options = ZJQ_SUB_RESTART;  // not a plain start
    EXPECT_EQ(parse({"-ti"}), 0);
}

TEST_F(SubmitOptions, MethodsRaiseAfterAPackFile) {
    std::string file = "jobs.pack";
    packFileName = file.data();
    EXPECT_EQ(parse({"-a", "m1"}), -1);
    EXPECT_EQ(gRaises, 1);
    // The raise comes before the text is stored, so a refused -a leaves no methods behind for a
    // later parse.
    EXPECT_EQ(subAdditionalMethods, nullptr);
}

TEST_F(SubmitOptions, ExtensionWordOptions) {
    // The values are kept as text under their numbers, and a bit in the extension options word
    // marks them as given. The repeated -cn_cu keeps the first value.
    ASSERT_EQ(parse({"-core_isolation", "6", "-cn_mem", "12", "-cn_cu", "first", "-cn_cu", "second",
                     "-alloc_flags", "gpumps", "-qhx", "q"}),
              0);
    EXPECT_EQ(ext(1047), "6");
    EXPECT_EQ(ext(1048), "12");
    EXPECT_EQ(ext(1057), "first");
    EXPECT_EQ(ext(1051), "gpumps");
    EXPECT_EQ(ext(1046), "q");
    EXPECT_EQ(getSubExtOptions(req.submitExt),
              ZJQ_SUB5_CORE_ISOLATION | ZJQ_SUB5_CN_MEM | ZJQ_SUB5_ALLOC_FLAGS | ZJQ_SUB5_CSM);
    releaseRequest();
    EXPECT_EQ(parse({"-core_isolation", "7"}), -1);
    EXPECT_EQ(msg(), "-core_isolation: value must be 0|1|2|3|4|5|6");
    releaseRequest();
    EXPECT_EQ(parse({"-cn_mem", "0"}), -1);
    EXPECT_EQ(msg(), "-cn_mem: the value must be a positive integer");
    releaseRequest();
    OptMasks m;
    // With the ext mask closed the bad value 7 is not even checked, and the options word is not
    // created in the list at all.
    m.ext = 0;
    ASSERT_EQ(parse({"-core_isolation", "7", "-qhx", "q"}, true, m), 0);
    EXPECT_EQ(ext(SUB_EXT_OPTIONS_ID), "(none)");
}

TEST_F(SubmitOptions, Clusters) {
    ASSERT_EQ(parse({"-clusters", "c1 c2"}), 0);
    ASSERT_EQ(req.numAskedClusters, 2);
    EXPECT_STREQ(req.askedClusters[1], "c2");
    EXPECT_EQ(req.options4, ZJQ_QLK_SUB_CLUSTERS);
    releaseRequest();
    // An argument of blanks alone splits into no names, which counts as a missing argument and
    // raises.
    EXPECT_EQ(parse({"-clusters", "  "}), -1);
    EXPECT_EQ(gRaises, 1);
    EXPECT_EQ(req.options4, ZJQ_QLK_SUB_CLUSTERS);  // set before the split
}

TEST_F(SubmitOptions, VersionIsRefusedInAPackFile) {
    // Pack mode is what makes -V testable here: outside it the option prints the version and ends
    // the process.
    packMode = 1;
    EXPECT_EQ(parse({"-V"}), -1);
    EXPECT_EQ(msg(), "Option -V is not supported in -pack job submission file");
}

// ---- Resource requirements ----

TEST_F(SubmitOptions, SeveralRequirementsMerge) {
    struct Case {
        std::vector<std::string> values;
        const char *merged;
    };
    // Bare conditions are wrapped in parentheses and joined with && in one select section. A '!'
    // from a later order section moves to the front. Alternatives multiply out: mem=100 is
    // combined with both sides of "mem=200||swp=1". A single "-" becomes "type == any", and an
    // empty value becomes an empty select section.
    const Case cases[] = {
        {{"mem>1", "swp>2"}, " select[(mem>1)&&(swp>2)]"},
        {{"mem>1", "swp>2", "ncpus>1"}, " select[(mem>1)&&(swp>2)&&(ncpus>1)]"},
        {{"order[r15s]", "order[!ut]"}, " order[!r15s:ut]"},
        {{"rusage[mem=100]", "rusage[mem=200||swp=1]"}, " rusage[mem=100,mem=200||mem=100,swp=1]"},
        {{"same[type]", "same[model]"}, " same[type:model]"},
        {{"-"}, "type == any"},
        {{""}, "select[]"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        std::vector<std::string> args;
        for (const auto &v : c.values) {
            args.push_back("-R");
            args.push_back(v);
        }
        EXPECT_EQ(parse(args), 0) << c.values[0] << ": " << msg();
        ASSERT_NE(req.resReq, nullptr);
        EXPECT_STREQ(req.resReq, c.merged) << c.values[0];
        EXPECT_EQ(req.options & ZJQ_SUB_RES_REQ, ZJQ_SUB_RES_REQ);
    }
}

TEST_F(SubmitOptions, RefusedRequirements) {
    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    const char *compound =
        "Compound and alternative resource requirement cannot work with multiple -R options";
    // Within one value the '!' must already be at the start of the order section; it is moved
    // there when several values merge. Compound requirements are refused whether they come first
    // or second.
    const Case cases[] = {
        {{"-R", "rusage[slots=2]"},
         "Built-in resource \"slots\" is not supported in an rusage[] section. Specify the "
         "built-in resource \"slots\" in the select[] or order[] section of the resource "
         "requirement"},
        {{"-R", "order[ut:!r15s]"},
         "Specify \"!\" at the start of the order[] section for resource requirement"},
        {{"-R", "{select[a]}", "-R", "mem>1"}, compound},
        {{"-R", "mem>1", "-R", "{select[a]}"}, compound},
        {{"-R", "rusage[mem=(100 50)]", "-R", "mem>1"},
         "Multi-phase resource requirement cannot work with multiple -R options"},
    };
    for (const Case &c : cases) {
        releaseRequest();
        EXPECT_EQ(parse(c.args), -1) << c.args[1];
        EXPECT_EQ(msg(), c.message) << c.args[1];
    }
    releaseRequest();
    // Two span sections produce two reports: the long syntax text on standard error and a short
    // one in the buffer, with zjqerrno set.
    testing::internal::CaptureStderr();
    const int rc = parse({"-R", "span[ptile=2]", "-R", "span[ptile=4]"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Syntax Error: Multiple -R resource requirement strings are not supported on "
              "\"span\", \"cu\" and \"affinity\" sections. Specify multiple -R resource "
              "requirement strings only on order, same, rusage, and select sections.\n");
    EXPECT_LT(rc, 0);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_RESREQ);
    EXPECT_EQ(msg(), "Bad resource requirement syntax");
    releaseRequest();
    EXPECT_NE(parse({"-R", "select[a"}), 0);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_RESREQ);
}

TEST_F(SubmitOptions, CommaInSelectIsRefusedWhenConfigured) {
    // The parameter is global, so the result and message are saved and the old value is restored
    // before anything is checked. The last parse shows that the same text is accepted without the
    // setting.
    char *saved = batchParams[BT_ZJQ_VQPOST_REJECT_COMMA].value;
    std::string yes = "Y";
    batchParams[BT_ZJQ_VQPOST_REJECT_COMMA].value = yes.data();
    const int refused = parse({"-R", "select[a,b]"});
    const std::string message = msg();
    batchParams[BT_ZJQ_VQPOST_REJECT_COMMA].value = saved;
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(message,
              "Syntax error in resource requirements. Commas are not supported in the select "
              "statement");
    releaseRequest();
    EXPECT_EQ(parse({"-R", "select[a,b]"}), 0);
}

// Each parse merges rusage alternatives of its own values only.
TEST_F(SubmitOptions, RusageAlternativesStartEmptyOnEveryParse) {
    ASSERT_EQ(parse({"-R", "rusage[mem=100]", "-R", "rusage[mem=200||swp=1]"}), 0);
    releaseRequest();
    // If the alternatives of the first parse were kept, its mem and swp terms would turn up in
    // this result.
    ASSERT_EQ(parse({"-R", "rusage[a=1]", "-R", "rusage[b=2]"}), 0);
    EXPECT_STREQ(req.resReq, " rusage[a=1,b=2]");
}

TEST_F(SubmitOptions, ClosedRequirementGateSkips) {
    OptMasks m;
    m.options = 0;
    // "rusage[slots=1]" would be refused with the gate open. Passing here shows that a closed gate
    // skips the checks as well as the merge.
    ASSERT_EQ(parse({"-R", "mem>1", "-R", "rusage[slots=1]"}, true, m), 0);
    EXPECT_EQ(req.resReq, nullptr);
    EXPECT_EQ(req.options, 0u);
}

// ---- User groups ----

TEST_F(SubmitOptions, ExcludedUserGroups) {
    // The '~' is removed from the stored names, and the request carries the exclusion bit in
    // options4 instead of the user group bit. One value cannot mix excluded and enforced groups.
    ASSERT_EQ(parse({"-G", "~g1 ~g2"}), 0);
    ASSERT_EQ(req.numExcludeUsrGroups, 2);
    EXPECT_STREQ(req.excludeUsrGroups[0], "g1");
    EXPECT_STREQ(req.excludeUsrGroups[1], "g2");
    EXPECT_EQ(req.options4, ZJQ_SUB4_EXCLUDE_USER_GROUPS);
    EXPECT_EQ(req.options & ZJQ_SUB_USER_GROUP, 0u);
    releaseRequest();
    EXPECT_EQ(parse({"-G", "~g1 g2"}), -1);
    EXPECT_EQ(msg(), "~g1 g2: Cannot exclude and enforce user groups for the same job");
    releaseRequest();
    req.options = kOptModify;
    // In modify mode the two kinds replace each other: excluding groups marks the enforced group
    // for deletion, and naming a group marks the exclusions.
    ASSERT_EQ(parse({"-G", "~g1"}), 0);
    EXPECT_EQ(req.delOptions, ZJQ_SUB_USER_GROUP);
    releaseRequest();
    req.options = kOptModify;
    ASSERT_EQ(parse({"-G", "g1"}), 0);
    EXPECT_EQ(req.delOptions4, ZJQ_SUB4_EXCLUDE_USER_GROUPS);
}

// ---- Begin time ----

TEST_F(SubmitOptions, BeginTime) {
    ASSERT_EQ(parse({"-b", "2030:1:1:0:0"}), 0);
    // Midnight UTC on that day is 1893456000. The bound is about five days lower, so the check
    // holds in any time zone.
    EXPECT_GT(req.beginTime, 1893000000);
    releaseRequest();
    EXPECT_EQ(parse({"-b", "2100:1:1:0:0"}), -1);
    // The largest 32-bit time, in January 2038. The expected text is built with getTimeText so
    // that it follows the local time zone as the parser's message does.
    const time_t latest = 2147483647;
    EXPECT_EQ(msg(), std::string("2100:1:1:0:0: Time specified must be earlier than ") +
                         getTimeText(0, 2, &latest));
    releaseRequest();
    EXPECT_EQ(parse({"-b", "bad"}), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_TIME);
    EXPECT_EQ(msg(), "bad: Bad time specification");
    releaseRequest();
    testing::internal::CaptureStderr();
    // Six fields are one too many. Without a buffer the same kind of message goes to standard
    // error.
    EXPECT_EQ(parse({"-b", "1:2:3:4:5:6"}, false), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "1:2:3:4:5:6: Bad time specification");
    // In modify mode a -b after -bn changes nothing; -bn after -b is
    // reported.
    releaseRequest();
    req.options = kOptModify;
    // Unlike the limits, a begin time given after its reset is ignored without an error and the
    // reset mark stays.
    ASSERT_EQ(parse({"-bn", "-b", "2030:1:1:0:0"}), 0);
    EXPECT_EQ(req.beginTime, SUB_LIMIT_RESET);
    releaseRequest();
    req.options = kOptModify;
    // The opposite order is refused, and here the message goes to the buffer, while the other
    // reset conflicts print it to standard error.
    EXPECT_EQ(parse({"-b", "2030:1:1:0:0", "-bn"}), -1);
    EXPECT_EQ(msg(), "You cannot modify and reset at the same time");
}

}  // namespace
