// Tests of the submission options -d to -x through scanSubmitOptions:
// argument vectors in a mode with masks, against the request's members, the
// result and the message.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "baselib/runtime/signals.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/exc_handlers.h"
#include "tests/fakes/submit_option_list.h"
#include "winlib/getopt.h"

namespace {

// All bits set, so a mask with this value holds no option back.
constexpr std::uint32_t kAll = 0xffffffffu;
constexpr std::uint32_t kModify = ZJQ_SUB_MODIFY;
constexpr std::uint32_t kRestart = ZJQ_SUB_RESTART;
constexpr std::uint32_t kCatA = ZJQ_SUB2_CATEGORY_A;
constexpr std::uint32_t kCatB = ZJQ_SUB2_CATEGORY_B;

int raiseCount = 0;
// Installed as the handler for bad arguments. It only counts and returns, so a test can tell an
// error that was raised from one that was merely written to the message buffer.
int countRaise(void *) {
    ++raiseCount;
    return 0;
}

// One parse's masks.
struct Masks {
    // By default every gate is open. A test closes one by clearing its bit: with
    // ZJQ_SUB2_JOB_GROUP cleared in options2, for instance, -g is accepted but leaves no job group
    // in the request.
    std::uint32_t options = kAll, options2 = kAll, options3 = kAll, options4 = kAll;
    std::uint32_t ext = kAll, ext2 = kAll;
};

// The helpers and members are public because the check functions of the tables receive the fixture
// as a plain reference and read ext values and captured text through it.
class SubOptionsDX : public ::testing::Test {
  public:
    void SetUp() override {
        // The table belongs to the process and outlives a single test, so it is built only when
        // there is none yet. It has to exist before the handler is registered below.
        if (exceptionTable == nullptr) {
            ASSERT_EQ(initExceptionTable(), 0);
        }
        ASSERT_EQ(zjq_catch("ZJQ_BAD_VQPOSTARGS", countRaise), 0);
        raiseCount = 0;
        initSubmitJobReq(&req);
        // These are globals that the parser reads or writes. They are set back here so that a test
        // starts in the same state whatever ran before it; a test that wants another value has to
        // assign it after SetUp.
        packMode = 0;
        packFileName = nullptr;
        subSpoolDisabled = 0;
        zjqerrno = 0;
    }
    // Frees the members that the parser allocates for the request. The pointers are not cleared
    // here, so a test that calls TearDown itself must call SetUp right after it; otherwise the
    // framework's own TearDown would free the same blocks again.
    void TearDown() override {
        std::free(req.dataGrp);
        std::free(req.dataReq);
        std::free(req.warningAction);
        freeIdValueList(&req.submitExt);
        packMode = 0;
        packFileName = nullptr;
        subSpoolDisabled = 0;
        // The -k option passes its method on through the environment, which would otherwise carry
        // over into the next case.
        unsetenv("ZJQ_XSNAP_METHOD");
    }

    // Parses args (without the command name) into req in the given mode
    // (the options word on entry).  Messages go into the buffer unless
    // withBuffer is false; standard error is kept in err.
    int parse(const std::vector<std::string> &args, std::uint32_t mode = 0,
              const Masks &m = Masks(), bool withBuffer = true) {
        // The mode is added to the options word and never removed, so a second parse on the same
        // request runs in the mode of the first even when it passes none.
        req.options |= mode;
        std::vector<char *> argv;
        // Adding at the end of a deque leaves its existing elements where they are, so the
        // pointers collected in argv stay valid while more words arrive. A vector could move its
        // strings, and the short ones keep their characters inside the string object.
        words.emplace_back("vqpost");
        argv.push_back(words.back().data());
        for (const auto &a : args) {
            words.push_back(a);
            argv.push_back(words.back().data());
        }
        // The closing null pointer is part of the vector but not of the count, hence the size less
        // one in the call below.
        argv.push_back(nullptr);
        // Built once and shared by all parses, since it does not depend on the arguments.
        static const std::string spec = submitOptionSpec();
        // Every parse starts with a zeroed buffer of the full message size, so an empty msg
        // afterwards means that this parse wrote nothing into it.
        buf.assign(SUB_OPT_MSG_SIZE, '\0');
        char *bufp = buf.data();
        // The scan position is global; without this a second parse would start where the previous
        // one stopped.
        nt::optind = 1;
        if (captureErr)
            testing::internal::CaptureStderr();
        // The parser gets the address of a pointer to the buffer, or null to send its messages to
        // standard error.
        const int rc = scanSubmitOptions(static_cast<int>(argv.size() - 1), argv.data(),
                                         spec.c_str(), &req, m.options, m.options2, m.options3,
                                         m.options4, m.ext, m.ext2, withBuffer ? &bufp : nullptr);
        err = captureErr ? testing::internal::GetCapturedStderr() : "";
        // Assigning from the C string cuts the text at its terminator. buf itself keeps its full
        // length, so comparing it directly with a message would fail.
        msg = buf.c_str();
        return rc;
    }
    // Values without a member of their own are kept in the request's extension list under a
    // number. The result is null when the number is absent.
    const char *ext(unsigned id) const { return findIdValue(req.submitExt, id); }
    std::string extText(unsigned id) const {
        // Building a string from a null pointer is undefined, so an absent value is shown as
        // "(none)". That also keeps it apart from a value that is present but empty.
        const char *v = ext(id);
        return v != nullptr ? v : "(none)";
    }

    submitJobReq req;
    std::deque<std::string> words;  // the argument vectors outlive the request
    std::string buf, msg, err;
    bool captureErr = true;  // keep standard error in err
};

// A table case: arguments, mode, expected result and message, and a check
// of the request.
struct DxCase {
    std::vector<std::string> args;
    std::uint32_t mode;
    int rc;
    std::string msg;  // the buffer after the parse
    std::function<void(const submitJobReq &, const SubOptionsDX &)> check;
};

// Each case runs on a fresh request: TearDown releases the one left by SetUp or by the case
// before, and SetUp makes a new one. After the loop the last case's request is still in place, so
// code that goes on to parse has to repeat the pair. The macro uses req and this, so it works only
// inside a test of this fixture.
#define RUN_CASES(cases)                                \
    for (const auto &c : cases) {                       \
        SCOPED_TRACE(::testing::PrintToString(c.args)); \
        TearDown();                                     \
        SetUp();                                        \
        EXPECT_EQ(parse(c.args, c.mode), c.rc);         \
        EXPECT_EQ(msg, c.msg);                          \
        if (c.check)                                    \
            c.check(req, *this);                        \
    }

// ---- -f ----

TEST_F(SubOptionsDX, FileTransferForms) {
    // Repeated -f options add up instead of replacing each other. The blanks around the operator
    // are dropped from both names, and the operator decides the option bits: ">" gives 0x1, "<<"
    // gives 0xA and "@>" gives 0x21.
    EXPECT_EQ(parse({"-f", "data.in > /tmp/d", "-f", "log << log", "-f", "a @> b"}), 0);
    ASSERT_EQ(req.nxf, 3);
    EXPECT_STREQ(req.xf[0].subFn, "data.in");
    EXPECT_STREQ(req.xf[0].execFn, "/tmp/d");
    EXPECT_EQ(req.xf[0].options, 0x1u);
    EXPECT_EQ(req.xf[1].options, 0xAu);
    EXPECT_STREQ(req.xf[2].subFn, "a");
    EXPECT_EQ(req.xf[2].options, 0x21u);
    EXPECT_TRUE(req.options & ZJQ_SUB_OTHER_FILES);
    EXPECT_TRUE(req.options2 & kCatB);
}

// The operator ">>" is refused although "<<" is accepted, and an operator needs a blank on both
// sides: "a >b" fails for the missing one on the right.
TEST_F(SubOptionsDX, FileTransferRefusals) {
    const struct {
        const char *spec, *msg;
    } cases[] = {
        {"a >> b", "Invalid file operation \">>\" specification in -f \"a >> b\""},
        {"a<b", "Invalid file operation \"<\" specification in -f \"a<b\""},
        {"a >b", "Invalid file operation \">\" specification in -f \"a >b\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spec);
        TearDown();
        SetUp();
        // The count is taken from the fresh request, so the comparison below shows that a refused
        // specification adds no entry.
        const int before = req.nxf;
        EXPECT_EQ(parse({"-f", c.spec}), -1);
        EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(req.nxf, before);
        EXPECT_FALSE(req.options & ZJQ_SUB_OTHER_FILES);
    }
}

// Frees the texts of every slot of an entry array and the array.
void freeXfArray(xfRequest *xf) {
    // The number of slots is derived from the size of the block, not from nxf, because slots can
    // hold names that the current count no longer covers. This relies on unused slots being null,
    // which free ignores.
    const std::size_t slots = malloc_usable_size(xf) / sizeof(xfRequest);
    for (std::size_t i = 0; i < slots; i++) {
        std::free(xf[i].subFn);
        std::free(xf[i].execFn);
    }
    std::free(xf);
}

TEST_F(SubOptionsDX, FileTransferGrowsPastTenEntriesWithAnArrayPerPackRequest) {
    // The array that requests outside a pack file share.
    ASSERT_EQ(parse({"-f", "s > t"}), 0);
    // The address is kept before the request is reset. TearDown does not free xf, so the array
    // stays valid and can be compared and released later.
    xfRequest *shared = req.xf;
    TearDown();
    SetUp();

    std::vector<std::string> args;
    // Eleven entries are one more than the ten that the first array has room for, so the array has
    // to grow while it is being filled.
    for (int i = 0; i < 11; i++) {
        args.push_back("-f");
        args.push_back("in" + std::to_string(i) + " > out" + std::to_string(i));
    }
    packMode = 1;
    ASSERT_EQ(parse(args), 0);
    ASSERT_EQ(req.nxf, 11);
    EXPECT_NE(req.xf, shared);
    // The array ends up with twenty slots. The checks after this look at the eleventh entry, index
    // 10, and at the very first one, which must have survived the growth.
    EXPECT_EQ(malloc_usable_size(req.xf), 20 * sizeof(xfRequest));
    EXPECT_STREQ(req.xf[10].subFn, "in10");
    EXPECT_STREQ(req.xf[10].execFn, "out10");
    EXPECT_STREQ(req.xf[0].execFn, "out0");
    xfRequest *first = req.xf;
    TearDown();
    SetUp();
    // SetUp has just cleared packMode, so it has to be set again for the second pack request.
    packMode = 1;
    ASSERT_EQ(parse({"-f", "x > y"}), 0);
    ASSERT_EQ(req.nxf, 1);
    EXPECT_NE(req.xf, first);
    // The earlier request's entries are unchanged, which they would not be if the second request
    // had filled the same array from its start.
    EXPECT_STREQ(first[0].subFn, "in0");
    // The arrays left with the earlier requests are theirs to free; the
    // last one stays the shared array.
    freeXfArray(first);
    freeXfArray(shared);
}

TEST_F(SubOptionsDX, FileTransferInRestartModeIsTheForcedRestart) {
    // In restart mode the argument is consumed but not read as a transfer, so a text without an
    // operator passes. The bit is set even with the options mask at zero, so this meaning of -f
    // does not depend on that gate.
    EXPECT_EQ(parse({"-f", "ignored"}, kRestart, Masks{.options = 0}), 0);
    EXPECT_TRUE(req.options & ZJQ_SUB_RESTART_FORCE);
    EXPECT_EQ(req.nxf, 0);
}

// ---- -notify ----

TEST_F(SubOptionsDX, Notify) {
    const DxCase cases[] = {
        {{"-notify", "DONE Exit done"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             // The words are turned to lower case and a repeated one is dropped, so "DONE Exit
             // done" is stored as "done exit". The list is kept under 1089 and the bit saying that
             // it was given under 1088.
             EXPECT_EQ(t.extText(1089), "done exit");
             EXPECT_EQ(getSubExtBits(r.submitExt, 1088), ZJQ_SUB6_NOTIFY);
             EXPECT_FALSE(r.options2 & kCatB);
         }},
        {{"-notify", "exit finish"},
         0,
         -1,
         "exit finish: The notification request only supports one or more of the following "
         "arguments: exit, done, start, and suspend",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.extText(1089), "(none)"); }},
        {{"-notifyn"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The reset form sets a bit of its own in the same word and needs no modify mode.
             EXPECT_EQ(getSubExtBits(r.submitExt, 1088), ZJQ_SUB6_NOTIFY_RESET);
         }},
    };
    RUN_CASES(cases);
}

TEST_F(SubOptionsDX, NotifyListIsStoredWithTheBitGatedOff) {
    // The gate covers the bit but not the text, so the two can disagree after a parse with a
    // closed mask.
    EXPECT_EQ(parse({"-notify", "start"}, 0, Masks{.ext2 = 0}), 0);
    EXPECT_EQ(extText(1089), "start");
    EXPECT_EQ(getSubExtBits(req.submitExt, 1088), 0u);
}

TEST_F(SubOptionsDX, NotifyAndItsResetConflictInModifyMode) {
    // Both orders are tried because each option has to look for the other one's mark.
    const std::vector<std::string> orders[] = {{"-notify", "exit", "-notifyn"},
                                               {"-notifyn", "-notify", "exit"}};
    for (const auto &args : orders) {
        TearDown();
        SetUp();
        EXPECT_EQ(parse(args, kModify), -1);
        // This conflict goes to standard error even though a buffer was passed, so the buffer has
        // to stay empty.
        EXPECT_EQ(err, "You cannot modify and reset at the same time");
        EXPECT_EQ(msg, "");
    }
}

// ---- -jobaff ----

TEST_F(SubOptionsDX, JobAffinity) {
    // The text is stored as given, with its "#" and "!" signs, once its syntax has been accepted.
    EXPECT_EQ(parse({"-jobaff", "#gpu !old"}), 0);
    EXPECT_EQ(extText(1104), "#gpu !old");
    EXPECT_EQ(getSubExtBits(req.submitExt, 1088), ZJQ_SUB6_JOBAFF);

    TearDown();
    SetUp();
    EXPECT_EQ(parse({"-jobaff", "# gpu"}), -1);
    // Printed whatever the buffer.
    EXPECT_EQ(err, "Error in the \"# gpu\" string: Space is not allowed after \"#\"");
    EXPECT_EQ(msg, "");

    TearDown();
    SetUp();
    // The reset comes first here, and the -jobaff that follows is the one that finds the conflict.
    EXPECT_EQ(parse({"-jobaffn", "-jobaff", "#gpu"}, kModify), -1);
    EXPECT_EQ(err, "You cannot modify and reset at the same time");
}

// ---- -k ----

TEST_F(SubOptionsDX, Checkpoint) {
    // The common tail of several messages. The parser puts the offending text in front of it: the
    // bad word, the whole argument when it is blank, or nothing when the argument is empty.
    const std::string syntax =
        ": Syntax error. Correct syntax is vqpost -k \"chkpnt_dir "
        "[init=<initial_checkpoint_period>] [<checkpoint_period>] [method=<checkpoint_method>]\"";
    const DxCase cases[] = {
        {{"-k", "/ckpt 10 init=5 method=m1"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Periods are given in minutes and stored in seconds: 10 becomes 600 and init=5
             // becomes 300. Directory and period together set both bits of 0xc00. The method has
             // no member in the request and is found in the environment instead.
             EXPECT_STREQ(r.chkpntDir, "/ckpt");
             EXPECT_EQ(r.chkpntPeriod, 600);
             EXPECT_EQ(r.initChkpntPeriod, 300);
             EXPECT_EQ(r.options & 0xc00u, 0xc00u);
             EXPECT_TRUE(r.options3 & ZJQ_SUB3_INIT_CHKPNT_PERIOD);
             ASSERT_NE(getenv("ZJQ_XSNAP_METHOD"), nullptr);
             EXPECT_STREQ(getenv("ZJQ_XSNAP_METHOD"), "m1");
         }},
        {{"-k", "  /ckpt"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Leading blanks are kept as part of the directory. With no period given, only the
             // 0x800 bit of the pair is set.
             EXPECT_STREQ(r.chkpntDir, "  /ckpt");
             EXPECT_EQ(r.options & 0xc00u, 0x800u);
         }},
        {{"-k", "/ckpt 10 20"}, 0, -1, "20: Bad checkpoint period value", nullptr},
        {{"-k", "/ckpt 0"}, 0, -1, "0: Bad checkpoint period value", nullptr},
        {{"-k", "/ckpt foo"}, 0, -1, "foo" + syntax, nullptr},
        {{"-k", "/ckpt init="},
         0,
         -1,
         ": Syntax error. Specify a positive integer for initial checkpoint period: init=<minutes>",
         nullptr},
        {{"-k", "/ckpt init=0"},
         0,
         -1,
         "0: Incorrect initial checkpoint period value. Specify a positive integer",
         nullptr},
        {{"-k", "/ckpt init=1 init=2"},
         0,
         -1,
         "init=2: Incorrect initial checkpoint period value. Specify a positive integer",
         nullptr},
        {{"-k", "/ckpt method="},
         0,
         -1,
         ": Syntax error. Correct syntax is method=name of your checkpoint method",
         nullptr},
        // Blanks only, or nothing: no directory.
        {{"-k", "   "},
         0,
         -1,
         "   " + syntax,
         [](const submitJobReq &r, const SubOptionsDX &) {
             // A refused argument must leave neither a directory nor its bit behind.
             EXPECT_EQ(r.chkpntDir, nullptr);
             EXPECT_FALSE(r.options & ZJQ_SUB_CHKPNT_DIR);
         }},
        {{"-k", ""}, 0, -1, syntax, nullptr},
    };
    RUN_CASES(cases);
}

TEST_F(SubOptionsDX, CheckpointResetInModifyMode) {
    // The two parses share one request on purpose. The first leaves its reset marks in delOptions
    // and modify mode in the options word, and the second, which passes no mode, runs into both.
    EXPECT_EQ(parse({"-kn"}, kModify), 0);
    EXPECT_EQ(req.delOptions & 0xc00u, 0xc00u);
    EXPECT_EQ(parse({"-k", "/ckpt"}), -1);
    EXPECT_EQ(err, "You cannot modify and reset at the same time");
}

// ---- -n ----

TEST_F(SubOptionsDX, TaskCounts) {
    // Makes a check for one pair of counts. The inner function captures min and max by value,
    // since it is called long after this one has returned.
    auto counts = [](int min, int max) {
        return [min, max](const submitJobReq &r, const SubOptionsDX &) {
            EXPECT_EQ(r.numProcessors, min);
            EXPECT_EQ(r.maxNumProcessors, max);
        };
    };
    // One number sets both limits, "," and "/" both separate a range, and a missing lower limit
    // counts as 1, so ",8" means 1 to 8. A range in falling order is refused. When -n is repeated
    // the first one stands: "2" followed by "6" leaves 2 and 2.
    const DxCase cases[] = {
        {{"-n", "4"}, 0, 0, "", counts(4, 4)},
        {{"-n", "2,8"}, 0, 0, "", counts(2, 8)},
        {{"-n", "2/8"}, 0, 0, "", counts(2, 8)},
        {{"-n", ",8"}, 0, 0, "", counts(1, 8)},
        {{"-n", "8,2"}, 0, -1, "Bad argument for option -n", nullptr},
        {{"-n", "x"}, 0, -1, "Bad argument for option -n", nullptr},
        {{"-n", "0"}, 0, -1, "The number of processors must be a positive integer", nullptr},
        {{"-n", "2", "-n", "6"}, 0, 0, "", counts(2, 2)},
        {{"-hostfile", "/h", "-n", "2"},
         0,
         -1,
         "Cannot specify a candidate host list (-m option) or number of tasks for a job (-n "
         "option) with a user-specified host file (-hostfile option)",
         nullptr},
        {{"-nn"},
         kModify,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // In modify mode the reset stores the largest int in both counts and also marks the
             // removal in delOptions2.
             EXPECT_EQ(r.numProcessors, 2147483647);
             EXPECT_EQ(r.maxNumProcessors, 2147483647);
             EXPECT_TRUE(r.delOptions2 & ZJQ_SUB2_USE_DEF_PROCLIMIT);
         }},
        // Reported, not printed.
        {{"-n", "4", "-nn"}, kModify, -1, "You cannot modify and reset at the same time", nullptr},
    };
    RUN_CASES(cases);
}

TEST_F(SubOptionsDX, TaskCountMessageWithHpcAllocation) {
    // The parameter table is shared by the whole process and is pointed at a local array here, so
    // the old value has to be put back before the function returns. The parameter changes the
    // wording from "processors" to "tasks"; the value is refused either way.
    char *saved = batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value;
    char yes[] = "y";
    batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value = yes;
    EXPECT_EQ(parse({"-n", "0"}), -1);
    batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value = saved;
    EXPECT_EQ(msg, "The number of tasks must be a positive integer");
}

// ---- Reset forms outside modify mode ----

TEST_F(SubOptionsDX, ResetFormsWithAnArgumentRaiseOutsideModifyMode) {
    // Each of these forms has to be refused as a whole outside modify mode: the parse fails, the
    // handler is called exactly once and the request keeps its initial values.
    const char *const forms[] = {
        "-datagrpn", "-datan",   "-vyq_tmpln",    "-eptln",     "-en",   "-freqn",
        "-fn",       "-gpun",    "-gn",           "-hostfilen", "-isn",  "-in",
        "-qxwn",     "-jobaffn", "-kn",           "-mn",        "-mign", "-networkn",
        "-nn",       "-on",      "-outdirn",      "-ptln",      "-pn",   "-qn",
        "-rncn",     "-smtn",    "-step_cgroupn", "-spn",       "-slan", "-sn",
        "-tn",       "-un",      "-vn",           "-wan",       "-wtn",  "-wn"};
    for (const char *form : forms) {
        SCOPED_TRACE(form);
        TearDown();
        SetUp();
        EXPECT_EQ(parse({form}), -1);
        EXPECT_EQ(raiseCount, 1);
        // The four words are joined with OR, so a single comparison with zero shows that no
        // removal is marked in any of them.
        EXPECT_EQ(req.delOptions | req.delOptions2 | req.delOptions3 | req.delOptions4, 0u);
        // These are the values of a fresh request. A reset that was carried out would show here:
        // in modify mode -nn sets the largest int as the count and -tn sets the time to -2.
        EXPECT_EQ(req.numProcessors, 0);
        EXPECT_EQ(req.termTime, 0);
        EXPECT_EQ(req.rLimits[ZQV_RLIMIT_PROCESS], -1);
        EXPECT_EQ(getSubExtOptions(req.submitExt), 0u);
    }
}

TEST_F(SubOptionsDX, ResetFormsThatKeepAMeaningOutsideModifyMode) {
    const DxCase cases[] = {
        {{"-hln"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Outside modify mode this form does not remove anything but switches a setting on,
             // as -uln and -xn do below.
             EXPECT_TRUE(r.options4 & ZJQ_SUB_MEM_SWAP_HOST_LIMIT);
         }},
        {{"-uln"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_TRUE(r.options3 & ZJQ_SUB3_USER_SHELL_LIMITS);
         }},
        {{"-xn"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // This is the same bit that a plain -x sets.
             EXPECT_TRUE(r.options & ZJQ_SUB_EXCLUSIVE);
         }},
        {{"-rn"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The refusal to rerun has a bit of its own and does not just leave the rerunnable
             // bit clear. That is what lets the parser find the conflict between -r and -rn in
             // either order.
             EXPECT_TRUE(r.options3 & ZJQ_SUB3_NOT_RERUNNABLE);
             EXPECT_FALSE(r.options & ZJQ_SUB_RERUNNABLE);
         }},
        {{"-r", "-rn"},
         0,
         -1,
         "You cannot set a job to be rerunnable and not-rerunnable at the same time",
         nullptr},
        {{"-rn", "-r"},
         0,
         -1,
         "You cannot set a job to be rerunnable and not-rerunnable at the same time",
         nullptr},
        {{"-tin", "-w", "done(1)"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The mark goes into the removal word even though this is not modify mode.
             EXPECT_TRUE(r.delOptions4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT);
         }},
        {{"-rcacctn"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_EQ(getSubExtBits(r.submitExt, 1088), ZJQ_SUB6_RC_ACCOUNT_RESET);
         }},
        {{"-stagen"}, 0, -1, "-stage is not supported on Windows", nullptr},
    };
    RUN_CASES(cases);
    EXPECT_EQ(raiseCount, 0);
}

TEST_F(SubOptionsDX, ResetAndModifyConflictsInModifyMode) {
    // The conflicts of these options are printed, whatever the buffer.
    const auto printed = [](const submitJobReq &, const SubOptionsDX &t) {
        // The table expects an empty buffer for these cases, so together with this check the text
        // is shown to appear on standard error only.
        EXPECT_EQ(t.err, "You cannot modify and reset at the same time");
    };
    // The variants of an option share its conflict: -en clashes with -eo as it does with -e. Some
    // pairs put the reset first and others last.
    const DxCase cases[] = {
        {{"-x", "-xn"}, kModify, -1, "", printed},
        {{"-gn", "-g", "/grp"}, kModify, -1, "", printed},
        {{"-e", "err", "-en"}, kModify, -1, "", printed},
        {{"-en", "-eo", "err"}, kModify, -1, "", printed},
        {{"-smtn", "-smt", "2"}, kModify, -1, "", printed},
        {{"-vn", "-v", "10"}, kModify, -1, "", printed},
        {{"-p", "4", "-pn"}, kModify, -1, "", printed},
        {{"-qxwn", "-qxw", "y"}, kModify, -1, "", printed},
        {{"-rcacct", "acct", "-rcacctn"}, kModify, -1, "", printed},
        {{"-vyq_livemigvmn", "-vyq_livemigvm", "n"}, kModify, -1, "", printed},
        // -t has no second step: a later -t finds the time set and skips.
        {{"-tn", "-t", "12:00"},
         kModify,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) { EXPECT_EQ(r.termTime, -2); }},
        // -tn reports its conflict.
        {{"-t", "2030:1:1:0:0", "-tn"},
         kModify,
         -1,
         "You cannot modify and reset at the same time",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.err, ""); }},
    };
    RUN_CASES(cases);
}

// ---- Pending time limits ----

TEST_F(SubOptionsDX, PendingTimeLimits) {
    // Limits are given in minutes, or as hours and minutes, and stored in seconds. The largest
    // value follows from a 32-bit int: 35791394 * 60 = 2147483640 still fits, while one minute
    // more gives 2147483700, above 2147483647.
    const DxCase cases[] = {
        {{"-eptl", "35791394"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             EXPECT_EQ(t.extText(1031), "2147483640");
             EXPECT_TRUE(r.options4 & ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT);
         }},
        {{"-eptl", "35791395"},
         0,
         -1,
         "35791395: The specified value for EligiblePendTimeLimit is too large. "
         "EligiblePendTimeLimit cannot be greater than 35791394 minutes",
         nullptr},
        {{"-eptl", "0"},
         0,
         -1,
         "0: The specified value for EligiblePendTimeLimit must be a positive integer",
         nullptr},
        {{"-eptl", "x"}, 0, -1, "x: Invalid specified value for EligiblePendTimeLimit", nullptr},
        {{"-ptl", "10"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             // 10 minutes are 600 seconds. In the next case "1:30" is one hour and thirty minutes,
             // 90 * 60 = 5400.
             EXPECT_EQ(t.extText(1030), "600");
             EXPECT_TRUE(r.options4 & ZJQ_SUB4_PEND_TIME_LIMIT);
         }},
        {{"-ptl", "1:30"},
         0,
         0,
         "",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.extText(1030), "5400"); }},
        {{"-ptl", "0"},
         0,
         -1,
         "0: The specified value for PendTimeLimit must be a positive integer",
         nullptr},
    };
    RUN_CASES(cases);
}

// ---- Lengths ----

TEST_F(SubOptionsDX, LengthLimits) {
    // Every option is tried at its longest accepted length and at one character more, so a limit
    // that moves by one in either direction fails one of the two parses.
    const struct {
        const char *opt;
        std::size_t taken;     // the longest argument taken
        std::string msgAfter;  // the message for one character more ("%s" the argument)
    } cases[] = {
        {"-env", 255, "Invalid syntax for option -env"},
        {"-g", 511, "%s:  job group name too long"},
        {"-sla", 59, "%s:  SLA name too long"},
        {"-u", 511, "%s: Mail destination name too long"},
        {"-outdir", 4094, "%s: output directory name too long"},
        {"-e", 4095, "%s: File name too long"},
        {"-o", 4095, "%s: File name too long"},
        {"-i", 4095, "%s: File name too long"},
        {"-is", 4095, "%s: File name too long"},
        {"-rnc", 4095, "%s: Notification command is too long"},
        {"-hostfile", 4095, "User-specified host file path too long. Limited to 4095 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opt);
        TearDown();
        SetUp();
        EXPECT_EQ(parse({c.opt, std::string(c.taken, 'a')}), 0);
        // The accepted argument has been stored in the request, and a repeated option can be
        // skipped, so the longer one needs a fresh request to be checked at all.
        TearDown();
        SetUp();
        const std::string longer(c.taken + 1, 'a');
        EXPECT_EQ(parse({c.opt, longer}), -1);
        std::string expected = c.msgAfter;
        // Only some messages quote the argument. Those of -env and -hostfile have no place for it
        // and are compared as they stand.
        if (const auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, longer);
        EXPECT_EQ(msg, expected);
    }
}

TEST_F(SubOptionsDX, LongMessagesAreCutToTheBuffer) {
    // The message starts with the file name, which alone is longer than the buffer. What remains
    // is the first SUB_OPT_MSG_SIZE - 1 characters of the name, with the last byte left for the
    // terminator.
    const std::string name(SUB_OPT_MSG_SIZE + 100, 'f');
    EXPECT_EQ(parse({"-e", name}), -1);
    EXPECT_EQ(msg.size(), static_cast<std::size_t>(SUB_OPT_MSG_SIZE - 1));
    EXPECT_EQ(msg, name.substr(0, SUB_OPT_MSG_SIZE - 1));
}

// ---- -stage, -ti, -w ----

TEST_F(SubOptionsDX, StageTerminationAndDependency) {
    // The need for -w is checked after the last option, so -ti may come before it. The clashes of
    // -ti with -tin and with -wn are found in either order.
    const DxCase cases[] = {
        {{"-stage", "x"}, 0, -1, "-stage is not supported on Windows", nullptr},
        {{"-ti"}, 0, -1, "Cannot specify -ti without -w", nullptr},
        {{"-ti", "-w", "done(1)"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_TRUE(r.options4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT);
             EXPECT_TRUE(r.options2 & kCatB);
         }},
        // Not a plain start: the check after the last option is not made.
        {{"-ti"}, kModify, 0, "", nullptr},
        {{"-ti", "-tin"}, kModify, -1, "Cannot specify -ti and -tin at the same time", nullptr},
        {{"-tin", "-ti"}, kModify, -1, "Cannot specify -ti and -tin at the same time", nullptr},
        {{"-wn", "-ti"}, kModify, -1, "Cannot specify -wn and -ti at the same time", nullptr},
        {{"-ti", "-wn"}, kModify, -1, "Cannot specify -wn and -ti at the same time", nullptr},
        {{"-w", "'done(12)'"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // One pair of enclosing single quotes is removed. The two cases that follow keep
             // theirs: "''" has nothing between the quotes, and "'a" has no closing one.
             EXPECT_STREQ(r.dependCond, "done(12)");
             EXPECT_TRUE(r.options & ZJQ_SUB_DEPEND_COND);
         }},
        {{"-w", "''"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) { EXPECT_STREQ(r.dependCond, "''"); }},
        {{"-w", "'a"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) { EXPECT_STREQ(r.dependCond, "'a"); }},
    };
    RUN_CASES(cases);
}

TEST_F(SubOptionsDX, TerminationTime) {
    EXPECT_EQ(parse({"-t", "2100:1:1:0:0"}), -1);
    // Only the beginning is compared, because the message goes on with a latest time that the test
    // does not know. Passing 0 to rfind allows a match at the start of the text alone.
    EXPECT_EQ(msg.rfind("2100:1:1:0:0: Time specified must be earlier than ", 0), 0u) << msg;

    TearDown();
    SetUp();
    // Six fields are more than a time can have. The failure sets the library's error number as
    // well as the message.
    EXPECT_EQ(parse({"-t", "1:2:3:4:5:6"}), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_TIME);
    EXPECT_EQ(msg, "1:2:3:4:5:6: Bad time specification");

    TearDown();
    SetUp();
    EXPECT_EQ(parse({"-t", "2030:1:1:0:0", "-t", "2031:1:1:0:0"}), 0);
    // The first -t stands, so the expected value is midnight on 1 January 2030. tm_year counts
    // from 1900 and tm_mon from 0, which gives 130 and 0, and a tm_isdst of -1 lets mktime work
    // out daylight saving for the local zone.
    std::tm tm{};
    tm.tm_year = 130;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    EXPECT_EQ(req.termTime, std::mktime(&tm));
}

// ---- Signals, warnings ----

TEST_F(SubOptionsDX, SignalsAndWarnings) {
    const DxCase cases[] = {
        {{"-s", "KILL"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_EQ(r.sigValue, sigNameToNum("KILL"));
             // If the name were unknown to sigNameToNum, both sides of the comparison above could
             // be the same negative value. This check rules that out.
             EXPECT_GE(r.sigValue, 0);
             EXPECT_TRUE(r.options & ZJQ_SUB_WINDOW_SIG);
         }},
        {{"-s", "SIGKILL"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The "SIG" prefix is optional and leads to the same number.
             EXPECT_EQ(r.sigValue, sigNameToNum("KILL"));
             EXPECT_GE(r.sigValue, 0);
         }},
        {{"-s", "BOGUS"},
         0,
         -1,
         "BOGUS: Illegal signal value",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_EQ(r.sigValue, -1);
             EXPECT_FALSE(r.options & ZJQ_SUB_WINDOW_SIG);
         }},
        {{"-wa", "USR1"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The action is kept as the request's own copy of the text, not as a number, and
             // TearDown frees it.
             EXPECT_STREQ(r.warningAction, "USR1");
             EXPECT_TRUE(r.options2 & ZJQ_SUB_JOB_WARNING_ACTION);
             EXPECT_TRUE(r.options2 & kCatA);
         }},
        {{"-wa", "BOGUS"},
         0,
         -1,
         "BOGUS: The warning action (signal) is not valid",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_EQ(zjqerrno, 224);
             // The copy and its bit are set before the signal is checked, so a refused request
             // still carries both. A refused -s or -wt leaves its bit clear.
             EXPECT_STREQ(r.warningAction, "BOGUS");
             EXPECT_TRUE(r.options2 & ZJQ_SUB_JOB_WARNING_ACTION);
         }},
        // A second -wa replaces (and frees) the copy of the first.
        {{"-wa", "USR1", "-wa", "TERM"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_STREQ(r.warningAction, "TERM");
         }},
        // The copy names the checkpoint action, which is no signal.
        {{"-wa", "CHKPNT"},
         0,
         -1,
         "CHKPNT: The warning action (signal) is not valid",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The stored copy has been rewritten to "SIG_CHKPNT", while the message quotes the
             // word as it was typed.
             EXPECT_STREQ(r.warningAction, "SIG_CHKPNT");
         }},
        {{"-wt", "1:30"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Hours and minutes become seconds: 90 * 60 = 5400.
             EXPECT_EQ(r.warningTimePeriod, 5400);
             EXPECT_TRUE(r.options2 & ZJQ_SUB_JOB_ACTION_WARNING_TIME);
         }},
        {{"-wt", "0"},
         0,
         -1,
         "0: The action warning time is not valid",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_EQ(zjqerrno, 187);
             EXPECT_FALSE(r.options2 & ZJQ_SUB_JOB_ACTION_WARNING_TIME);
         }},
    };
    RUN_CASES(cases);
}

// ---- Pack files and -help ----

TEST_F(SubOptionsDX, RefusedInPackFiles) {
    // A null second entry stands for an option that is tried without an argument. -help must be
    // refused here like the others, since outside pack mode it would end the process.
    const char *const opts[][2] = {{"-pack", "file"}, {"-jsdl", "doc"}, {"-help", nullptr}};
    for (const auto &o : opts) {
        SCOPED_TRACE(o[0]);
        TearDown();
        SetUp();
        packMode = 1;
        std::vector<std::string> args{o[0]};
        if (o[1] != nullptr)
            args.push_back(o[1]);
        EXPECT_EQ(parse(args), -1);
        EXPECT_EQ(msg,
                  std::string("Option ") + o[0] + " is not supported in -pack job submission file");
    }
}

TEST_F(SubOptionsDX, PackFileAndMethodsExcludeEachOther) {
    EXPECT_EQ(parse({"-pack", "jobs.txt"}), 0);
    EXPECT_STREQ(packFileName, "jobs.txt");
    EXPECT_EQ(raiseCount, 0);
    // The conflict is found through this global, not through the request. The fixture does not
    // reset it, so the test has to free it and set it to null itself, or later tests that use
    // -pack would fail.
    subAdditionalMethods = strdup("m1");
    EXPECT_EQ(parse({"-pack", "jobs.txt"}), -1);
    EXPECT_EQ(raiseCount, 1);
    std::free(subAdditionalMethods);
    subAdditionalMethods = nullptr;
}

TEST_F(SubOptionsDX, JsdlOncePerParse) {
    // Both forms fill the same document member and the flag tells them apart: 0 for the strict
    // form, 1 for -jsdl. The second parse may replace the document of the first, but a second one
    // within the same parse is raised and leaves "g" in place.
    EXPECT_EQ(parse({"-jsdl_strict", "f"}), 0);
    EXPECT_EQ(req.jsdlFlag, 0);
    EXPECT_STREQ(req.jsdlDoc, "f");
    EXPECT_EQ(parse({"-jsdl", "g", "-jsdl", "h"}), -1);
    EXPECT_EQ(raiseCount, 1);
    EXPECT_EQ(req.jsdlFlag, 1);
    EXPECT_STREQ(req.jsdlDoc, "g");
}

using SubOptionsDXDeathTest = SubOptionsDX;

TEST_F(SubOptionsDXDeathTest, HelpEndsTheProcessWithZero) {
    // In this style the child process runs the test binary again from its start instead of
    // continuing after a fork, which suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's standard error must reach EXPECT_EXIT, which matches it against the pattern. If
    // parse captured it, the help text would be lost.
    captureErr = false;
    // The topic is the word after -help; an unknown one raises first.
    EXPECT_EXIT(parse({"-help", "-n"}), ::testing::ExitedWithCode(0),
                "parallel job and specifies its number of tasks");
    // Even an unknown topic ends the process with 0. If parse returned, the statement would run to
    // its end and the death test would fail.
    EXPECT_EXIT(
        {
            parse({"-help", "-bogus"});
            std::fprintf(stderr, "not reached");
        },
        ::testing::ExitedWithCode(0), "-help: unknown option -bogus");
}

// ---- Group d ----

TEST_F(SubOptionsDX, DataAndDynamicClusterOptions) {
    const DxCase cases[] = {
        {{"-datagrp", "  grp1  "},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Blanks around the group name are removed. A name of blanks only is refused with the
             // blanks quoted in the message, and an empty argument gets a message of its own.
             EXPECT_STREQ(r.dataGrp, "grp1");
             EXPECT_TRUE(r.options4 & ZJQ_SUB4_DATA_USER_GROUP);
         }},
        {{"-datagrp", "   "},
         0,
         -1,
         "Data group <   > is not valid. Specify an existing group",
         nullptr},
        {{"-datagrp", ""}, 0, -1, "Data group must be specified", nullptr},
        {{"-data", "a", "-data", "b"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) { EXPECT_STREQ(r.dataReq, "a b"); }},
        {{"-data", ""}, 0, -1, "Data specification file must be specified", nullptr},
        {{"-datachk"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             EXPECT_EQ(t.extText(1093), "Y");
             EXPECT_FALSE(r.options2 & kCatB);
         }},
        {{"-vyq_tmpl", "none"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The word "none" has its special meaning only when it stands alone: it sets 0x1 and
             // stores no template. Followed by another name it is an ordinary entry, so the whole
             // text is stored with 0x2.
             EXPECT_EQ(r.options4 & 0x3u, 0x1u);
             EXPECT_EQ(r.vyqTmpls, nullptr);
         }},
        {{"-vyq_tmpl", "none t1"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_EQ(r.options4 & 0x3u, 0x2u);
             EXPECT_STREQ(r.vyqTmpls, "none t1");
         }},
        {{"-vyq_mtype", "PM"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_TRUE(r.options4 & ZJQ_SUB4_VYQ_MTYPE_PM);
         }},
        {{"-vyq_livemigvm", "YES"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The comparison ignores case and accepts the full word as well as its first letter.
             EXPECT_TRUE(r.options4 & ZJQ_SUB4_VYQ_MIGRATABLE);
         }},
        {{"-vyq_livemigvm", "maybe"},
         0,
         -1,
         "vyq_livemigvm maybe is not valid. Valid values are y|yes|n|no.",
         nullptr},
        {{"-vyq_chkpntvm", "c"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             EXPECT_EQ(t.extText(1010), "c");
             EXPECT_TRUE(r.options4 & ZJQ_SUB4_VYQ_CHKPNT);
         }},
        {{"-vyq_vmaction", "savevm"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_STREQ(r.vyqVmActions, "savevm");
         }},
    };
    RUN_CASES(cases);
    TearDown();
    SetUp();
    EXPECT_EQ(parse({"-vyq_mtype", "xx"}), -1);
    // This refusal is printed to standard error, so it is checked through err.
    EXPECT_EQ(err, "xx: Incorrect machine type. Specify vm or pm or any");
}

// ---- Groups e to m ----

TEST_F(SubOptionsDX, ErrorAndOutputFiles) {
    // When output and error name the same file, the error file is dropped from the request,
    // whichever option came first, and both streams go to the output file.
    const DxCase cases[] = {
        {{"-o", "same", "-e", "same"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_FALSE(r.options & ZJQ_SUB_ERR_FILE);
             EXPECT_STREQ(r.errFile, "");
             EXPECT_STREQ(r.outFile, "same");
         }},
        {{"-e", "same", "-oo", "same"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_FALSE(r.options & ZJQ_SUB_ERR_FILE);
             EXPECT_STREQ(r.errFile, "");
             EXPECT_TRUE(r.options2 & ZJQ_SUB2_OVERWRITE_OUT_FILE);
         }},
        {{"-o", "same", "-eo", "same"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The overwrite bit stays set although the error file itself has been dropped as
             // equal to the output file.
             EXPECT_TRUE(r.options2 & ZJQ_SUB2_OVERWRITE_ERR_FILE);
             EXPECT_FALSE(r.options & ZJQ_SUB_ERR_FILE);
         }},
        {{"-oo", "f", "-o", "g", "-e", "h"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // A later -o replaces the name given with -oo and takes back its overwrite bit, so
             // here the last option counts and not the first.
             EXPECT_FALSE(r.options2 & ZJQ_SUB2_OVERWRITE_OUT_FILE);
             EXPECT_STREQ(r.outFile, "g");
             EXPECT_STREQ(r.errFile, "h");
             EXPECT_TRUE(r.options2 & kCatA);
         }},
        {{"-i", "in", "-is", "in"}, 0, -1, "is|i options are exclusive", nullptr},
        {{"-is", "in", "-i", "in"}, 0, -1, "is|i options are exclusive", nullptr},
        {{"-is", "in"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_TRUE(r.options2 & ZJQ_SUB2_IN_FILE_SPOOL);
             EXPECT_STREQ(r.inFile, "in");
         }},
    };
    RUN_CASES(cases);
    TearDown();
    SetUp();
    // Has to follow SetUp, which turns spooling on again.
    subSpoolDisabled = 1;
    EXPECT_EQ(parse({"-is", "in"}), -1);
    EXPECT_EQ(msg, "The SPOOL_DIR Feature is disabled");
}

TEST_F(SubOptionsDX, HostsAndHostFile) {
    // The wording depends on which option finds the conflict. This text comes from a -hostfile
    // that follows -m or -n; when -hostfile is first, the later option reports it without the
    // leading "You".
    const std::string hostFileMsg =
        "You cannot specify a candidate host list (-m option) or number of tasks for a job (-n "
        "option) with a user-specified host file (-hostfile option)";
    const DxCase cases[] = {
        {{"-m", "hostA hostB"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             ASSERT_EQ(r.numAskedHosts, 2);
             EXPECT_STREQ(r.askedHosts[1], "hostB");
             EXPECT_TRUE(r.options & ZJQ_SUB_HOSTS);
         }},
        {{"-m", "hostA", "-hostfile", "/h"}, 0, -1, hostFileMsg, nullptr},
        {{"-n", "4", "-hostfile", "/h"}, 0, -1, hostFileMsg, nullptr},
        {{"-hostfile", "/h", "-m", "hostA"},
         0,
         -1,
         "Cannot specify a candidate host list (-m option) or number of tasks for a job (-n "
         "option) with a user-specified host file (-hostfile option)",
         nullptr},
        {{"-hostfile", "/h", "-ext", "x"},
         0,
         -1,
         "Cannot specify external scheduling options (-ext[sched]) with a user-specified host "
         "file (-hostfile option)",
         nullptr},
    };
    RUN_CASES(cases);
    TearDown();
    SetUp();
    // A list of blanks holds no host name and is raised through the handler.
    EXPECT_EQ(parse({"-m", " "}), -1);
    EXPECT_EQ(raiseCount, 1);
}

TEST_F(SubOptionsDX, ExternalSchedulerOptions) {
    // The checker reads zqv.conf of ZQV_ENVDIR.
    char tmpl[] = "/tmp/optdxXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before any parse reads it.
    std::ofstream(dir + "/zqv.conf") << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n"
                                     << "ZQV_ENABLE_EXTSCHEDULER=y\n";
    // Settings inherited from the environment of the test run are removed, so that they cannot
    // take the place of those in the file just written.
    for (const char *name :
         {"ZQV_ENABLE_EXTSCHEDULER", "ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_ENABLE_ZAN", "ZQV_GET_CONF"})
        unsetenv(name);
    setenv("ZQV_ENVDIR", dir.c_str(), 1);
    setenv("SYSTEMROOT", dir.c_str(), 1);
    setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);

    // A second value is skipped without a check.
    EXPECT_EQ(parse({"-ext", "opt1", "-extsched", "[unbalanced"}), 0);
    // The two spellings are one option to the parser: the value of -ext stands, and the malformed
    // text given with -extsched is never looked at.
    EXPECT_STREQ(req.extsched, "opt1");
    EXPECT_TRUE(req.options2 & ZJQ_SUB_EXTSCHED_PARAM);
    EXPECT_TRUE(req.options2 & kCatA);

    // On standard error both the checker's text and the parser's appear,
    // into the buffer only the parser's.
    TearDown();
    SetUp();
    EXPECT_EQ(parse({"-ext", "[unbalanced"}, 0, Masks(), false), -1);
    EXPECT_EQ(err,
              "chkBrackets: \"[\" and \"]\" are not properly matched in \"[unbalanced\".\n"
              "Extsched option syntax error");
    TearDown();
    SetUp();
    EXPECT_EQ(parse({"-ext", "[unbalanced"}), -1);
    EXPECT_EQ(msg, "Extsched option syntax error");
    std::filesystem::remove_all(dir);
}

TEST_F(SubOptionsDX, GpuRequirement) {
    // The requirement is split into its parts, each stored under its own number: the count as text
    // and the mode as a numeric code. A part that was not named, such as 1073 here, is absent
    // rather than empty.
    EXPECT_EQ(parse({"-gpu", "num=2:mode=exclusive_process"}), 0);
    EXPECT_EQ(extText(1036), "2");
    EXPECT_EQ(extText(1037), "3");
    EXPECT_EQ(extText(1073), "(none)");
    EXPECT_TRUE(req.options4 & ZJQ_SUB4_GPU_REQ);

    TearDown();
    SetUp();
    // A lone "-" asks for the defaults. The parts are then stored with fixed values, so they are
    // present and differ from an option that was never given.
    EXPECT_EQ(parse({"-gpu", "-"}), 0);
    EXPECT_EQ(extText(1036), "-1");
    EXPECT_EQ(extText(1037), "4");
    EXPECT_EQ(extText(1085), "-1");
    EXPECT_EQ(extText(1112), "-1");

    TearDown();
    SetUp();
    char *saved = batchParams[BT_ZJQ_GPU_NEW_SYNTAX].value;
    char yes[] = "Y";
    // The table now points at a local array, so the saved value is put back straight after the
    // parse and before any check.
    batchParams[BT_ZJQ_GPU_NEW_SYNTAX].value = yes;
    EXPECT_EQ(parse({"-gpu", "num=1:gmodel=ModelX"}), -1);
    batchParams[BT_ZJQ_GPU_NEW_SYNTAX].value = saved;
    EXPECT_EQ(zjqerrno, ZJQE_BAD_GPU_REQ);
    EXPECT_FALSE(req.options4 & ZJQ_SUB4_GPU_REQ);
    EXPECT_FALSE(err.empty());
}

TEST_F(SubOptionsDX, GroupsFrequencyQxwAndMigration) {
    const DxCase cases[] = {
        {{"-g", "/g1"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Not every option marks a category: the group is stored and the category B bit stays
             // clear.
             EXPECT_STREQ(r.jobGroup, "/g1");
             EXPECT_FALSE(r.options2 & kCatB);
         }},
        {{"-freq", "2.5"},
         0,
         0,
         "",
         [](const submitJobReq &, const SubOptionsDX &t) {
             // A number without a unit is in GHz and is stored in KHz: 2.5 * 1000000 = 2500000.
             EXPECT_EQ(t.extText(1012), "2500000");
         }},
        {{"-freq", "0"},
         0,
         -1,
         "CPU frequency <0> is not valid. CPU frequency must be between 1KHz and 1000GHz and "
         "include a supported unit (KHz, MHz or GHz - unit is GHz if not specified)",
         nullptr},
        {{"-qxw", "y"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             EXPECT_EQ(t.extText(1049), "y");
             EXPECT_EQ(getSubExtOptions(r.submitExt), ZJQ_SUB5_QXW);
         }},
        {{"-qxw", "x"}, 0, -1, "-qxw: value must be y, Y, n, N, d, or D", nullptr},
        {{"-mig", "0"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Zero is a valid threshold, so only the bit in options3 tells it from an option that
             // was not given.
             EXPECT_EQ(r.migThreshold, 0);
             EXPECT_TRUE(r.options3 & ZJQ_SUB3_MIG);
         }},
        {{"-mig", "-1"},
         0,
         -1,
         "-1: Incorrect migration threshold value. Specify a number greater than or equal to "
         "zero (0)",
         nullptr},
        {{"-ln_slots", "4", "-ln_slots", "8"},
         0,
         0,
         "",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.extText(1055), "4"); }},
        {{"-ln_mem", "x"}, 0, -1, "-ln_mem: the value should be a positive integer", nullptr},
        {{"-k8s", "spec"},
         0,
         0,
         "",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.extText(1097), "spec"); }},
        {{"-fid", "flow7"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) { EXPECT_STREQ(r.flow_id, "flow7"); }},
    };
    RUN_CASES(cases);
    // A -g of the command line closes the gate for the embedded options.
    TearDown();
    SetUp();
    // The parse still succeeds with the gate closed; the option is passed over and the group stays
    // null.
    EXPECT_EQ(parse({"-g", "/g2"}, 0, Masks{.options2 = ~ZJQ_SUB2_JOB_GROUP}), 0);
    EXPECT_EQ(req.jobGroup, nullptr);
}

// ---- Groups n to x ----

TEST_F(SubOptionsDX, OtherOptionsNtoX) {
    const DxCase cases[] = {
        {{"-nnodes", "2", "-nnodes", "3"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             // The first of two values is kept, as with -n, -p and -ln_slots.
             EXPECT_EQ(t.extText(1054), "2");
             EXPECT_EQ(getSubExtOptions(r.submitExt), ZJQ_SUB5_NNODES);
         }},
        {{"-nnodes", "x"}, 0, -1, "-nnodes: the value should be a positive integer", nullptr},
        {{"-p", "0"}, 0, -1, "0: PROCESSLIMIT value should be a positive integer", nullptr},
        {{"-p", "x"}, 0, -1, "x: PROCESSLIMIT value should be a positive integer", nullptr},
        {{"-p", "2147483647"}, 0, -1, "2147483647: PROCESSLIMIT value is too big\n", nullptr},
        {{"-p", "5", "-p", "6"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // The first limit stands. The largest int is refused as too big in the case above,
             // and that message ends in a line break, which the comparison includes.
             EXPECT_EQ(r.rLimits[ZQV_RLIMIT_PROCESS], 5);
         }},
        {{"-q", "night day"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) { EXPECT_STREQ(r.queue, "night day"); }},
        {{"-smt", "0"},
         0,
         0,
         "",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.extText(1084), "0"); }},
        {{"-smt", "-1"}, 0, -1, "-smt: This value must be a positive integer", nullptr},
        {{"-step_cgroup", "YES"}, 0, -1, "-step_cgroup: value must be y, Y, n, or N", nullptr},
        {{"-step_cgroup", "y"},
         0,
         0,
         "",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.extText(1050), "y"); }},
        {{"-sp", "0"}, 0, -1, "0: Illegal job priority", nullptr},
        {{"-sp", "7"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) { EXPECT_EQ(r.userPriority, 7); }},
        {{"-rcacct", "acct1"},
         0,
         0,
         "",
         [](const submitJobReq &, const SubOptionsDX &t) { EXPECT_EQ(t.extText(1110), "acct1"); }},
        {{"-user", "u1"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &t) {
             EXPECT_EQ(t.extText(1096), "u1");
             EXPECT_FALSE(r.options2 & kCatB);
         }},
        {{"-v", "2G"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Only the sign is checked, since the stored number depends on the unit in which the
             // limit is kept.
             EXPECT_GT(r.rLimits[ZQV_RLIMIT_SWAP], 0);
             EXPECT_TRUE(r.options2 & kCatA);
         }},
        {{"-v", "0"},
         0,
         -1,
         "SWAPLIMIT value <0> is not valid. Limit must be a positive integer. You can use the "
         "following units for the limit: KB (or K), MB (or M), GB (or G), TB (or T), PB (or P), "
         "EB (or E), ZB (or Z)",
         nullptr},
        {{"-network", "type=sn_all"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             EXPECT_STREQ(r.networkReq, "type=sn_all");
         }},
        {{"-tty", "-x"},
         0,
         0,
         "",
         [](const submitJobReq &r, const SubOptionsDX &) {
             // Neither option takes an argument, so "-x" is read as the next option and not as a
             // value of -tty.
             EXPECT_TRUE(r.options3 & ZJQ_SUB3_INTERACTIVE_TTY);
             EXPECT_TRUE(r.options & ZJQ_SUB_EXCLUSIVE);
         }},
    };
    RUN_CASES(cases);
}

}  // namespace
