// Virtual-machine memory keywords through the daemon's hooks, and the SMT
// value list.
#include "batchlib/conf/param_vm_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/conf/hooks.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/param_walk.h"

namespace {

using fakes::paramLine;
using fakes::ParamWalk;
using Lines = std::vector<std::pair<int, std::string>>;

// What the installed hooks answer and store.
int hookResult = 0;
// Written through the member pointer on each call, even when hookResult is negative, so a case can
// tell whether the caller keeps the hook's value or puts one of its own in its place.
int hookStores = 0;
// While this is null the name hook answers without a file name, and the expected warnings then
// show a placeholder name instead of a real one such as dc.xml.
const char *hookConfName = nullptr;

int fakeMemHook(const char *, int *member) {
    *member = hookStores;
    return hookResult;
}
const char *fakeConfName() {
    return hookConfName;
}

// The hooks are process-wide, so the destructor sets all three back to null however the scope is
// left. Declared inside a loop body, it gives each case just the hooks that its three flags ask
// for and leaves none behind for the next test.
struct InstalledHooks {
    InstalledHooks(bool roundup, bool defaultMem, bool name) {
        setVmMemsizeRoundupHook(roundup ? fakeMemHook : nullptr);
        setVmDefaultMemsizeHook(defaultMem ? fakeMemHook : nullptr);
        setVyqConfNameHook(name ? fakeConfName : nullptr);
    }
    ~InstalledHooks() {
        setVmMemsizeRoundupHook(nullptr);
        setVmDefaultMemsizeHook(nullptr);
        setVyqConfNameHook(nullptr);
    }
};

// Both fields keep their defaults, 512 and 1024. Even "abc", which is no number, produces neither
// a log line nor an error code, so without a hook a bad value goes unreported.
TEST(ParamVmMemory, WithoutHooksTheValuesAreNotUsed) {
    InstalledHooks none(false, false, false);
    ParamWalk walk;
    walk.set({{PK_VYQ_VM_MEMSIZE_STEP, "256"}, {PK_VYQ_VMJOB_MEM_REQ, "abc"}});
    LogCapture capture;
    EXPECT_TRUE(walk.run(doParamOwnHandling));
    EXPECT_EQ(walk.rec.VYQ_VM_MEMSIZE_STEP, 512);
    EXPECT_EQ(walk.rec.VYQ_VMJOB_MEM_REQ, 1024);
    EXPECT_TRUE(LogCapture::lines().empty());
    EXPECT_EQ(zjqerrno, 0);
}

std::string vmLine(const char *fn, const std::string &tail) {
    return std::string(fn) + ": File zjq.params in section Parameters ending at line 120: " + tail;
}

TEST(ParamVmMemory, RoundupHookAnswers) {
    const char *fn = "setMemsizeRoundupUnit";
    // The member column is both what the fake hook stores and what the record must hold
    // afterwards, so the handler has to leave the hook's value alone for each result. With -3, for
    // example, the 512 in the record comes from the hook, and the warning merely names it as the
    // default. The result -9 has no message of its own but still counts as a failure.
    const struct {
        int result;
        const char *confName;
        int member;
        Lines logged;
    } cases[] = {
        {0, nullptr, 300, {}},
        {-4,
         nullptr,
         512,
         {{LOG_WARNING, vmLine(fn,
                               "VYQ_VM_MEMSIZE_STEP cannot be configured when "
                               "VYQ_VM_MEMSIZE_DEFINED is configured in "
                               "vyq_conf.<cluster name>.xml; Ignored.")}}},
        {-4,
         "dc.xml",
         512,
         {{LOG_WARNING, vmLine(fn,
                               "VYQ_VM_MEMSIZE_STEP cannot be configured when "
                               "VYQ_VM_MEMSIZE_DEFINED is configured in dc.xml; Ignored.")}}},
        {-3,
         nullptr,
         512,
         {{LOG_WARNING, vmLine(fn,
                               "Value <256> of VYQ_VM_MEMSIZE_STEP isn't a positive integer "
                               "between 1 and 2147483646; use the default value 512.")}}},
        // The function's 55 becomes 98: the section goes on.
        {-2, nullptr, 512, {{LOG_ERR, "setMemsizeRoundupUnit: malloc() failed."}}},
        {-9, nullptr, 512, {}},
    };
    for (const auto &c : cases) {
        InstalledHooks hooks(true, false, true);
        hookResult = c.result;
        hookStores = c.member;
        hookConfName = c.confName;
        ParamWalk walk;
        // The second keyword is set although its hook is not installed, which shows that the two
        // are independent: 2048 is dropped and the field stays at 1024 whatever the roundup hook
        // answers.
        walk.set({{PK_VYQ_VM_MEMSIZE_STEP, "256"}, {PK_VYQ_VMJOB_MEM_REQ, "2048"}});
        LogCapture capture;
        EXPECT_TRUE(walk.run(doParamOwnHandling)) << c.result;
        EXPECT_EQ(walk.rec.VYQ_VM_MEMSIZE_STEP, c.member) << c.result;
        EXPECT_EQ(walk.rec.VYQ_VMJOB_MEM_REQ, 1024) << c.result;
        EXPECT_EQ(LogCapture::lines(), c.logged) << c.result;
        EXPECT_EQ(zjqerrno, c.result < 0 ? 98 : 0) << c.result;
    }
    // Called directly, without the walk, the function reports a failed allocation as -1 and leaves
    // its own error code readable, before the section handling can replace it.
    InstalledHooks hooks(true, false, false);
    hookResult = -2;
    int member = 0;
    EXPECT_EQ(setMemsizeRoundupUnit("1", "f", 1, "K", &member), -1);
    EXPECT_EQ(zjqerrno, 55);
}

TEST(ParamVmMemory, DefaultMemoryHookAnswers) {
    const char *fn = "setVmJobDefaultMemsize";
    // The value read is 3000 in each case, and the sizes quoted in the messages are the ones the
    // hook stored. For -7 the hook stores 4096, so the warning speaks of setting to 4096; for -6
    // it stores 512 and the same number appears twice, as minimum and as result. The upper bound
    // named for -3 is a 64-bit one, unlike the 32-bit bound of the roundup keyword.
    const struct {
        int result;
        int member;
        Lines logged;
    } cases[] = {
        {0, 4096, {}},
        {-7,
         4096,
         {{LOG_WARNING, vmLine(fn,
                               "Value <3000> of VYQ_VMJOB_MEM_REQ is not found in "
                               "VYQ_VM_MEMSIZE_DEFINED configured in vyq_conf.<cluster "
                               "name>.xml; setting to 4096 which is the closest value greater "
                               "than or equal to 3000.")}}},
        {-6,
         512,
         {{LOG_ERR, vmLine(fn,
                           "Value <3000> of VYQ_VMJOB_MEM_REQ is less than minimum value "
                           "(512), setting to 512.")}}},
        {-5,
         2048,
         {{LOG_WARNING, vmLine(fn,
                               "Value <3000> of VYQ_VMJOB_MEM_REQ is greater than the largest "
                               "memory size 2048 in VYQ_VM_MEMSIZE_DEFINED configured in "
                               "vyq_conf.<cluster name>.xml; setting to the largest value "
                               "2048.")}}},
        {-3,
         1024,
         {{LOG_WARNING, vmLine(fn,
                               "Value <3000> of VYQ_VMJOB_MEM_REQ isn't a positive integer "
                               "between 1 and 9223372036854775806; setting to the default "
                               "value 1024.")}}},
        {-2, 1024, {{LOG_ERR, "setVmJobDefaultMemsize: malloc() failed."}}},
        {-8, 1000, {}},
    };
    for (const auto &c : cases) {
        InstalledHooks hooks(false, true, false);
        hookResult = c.result;
        hookStores = c.member;
        ParamWalk walk;
        walk.set(PK_VYQ_VMJOB_MEM_REQ, "3000");
        LogCapture capture;
        EXPECT_TRUE(walk.run(doParamOwnHandling)) << c.result;
        EXPECT_EQ(walk.rec.VYQ_VMJOB_MEM_REQ, c.member) << c.result;
        EXPECT_EQ(LogCapture::lines(), c.logged) << c.result;
        // Each negative result ends in 98, even -8, which logs nothing, so the error code can be
        // set while the log is empty.
        EXPECT_EQ(zjqerrno, c.result < 0 ? 98 : 0) << c.result;
    }
}

TEST(CheckQhxValidSmt, Lists) {
    // The result is 0 for a list taken as it stands and 1 when repeated words were dropped. Words
    // are compared as text, not as numbers: in "2 02 2" the third word repeats the first, but 02
    // differs from 2, so the values are 2 and 2.
    const struct {
        const char *text;
        int rc;
        std::vector<int> values;
    } cases[] = {
        {"1 2 4 8", 0, {1, 2, 4, 8}},
        {"1 2 2", 1, {1, 2}},
        {"2 02 2", 1, {2, 2}},
        {"  0\t4 ", 0, {0, 4}},
        {"", 0, {}},
        {"   ", 0, {}},
        {"1 12 3 4 5 6 7 8 9 10 11 0 12", 1, {1, 12, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}},
    };
    for (const auto &c : cases) {
        int count = -5;
        // Starts as a non-null pointer that is no list, so the null check below passes only if the
        // function itself writes null for an empty list.
        int *values = reinterpret_cast<int *>(&count);
        EXPECT_EQ(checkQhxValidSmt(c.text, &count, &values), c.rc) << c.text;
        EXPECT_EQ(std::vector<int>(values, values + count), c.values) << c.text;
        if (c.values.empty()) {
            EXPECT_EQ(values, nullptr);
        }
        // The caller owns the returned array. For an empty list null is passed instead of the
        // pointer, because a failed check could leave it pointing at count, which must not be
        // freed.
        std::free(c.values.empty() ? nullptr : values);
    }
    // A refused list leaves both outputs as they were, even when its first word was valid. The
    // last text is refused because its second number does not fit in an int.
    for (const char *bad : {"1 x", "1 -2", "4 2.5", "1 99999999999"}) {
        int count = 7;
        int dummy = 0;
        int *values = &dummy;
        EXPECT_EQ(checkQhxValidSmt(bad, &count, &values), -1) << bad;
        EXPECT_EQ(count, 7);
        EXPECT_EQ(values, &dummy);
    }
    int count = 0;
    int *values = nullptr;
    EXPECT_EQ(checkQhxValidSmt("1", nullptr, &values), -1);
    EXPECT_EQ(checkQhxValidSmt("1", &count, nullptr), -1);
    // Null text counts as an empty list and succeeds, while a null output pointer is an error.
    EXPECT_EQ(checkQhxValidSmt(nullptr, &count, &values), 0);
    EXPECT_EQ(values, nullptr);
}

TEST(ParamVmMemory, SmtKeyword) {
    const struct {
        const char *value;
        std::vector<int> values;
        Lines logged;
    } cases[] = {
        {"1 2 4 8", {1, 2, 4, 8}, {}},
        {"\" 1 2 \"", {1, 2}, {}},
        {"1 2 2",
         {1, 2},
         {{LOG_WARNING,
           paramLine("duplicate values <1 2 2> of <QHX_VALID_SMT> : duplicates ignored;")}}},
        {"1 x", {}, {{LOG_ERR, paramLine("invalid value <1 x> of <QHX_VALID_SMT> : ignored;")}}},
        {"\"\"", {}, {}},
    };
    for (const auto &c : cases) {
        ParamWalk walk;
        // The record starts with an old one-element list, so each case also shows that the old
        // list is replaced. A refused value such as "1 x" does not keep the 9: it leaves a null
        // list with count 0.
        walk.rec.validSmtCount = 1;
        walk.rec.validSmtList = static_cast<int *>(std::malloc(sizeof(int)));
        walk.rec.validSmtList[0] = 9;
        walk.set(PK_QHX_VALID_SMT, c.value);
        LogCapture capture;
        EXPECT_TRUE(walk.run(doParamOwnHandling));
        const batchParamRec &r = walk.rec;
        EXPECT_EQ(std::vector<int>(r.validSmtList, r.validSmtList + r.validSmtCount), c.values)
            << c.value;
        if (c.values.empty()) {
            EXPECT_EQ(r.validSmtList, nullptr) << c.value;
        }
        EXPECT_EQ(LogCapture::lines(), c.logged) << c.value;
        // A logged line and the code 98 go together here, also for "1 2 2", where the shortened
        // list is stored all the same.
        EXPECT_EQ(zjqerrno, c.logged.empty() ? 0 : 98) << c.value;
    }
}

}  // namespace
