// The Parameters section reader: the section frame, the value kinds of the
// first keyword group, the keywords without effect, the processing order and
// the message frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_section.h"
#include "tests/fakes/param_file.h"

namespace {

using R = batchParamRec;

// One keyword set in a section of its own (the End line is line 3), with
// the message it must log (none when empty) and the error it must leave.
template <class Case>
void checkLog(const Case &c, const ParamRead &r) {
    // Attached to the checks below, because one loop runs many keywords and a bare failure would
    // not say which of them failed.
    const std::string what = std::string(c.key) + " = " + c.value;
    // Inside a helper ASSERT_ leaves just this function, so the calling loop carries on with its
    // next row.
    ASSERT_NE(r.rec, nullptr) << what;
    EXPECT_FALSE(r.nothingRead()) << what;
    // An empty message claims complete silence: no line of whatever level and an error of 0. Rows
    // use it for good values and also for values that are dropped without a report, such as
    // QHB_ZAN_RECLAIM_BY_QUEUE = maybe.
    if (c.message[0] == '\0') {
        // On failure the first logged line is printed; the inner test keeps log[0] from being read
        // when the log is empty.
        EXPECT_TRUE(r.log.empty()) << what << ": " << (r.log.empty() ? "" : r.log[0].second);
        EXPECT_EQ(r.error, 0) << what;
        return;
    }
    // Exactly one line is demanded, so a second report for the same keyword fails too. Stopping
    // here also protects the log[0] reads below.
    ASSERT_EQ(r.log.size(), 1u) << what;
    EXPECT_EQ(r.log[0].first, c.level) << what;
    EXPECT_EQ(r.log[0].second, r.expand(c.message, 3)) << what;
    // 98 is left by warnings as well as by errors, so the level has to be checked on its own.
    EXPECT_EQ(r.error, 98) << what;
}

// paramSection puts the Begin and End lines around the one keyword. Reading a section per call
// keeps the value of one row out of the record of the next.
ParamRead readOne(const char *key, const char *value) {
    return readParamFile(paramSection(std::string(key) + " = " + value + "\n"));
}

// A refused section still yields a record, but one that holds the defaults. The last row matters
// most: MAX_PEND_JOBS = 10 is a good line, yet without an End line the member must stay
// 2147483647. Keywords may therefore take effect only once the whole section has been read.
TEST(DoParamFrame, RefusesASectionItCannotRead) {
    const struct {
        const char *name;
        const char *text;
        int level;
        const char *message;  // after "do_Param: File <file> at line "
    } cases[] = {
        {"no line after Begin", "Begin Parameters\n", LOG_ERR, "1, premature EOF"},
        {"End line first", "Begin Parameters\nEnd Parameters\n", LOG_WARNING,
         "2: Empty parameters section"},
        {"vertical form", "Begin Parameters\nMAX_PEND_JOBS 10\nEnd Parameters\n", LOG_ERR,
         "2: Vertical parameters section is not implemented yet; use horizontal format; "
         "ignoring section"},
        {"no End line", "Begin Parameters\nMAX_PEND_JOBS = 10\n", LOG_ERR,
         "2: Incorrect section; ignored"},
    };
    for (const auto &c : cases) {
        const ParamRead r = readParamFile(c.text);
        ASSERT_NE(r.rec, nullptr) << c.name;
        EXPECT_TRUE(r.nothingRead()) << c.name;
        EXPECT_EQ(r.error, 98) << c.name;
        // The number that opens the message is the line where reading stopped: 1 when the file
        // ends right after Begin, 2 in the other rows.
        EXPECT_TRUE(r.logged(c.level, "do_Param: File " + r.file + " at line " + c.message))
            << c.name;
        EXPECT_EQ(r.rec->MAX_PEND_JOBS, 2147483647) << c.name;
    }
}

// The skipped section also holds a proper "MAX_PEND_SLOTS = 3". It must have no effect, because a
// vertical first line condemns the whole section and the rest is passed over up to its End line.
TEST(DoParamFrame, VerticalSectionIsSkippedToItsEndLine) {
    // The section after the skipped one is found and read.
    const ParamRead r =
        readParamFile("Begin Parameters\nMAX_PEND_JOBS 10\nMAX_PEND_SLOTS = 3\nEnd Parameters\n" +
                      paramSection("MAX_PEND_JOBS = 7\n"));
    ASSERT_NE(r.rec, nullptr);
    // One section that could be read is enough for this to be false, even though the one before it
    // was refused.
    EXPECT_FALSE(r.nothingRead());
    EXPECT_EQ(r.rec->MAX_PEND_JOBS, 7);
    EXPECT_EQ(r.rec->MAX_PEND_SLOTS, 2147483647);
    // The good second section does not clear the error that the first one left.
    EXPECT_EQ(r.error, 98);
}

// Sections of one file add up in the same record. The later DEFAULT_QUEUE replaces the earlier
// text, MAX_PEND_JOBS stays 5 because the second section does not name it, and RUN_TIME_FACTOR
// comes from the second alone. Naming a keyword in both sections is no error.
TEST(DoParamFrame, SecondSectionOverwritesOnlyWhatItSets) {
    const ParamRead r =
        readParamFile(paramSection("DEFAULT_QUEUE = first\nMAX_PEND_JOBS = 5\n") +
                      paramSection("DEFAULT_QUEUE = second\nRUN_TIME_FACTOR = 2\n"));
    ASSERT_NE(r.rec, nullptr);
    EXPECT_STREQ(r.rec->DEFAULT_QUEUE, "second");
    EXPECT_EQ(r.rec->MAX_PEND_JOBS, 5);
    EXPECT_EQ(r.rec->RUN_TIME_FACTOR, 2.0f);
    EXPECT_EQ(r.error, 0);
}

TEST(DoParamFrame, ExecClassLogsTheFirstLine) {
    // The mask is global, so it is saved here and put back as soon as the read is over. Left set,
    // it would add debug lines to later reads, and tests that demand an empty log would fail.
    const std::uint32_t saved = logClassMask;
    logClassMask |= LC_EXEC;
    const ParamRead r = readParamFile(paramSection("MAX_PEND_JOBS = 10\n"));
    logClassMask = saved;
    // The line "MAX_PEND_JOBS = 10" has 13 + 3 + 2 = 18 characters, the number in the expected
    // text. The blank and the newline at its end belong to the message.
    EXPECT_TRUE(r.logged(LOG_DEBUG, "do_Param: the linep is MAX_PEND_JOBS = 10, and 18 \n"));
}

// do_Param is called directly, since readParamFile works from a file text and this case needs a
// null configuration. The call must return false without reading through the pointer.
TEST(DoParamFrame, NullConfigurationEndsSilently) {
    int line = 0;
    EXPECT_FALSE(do_Param(nullptr, "f", &line));
}

// An integer, a flag and a text share one section, so silence and an error of 0 are shown for a
// mix of value kinds and not just for a keyword on its own.
TEST(DoParamFrame, CleanSectionLeavesNoError) {
    const ParamRead r = readParamFile(
        paramSection("MAX_PEND_JOBS = 10\nENABLE_EVENT_STREAM = y\nDEFAULT_QUEUE = normal\n"));
    EXPECT_FALSE(r.nothingRead());
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.rec->MAX_PEND_JOBS, 10);
    EXPECT_EQ(r.rec->ENABLE_EVENT_STREAM, 1);
    EXPECT_STREQ(r.rec->DEFAULT_QUEUE, "normal");
}

TEST(DoParamFrame, EveryMessageNamesTheEndLine) {
    // The keywords sit on lines 2 to 5; comment lines push End to line 120.
    std::string body =
        "MAX_PEND_SLOTS = 0\nENABLE_EVENT_STREAM = maybe\nADAPTIVE_CHUNKING = x\n"
        "RUN_TIME_FACTOR = -1\n";
    for (int line = 6; line < 120; ++line) body += "# filler\n";
    const ParamRead r = readParamFile(paramSection(body));
    // One message for each of the four bad values; the filler lines must not add to the count.
    ASSERT_EQ(r.log.size(), 4u);
    for (const auto &line : r.log)
        EXPECT_NE(line.second.find("ending at line 120: "), std::string::npos) << line.second;
    EXPECT_EQ(r.error, 98);
}

// MAX_PEND_SLOTS stands first in the text, but its message must come second. Moving either keyword
// within the table can swap the two messages and break this test.
TEST(DoParamFrame, KeywordsRunInTableOrderNotLineOrder) {
    // PG_SUSP_IT comes before MAX_PEND_SLOTS in the keyword table.
    const ParamRead r = readParamFile(paramSection("MAX_PEND_SLOTS = 0\nPG_SUSP_IT = -1\n"));
    // Both entries are read by index below, so the size is settled first.
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_NE(r.log[0].second.find("PG_SUSP_IT"), std::string::npos);
    EXPECT_NE(r.log[1].second.find("MAX_PEND_SLOTS"), std::string::npos);
}

// A lone "-" must be passed over before the value is judged. Otherwise it would be an unreadable
// number for MAX_PEND_JOBS and an unknown word for USE_SUSP_SLOTS, and ZJQ_MANAGER would give the
// warning that it gives for "admin".
TEST(DoParamFrame, ADashKeepsTheDefaultSilently) {
    const ParamRead r = readParamFile(
        paramSection("MAX_PEND_JOBS = -\nDEFAULT_QUEUE = -\nRUN_TIME_FACTOR = -\nUSE_SUSP_SLOTS = "
                     "-\nZJQ_MANAGER = -\n"));
    EXPECT_FALSE(r.nothingRead());
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.rec->MAX_PEND_JOBS, 2147483647);
    EXPECT_EQ(r.rec->DEFAULT_QUEUE, nullptr);
    // 2147483647 has no exact float form and the nearest float is 2147483648, so an unset factor
    // is compared with this number.
    EXPECT_EQ(r.rec->RUN_TIME_FACTOR, 2147483648.0f);
    // This default is 1, so a dash taken for "no" would show here.
    EXPECT_EQ(r.rec->USE_SUSP_SLOTS, 1);
}

// Two sections in one file share a record, but two reads do not. DEFAULT_QUEUE must be back to
// null and MAX_PEND_JOBS to 2147483647, although the first read set both.
TEST(DoParamFrame, ASecondReadStartsFromTheDefaults) {
    ParamRead r = readParamFile(paramSection("DEFAULT_QUEUE = night\nMAX_PEND_JOBS = 7\n"));
    // Shows that the first read did set the text; without this the null below would prove nothing.
    ASSERT_STREQ(r.rec->DEFAULT_QUEUE, "night");
    r = readParamFile(paramSection("DEFAULT_HOST_SPEC = hostA\n"));
    EXPECT_EQ(r.rec->DEFAULT_QUEUE, nullptr);
    EXPECT_EQ(r.rec->MAX_PEND_JOBS, 2147483647);
    EXPECT_STREQ(r.rec->DEFAULT_HOST_SPEC, "hostA");
}

// A row of the flag table. It carries a pointer to member, so a single loop can compare a
// different field of the record for each keyword.
struct FlagCase {
    const char *key;
    const char *value;
    int R::*member;
    int expect;
    // checkLog reads this just for rows with a message, so silent rows put 0.
    int level;
    // The whole expected text, with places for expand to fill, or an empty string for silence. A
    // null pointer will not do, since checkLog reads its first character.
    const char *message;
};

// Which words count depends on the keyword. "YES" sets ENFORCE_SECURE_PATH but is refused by
// ENABLE_EVENT_STREAM, "yes" is refused by GPU_REQ_MERGE, and CONDENSE_PENDING_REASONS takes
// "ALL". Giving the keywords one common set of words would therefore break rows here.
TEST(DoParamFlags, TrueFalseAndOtherWords) {
    // A refused word does not lead to 0 throughout: USE_SUSP_SLOTS, CU_INTERACTION_WITH_HOST_PREF,
    // AR_ACCESS_CHECK, LOG_RUNTIME_EST_EXCEEDED and JOB_PRIORITY_MAPPING_ROUNDING end at 1 and
    // ADAPTIVE_CHUNKING at -1. Some keywords report nothing: "yes" for SCHE_RAW_LOAD and "x" for
    // IGNORE_HOSTNAME_CHECK give a silent 0. The level is LOG_ERR or LOG_WARNING depending on the
    // keyword.
    const FlagCase cases[] = {
        {"ENABLE_EVENT_STREAM", "y", &R::ENABLE_EVENT_STREAM, 1, 0, ""},
        {"ENABLE_EVENT_STREAM", "N", &R::ENABLE_EVENT_STREAM, 0, 0, ""},
        {"ENABLE_EVENT_STREAM", "YES", &R::ENABLE_EVENT_STREAM, 0, LOG_ERR,
         "{P}ENABLE_EVENT_STREAM value <YES> unrecognizable; ignored"},
        {"ENFORCE_SECURE_PATH", "YES", &R::ENFORCE_SECURE_PATH, 1, 0, ""},
        {"ENFORCE_SECURE_PATH", "No", &R::ENFORCE_SECURE_PATH, 0, 0, ""},
        {"ENFORCE_SECURE_PATH", "maybe", &R::ENFORCE_SECURE_PATH, 0, LOG_WARNING,
         "do_Param: File {F} in the Parameters section ending at line {L}: Value <maybe> for "
         "ENFORCE_SECURE_PATH is not valid. Setting value to N."},
        {"GPU_REQ_MERGE", "yes", &R::GPU_REQ_MERGE, 0, LOG_WARNING,
         "do_Param: File {F} in the Parameters section ending at line {L}: Value <yes> for "
         "GPU_REQ_MERGE is not valid. Setting value to N."},
        {"DISABLE_UACCT_MAP", "Y", &R::DISABLE_UACCT_MAP, 1, 0, ""},
        {"DISABLE_UACCT_MAP", "y", &R::DISABLE_UACCT_MAP, 1, 0, ""},
        {"DISABLE_UACCT_MAP", "1", &R::DISABLE_UACCT_MAP, 0, LOG_ERR,
         "{P}unrecognizable value <1> for the keyword DISABLE_UACCT_MAP; assume user level "
         "account mapping is allowed"},
        {"ENFORCE_FAIRSHARE_PROJ", "x", &R::ENFORCE_FAIRSHARE_PROJ, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword ENFORCE_FAIRSHARE_PROJ; do not enforce "
         "fairshare on -P <project> "},
        {"USE_SUSP_SLOTS", "n", &R::USE_SUSP_SLOTS, 0, 0, ""},
        {"USE_SUSP_SLOTS", "x", &R::USE_SUSP_SLOTS, 1, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword USE_SUSP_SLOTS; ignored"},
        {"SLOT_RESERVE_JLU_QLIMIT", "x", &R::SLOT_RESERVE_JLU_QLIMIT, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword SLOT_RESERVE_JLU_QLIMIT; feature disabled"},
        {"CU_INTERACTION_WITH_HOST_PREF", "x", &R::CU_INTERACTION_WITH_HOST_PREF, 1, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword CU_INTERACTION_WITH_HOST_PREF; ignored"},
        {"QHB_ZAN_RECLAIM_BY_QUEUE", "Yes", &R::QHB_ZAN_RECLAIM_BY_QUEUE, 1, 0, ""},
        {"QHB_ZAN_RECLAIM_BY_QUEUE", "maybe", &R::QHB_ZAN_RECLAIM_BY_QUEUE, 0, 0, ""},
        {"CHECK_PROJECT_UGRPMEMBERSHIP", "y", &R::CHECK_PROJECT_UGRPMEMBERSHIP, 1, 0, ""},
        {"SCHE_RAW_LOAD", "yes", &R::SCHE_RAW_LOAD, 0, 0, ""},
        {"PRIVILEGED_USER_FORCE_VQTERM", "Y", &R::PRIVILEGED_USER_FORCE_VQTERM, 1, 0, ""},
        {"IGNORE_HOSTNAME_CHECK", "yes", &R::IGNORE_HOSTNAME_CHECK, 1, 0, ""},
        {"IGNORE_HOSTNAME_CHECK", "x", &R::IGNORE_HOSTNAME_CHECK, 0, 0, ""},
        {"LOG_RUNTIME_EST_EXCEEDED", "n", &R::LOG_RUNTIME_EST_EXCEEDED, 0, 0, ""},
        {"LOG_RUNTIME_EST_EXCEEDED", "no", &R::LOG_RUNTIME_EST_EXCEEDED, 1, LOG_ERR,
         "{P}incorrect value <no> for the keyword LOG_RUNTIME_EST_EXCEEDED; ignored"},
        {"VYQ_PERMIT_ALTERNATIVE_RESREQ", "yes", &R::VYQ_PERMIT_ALTERNATIVE_RESREQ, 1, 0, ""},
        {"VYQ_HOST_DEFRAG_ACCT_DISABLE", "no", &R::VYQ_HOST_DEFRAG_ACCT_DISABLE, 0, 0, ""},
        {"VYQ_HOST_DEFRAG_ACCT_DISABLE", "x", &R::VYQ_HOST_DEFRAG_ACCT_DISABLE, 0, LOG_ERR,
         "{P}incorrect value <x> for the keyword VYQ_HOST_DEFRAG_ACCT_DISABLE; ignored"},
        {"TRACK_ELIGIBLE_PENDINFO", "YES", &R::TRACK_ELIGIBLE_PENDINFO, 1, 0, ""},
        {"ADAPTIVE_CHUNKING", "y", &R::ADAPTIVE_CHUNKING, 1, 0, ""},
        {"ADAPTIVE_CHUNKING", "x", &R::ADAPTIVE_CHUNKING, -1, LOG_WARNING,
         "do_Param: File {F} in the Parameters section ending at line {L}: Value <x> for "
         "ADAPTIVE_CHUNKING is not valid. Ignoring ADAPTIVE_CHUNKING."},
        {"QLK_SORT_BY_SUBMIT_TIME", "yes", &R::QLK_SORT_BY_SUBMIT_TIME, 0, LOG_WARNING,
         "do_Param: File {F} in the Parameters section ending at line {L}: Value <yes> for "
         "QLK_SORT_BY_SUBMIT_TIME is not valid. Ignoring QLK_SORT_BY_SUBMIT_TIME."},
        {"JOB_ARRAY_EVENTS_COMBINE", "x", &R::JOB_ARRAY_EVENTS_COMBINE, 0, LOG_ERR,
         "{P}You specified an incorrect value <x> for the keyword JOB_ARRAY_EVENTS_COMBINE. Y or "
         "N are valid values. This parameter will be ignored"},
        {"ENFORCE_ONE_UG_LIMITS", "x", &R::ENFORCE_ONE_UG_LIMITS, 0, LOG_ERR,
         "{P}You specified an incorrect value <x> for the keyword ENFORCE_ONE_UG_LIMITS. Y or N "
         "are valid values. This parameter will be ignored"},
        {"CONDENSE_PENDING_REASONS", "ALL", &R::CONDENSE_PENDING_REASONS, 1, 0, ""},
        {"CONDENSE_PENDING_REASONS", "partial", &R::CONDENSE_PENDING_REASONS, 0, LOG_ERR,
         "{P}value PARTIAL in parameter CONDENSE_PENDING_REASONS is obsolete; parameter ignored"},
        {"CONDENSE_PENDING_REASONS", "some", &R::CONDENSE_PENDING_REASONS, 0, LOG_ERR,
         "{P}unrecognizable value <some> for the keyword CONDENSE_PENDING_REASONS; Default value "
         "is used"},
        {"AR_RUNLIMIT_CHECK", "x", &R::AR_RUNLIMIT_CHECK, 0, LOG_ERR,
         "{P}AR_RUNLIMIT_CHECK value <x> unrecognizable; ignored"},
        {"AR_ACCESS_CHECK", "n", &R::AR_ACCESS_CHECK, 0, 0, ""},
        {"AR_ACCESS_CHECK", "x", &R::AR_ACCESS_CHECK, 1, LOG_ERR,
         "{P}AR_ACCESS_CHECK value <x> unrecognizable; ignored"},
        {"ABS_RUNLIMIT", "x", &R::ABS_RUNLIMIT, 0, LOG_ERR,
         "{P}ABS_RUNLIMIT value <x> unrecognizable; ignored"},
        {"ENABLE_HIST_RUN_TIME", "x", &R::ENABLE_HIST_RUN_TIME, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword ENABLE_HIST_RUN_TIME; feature disabled"},
        {"ENABLE_GPU_HIST_RUN_TIME", "x", &R::ENABLE_GPU_HIST_RUN_TIME, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword ENABLE_GPU_HIST_RUN_TIME; feature "
         "disabled"},
        {"SHARE_HOSTS_FOR_COMPOUND_RESREQ", "x", &R::SHARE_HOSTS_FOR_COMPOUND_RESREQ, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword SHARE_HOSTS_FOR_COMPOUND_RESREQ; feature "
         "disabled"},
        {"RSV_PREFER_GPU_HOSTS", "x", &R::RSV_PREFER_GPU_HOSTS, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword RSV_PREFER_GPU_HOSTS; feature disabled"},
        {"RUN_TIME_DECAY", "x", &R::RUN_TIME_DECAY, 0, LOG_ERR,
         "{P}RUN_TIME_DECAY <x> is not one of the valid values y|Y|n|N; Parameter set to N."},
        {"ENABLE_USER_RESUME", "x", &R::ENABLE_USER_RESUME, 0, LOG_ERR,
         "{P}value <x> for the keyword ENABLE_USER_RESUME must be Y or N; parameter ignored"},
        {"PARALLEL_SCHED_BY_SLOT", "x", &R::PARALLEL_SCHED_BY_SLOT, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword PARALLEL_SCHED_BY_SLOT; feature disabled"},
        {"JOB_POSITION_CONTROL_BY_ADMIN", "x", &R::JOB_POSITION_CONTROL_BY_ADMIN, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword JOB_POSITION_CONTROL_BY_ADMIN; feature "
         "disabled"},
        {"ENABLE_EXIT_RATE_PER_SLOT", "x", &R::ENABLE_EXIT_RATE_PER_SLOT, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword ENABLE_EXIT_RATE_PER_SLOT; feature "
         "disabled"},
        {"USE_SYMBOLIC_JOB_PRIORITY", "x", &R::USE_SYMBOLIC_JOB_PRIORITY, 0, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword USE_SYMBOLIC_JOB_PRIORITY; not to use "
         "symbolic priority for cadenza jobs"},
        {"JOB_PRIORITY_MAPPING_ROUNDING", "x", &R::JOB_PRIORITY_MAPPING_ROUNDING, 1, LOG_ERR,
         "{P}unrecognizable value <x> for the keyword JOB_PRIORITY_MAPPING_ROUNDING; not to use "
         "symbolic priority for cadenza jobs"},
        {"VQLIVE_DUPLICATE_UNIX_UG", "x", &R::VQLIVE_DUPLICATE_UNIX_UG, 0, LOG_ERR,
         "{P}incorrect value <x> for the keyword VQLIVE_DUPLICATE_UNIX_UG; ignored"},
        {"STRICT_UG_CONTROL", "Y", &R::STRICT_UG_CONTROL, 1, 0, ""},
        {"ENFORCE_UG_TREE", "x", &R::ENFORCE_UG_TREE, 0, LOG_ERR,
         "{P}incorrect value <x> for the keyword ENFORCE_UG_TREE; ignored"},
    };
    for (const auto &c : cases) {
        // A read per row gives a record that starts from the defaults, so the order of the rows
        // does not matter.
        const ParamRead r = readOne(c.key, c.value);
        // The dot binds tighter than ->*, so this is the field of r.rec that c.member selects.
        EXPECT_EQ(r.rec->*c.member, c.expect) << c.key << " = " << c.value;
        checkLog(c, r);
    }
}

// A row of the integer table. The member is named apart from the key because the two can differ:
// SPRUN_MAX_RUNLIMIT is stored in SPRUN_MAX_RUNTIME and QLK_PLUGIN_UPDATE_INTERVAL in
// QLK_UPDATE_INTERVAL.
struct IntCase {
    const char *key;
    const char *value;
    int R::*member;
    // For a refused value this is what the member holds without the keyword, and that differs
    // widely: 60 for SUB_TRY_INTERVAL, -1 for ACCT_ARCHIVE_AGE, 2147483647 for MAX_PEND_JOBS.
    int expect;
    int level;
    const char *message;
};

// The whole value has to be a number: "10 jobs" and "5x" are refused and not read as 10 and 5. For
// MAX_PEND_JOBS the range ends at 2147483646, because 2147483647 is what the member holds when
// unset; a value of 2147483647 is therefore refused, and a set limit cannot look like an unset
// one.
TEST(DoParamIntegers, RangesAndRefusedValues) {
    // Several rows sit on both sides of a limit: 1024 and 1025 for MAX_INFO_DIRS, 1000 and 1001
    // for MAX_CONCURRENT_JOB_QUERY, 300 and 299 for PREEMPTION_WAIT_TIME. A 1 for
    // EVENT_UPDATE_INTERVAL or KB_RECV_TIMEOUT is dropped without a message. Keep the odd spacing
    // of the texts, such as the run of blanks for MAX_PEND_SLOTS and the leading tab for
    // DEFAULT_SLA_VELOCITY, since they are compared character by character.
    const IntCase cases[] = {
        {"MAX_PEND_JOBS", "10", &R::MAX_PEND_JOBS, 10, 0, ""},
        {"MAX_PEND_JOBS", "2147483646", &R::MAX_PEND_JOBS, 2147483646, 0, ""},
        {"MAX_PEND_JOBS", "0", &R::MAX_PEND_JOBS, 2147483647, LOG_ERR,
         "{P}Value <0> of MAX_PEND_JOBS is not a positive integer between 1 and 2147483646; "
         "ignored"},
        {"MAX_PEND_JOBS", "10 jobs", &R::MAX_PEND_JOBS, 2147483647, LOG_ERR,
         "{P}Value <10 jobs> of MAX_PEND_JOBS is not a positive integer between 1 and "
         "2147483646; ignored"},
        {"MAX_PEND_JOBS", "2147483647", &R::MAX_PEND_JOBS, 2147483647, LOG_ERR,
         "{P}Value <2147483647> of MAX_PEND_JOBS is not a positive integer between 1 and "
         "2147483646; ignored"},
        {"PG_SUSP_IT", "0", &R::PG_SUSP_IT, 0, 0, ""},
        {"PG_SUSP_IT", "-1", &R::PG_SUSP_IT, 2147483647, LOG_ERR,
         "{P}Value <-1> of PG_SUSP_IT is not an integer between 0 and 2147483646; ignored"},
        {"XWARDEN_TRIGGER_DURATION", "30", &R::XWARDEN_TRIGGER_DURATION, 30, 0, ""},
        {"DETECT_IDLE_JOB_AFTER", "0", &R::DETECT_IDLE_JOB_AFTER, 0, LOG_ERR,
         "{P}Value <0> of DETECT_IDLE_JOB_AFTER is not an integer between 0 and 2147483646; "
         "ignored"},
        {"SUB_TRY_INTERVAL", "abc", &R::SUB_TRY_INTERVAL, 60, LOG_ERR,
         "{P}Value <abc> of SUB_TRY_INTERVAL is not a positive integer between 1 and "
         "2147483646; ignored"},
        {"ACCT_ARCHIVE_AGE", "0", &R::ACCT_ARCHIVE_AGE, -1, LOG_ERR,
         "{P}Value <0> of ACCT_ARCHIVE_AGE is not a positive integer between 1 and 2147483646; "
         "ignored"},
        {"MIN_SWITCH_PERIOD", "x", &R::MIN_SWITCH_PERIOD, 0, LOG_ERR,
         "{P}Value <x> of MIN_SWITCH_PERIOD is not a positive integer between 1 and 2147483646; "
         "ignored"},
        {"PEND_REASON_UPDATE_INTERVAL", "0", &R::PEND_REASON_UPDATE_INTERVAL, 2147483647, LOG_ERR,
         "{P}Value <0> of PEND_REASON_UPDATE_INTERVAL is not a positive integer between 1 and "
         "2147483646; ignored"},
        {"PREEMPTION_WAIT_TIME", "300", &R::PREEMPTION_WAIT_TIME, 300, 0, ""},
        {"PREEMPTION_WAIT_TIME", "299", &R::PREEMPTION_WAIT_TIME, 300, LOG_ERR,
         "{P}Value <299> of PREEMPTION_WAIT_TIME is not a positive integer between 300 and "
         "2147483646; use the default value 300 "},
        {"MAX_PEND_SLOTS", "0", &R::MAX_PEND_SLOTS, 2147483647, LOG_ERR,
         "{P}                        Value <0> of MAX_PEND_SLOTS is not a positive integer "
         "between 1 and 2147483646; ignored"},
        {"MAX_INFO_DIRS", "1024", &R::MAX_INFO_DIRS, 1024, 0, ""},
        {"MAX_INFO_DIRS", "1025", &R::MAX_INFO_DIRS, 0, LOG_ERR,
         "{P}Value <1025> of MAX_INFO_DIRS is not a positive integer between 1 and 1024; "
         "ignored"},
        {"MAX_CONCURRENT_JOB_QUERY", "1000", &R::MAX_CONCURRENT_JOB_QUERY, 1000, 0, ""},
        {"MAX_CONCURRENT_JOB_QUERY", "1001", &R::MAX_CONCURRENT_JOB_QUERY, 2147483647, LOG_ERR,
         "{P}Value <1001> of MAX_CONCURRENT_JOB_QUERY is not a positive integer between 1 and "
         "1000; ignored"},
        {"THRESHOLD_JOBS_DISPATCHED_PER_SESSION", "101", &R::THRESHOLD_JOBS_DISPATCHED_PER_SESSION,
         2147483647, LOG_ERR,
         "{P}value <101> of <THRESHOLD_JOBS_DISPATCHED_PER_SESSION> not valid: ignored. Valid "
         "values are between 1 and 100."},
        {"MAX_EVENT_STREAM_FILE_NUMBER", "0", &R::MAX_EVENT_STREAM_FILE_NUMBER, 10, LOG_ERR,
         "{P}Value <0> of MAX_EVENT_STREAM_FILE_NUMBER is not a positive integer between 1 and "
         "2147483646; use the default value 10."},
        {"MAX_JOB_PREEMPT", "0", &R::MAX_JOB_PREEMPT, 2147483647, LOG_WARNING,
         "{P}Value <0> of MAX_JOB_PREEMPT is not a positive integer between 1 and 2147483646; "
         "ignored"},
        {"MAX_JOB_REQUEUE", "0", &R::MAX_JOB_REQUEUE, 2147483647, LOG_WARNING,
         "{P}Value <0> of MAX_JOB_REQUEUE is not a positive integer between  1 and 2147483646; "
         "ignored"},
        {"SPRUN_MAX_TASKS", "0", &R::SPRUN_MAX_TASKS, 0, 0, ""},
        {"SPRUN_MAX_TASKS", "-1", &R::SPRUN_MAX_TASKS, 2147483647, LOG_WARNING,
         "{P}Value <-1> of SPRUN_MAX_TASKS must be an integer greater than or equal to 0 and "
         "less than 2147483647"},
        {"SPRUN_MAX_RUNLIMIT", "3600", &R::SPRUN_MAX_RUNTIME, 3600, 0, ""},
        {"SPRUN_MAX_RUNLIMIT", "x", &R::SPRUN_MAX_RUNTIME, 2147483647, LOG_WARNING,
         "{P}Value <x> of SPRUN_MAX_RUNLIMIT must be an integer greater than or equal to 0 and "
         "less than 2147483647"},
        {"VRX_UPDATE_SUMMARY_INTERVAL", "x", &R::VRX_UPDATE_SUMMARY_INTERVAL, 2147483647,
         LOG_WARNING,
         "{P}Value <x> of VRX_UPDATE_SUMMARY_INTERVAL is not an integer between 0 and "
         "2147483646; ignored"},
        {"QLK_PENDING_REASON_UPDATE_INTERVAL", "-5", &R::QLK_PENDING_REASON_UPDATE_INTERVAL,
         2147483647, LOG_ERR,
         "{P}QLK pending reason update interval <-5> is not within range; ignored"},
        {"QLK_PENDING_REASON_PKG_SIZE", "x", &R::QLK_PENDING_REASON_PKG_SIZE, 2147483647, LOG_ERR,
         "{P}QLK pending reason package size <x> is not within range; ignored"},
        {"QLK_PLUGIN_UPDATE_INTERVAL", "0", &R::QLK_UPDATE_INTERVAL, 0, 0, ""},
        {"QLK_PLUGIN_UPDATE_INTERVAL", "-1", &R::QLK_UPDATE_INTERVAL, 0, LOG_ERR,
         "do_Param: File {F} ending at line {L}: Value <-1> of QLK_PLUGIN_UPDATE_INTERVAL is not "
         "zero or a positive integer."},
        {"MAX_JOB_RESERVED", "x", &R::MAX_JOB_RESERVED, 2147483647, LOG_WARNING,
         "do_Param: File {F} in the Parameters section ending at line {L}: Value <x> for "
         "MAX_JOB_RESERVED is not valid. Ignoring MAX_JOB_RESERVED."},
        {"VYQ_JOB_DISPATCH_RETRY_NUM", "-1", &R::VYQ_JOB_DISPATCH_RETRY_NUM, 5, LOG_WARNING,
         "{P}Value <-1> of VYQ_JOB_DISPATCH_RETRY_NUM must be 0 or a positive integer; setting "
         "to the default value (5)."},
        {"VYQ_JOBVM_RESTORE_DELAY_TIME", "x", &R::VYQ_JOBVM_RESTORE_DELAY_TIME, 0, LOG_WARNING,
         "{P}Value <x> of VYQ_JOBVM_RESTORE_DELAY_TIME must be 0 or a positive integer; setting "
         "to the default value (0)."},
        {"VYQ_TIMEOUT_WAITING_QND_START", "x", &R::VYQ_TIMEOUT_WAITING_QND_START, 1800, LOG_WARNING,
         "{P}Value <x> of VYQ_TIMEOUT_WAITING_QND_START must be 0 or a positive integer; "
         "setting to the default value (1800)."},
        {"SLA_TIMER", "0", &R::SLA_TIMER, 10, LOG_WARNING,
         "{P}invalid value of SLA_TIMER 0, using default 10s"},
        {"QHB_ZAN_TIME2LIVE", "0", &R::QHB_ZAN_TIME2LIVE, -1, LOG_WARNING,
         "{P}invalid value of QHB_ZAN_TIME2LIVE 0"},
        {"QHB_ZAN_READ_TIMEOUT", "x", &R::QHB_ZAN_READ_TIMEOUT, -1, LOG_WARNING,
         "{P}invalid value of QHB_ZAN_READ_TIMEOUT x"},
        {"QHB_ZAN_CONNECT_TIMEOUT", "5", &R::QHB_ZAN_CONNECT_TIMEOUT, 5, 0, ""},
        {"DEFAULT_SLA_VELOCITY", "0", &R::DEFAULT_SLA_VELOCITY, 1, LOG_WARNING,
         "\tdo_Param: File {F} in section Parameters ending at line {L}: invalid value of "
         "DEFAULT_SLA_VELOCITY 0, value must be greater than 0"},
        {"VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS", "0",
         &R::VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS, 2147483647, LOG_ERR,
         "{P}Value <0> of VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS is not a positive integer "
         "between 1 and 2147483646; ignored"},
        {"EVENT_UPDATE_INTERVAL", "1", &R::EVENT_UPDATE_INTERVAL, -1, 0, ""},
        {"EVENT_UPDATE_INTERVAL", "2", &R::EVENT_UPDATE_INTERVAL, 2, 0, ""},
        {"KB_RECV_TIMEOUT", "1", &R::KB_RECV_TIMEOUT, 0, 0, ""},
        {"NO_PREEMPT_INTERVAL", "0", &R::NO_PREEMPT_INTERVAL, 0, 0, ""},
        {"NO_PREEMPT_INTERVAL", "5x", &R::NO_PREEMPT_INTERVAL, -1, LOG_WARNING,
         "{P}Value <5x> of NO_PREEMPT_INTERVAL must be 0 or a positive integer; setting to the "
         "default value (0)."},
        {"MAX_TOTAL_TIME_PREEMPT", "7", &R::MAX_TOTAL_TIME_PREEMPT, 7, 0, ""},
        {"MAX_TOTAL_TIME_PREEMPT", "0", &R::MAX_TOTAL_TIME_PREEMPT, -1, LOG_WARNING,
         "{P}Value <0> of MAX_TOTAL_TIME_PREEMPT must be a positive integer; setting to the "
         "default value (largest allowed integer)."},
    };
    for (const auto &c : cases) {
        const ParamRead r = readOne(c.key, c.value);
        // The member and the text are judged separately: for NO_PREEMPT_INTERVAL = 5x the member
        // must be -1, while the message speaks of 0.
        EXPECT_EQ(r.rec->*c.member, c.expect) << c.key << " = " << c.value;
        checkLog(c, r);
    }
}

// A row of the table for fractional factors, laid out like the integer rows but with a float
// member and a float result.
struct FloatCase {
    const char *key;
    const char *value;
    float R::*member;
    // Compared for exact equality, which works because 0, 0.25, 1, 2.5, -1 and 2147483648 have
    // exact float forms. A value such as 0.1 has none, and its row would depend on how the parser
    // rounds.
    float expect;
    int level;
    const char *message;
};

// 0 passes for RUN_TIME_FACTOR although the message asks for a positive number; a negative value,
// trailing text and 1e10 are refused. What stays after a refusal depends on the keyword:
// 2147483648 for RUN_TIME_FACTOR and WAIT_TIME_FACTOR, -1 for GPU_RUN_TIME_FACTOR.
TEST(DoParamNumbers, PositiveNumbersOnly) {
    const FloatCase cases[] = {
        {"RUN_TIME_FACTOR", "0", &R::RUN_TIME_FACTOR, 0.0f, 0, ""},
        {"RUN_TIME_FACTOR", "2.5", &R::RUN_TIME_FACTOR, 2.5f, 0, ""},
        {"RUN_TIME_FACTOR", "-1", &R::RUN_TIME_FACTOR, 2147483648.0f, LOG_ERR,
         "{P}Value <-1> of RUN_TIME_FACTOR is not a positive number; ignored"},
        {"RUN_TIME_FACTOR", "0.5x", &R::RUN_TIME_FACTOR, 2147483648.0f, LOG_ERR,
         "{P}Value <0.5x> of RUN_TIME_FACTOR is not a positive number; ignored"},
        {"WAIT_TIME_FACTOR", "1e10", &R::WAIT_TIME_FACTOR, 2147483648.0f, LOG_ERR,
         "{P}Value <1e10> of WAIT_TIME_FACTOR is not a positive number; ignored"},
        {"GPU_RUN_TIME_FACTOR", "x", &R::GPU_RUN_TIME_FACTOR, -1.0f, LOG_ERR,
         "{P}Value <x> of GPU_RUN_TIME_FACTOR is not a positive number; ignored"},
        {"FWD_PEND_JOB_FACTOR", "0.25", &R::FWD_PEND_JOB_FACTOR, 0.25f, 0, ""},
        {"COMMITTED_RUN_TIME_FACTOR", "1", &R::COMMITTED_RUN_TIME_FACTOR, 1.0f, 0, ""},
    };
    for (const auto &c : cases) {
        const ParamRead r = readOne(c.key, c.value);
        EXPECT_EQ(r.rec->*c.member, c.expect) << c.key << " = " << c.value;
        checkLog(c, r);
    }
}

// The outer parentheses come off and the two blanks inside stay, so the text is neither split into
// words nor squeezed. Giving the same value to six keywords shows that they treat it alike.
TEST(DoParamTexts, WholeValueIsCopied) {
    const struct {
        const char *key;
        // The field is itself a char pointer, so this is a pointer to a member of type char *.
        char *R::*member;
    } cases[] = {
        {"DEFAULT_QUEUE", &R::DEFAULT_QUEUE},
        {"DEFAULT_HOST_SPEC", &R::DEFAULT_HOST_SPEC},
        {"DEFAULT_APPLICATION", &R::DEFAULT_APPLICATION},
        {"PREEMPTABLE_RESOURCES", &R::PREEMPTABLE_RESOURCES},
        {"SYSTEM_MAPPING_ACCOUNT", &R::SYSTEM_MAPPING_ACCOUNT},
        {"DEFAULT_USER_GROUP", &R::DEFAULT_USER_GROUP},
    };
    for (const auto &c : cases) {
        const ParamRead r = readOne(c.key, "(first  second)");
        // EXPECT_STREQ takes a null pointer as a mismatch, so a member that was not set fails the
        // row and does not crash it. The text belongs to the record, so r has to live until the
        // check is done.
        EXPECT_STREQ(r.rec->*c.member, "first  second") << c.key;
        EXPECT_TRUE(r.log.empty()) << c.key;
        EXPECT_EQ(r.error, 0) << c.key;
    }
}

// There is no member column, because these rows check just the report; the fields are looked at
// together at the end of the test.
struct ObsoleteCase {
    const char *key;
    const char *value;
    int level;
    const char *message;
};

// The values are ones a working keyword could take, such as "y" or "5", and they are reported all
// the same. The messages for ZJQ_MANAGER and JOB_SWITCH2_EVENT point to a replacement and carry no
// file or line.
TEST(DoParamObsolete, ReportedWhateverTheValue) {
    const ObsoleteCase cases[] = {
        {"ZJQ_MANAGER", "admin", LOG_WARNING,
         "do_Param: Ignore ZJQ_MANAGER value <admin>; use MANAGERS  defined in cluster file "
         "instead"},
        {"ENABLE_AUTOADJUST", "y", LOG_ERR,
         "{P}ENABLE_AUTOADJUST is obsolete. This parameter will be ignored."},
        {"AUTOADJUST_AT_NUM_PEND", "5", LOG_ERR,
         "{P}AUTOADJUST_AT_NUM_PEND is obsolete. This parameter will be ignored."},
        {"AUTOADJUST_AT_PERCENT", "5", LOG_ERR,
         "{P}AUTOADJUST_AT_PERCENT is obsolete. This parameter will be ignored."},
        {"USER_ADVANCE_RESERVATION", "y", LOG_ERR,
         "{P}Keyword USER_ADVANCE_RESERVATION is obsoleted; parameter ignored"},
        {"PEND_REASON_MAX_JOBS", "5", LOG_ERR,
         "{P}PEND_REASON_MAX_JOBS is obsolete, ignoring the line"},
        {"PEND_REASON_UPDATEALL_INTERVAL", "5", LOG_ERR,
         "{P}PEND_REASON_UPDATEALL_INTERVAL is obsolete, ignoring the line"},
        {"JOB_SWITCH2_EVENT", "y", LOG_WARNING,
         "do_Param: JOB_SWITCH2_EVENT is obsolete, use JOB_ARRAY_EVENTS_COMBINE instead."},
        {"SCHEDULER_THREADS", "4", LOG_WARNING,
         "{P}SCHEDULER_THREADS is not supported at current platform."},
    };
    for (const auto &c : cases) {
        const ParamRead r = readOne(c.key, c.value);
        // checkLog also requires that the section counts as read, so an obsolete keyword is
        // reported but does not get its section refused.
        checkLog(c, r);
    }
    // What the members hold afterwards.
    const ParamRead r = readParamFile(
        paramSection("ENABLE_AUTOADJUST = y\nAUTOADJUST_AT_NUM_PEND = 5\nAUTOADJUST_AT_PERCENT = "
                     "5\nUSER_ADVANCE_RESERVATION = y\nPEND_REASON_MAX_JOBS = 5\n"
                     "PEND_REASON_UPDATEALL_INTERVAL = 5\nJOB_SWITCH2_EVENT = y\n"
                     "SCHEDULER_THREADS = 4\n"));
    // No field takes over its value: ENABLE_AUTOADJUST = y leaves 0 and AUTOADJUST_AT_NUM_PEND = 5
    // leaves -1. Code that reads these members therefore sees the feature as not configured.
    EXPECT_EQ(r.rec->ENABLE_AUTOADJUST, 0);
    EXPECT_EQ(r.rec->AUTOADJUST_AT_NUM_PEND, -1);
    EXPECT_EQ(r.rec->AUTOADJUST_AT_PERCENT, -1.0f);
    EXPECT_EQ(r.rec->USER_ADVANCE_RESERVATION, 0);
    EXPECT_EQ(r.rec->PEND_REASON_MAX_JOBS, -1);
    EXPECT_EQ(r.rec->PEND_REASON_UPDATEALL_INTERVAL, -1);
    EXPECT_EQ(r.rec->JOB_SWITCH2_EVENT, 0);
    EXPECT_EQ(r.rec->SCHEDULER_THREADS, 0);
    // One message for each of the eight keywords in this section. ZJQ_MANAGER is in the table
    // above but not in this text, so it does not count here.
    EXPECT_EQ(r.log.size(), 8u);
}

}  // namespace
