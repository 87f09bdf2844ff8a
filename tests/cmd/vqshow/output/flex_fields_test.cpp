// Tests of vqshow's custom-column table: its shape and registration, every
// column over a small set of sample jobs, the job fields the columns ask
// for, the GPU syntax check, and the texts of representative columns.
#include "cmd/vqshow/output/flex_fields.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "cmd/vqshow/output/printer_state.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Searches the table by exact, case-sensitive name; a field's name list ends at the first null or
// empty entry or after FLEX_MAX_NAMES. A miss records a test failure and returns null, so callers
// that dereference the result at once depend on the name being in the table.
const flexOutputField *field(const std::string &name) {
    for (const flexOutputField &f : flexOutputFields)
        for (int i = 0; i < FLEX_MAX_NAMES && f.names[i] != nullptr && f.names[i][0] != '\0'; ++i)
            if (name == f.names[i])
                return &f;
    ADD_FAILURE() << "no column " << name;
    return nullptr;
}

// The keys the setters of the named columns mark together.
std::set<int> keysOf(std::initializer_list<const char *> names) {
    // The flags start at zero and are shared by the named columns, so the result is the union of
    // their keys. With max_mem and avg_mem, for instance, keys 1 and 17 appear once in the set
    // however many setters mark them.
    int flags[FLEX_FIELD_KEYS] = {};
    for (const char *name : names)
        if (const flexOutputField *f = field(name))
            f->setRequestField(flags);
    std::set<int> keys;
    for (int k = 0; k < FLEX_FIELD_KEYS; ++k)
        if (flags[k])
            keys.insert(k);
    return keys;
}

// The members are public because the case lambdas of RepresentativeValues reach them through a
// FlexFieldsTest reference. Code in a class derived from the fixture could not use protected
// members through a reference to the base type.
class FlexFieldsTest : public ::testing::Test {
  public:
    void SetUp() override {
        // A changed TZ takes effect for the local time functions through tzset, and the expected
        // time texts are written in UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        // Display options and printer state are global to the process, so they are put back to
        // known values before each test. A cpuFactorArg of -1 stands for no normalisation;
        // RowTextsAreTheFormattersTexts also tries 2.0.
        setDisplay(&DisplayOptions::hmsFlag, 0);
        setDisplay(&DisplayOptions::limits64Flag, 0);
        setDisplay(&DisplayOptions::cpuFactorArg, -1);
        setDisplay(&DisplayOptions::trackEligiblePendInfo, 0);
        printerState().jobQueryClusterName = nullptr;
        job = blankJob();
    }
    void TearDown() override {
        // Passing null to setParam frees the copied value and leaves the parameter absent, so a
        // test may end with one of these three still set.
        for (int row : {BT_ZJQ_SHORT_HOSTLIST, BT_ZJQ_GPU_NEW_SYNTAX, BT_ZJQ_UNIT_FOR_JOBS_DISPLAY})
            setParam(row, nullptr);
        // Frees the extension lists through extras alone. The records returned by samples() are
        // shallow copies that share the same list, and freeing those as well would release it
        // twice.
        for (jobInfoRec &j : extras) freeIdValueList(&j.submit.submitExt);
        freeIdValueList(&job.submit.submitExt);
    }
    // The deque keeps earlier strings where they are while it grows, so the pointers put into job
    // records remain valid until the fixture is destroyed.
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    // Builds a char ** array the fixture owns. The inner vector is complete before its data() is
    // taken, and the outer deque does not move it later. The array has no null at its end, so the
    // caller must set the matching count, such as numExHosts.
    char **list(std::initializer_list<const char *> names) {
        lists.emplace_back();
        for (const char *n : names) lists.back().push_back(text(n));
        return lists.back().data();
    }
    // A job with nothing set beyond its ID. Zero would be a real value in some members, so these
    // get -1: with srcJobId at -1 the srcjobid column falls back to the job's own ID, 123, and
    // with dstJobId at -1 the dstjobid column stays empty.
    static jobInfoRec blankJob() {
        jobInfoRec j{};
        initSubmitJobReq(&j.submit);
        j.jobId = 123;
        j.srcJobId = -1;
        j.dstJobId = -1;
        j.exitInfo = -1;
        j.idleFactor = -1;
        return j;
    }
    // A column of the field as the bare name gives it: no width, no unit.
    static flexOutputColumn plainColumn(const flexOutputField *f) {
        // Value initialisation leaves the width at 0 and the unit unset; only the members a
        // formatter could need beyond that are filled in.
        flexOutputColumn column{};
        column.fill = '-';
        column.separator = ' ';
        column.field = f;
        return column;
    }
    // The cell of a column for a job, retried once with the size asked for;
    // without a column, that of plainColumn.
    static std::string value(const flexOutputField *f, const jobInfoRec &j, int size = 4096,
                             const flexOutputColumn *column = nullptr) {
        // Declared outside the if so that column still points to a living object when the
        // formatter runs.
        const flexOutputColumn plain = plainColumn(f);
        if (column == nullptr)
            column = &plain;
        // Zero filled, so the buffer reads as a terminated string even if the formatter fails
        // without writing, and the failure message below can print it.
        std::vector<char> buf(static_cast<size_t>(size), '\0');
        int rc = f->getValue(&j, column, buf.data(), size);
        // A result of at least size is a request for that many bytes. The buffer is enlarged to
        // exactly that and the formatter called once more; the second result has to be below the
        // new size, so a column that asks again fails the test. The pids column, for example, asks
        // for 34 when given 20 bytes and returns 0 when given 34.
        if (rc >= size) {
            buf.assign(static_cast<size_t>(rc), '\0');
            size = rc;
            rc = f->getValue(&j, column, buf.data(), size);
        }
        EXPECT_GE(rc, 0) << f->names[0] << ": " << buf.data();
        EXPECT_LT(rc, size) << f->names[0];
        EXPECT_LT(std::strlen(buf.data()), static_cast<size_t>(size)) << f->names[0];
        return buf.data();
    }
    // Formats the fixture's own job. The text "<no column>" avoids a null dereference after
    // field() has already recorded the failure.
    std::string value(const char *name) {
        const flexOutputField *f = field(name);
        return f != nullptr ? value(f, job) : "<no column>";
    }

    // A sample of varied jobs: pending, running on three slots, a finished
    // array element with most members set, and a blank record.
    std::vector<jobInfoRec> samples() {
        // The order of the records matters: RowTextsAreTheFormattersTexts takes the finished job
        // by its index, 2. The records point into the fixture's strings and lists and must not be
        // used after it is gone.
        std::vector<jobInfoRec> out;
        jobInfoRec pend = blankJob();
        pend.status = JOB_STAT_PEND;
        pend.user = text("zqvnosuchuser");
        pend.submit.queue = text("normal");
        pend.submit.jobName = text("sleep");
        pend.submitTime = T0;
        pend.pendTime = 900;
        pend.ineligiblePendTime = 100;
        out.push_back(pend);

        jobInfoRec run = blankJob();
        run.status = JOB_STAT_RUN;
        run.user = text("zqvnosuchuser");
        // One entry per slot, so host a is named twice; the short host list turns such a run into
        // "2*a".
        run.exHosts = list({"a", "a", "b"});
        run.numExHosts = 3;
        run.startTime = T0;
        run.runTime = 100;
        run.submit.runtimeEstimation = 3600;
        run.submit.rLimits[ZQV_RLIMIT_RUN] = 7200;
        run.runRusage.mem = 3072;
        run.runRusage.swap = 512;
        run.runRusage.utime = 10;
        run.runRusage.stime = 3;
        run.cpuTime = 13;
        run.idleFactor = 0.5f;
        out.push_back(run);

        jobInfoRec done = blankJob();
        // Packs element 3 of array 77, which lets the job name arr[1-10] be shown as arr[3].
        packJobId64(&done.jobId, 77, 3);
        done.status = JOB_STAT_EXIT;
        // In wait-status form the exit code sits in the high byte, so 0x100 means exit code 1.
        done.exitStatus = 0x100;
        done.exitInfo = 5;
        done.exceptMask = 0x82;
        done.submit.jobName = text("arr[1-10]");
        done.submit.options = 0x10 | 0x20 | 0x8 | 0x20000 | 0x4000000;
        done.submit.options2 = 0x2000 | 0x4000;
        done.submit.options3 = 0x80000;
        done.submit.options4 = 0x200 | 0x10000 | 0x2000000 | 0x4000000;
        done.submit.inFile = text("in.%J");
        done.submit.outFile = text("out.%J.%I");
        done.submit.errFile = text("err");
        done.submit.warningAction = text("URG");
        done.submit.warningTimePeriod = 120;
        done.submit.networkReq = text("type=sn_all");
        done.submit.askedHosts = list({"h1", "h2"});
        done.submit.numAskedHosts = 2;
        done.submit.numProcessors = 2;
        done.submit.maxNumProcessors = 4;
        done.submit.rLimits[ZQV_RLIMIT_CORE] = 1024;
        done.submit.rLimits[ZQV_RLIMIT_RSS] = 4096;
        done.submit.rLimits[ZQV_RLIMIT_SWAP] = 4096;
        done.submit.rLimits[ZQV_RLIMIT_STACK] = 4096;
        done.submit.rLimits[ZQV_RLIMIT_FSIZE] = 100;
        done.submit.rLimits[ZQV_RLIMIT_PROCESS] = 8;
        done.submit.rLimits[ZQV_RLIMIT_RUN] = 600;
        done.submit.beginTime = T0;
        done.submit.termTime = T0 + 10;
        // The pairs must be added before the record is copied below: the copies then share the
        // finished list, and none of them holds an outdated pointer to it.
        addIdValuePair(&done.submit.submitExt, 1030, "60");
        addIdValuePair(&done.submit.submitExt, 1031, "70");
        addIdValuePair(&done.submit.submitExt, 1032, "600");
        addIdValuePair(&done.submit.submitExt, 1033, "700");
        addIdValuePair(&done.submit.submitExt, 1060, "esub1");
        addIdValuePair(&done.submit.submitExt, 1098, "k8s-value");
        done.exHosts = list({"hostx"});
        done.numExHosts = 1;
        done.allocSlots = list({"hostx", "hostx"});
        done.numAllocSlots = 2;
        done.startTime = T0;
        done.endTime = T0 + 500;
        done.runTime = 500;
        done.cpuTime = 480.5f;
        done.maxMem = 2048;
        done.avgMem = 1024;
        done.fwdCluster = text("far");
        done.forwardTime = T0;
        done.srcCluster = text("near");
        done.srcJobId = 55;
        done.dstJobId = 66;
        done.hostFile = text("/tmp/hosts");
        done.subCwdPath = text("proj/a");
        done.ext.flag = 1;
        done.ext.futureAlloc.allocStartTime = T0;
        done.ext.numReqSlot = 4;
        done.runRusage.nthreads = 6;
        // This copy is the one TearDown frees. The record added to out shares the same extension
        // list without owning it.
        extras.push_back(done);  // owns the extension list
        out.push_back(done);

        // A record with almost nothing set checks that the columns cope with null texts, null
        // lists and zero counts.
        out.push_back(blankJob());
        return out;
    }

    jobInfoRec job{};
    std::deque<std::string> texts;
    std::deque<std::vector<char *>> lists;
    std::vector<jobInfoRec> extras;
};

TEST_F(FlexFieldsTest, TableHoldsEveryColumnOnceAndRegisters) {
    // Both sets gather over the whole table, so a name used by two different columns is caught as
    // well as one repeated within a column.
    std::set<int> ids;
    std::set<std::string> names;
    for (const flexOutputField &f : flexOutputFields) {
        ASSERT_NE(f.names[0], nullptr);
        ids.insert(f.fieldId);
        EXPECT_NE(f.setRequestField, nullptr) << f.names[0];
        EXPECT_NE(f.getValue, nullptr) << f.names[0];
        EXPECT_GE(f.width, 1) << f.names[0];
        EXPECT_LE(f.width, FLEX_MAX_WIDTH) << f.names[0];
        // Only job_name brings its own print function; for any other column a non-null pointer
        // here is a failure.
        EXPECT_EQ(f.printValue != nullptr, std::strcmp(f.names[0], "job_name") == 0) << f.names[0];
        for (int i = 0; i < FLEX_MAX_NAMES && f.names[i] != nullptr && f.names[i][0]; ++i) {
            EXPECT_TRUE(names.insert(f.names[i]).second) << "twice: " << f.names[i];
            for (const char *p = f.names[i]; *p; ++p)
                EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*p))) << f.names[i];
        }
        // The header slot must be empty in the table as written, since it is not one of the
        // column's names.
        EXPECT_EQ(f.names[FLEX_HEADER_SLOT], nullptr) << f.names[0];
    }
    // The three checks work together: as many distinct IDs as there are fields, the smallest 0 and
    // the largest FLEX_FIELD_COUNT - 1, leave no room for a gap. The order of the IDs within the
    // table is not checked.
    EXPECT_EQ(ids.size(), static_cast<size_t>(FLEX_FIELD_COUNT));
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), FLEX_FIELD_COUNT - 1);
    EXPECT_EQ(field("%complete")->fieldId, 31);
    EXPECT_EQ(field("cont_name")->fieldId, 115);

    // Registration reports its refusals on standard error, so an empty capture shows that the real
    // table passes without a message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(initFlexibleOutput(flexOutputFields, FLEX_FIELD_COUNT), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Has no expected texts of its own in the first loop; the checks inside value() do the work: no
// negative result, at most one request for more room, and a text that fits its buffer.
TEST_F(FlexFieldsTest, EveryColumnFormatsEverySampleJob) {
    const std::vector<jobInfoRec> jobs = samples();
    for (int hms : {0, 1}) {
        setDisplay(&DisplayOptions::hmsFlag, hms);
        for (const jobInfoRec &j : jobs)
            for (const flexOutputField &f : flexOutputFields) value(&f, j);
    }
    // A small buffer makes a column either ask for room or cut its text.
    for (const jobInfoRec &j : jobs) {
        for (const flexOutputField &f : flexOutputFields) {
            // Four bytes hold three characters and the terminator. A longer text must be cut to
            // that, or the column must ask for room and leave a terminated string behind; the
            // empty initial text covers a formatter that asks before it writes.
            char small[4] = "";
            const flexOutputColumn column = plainColumn(&f);
            const int rc = f.getValue(&j, &column, small, sizeof small);
            EXPECT_GE(rc, 0) << f.names[0];
            EXPECT_LT(std::strlen(small), sizeof small) << f.names[0];
        }
    }
}

// The row takes a flagged column's result as its text's length without
// measuring the text: whenever the text fits, the two must agree (also
// with the HMS display, a short host list and buffers that only just hold
// the text or cut it).
TEST_F(FlexFieldsTest, ColumnsThatReturnTheirLengthDo) {
    std::vector<jobInfoRec> jobs = samples();
    // Adds the shapes the samples lack: a long user name, brackets in the name of a job that is no
    // array element, an empty queue and an empty first host.
    jobInfoRec wide = blankJob();
    wide.status = JOB_STAT_RUN;
    wide.user = text(std::string(40, 'u'));
    wide.submit.jobName = text("name[with]bracket");
    wide.submit.queue = text("");
    wide.exHosts = list({"", "b", "b", "c"});
    wide.numExHosts = 4;
    wide.submitTime = T0 + 3599;
    jobs.push_back(wide);
    // Counts the flagged columns met, so that the test cannot pass merely because no column
    // carries the flag.
    int flagged = 0;
    for (const char *shortList : {static_cast<const char *>(nullptr), "1"}) {
        setParam(BT_ZJQ_SHORT_HOSTLIST, shortList);
        for (int hms : {0, 1}) {
            setDisplay(&DisplayOptions::hmsFlag, hms);
            for (const jobInfoRec &j : jobs) {
                for (const flexOutputField &f : flexOutputFields) {
                    if (!f.returnsLength)
                        continue;
                    ++flagged;
                    const std::size_t whole = value(&f, j).size();
                    // For a text such as "123" the sizes are 4096, 4, 3 and 1: ample, exactly
                    // enough with the terminator, one byte short, and room for the terminator
                    // alone. An empty text makes whole 0, and that size is skipped because there
                    // would be no buffer.
                    for (std::size_t size : {std::size_t{4096}, whole + 1, whole, std::size_t{1}}) {
                        if (size == 0)
                            continue;
                        // Filled with x instead of zeros, so a formatter that forgets the
                        // terminator cannot be rescued by a zero that was already there.
                        std::vector<char> buf(size, 'x');
                        const flexOutputColumn column = plainColumn(&f);
                        const int rc = f.getValue(&j, &column, buf.data(), static_cast<int>(size));
                        // A result of size or more is a request for room, not a length, so there
                        // is nothing to compare.
                        if (rc >= 0 && static_cast<std::size_t>(rc) < size) {
                            EXPECT_EQ(static_cast<std::size_t>(rc), std::strlen(buf.data()))
                                << f.names[0] << " in " << size << " bytes";
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(flagged, 0);
}

// The printers copy a held text in place of the formatter's: wherever a
// column holds one, it is the formatter's text with its length (array
// elements with a bracket in their name, cluster suffixes of the submission
// host in the extra-large cluster mode, missing texts).
TEST_F(FlexFieldsTest, HeldTextsAreTheFormattersTexts) {
    std::vector<jobInfoRec> jobs = samples();
    jobInfoRec full = blankJob();
    full.status = JOB_STAT_DONE;
    full.user = text("zqvnosuchuser2");
    full.fromHost = text("subhost@far");
    full.chargedSAAP = text("/saap/a");
    full.submit.jobName = text("plain[3]");  // no element: shown as it is
    // Runs over pointers to members to give the same text to thirteen members of the submission.
    // Its quotes and slashes would reveal a formatter that alters characters which the held text
    // leaves alone.
    for (char *submitJobReq::*member :
         {&submitJobReq::queue, &submitJobReq::jobDescription, &submitJobReq::projectName,
          &submitJobReq::app, &submitJobReq::sla, &submitJobReq::userGroup, &submitJobReq::jobGroup,
          &submitJobReq::dependCond, &submitJobReq::rsvId, &submitJobReq::command,
          &submitJobReq::preExecCmd, &submitJobReq::postExecCmd, &submitJobReq::licenseProject})
        full.submit.*member = text("text \"with\" /quotes/");
    jobs.push_back(full);
    jobInfoRec element = full;
    // Now the job is element 4 of array 9, but its name has no bracket to replace.
    packJobId64(&element.jobId, 9, 4);
    element.submit.jobName = text("noBracket");
    element.fromHost = text("other@near");
    jobs.push_back(element);
    int held = 0;
    // The cluster mode is global and SetUp does not touch it, so it is put back to 0 after the
    // loops.
    for (int largeCluster : {0, 1}) {
        setLargeClusterMode(largeCluster);
        // Works on a copy, so a member changed during one round does not carry over into the next;
        // the texts behind the pointers are still shared.
        for (jobInfoRec j : jobs) {
            for (const flexOutputField &f : flexOutputFields) {
                if (f.valueText == nullptr)
                    continue;
                // An arbitrary start value: a column that returns a text without setting the
                // length fails the comparisons below.
                std::size_t n = 12345;
                const char *t = f.valueText(&j, &n);
                const std::string written = value(&f, j);
                // Holding no text is accepted for job_name alone, and just when the formatter's
                // result contains a bracket, as with arr[3], which has to be composed and so
                // exists nowhere in the record.
                if (t == nullptr) {
                    EXPECT_STREQ(f.names[0], "job_name");
                    EXPECT_NE(written.find('['), std::string::npos);
                    continue;
                }
                ++held;
                // Two comparisons are needed: the first covers n characters of the held text, the
                // second makes sure that n reaches exactly to its terminator.
                EXPECT_EQ(std::string(t, n), written) << f.names[0];
                EXPECT_EQ(std::strlen(t), n) << f.names[0];
            }
        }
    }
    setLargeClusterMode(0);
    EXPECT_GT(held, 0);
}

// The printers write a row text in place of the formatter's: wherever a
// column gives one it is the formatter's text, and where it gives none the
// formatter still writes the text (short host lists, an empty first host,
// host lists and texts longer than the room, CPU times with a figure, the
// -N normalisation, cluster suffixes in the extra-large cluster mode).
TEST_F(FlexFieldsTest, RowTextsAreTheFormattersTexts) {
    std::vector<jobInfoRec> jobs = samples();
    // Sits on both sides of the limit: the user name is one character longer than the room and has
    // to be left to the formatter, while the queue name fills the room exactly.
    jobInfoRec wide = blankJob();
    wide.status = JOB_STAT_RUN;
    wide.user = text(std::string(FLEX_ROW_TEXT_ROOM + 1, 'u'));
    wide.fromHost = text("subhost@far");
    wide.submit.queue = text(std::string(FLEX_ROW_TEXT_ROOM, 'q'));
    wide.submit.jobName = text("name[with]bracket");
    wide.exHosts = list({"", "b", "b", "c"});
    wide.numExHosts = 4;
    jobs.push_back(wide);
    jobInfoRec many = wide;
    packJobId64(&many.jobId, 2147483647, 0);
    const std::string host(FLEX_ROW_TEXT_ROOM / 4, 'h');
    // Four hosts of a quarter of the room, together with the two short ones, are too long for a
    // full list. The short host list folds the four into one entry with a count, so the same job
    // exercises both outcomes of exec_host.
    many.exHosts = list({"one@far", host.c_str(), host.c_str(), host.c_str(), host.c_str(), "x"});
    many.numExHosts = 6;
    jobs.push_back(many);
    jobInfoRec fits = many;
    packJobId64(&fits.jobId, -5, 0);
    // The temporary string of 61 characters lives until the end of this statement, which is long
    // enough because list() copies the characters.
    fits.exHosts = list({host.c_str(), host.c_str(), host.c_str(), std::string(61, 'f').c_str()});
    fits.numExHosts = 4;
    jobs.push_back(fits);
    // Index 2 is the finished array element of samples(). Its extension list is shared, not
    // copied, so it still has one owner, in extras.
    jobInfoRec finished = jobs[2];
    finished.status = JOB_STAT_DONE;
    finished.exHosts = list({"node1@c1", "node2@c1"});
    finished.numExHosts = 2;
    jobs.push_back(finished);
    // The same job again without CPU time. The pair of records makes cpu_used take both ways: with
    // a figure the formatter writes it, without one the row text does.
    finished.cpuTime = 0;
    finished.runRusage.utime = 0;
    finished.runRusage.stime = 0;
    jobs.push_back(finished);

    // The names of the columns that gave a row text and of those that left
    // it to the formatter.
    std::set<std::string> written;
    std::set<std::string> formatted;
    for (const char *shortList : {static_cast<const char *>(nullptr), "1"}) {
        setParam(BT_ZJQ_SHORT_HOSTLIST, shortList);
        for (int largeCluster : {0, 1}) {
            setLargeClusterMode(largeCluster);
            for (double factor : {-1.0, 2.0}) {
                setDisplay(&DisplayOptions::cpuFactorArg, factor);
                for (jobInfoRec j : jobs) {
                    for (const flexOutputField &f : flexOutputFields) {
                        if (f.rowText == nullptr)
                            continue;
                        SCOPED_TRACE(f.names[0]);
                        // One byte more than the room, filled with a marker value. If that last
                        // byte has changed, the column wrote beyond the space it was promised.
                        std::vector<char> out(FLEX_ROW_TEXT_ROOM + 1, '\x7f');
                        const std::size_t n = f.rowText(&j, out.data());
                        EXPECT_EQ(out[FLEX_ROW_TEXT_ROOM], '\x7f');
                        const std::string text = value(&f, j);
                        // This result says that the column left the text to the formatter, so the
                        // contents of out mean nothing and are not compared.
                        if (n == FLEX_NO_ROW_TEXT) {
                            formatted.insert(f.names[0]);
                            continue;
                        }
                        written.insert(f.names[0]);
                        // Has to stop the test rather than just record a failure, because n is
                        // used next to read from out.
                        ASSERT_LE(n, FLEX_ROW_TEXT_ROOM);
                        // Built from n characters, since a row text is not required to end with a
                        // terminator.
                        EXPECT_EQ(std::string(out.data(), n), text);
                    }
                }
            }
        }
    }
    setLargeClusterMode(0);
    // Without these name checks the test could pass with every column declining. The names
    // exec_host, cpu_used and user occur in both lists, so both of their paths must have been
    // taken; job_name is required on the formatter's side for its bracketed names.
    for (const char *name : {"jobid", "exec_host", "cpu_used", "user", "queue", "from_host"})
        EXPECT_TRUE(written.count(name)) << name;
    for (const char *name : {"exec_host", "cpu_used", "user", "job_name"})
        EXPECT_TRUE(formatted.count(name)) << name;
}

TEST_F(FlexFieldsTest, SettersMarkTheKeysTheColumnsNeed) {
    // The sets are compared in full, so a superfluous key fails as well as a missing one. Some
    // columns build on others: hrusage has the keys of exec_host plus 33 and 91, finish_time those
    // of time_left plus 22 and 62, and energy those of exec_host and finish_time plus 21, 44 and
    // 74.
    struct Case {
        std::vector<const char *> columns;
        std::set<int> keys;
    } cases[] = {
        {{"jobid", "stat", "user", "mem"}, {0, 1, 2, 6, 10, 16, 39, 58}},
        {{"exec_host"}, {1, 4, 5, 6, 10, 11, 16, 39}},
        {{"hrusage"}, {1, 4, 5, 6, 10, 11, 16, 33, 39, 91}},
        {{"time_left"}, {1, 4, 5, 32, 55, 56, 57, 98}},
        {{"finish_time"}, {1, 4, 5, 22, 32, 55, 56, 57, 62, 98}},
        {{"energy"}, {1, 4, 5, 6, 10, 11, 16, 21, 22, 32, 39, 44, 55, 56, 57, 62, 74, 98}},
        {{"hvfsio"}, {1, 3, 6, 10, 16, 39}},
        {{"max_mem", "avg_mem"}, {1, 17, 99, 100}},
        {{"pend_time"}, {1, 3, 22, 62, 73, 77}},
        {{"kill_reason", "resume_issue_host"}, {95}},
        {{"longjobid"}, {0}},
    };
    for (const Case &c : cases) {
        int flags[FLEX_FIELD_KEYS] = {};
        for (const char *name : c.columns) field(name)->setRequestField(flags);
        std::set<int> keys;
        for (int k = 0; k < FLEX_FIELD_KEYS; ++k)
            if (flags[k])
                keys.insert(k);
        EXPECT_EQ(keys, c.keys) << c.columns[0];
    }
    // No column asks for key 65 or for the keys the command sets itself.
    int flags[FLEX_FIELD_KEYS] = {};
    // Gathers the keys of the whole table in one array, apart from the columns with IDs 100 to
    // 103, about which the check below therefore says nothing.
    for (const flexOutputField &f : flexOutputFields)
        if (f.fieldId < 100 || f.fieldId > 103)
            f.setRequestField(flags);
    for (int k : {9, 20, 65, 81}) EXPECT_EQ(flags[k], 0) << k;
}

TEST_F(FlexFieldsTest, ThirtyTwoBitLimitsWhenAskedAtStartUp) {
    // The setters consult this option when they run, so it must be set before keysOf. Without it
    // max_mem and avg_mem together ask for 99 and 100; with it max_mem asks for 40 and avg_mem for
    // 14.
    setDisplay(&DisplayOptions::limits64Flag, 1);
    EXPECT_EQ(keysOf({"max_mem"}), (std::set<int>{1, 17, 40}));
    EXPECT_EQ(keysOf({"avg_mem"}), (std::set<int>{1, 14, 17}));
    EXPECT_EQ(keysOf({"memlimit"}), (std::set<int>{55}));
    EXPECT_EQ(keysOf({"runtimelimit"}), (std::set<int>{1, 4, 5, 32, 55, 90}));
}

TEST_F(FlexFieldsTest, GpuColumnsNeedTheExtendedSyntax) {
    // An absent parameter is accepted just like EXTEND; it is another value, here "Y", that the
    // setter refuses.
    EXPECT_EQ(keysOf({"gpu_num"}), (std::set<int>{94}));
    setParam(BT_ZJQ_GPU_NEW_SYNTAX, "EXTEND");
    EXPECT_EQ(keysOf({"j_exclusive"}), (std::set<int>{94, 97}));
    setParam(BT_ZJQ_GPU_NEW_SYNTAX, "Y");
    for (const char *name : {"gpu_num", "j_exclusive", "gmode", "galloc"}) {
        const flexOutputField *f = field(name);
        const std::string canonical = f->names[0];
        int flags[FLEX_FIELD_KEYS] = {};
        // The refusal ends the process, so it runs in a child process and the test itself goes on.
        // The pattern is anchored at both ends and must match the whole error output. It is built
        // from the column's first name, which the message uses even when the column was found by
        // another name.
        EXPECT_EXIT(f->setRequestField(flags), testing::ExitedWithCode(255),
                    "^vqshow: You can use the -o option with " + canonical +
                        " only when the ZJQ_GPU_NEW_SYNTAX parameter is extend\\.\n$");
    }
}

TEST_F(FlexFieldsTest, RepresentativeValues) {
    // Setup receives the fixture for its text() and list() helpers and the job to change. It runs
    // after the reset in the loop below, so a case states just what differs from a blank job.
    struct Case {
        const char *column;
        std::function<void(FlexFieldsTest &, jobInfoRec &)> setup;
        const char *expected;
    } cases[] = {
        {"jobid", [](auto &, auto &j) { j.jobId = -1; }, "-1"},
        {"jobindex", [](auto &, auto &j) { j.jobId = -1; }, "0"},
        {"longjobid", [](auto &, auto &j) { j.jobId = -1; }, "-1"},
        {"id", [](auto &, auto &j) { packJobId64(&j.jobId, 77, 3); }, "77"},
        // The words of the ID as unpackJobId64 reads them: a low word above
        // the largest int, the top bit of the high word dropped.
        {"jobid", [](auto &, auto &j) { j.jobId = 0x0000000AFFFFFFFELL; }, "-2"},
        {"jobindex",
         [](auto &, auto &j) { j.jobId = static_cast<std::int64_t>(0x8000000500000009ULL); }, "5"},
        {"jobindex", [](auto &, auto &j) { j.jobId = 0x7FFFFFFF00000001LL; }, "2147483647"},
        {"name",
         [](auto &t, auto &j) {
             packJobId64(&j.jobId, 77, 3);
             j.submit.jobName = t.text("arr[1-10]");
         },
         "arr[3]"},
        {"job_name", [](auto &t, auto &j) { j.submit.jobName = t.text("plain"); }, "plain"},
        {"exception_status", [](auto &, auto &j) { j.exceptMask = 0x82; }, "overrun idle"},
        {"except_stat", [](auto &, auto &j) { j.exceptMask = 0x1; }, ""},
        {"exit_code",
         [](auto &, auto &j) {
             j.status = JOB_STAT_EXIT;
             j.exitStatus = 0x100;
         },
         "1"},
        {"exit_code",
         [](auto &, auto &j) {
             // The low bits of the wait status carry the signal, so 0xF is shown as 15, while
             // 0x100 above gives code 1.
             j.status = JOB_STAT_EXIT;
             j.exitStatus = 0xF;
         },
         "15"},
        {"exit_code",
         [](auto &, auto &j) {
             // The same status as in the first exit_code case, but a job that is done leaves the
             // column empty.
             j.status = JOB_STAT_DONE;
             j.exitStatus = 0x100;
         },
         ""},
        {"xvet", [](auto &, auto &) {}, "-"},
        {"image", [](auto &, auto &) {}, "-"},
        {"cont_name", [](auto &, auto &) {}, "-"},
        {"kill_reason", [](auto &, auto &) {}, ""},
        {"aps",
         [](auto &, auto &j) {
             // A value beyond what the column can show gives the words "> max" instead of a
             // number.
             j.status = JOB_STAT_PEND;
             j.apsValue = 3e9f;
         },
         "> max"},
        {"aps",
         [](auto &, auto &j) {
             // A factor set by an administrator is shown in parentheses with two decimals, in
             // place of the computed value.
             j.status = JOB_STAT_PEND;
             j.apsAdminFactor = 12.5f;
         },
         "(12.50)"},
        {"source_cluster", [](auto &, auto &) { printerState().jobQueryClusterName = "clusterA"; },
         "clusterA"},
        {"srcluster", [](auto &t, auto &j) { j.srcCluster = t.text("near"); }, "near"},
        {"srcjobid", [](auto &, auto &) {}, "123"},
        {"dstjobid", [](auto &, auto &) {}, ""},
        {"pendstate", [](auto &, auto &j) { j.pendState = 1; }, ""},
        {"pendstate",
         [](auto &, auto &j) {
             // Without this option the column stays empty even with pendState at 1, which the case
             // before this one checks.
             setDisplay(&DisplayOptions::trackEligiblePendInfo, 1);
             j.pendState = 1;
         },
         "IPEND"},
        {"ipendtime", [](auto &, auto &j) { j.ineligiblePendTime = 5; }, ""},
        {"ependtime",
         [](auto &, auto &j) {
             setDisplay(&DisplayOptions::trackEligiblePendInfo, 1);
             // The eligible time is the total less the ineligible part: 900 - 100 = 800.
             j.pendTime = 900;
             j.ineligiblePendTime = 100;
         },
         "800"},
        {"plimit_remain",
         [](auto &, auto &j) {
             // The limit of 600 less the 900 seconds already pending gives -300; an exceeded limit
             // stays negative and is not raised to 0.
             addIdValuePair(&j.submit.submitExt, 1032, "600");
             j.pendTime = 900;
         },
         "-300"},
        {"run_time", [](auto &, auto &j) { j.runTime = -5; }, "0 second(s)"},
        {"warn_time",
         [](auto &, auto &j) {
             // The bit in options2 accompanies the period. The 150 seconds are shown as 2 whole
             // minutes, the remainder being dropped.
             j.submit.options2 = 0x2000;
             j.submit.warningTimePeriod = 150;
         },
         "2 minute(s)"},
        {"resize_cmd", [](auto &, auto &j) { j.submit.options3 = 0x80000; }, "<NULL>"},
        {"immed_orph_term", [](auto &, auto &j) { j.submit.options = 0x20000; }, "N"},
        {"interactive", [](auto &, auto &) {}, "N"},
        {"exclusive", [](auto &t, auto &j) { j.effectiveResReq = t.text("cu[excl]"); }, "Y"},
        {"ask_hosts",
         [](auto &t, auto &j) {
             j.submit.askedHosts = t.list({"h1", "h2"});
             j.submit.numAskedHosts = 2;
         },
         "h1 h2"},
        {"filelimit", [](auto &, auto &j) { j.submit.rLimits64[ZQV_RLIMIT_FSIZE] = 99; }, "99 K"},
        {"min_req_proc", [](auto &, auto &j) { j.submit.numProcessors = 2; }, ""},
        {"exec_host",
         [](auto &t, auto &j) {
             // Groups equal neighbours with their count, so a, a, b becomes "2*a:1*b".
             setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
             j.status = JOB_STAT_RUN;
             j.exHosts = t.list({"a", "a", "b"});
             j.numExHosts = 3;
         },
         "2*a:1*b"},
        {"nalloc_slot", [](auto &, auto &) {}, "0"},
        {"plan_start_time",
         [](auto &, auto &j) {
             j.ext.flag = 1;
             j.ext.futureAlloc.allocStartTime = T0;
         },
         "Tue Dec 15 10:00:00 2026"},
        {"submit_time", [](auto &, auto &j) { j.submitTime = T0; }, "Dec 15 10:00"},
        {"submit_time", [](auto &, auto &) {}, ""},
    };
    for (const Case &c : cases) {
        setDisplay(&DisplayOptions::trackEligiblePendInfo, 0);
        printerState().jobQueryClusterName = nullptr;
        setParam(BT_ZJQ_SHORT_HOSTLIST, nullptr);
        // Has to come before the record is replaced: blankJob() starts with an empty extension
        // list, and the pointer to the old one would be lost. The settings above are reset for the
        // same reason of independence, since a setup may change them for its own case.
        freeIdValueList(&job.submit.submitExt);
        job = blankJob();
        c.setup(*this, job);
        EXPECT_EQ(value(c.column), c.expected) << c.column;
    }
}

TEST_F(FlexFieldsTest, HmsDisplayTurnsTimeColumnsIntoHoursMinutesSeconds) {
    job.status = JOB_STAT_RUN;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, hence 01:02:05.
    job.runTime = 3725;
    job.pendTime = 100;
    job.runRusage.utime = 61;
    job.submit.options2 = 0x2000;
    // Shows what the plain display drops: 150 seconds are "2 minute(s)" there but 00:02:30 here.
    job.submit.warningTimePeriod = 150;
    const char *columns[] = {"run_time", "pend_time", "ru_utime", "warn_time"};
    const std::vector<std::string> plain = {"3725 second(s)", "100", "61", "2 minute(s)"};
    const std::vector<std::string> hms = {"01:02:05", "00:01:40", "00:01:01", "00:02:30"};
    for (int on : {0, 1}) {
        setDisplay(&DisplayOptions::hmsFlag, on);
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(value(columns[i]), on ? hms[i] : plain[i]) << columns[i];
    }
}

TEST_F(FlexFieldsTest, PidsAskForRoomBeforeWriting) {
    pidInfoEnt pids[3] = {{101, 1, 1, 0}, {102, 1, 1, 0}, {103, 1, 1, 0}};
    job.runRusage.pidInfo = pids;
    job.runRusage.npids = 3;
    const flexOutputField *f = field("pids");
    const flexOutputColumn column = plainColumn(f);
    char small[20] = "untouched";
    // The 34 bytes are a request made before the text is built, not its length: "101,102,103"
    // needs 12 with its terminator and would have fitted into the 20. The buffer must be left
    // untouched in that case.
    EXPECT_EQ(f->getValue(&job, &column, small, sizeof small), 34);
    EXPECT_STREQ(small, "untouched");
    char big[34];
    // Success is reported as 0 rather than as the length of the text, so the result of a column
    // may be taken as a length only where returnsLength is set.
    EXPECT_EQ(f->getValue(&job, &column, big, sizeof big), 0);
    EXPECT_STREQ(big, "101,102,103");
}

TEST_F(FlexFieldsTest, JobNameCellKeepsTheTailOfALongName) {
    flexOutputColumn column{};
    std::snprintf(column.name, sizeof column.name, "job_name");
    // Of the 16 letters a cell of width 10 keeps the last nine, with a star in front to mark the
    // cut.
    column.width = 10;
    column.fill = '-';
    column.separator = ' ';
    column.field = const_cast<flexOutputField *>(field("job_name"));
    testing::internal::CaptureStdout();
    prtJobNameValue("abcdefghijklmnop", &column);
    const std::string cut = testing::internal::GetCapturedStdout();
    EXPECT_NE(cut.find("*hijklmnop"), std::string::npos) << cut;
    EXPECT_EQ(cut.find("abcdefg"), std::string::npos) << cut;

    testing::internal::CaptureStdout();
    prtJobNameValue("short", &column);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("short"), std::string::npos);

    // The same cells in a row of the job's name.
    struct Case {
        const char *name;
        int width;
        const char *row;
    } cases[] = {
        {"abcdefghijklmnop", 10, "*hijklmnop\n"},
        {"abcdefghij", 10, "abcdefghij\n"},
        {"short", 10, "short     \n"},
        {"abcdefghijklmnop", 0, "abcdefghijklmnop\n"},
        {"", 4, " -  \n"},
    };
    // A name of exactly the width is not cut, and a shorter one is padded to it. Width 0 neither
    // cuts nor pads. An empty name is shown by the fill character, placed within the width of 4.
    for (const Case &c : cases) {
        job.submit.jobName = text(c.name);
        column.width = c.width;
        testing::internal::CaptureStdout();
        display_flexibleOutput(&job, &column, 1);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.row) << c.name << " " << c.width;
    }
}

// Each column shows its value in the unit written for it, even when the same
// field stands in several columns; a column without a unit takes the one of
// ZJQ_UNIT_FOR_JOBS_DISPLAY, and without that none.
TEST_F(FlexFieldsTest, EveryColumnShowsTheUnitWrittenForIt) {
    // The parser finds columns through the registry, so the table must be registered before the
    // first format is read.
    ASSERT_EQ(initFlexibleOutput(flexOutputFields, FLEX_FIELD_COUNT), 0);
    job.status = JOB_STAT_RUN;
    // Stored in KB as 204800. That gives the K cell directly, 200 in M, and 200 / 1024 = 0.195,
    // shown as 0.2, in G. The swap limit of 2048 KB is 2 M in the same way.
    job.runRusage.mem = 200 * 1024;  // 200 MB, in KB
    job.maxMem = 200 * 1024;
    job.submit.rLimits[ZQV_RLIMIT_SWAP] = 2048;
    struct Case {
        const char *format;
        const char *defaultUnit;
        std::vector<std::string> cells;
    };
    // The repeated columns are the point: if the unit were kept with the field, the last one
    // written would decide all the cells. A unit in the format also wins over the default, as in
    // the case with "G", where max_mem::K still shows 204800 K.
    const Case cases[] = {
        {"jobid mem mem:12:KB mem:12:GB mem:12:MB",
         nullptr,
         {"123", "200 Mbytes", "204800 K", "0.2 G", "200 M"}},
        {"jobid mem mem:12:KB mem:12:GB mem:12:MB",
         "GB",
         {"123", "0.2 G", "204800 K", "0.2 G", "200 M"}},
        {"mem:12:GB mem mem::S", nullptr, {"0.2 G", "200 Mbytes", "200 M"}},
        {"max_mem::K max_mem max_mem::S", "G", {"204800 K", "0.2 G", "200 M"}},
        {"swaplimit:10:S swaplimit::M swaplimit", nullptr, {"2048 K", "2 M", "2048 K"}},
        {"swaplimit swaplimit::K", "M", {"2 M", "2048 K"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + (c.defaultUnit ? c.defaultUnit : "none"));
        setParam(BT_ZJQ_UNIT_FOR_JOBS_DISPLAY, c.defaultUnit);
        flexColumnSet columns;
        testing::internal::CaptureStderr();
        const int count = parseFlexibleFormat(c.format, 0, &columns);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Stops on a different count, because the loop below uses the column number as an index
        // into cells.
        ASSERT_EQ(count, static_cast<int>(c.cells.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(value(columns.columns[i].field, job, 4096, &columns.columns[i]), c.cells[i])
                << i;
    }
}

}  // namespace
