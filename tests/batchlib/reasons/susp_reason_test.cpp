// Tests of the suspending-reason text.
#include "batchlib/reasons/susp_reason.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/log_capture.h"

namespace {

// The built-in load-index names.
struct SuspBuiltInNames {
    // The position is the load index, so sub-reason 4 means "pg" and 10 means "mem".
    char *names[12] = {
        const_cast<char *>("r15s"), const_cast<char *>("r1m"), const_cast<char *>("r15m"),
        const_cast<char *>("ut"),   const_cast<char *>("pg"),  const_cast<char *>("io"),
        const_cast<char *>("ls"),   const_cast<char *>("it"),  const_cast<char *>("tmp"),
        const_cast<char *>("swp"),  const_cast<char *>("mem"), const_cast<char *>("gpu_temp")};
    // Both tables share one array. This one stops after the 11 built-in names, the next also
    // covers "gpu_temp" at index 11.
    loadIndexLog ld{11, names};
    loadIndexLog withExternal{12, names};
};

TEST(SuspReason, FirstRuleInOrderDecides) {
    SuspBuiltInNames names;
    struct Case {
        const char *name;
        // A bit mask. With several bits set, the text comes from one rule, chosen by a fixed order
        // and not by the value of the bit.
        int reasons;
        // Its meaning depends on the reason bit: a load index with 0x40, limit bits with 0x20000,
        // gate bits with 0x800000 and a pending-reason code with 0x200000.
        int sub;
        const char *preempt;
        std::string text;
    };
    // Preemption (0x80) gives way to the user bit and to both advance-reservation bits, and the
    // job text is then dropped. Among limits, 0x18 is 0x10 plus 0x08 and reads CPULIMIT, while
    // 0x28 is 0x20 plus 0x08 and reads THREADLIMIT. When no rule fits, the mask itself is printed:
    // 0x4 with sub-reason 7 gives 4.
    const Case cases[] = {
        {"user and preempted", 0x2 | 0x80, 0, "1234", " Job was suspended by user;\n"},
        {"seatkeeper before user", 0x400000 | 0x2, 0, nullptr,
         "The job was preempted by the Seatkeeper;\n"},
        {"preempted with job", 0x80, 0, "1234[5]",
         " Job was preempted by a higher priority job <1234[5]>;\n"},
        {"preempted, empty job text", 0x80, 0, "",
         " Job was preempted by a higher priority job;\n"},
        {"preempted, no job text", 0x80, 0, nullptr,
         " Job was preempted by a higher priority job;\n"},
        {"preempted and yielded to reservation", 0x80 | 0x100000, 0, "1",
         " Job was suspended to yield slots to an advance reservation\n"},
        {"preempted and reservation expired", 0x80 | 0x1000000, 0, "1",
         " Job was suspended when its advance reservation expired or was deleted;\n"},
        {"admin before window", 0x4000 | 0x8, 0, nullptr,
         " Job was suspended by an administrator or root;\n"},
        {"host locked by master", 0x80000 | 0x1, 0, nullptr,
         " The execution host is locked by master HXD now;\n"},
        {"reservation", 0x8000, 0, nullptr,
         " Job's requirements for resource reservation not satisfied;\n"},
        {"load threshold pg", 0x40, 4, nullptr,
         " Host load exceeded threshold:  Paging rate (pg)\n"},
        {"load threshold mem", 0x40, 10, nullptr,
         " Host load exceeded threshold:  Available memory (mem)\n"},
        {"load threshold external", 0x40, 11, nullptr,
         " Host load exceeded threshold:   External load index (gpu_temp) is beyond threshold\n"},
        {"cpu limit before memory limit", 0x20000, 0x18, nullptr, " CPULIMIT was reached;\n"},
        {"thread limit before cpu limit", 0x20000, 0x28, nullptr, " THREADLIMIT was reached;\n"},
        {"limit without limit bits", 0x20000, 0, nullptr, ""},
        {"gate bit", 0x800000, 0x2000 | 0x4000, nullptr,
         " Cray X1 job 'posted', UID does not match those allowed by the gate;\n"},
        {"gate without bits", 0x800000, 0, nullptr, " Cray X1 job 'posted', unknown reason;\n"},
        {"pending form", 0x200000, 1301, nullptr, " Closed by ZQV administrator;\n"},
        {"reservation with pending form", 0x8000 | 0x200000, 1, nullptr,
         " New job is waiting for scheduling;\n"},
        {"no bits", 0, 0, nullptr, " Unknown pending reason code: 0\n"},
        {"unknown bit", 0x4, 7, nullptr, " Unknown pending reason code: 4\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zjq_suspreason_ex(c.reasons, c.sub, c.preempt, &names.withExternal), c.text)
            << c.name;
    }
}

// This form has no parameter for the preempting job, so the text ends without the part in angle
// brackets.
TEST(SuspReason, OlderFormHasNoPreemptingJob) {
    SuspBuiltInNames names;
    EXPECT_STREQ(zjq_suspreason(0x80, 0, &names.ld),
                 " Job was preempted by a higher priority job;\n");
    EXPECT_STREQ(zjq_suspreason(0x10, 0, &names.ld),
                 " The system needs to re-allocate CPU by job priority;\n");
}

TEST(SuspReason, MissingLoadIndexNamesGiveEmptyTextAndALogLine) {
    SuspBuiltInNames names;
    // A previous text must not survive the refused call.
    zjq_suspreason(0x2, 0, &names.ld);
    LogCapture log;
    // The names are checked before any rule, so the call is refused even though the user text
    // needs no load index.
    EXPECT_STREQ(zjq_suspreason_ex(0x2, 0, nullptr, nullptr), "");
    EXPECT_TRUE(LogCapture::saw("zjq_suspreason_ex: The input parameters are invalid."));
    // Leaves a text behind again, so the empty result of the older form is tested under the same
    // condition.
    zjq_suspreason(0x2, 0, &names.ld);
    EXPECT_STREQ(zjq_suspreason(0x2, 0, nullptr), "");
    // The log line starts with the name of the function that was called, so the older form must
    // report under its own name.
    EXPECT_TRUE(LogCapture::saw("zjq_suspreason: The input parameters are invalid."));
}

}  // namespace
