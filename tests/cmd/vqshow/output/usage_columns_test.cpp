// Tests of the hrusage, GPU, energy and hvfsio custom-column formatters.
#include "cmd/vqshow/output/usage_columns.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <deque>
#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_fields.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/output/vtg_figures.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

using Formatter = int (*)(const void *, const flexOutputColumn *, char *, int);

// Renders without extra whitespace so that results compare exactly. The text json-c returns
// belongs to the object, so it is copied here and stays valid after the object is released.
std::string plainJson(json_object *obj) {
    return json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PLAIN);
}

// Builds a job from plain values and runs single column formatters on it. The job holds bare
// pointers into the containers below, which therefore have to live as long as it does.
class UsageColumnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        limitUnit = 0;
        setDisplay(&DisplayOptions::hmsFlag, 0);
        setDisplay(&DisplayOptions::jsonMode, 0);
        job.status = JOB_STAT_RUN;
        setColumns("hrusage");
    }
    // Releases the JSON array that fmtHrusage left in the shared printer state and clears the
    // pointer, so the next test neither reads nor releases it again. The parameter, unit and JSON
    // mode are process-wide too.
    void TearDown() override {
        json_object_put(printerState().flexRows.hrusageArray);
        printerState().flexRows.hrusageArray = nullptr;
        freeIdValueList(&job.submit.submitExt);
        setParam(BT_ZJQ_UNIT_FOR_JOBS_DISPLAY, nullptr);
        limitUnit = 0;
        setDisplay(&DisplayOptions::jsonMode, 0);
    }
    // Parses the columns whose first one the cells are formatted for.
    void setColumns(const char *format) {
        // A failed assertion leaves this helper but not the calling test, which would go on with
        // whatever columns holds.
        ASSERT_EQ(initFlexibleOutput(flexOutputFields, FLEX_FIELD_COUNT), 0);
        ASSERT_GT(parseFlexibleFormat(format, 0, &columns), 0);
    }
    // The cell of the formatter in the first column.
    std::string cell(Formatter fn, const jobInfoRec &j, int size = 4096) const {
        // The buffer starts zeroed, so a formatter that writes nothing yields an empty string. The
        // formatter's return value is dropped here; tests that check it call the formatter
        // directly.
        std::vector<char> buf(size);
        fn(&j, columns.data(), buf.data(), size);
        return buf.data();
    }
    // Keeps the text in a deque, where adding more leaves earlier strings in place, and returns it
    // as the writable pointer the records take.
    char *text(const std::string &s) { return texts.emplace_back(s).data(); }
    // One per-host usage record; pairs are key/value texts.
    void addHost(const char *name, std::int64_t mem, std::int64_t swap, int utime, int stime,
                 std::vector<std::pair<const char *, const char *>> pairs = {}) {
        jRusageItem &h = hosts.emplace_back();
        h.hostName = text(name);
        h.mem = mem;
        h.swap = swap;
        h.utime = utime;
        h.stime = stime;
        // Each host gets its own vector inside a deque, so the entries pointers of earlier hosts
        // stay valid. The pointer is taken after the last pair is added, when the vector no longer
        // grows.
        std::vector<PKVP> &p = params.emplace_back();
        for (auto &[k, v] : pairs) p.push_back({1, text(k), text(v), nullptr});
        h.params.count = static_cast<int>(p.size());
        h.params.entries = p.empty() ? nullptr : p.data();
        // Adding a host may move the whole vector, so the job is pointed at it again on every
        // call.
        job.hostRusage = hosts.data();
        job.numHostRusage = static_cast<int>(hosts.size());
    }
    // Names are appended across calls. Repeating a name stands for another slot on that host,
    // which is where the slot counts come from.
    void setExHosts(std::vector<const char *> names) {
        for (const char *n : names) exHosts.push_back(text(n));
        job.exHosts = exHosts.data();
        job.numExHosts = static_cast<int>(exHosts.size());
    }
    // The job has room for one message here; a later call replaces the earlier one. The id
    // defaults to 0, the one read as the GPU report.
    void setMessage(const char *desc, int id = 0) {
        msg.msgId = id;
        msg.desc = text(desc);
        msgPtr = &msg;
        job.externalMsg = &msgPtr;
        job.numExternalMsg = 1;
    }
    // In JSON mode the result goes to the array in the printer state rather than to the cell, so a
    // small buffer is enough. The mode stays on until TearDown().
    std::string hrusageJson() {
        setDisplay(&DisplayOptions::jsonMode, MODE_JSON);
        char buf[64];
        fmtHrusage(&job, columns.data(), buf, sizeof buf);
        EXPECT_NE(printerState().flexRows.hrusageArray, nullptr);
        // Returns an empty text for a missing array, so the failed check above does not lead to a
        // null object being rendered.
        return printerState().flexRows.hrusageArray != nullptr
                   ? plainJson(printerState().flexRows.hrusageArray)
                   : "";
    }

    flexColumnSet columns;
    std::deque<std::string> texts;
    std::vector<jRusageItem> hosts = std::vector<jRusageItem>();
    std::deque<std::vector<PKVP>> params;
    std::vector<char *> exHosts;
    extMsgEnt msg{};
    extMsgEnt *msgPtr = nullptr;
    jobInfoRec job{};
};

// The two hA entries among the execution hosts give SLOT_NUM(2). The pair with an empty key is
// skipped, and the first PIDs pair wins over the second.
TEST_F(UsageColumnsTest, HrusageTextOfActiveJobs) {
    hosts.reserve(4);
    setExHosts({"hA", "hA", "hB"});
    addHost("hA", 2048, 512, 10, 3, {{"", "skip"}, {"PIDs", "1,2"}, {"PIDs", "3"}});
    EXPECT_EQ(cell(fmtHrusage, job),
              "HOST_NAME(hA) SLOT_NUM(2) RU_UTIME(10) RU_STIME(3) MEM_USAGE(2 Mbytes) "
              "SWAP_USAGE(512 Kbytes) PIDS(1,2);");

    // hB has no pairs, so its record has no PIDS part, but its zero swap is still printed.
    addHost("hB", 1, 0, 0, 0);
    const std::string two = cell(fmtHrusage, job);
    // Takes the text from the second record on; the + 1 steps over the semicolon that closes the
    // first.
    EXPECT_EQ(two.substr(two.find(";HOST_NAME(hB)") + 1),
              "HOST_NAME(hB) SLOT_NUM(1) RU_UTIME(0) RU_STIME(0) MEM_USAGE(1 Kbytes) "
              "SWAP_USAGE(0 Kbytes);");

    // Too small a buffer asks for the whole text.
    char small[8];
    // The returned size includes the terminating null, hence one more than the text length.
    EXPECT_EQ(fmtHrusage(&job, columns.data(), small, sizeof small),
              static_cast<int>(two.size()) + 1);

    // Only active jobs with usage records show anything.
    for (int status : {JOB_STAT_PEND, JOB_STAT_DONE, JOB_STAT_EXIT})
        EXPECT_EQ((job.status = status, cell(fmtHrusage, job)), "") << status;
    // A suspended job counts as active, so the empty cell here comes from the missing usage
    // records alone.
    job.status = JOB_STAT_USUSP;
    job.numHostRusage = 0;
    EXPECT_EQ(cell(fmtHrusage, job), "");
}

// A unit in the column format wins over the default unit parameter, and S scales each amount by
// itself: 2048 becomes 2 M while 512 stays in K. With the limit unit at MB the same numbers count
// Mbytes, so 2048 reads as 2G bytes and 512 under G as 0.5 G.
TEST_F(UsageColumnsTest, HrusageAmountsFollowTheUnits) {
    addHost("hA", 2048, 512, 1, 1);
    struct {
        const char *format;
        int limit;
        const char *defaultUnit;  // ZJQ_UNIT_FOR_JOBS_DISPLAY
        const char *mem;
        const char *swap;
    } cases[] = {
        {"hrusage::M", 0, nullptr, "MEM_USAGE(2 M)", "SWAP_USAGE(0.5 M)"},
        {"hrusage::S", 0, nullptr, "MEM_USAGE(2 M)", "SWAP_USAGE(512 K)"},
        {"hrusage", UNIT_MB, nullptr, "MEM_USAGE(2G bytes)", "SWAP_USAGE(512M bytes)"},
        {"hrusage::G", UNIT_MB, nullptr, "MEM_USAGE(2 G)", "SWAP_USAGE(0.5 G)"},
        {"hrusage", 0, "MB", "MEM_USAGE(2 M)", "SWAP_USAGE(0.5 M)"},
        {"hrusage::K", 0, "MB", "MEM_USAGE(2048 K)", "SWAP_USAGE(512 K)"},
    };
    for (const auto &c : cases) {
        setColumns(c.format);
        // Set after the format is parsed, yet the fifth case expects it to apply, so the default
        // unit has to be read when the cell is formatted.
        setParam(BT_ZJQ_UNIT_FOR_JOBS_DISPLAY, c.defaultUnit);
        limitUnit = c.limit;
        const std::string out = cell(fmtHrusage, job);
        // The blank before and the blank or semicolon after pin down the whole value; otherwise
        // "MEM_USAGE(2 M" style fragments could match a longer unit.
        EXPECT_NE(out.find(std::string(" ") + c.mem + " "), std::string::npos) << c.format << out;
        EXPECT_NE(out.find(std::string(" ") + c.swap + ";"), std::string::npos) << c.format << out;
    }
}

// Numbers are written as JSON strings, and the amounts carry a leading blank, as in " 2 M".
TEST_F(UsageColumnsTest, HrusageJsonOfARunningJob) {
    setColumns("hrusage::M");
    setExHosts({"hA", "hA"});
    addHost("hA", 2048, 512, 10, 3, {{"PIDs", "1,2"}});
    EXPECT_EQ(hrusageJson(),
              "[{\"HOST_NAME\":\"hA\",\"RESOURCE\":{\"SLOT_NUM\":\"2\",\"RU_UTIME\":\"10\","
              "\"RU_STIME\":\"3\",\"MEM_USAGE\":\" 2 M\",\"SWAP_USAGE\":\" 0.5 M\","
              "\"PIDS\":\"1,2\"}}]");

    // The GPU report adds the host's GPUs; hosts without usage records follow.
    setMessage("hB:gpus=5;hA:gpus=0,1;EFFECTIVE GPU REQ: num=2;");
    // The report names hB first, but hA comes first in the result because usage records lead. hA's
    // entry is used up by its record, and what remains of the report gives hB an object without
    // RESOURCE. The text from EFFECTIVE GPU REQ on adds no host.
    EXPECT_EQ(hrusageJson(),
              "[{\"HOST_NAME\":\"hA\",\"RESOURCE\":{\"SLOT_NUM\":\"2\",\"RU_UTIME\":\"10\","
              "\"RU_STIME\":\"3\",\"MEM_USAGE\":\" 2 M\",\"SWAP_USAGE\":\" 0.5 M\","
              "\"PIDS\":\"1,2\"},\"GPU\":[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{}},"
              "{\"GPU_ID\":\"1\",\"GPU_USAGE\":{}}]},"
              "{\"HOST_NAME\":\"hB\",\"GPU\":[{\"GPU_ID\":\"5\",\"GPU_USAGE\":{}}]}]");
}

// A pending job gives an empty array, not a missing one, even with both a usage record and a
// report.
TEST_F(UsageColumnsTest, HrusageJsonOfPendingAndReportOnlyJobs) {
    job.status = JOB_STAT_PEND;
    addHost("hA", 1, 1, 1, 1);
    setMessage("hA:gpus=0;");
    EXPECT_EQ(hrusageJson(), "[]");

    // A running job without usage records: one object per reported host.
    job.status = JOB_STAT_RUN;
    // Hides the record that was added above without removing it; the count decides.
    job.numHostRusage = 0;
    setMessage("hA:gpus=0,1;hB:gpus=2;EFFECTIVE GPU REQ: hX:gpus=9;");
    // hX stands after the EFFECTIVE GPU REQ marker and is not listed, although its text has the
    // form of a host entry.
    EXPECT_EQ(hrusageJson(),
              "[{\"HOST_NAME\":\"hA\",\"GPU\":[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{}},"
              "{\"GPU_ID\":\"1\",\"GPU_USAGE\":{}}]},"
              "{\"HOST_NAME\":\"hB\",\"GPU\":[{\"GPU_ID\":\"2\",\"GPU_USAGE\":{}}]}]");

    // Only message 0 is the report.
    setMessage("hA:gpus=0;", 3);
    EXPECT_EQ(hrusageJson(), "[]");
}

// A finished job shows GPUs only, without RESOURCE. In the usage text '#' ends the GPU id and '!'
// separates the metrics. Blanks in metric names become underscores, "sec" becomes "s", shares gain
// a percent sign, and a metric the parser does not know is left out.
TEST_F(UsageColumnsTest, HrusageJsonOfAFinishedJobWithGpuUsage) {
    job.status = JOB_STAT_DONE;
    addHost("hA", 2048, 512, 10, 3,
            {{"HOST_GPU_USAGE",
              "GPU ID: 0#Total Execution Time: 125 sec!SM Utilization: 10, 20, 30!"
              "Energy Consumed: 10.5 J!Odd Metric: 1"}});
    // The report's entry of the host is dropped; its other hosts follow.
    setMessage("hA:gpus=7;hB:gpus=2;");
    EXPECT_EQ(hrusageJson(),
              "[{\"HOST_NAME\":\"hA\",\"GPU\":[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{"
              "\"Total_Execution_Time\":\"125 s\",\"SM_Utilization\":\"10%, 20%, 30%\","
              "\"Energy_Consumed\":\"10.5 J\"}}]},"
              "{\"HOST_NAME\":\"hB\",\"GPU\":[{\"GPU_ID\":\"2\",\"GPU_USAGE\":{}}]}]");

    // A host without GPU usage or report entry is left out.
    addHost("hC", 1, 1, 1, 1);
    // Takes the report away, so hC has neither GPU usage nor an entry in it.
    job.numExternalMsg = 0;
    const std::string out = hrusageJson();
    EXPECT_EQ(out.find("hC"), std::string::npos) << out;
}

// A plain id list gives GPUs with empty usage, and semicolons separate GPUs that have metrics.
// Where parsing stops early, what was read before stays in the array.
TEST_F(UsageColumnsTest, GpuUsageTexts) {
    struct {
        const char *usage;
        const char *json;
    } cases[] = {
        {"0,1-missing",
         "[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{}},{\"GPU_ID\":\"1\",\"GPU_USAGE\":{}}]"},
        {"GPU ID: 0#Max GPU Memory Used: 3 MB;GPU ID: 1#Memory Utilization: 1, 2, 3",
         "[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{\"Max_GPU_Memory_Used\":\"3 MB\"}},"
         "{\"GPU_ID\":\"1\",\"GPU_USAGE\":{\"Memory_Utilization\":\"1%, 2%, 3%\"}}]"},
        // Shares without the three parts end that GPU's metrics.
        {"GPU ID: 0#SM Utilization: 10!Energy Consumed: 5",
         "[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{}}]"},
        // An entry without '#' ends the list.
        {"GPU ID: 0#Energy Consumed: 5;GPU ID: 1;GPU ID: 2#Energy Consumed: 6",
         "[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{\"Energy_Consumed\":\"5\"}}]"},
    };
    for (const auto &c : cases) {
        // parseGpuUsage appends to an array the test owns, so each one is released with
        // json_object_put.
        json_object *array = json_object_new_array();
        parseGpuUsage(array, c.usage);
        EXPECT_EQ(plainJson(array), c.json) << c.usage;
        json_object_put(array);
    }

    // With the HMS display the execution time is written as h:m:s.
    setDisplay(&DisplayOptions::hmsFlag, 1);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, written as 01:02:05 with no unit after it.
    json_object *array = json_object_new_array();
    parseGpuUsage(array, "GPU ID: 0#Total Execution Time: 3725 sec");
    EXPECT_EQ(plainJson(array),
              "[{\"GPU_ID\":\"0\",\"GPU_USAGE\":{\"Total_Execution_Time\":\"01:02:05\"}}]");
    json_object_put(array);
}

// A match removes one entry and keeps the rest as written. When no entry matches, the list comes
// back with a semicolon after each entry, as the hZ case shows. An entry without a colon ends the
// walk, so hB behind "broken" is not found and is gone from the remaining text.
TEST_F(UsageColumnsTest, HostEntriesMoveOutOfTheReport) {
    struct {
        const char *host;
        const char *before;
        int found;
        const char *after;
        const char *ids;
    } cases[] = {
        {"hB", "hA:gpus=0;hB:gpus=1,2;hC:gpus=3", 1, "hA:gpus=0;hC:gpus=3", "12"},
        {"ha", "hA.example.com:gpus=4;", 1, "", "4"},  // names compare as host names
        {"hZ", "hA:gpus=0;hB:gpus=1", 0, "hA:gpus=0;hB:gpus=1;", ""},
        {"hB", "hA:gpus=0;broken;hB:gpus=1;", 0, "hA:gpus=0;", ""},
    };
    for (const auto &c : cases) {
        // Works on a copy because the call edits the text; the second half starts again from the
        // same input.
        std::string detail = c.before;
        json_object *array = json_object_new_array();
        int found = 0;
        takeHostGpuReq(c.host, array, detail, &found);
        EXPECT_EQ(found, c.found) << c.before;
        EXPECT_EQ(detail, c.after) << c.before;
        // The ids are joined without a separator, so "12" means GPU 1 followed by GPU 2.
        std::string ids;
        for (std::size_t i = 0; i < json_object_array_length(array); ++i)
            ids += json_object_get_string(
                json_object_object_get(json_object_array_get_idx(array, i), "GPU_ID"));
        EXPECT_EQ(ids, c.ids) << c.before;
        json_object_put(array);

        // Dropping an entry must leave the same text as taking it, only without collecting the
        // GPUs.
        std::string dropped = c.before;
        dropHostGpuReq(c.host, dropped);
        EXPECT_EQ(dropped, c.after) << c.before;
    }
}

// A GPU allocation of plain values.
struct Alloc {
    // The deques keep GPU records and inner vectors at fixed addresses while hosts are added. The
    // hosts vector may move, so it is connected in build(). A job that uses the result must not
    // outlive this object.
    std::deque<gpuData> gpus;
    std::deque<std::vector<gpuData *>> gdata;
    std::deque<std::vector<gpuMigAlloc>> migs;
    std::deque<std::vector<gpuJobTaskData>> tasks;
    std::deque<std::string> names;
    std::vector<gpuJobHostData> hosts;
    gpuAlloc alloc{};

    // ids: GPU ids of one task (-1 for a missing GPU); mig: (gpuId, gi, ci).
    void host(const char *name, int ngpus, std::vector<std::vector<int>> taskIds,
              std::vector<std::vector<int>> taskMigs = {}) {
        gpuJobHostData &h = hosts.emplace_back();
        h.hostname = names.emplace_back(name).data();
        h.ngpus = ngpus;
        std::vector<gpuJobTaskData> &t = tasks.emplace_back();
        for (std::size_t i = 0; i < taskIds.size(); ++i) {
            gpuJobTaskData &task = t.emplace_back();
            std::vector<gpuData *> &g = gdata.emplace_back();
            for (int id : taskIds[i]) {
                // A negative id becomes a null pointer that still counts in the task's GPU number,
                // so {0, -1} gives two GPUs of which one is missing.
                if (id < 0) {
                    g.push_back(nullptr);
                    continue;
                }
                gpuData &d = gpus.emplace_back();
                d.id = id;
                g.push_back(&d);
            }
            // Count and pointer are taken after the list is complete; growing it later could move
            // its storage.
            task.ngpus = static_cast<int>(g.size());
            task.gdata = g.empty() ? nullptr : g.data();
            std::vector<gpuMigAlloc> &m = migs.emplace_back();
            // MIG values come in threes per task. Tasks beyond the end of taskMigs get none, and
            // an incomplete last group is ignored.
            if (i < taskMigs.size())
                for (std::size_t k = 0; k + 2 < taskMigs[i].size(); k += 3) {
                    gpuMigAlloc mig{};
                    mig.gpuId = taskMigs[i][k];
                    mig.giIdSize = taskMigs[i][k + 1];
                    mig.ciIdSize = taskMigs[i][k + 2];
                    m.push_back(mig);
                }
            task.numMigs = static_cast<int>(m.size());
            task.migs = m.empty() ? nullptr : m.data();
        }
    }
    // Connects each host to its tasks and the allocation to the hosts. Call it after the last
    // host(), as adding another may move the hosts and change their number.
    gpuAlloc *build() {
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            hosts[i].num_task = static_cast<int>(tasks[i].size());
            hosts[i].tdata = tasks[i].data();
        }
        alloc.num_hosts = static_cast<int>(hosts.size());
        alloc.hData = hosts.data();
        return &alloc;
    }
};

// Without an allocation both cells are empty. With one, the ids of a host's tasks are joined by
// commas and hosts by semicolons, and the count adds up the hosts: 2 + 1 = 3.
TEST_F(UsageColumnsTest, GpuAllocationAndCount) {
    EXPECT_EQ(cell(fmtGpuAlloc, job), "");
    EXPECT_EQ(cell(fmtGpuNum, job), "");

    Alloc a;
    a.host("hA", 2, {{0}, {1}});
    a.host("hB", 1, {{2}});
    job.ext.gpuAlloc = a.build();
    EXPECT_EQ(cell(fmtGpuAlloc, job), "hA:0,1;hB:2");
    EXPECT_EQ(cell(fmtGpuNum, job), "3");
    char small[4];
    // "hA:0,1;hB:2" has 11 characters, and the needed size adds the terminating null.
    EXPECT_EQ(fmtGpuAlloc(&job, nullptr, small, sizeof small), 12);

    Alloc m;
    // The cell prints the low bytes of the two MIG values, so 0x0201 and 0x0302 appear as 1/2. The
    // GPU itself is listed first, followed by its MIG part.
    m.host("hA", 1, {{3}}, {{3, 0x0201, 0x0302}});
    job.ext.gpuAlloc = m.build();
    EXPECT_EQ(cell(fmtGpuAlloc, job), "hA:3,3:1/2");

    // A task naming a GPU that is not there empties the cell.
    Alloc broken;
    broken.host("hA", 2, {{0, -1}});
    job.ext.gpuAlloc = broken.build();
    EXPECT_EQ(cell(fmtGpuAlloc, job), "");

    // The count needs a GPU list on the first task and a non-zero sum.
    Alloc migOnly;
    // The host claims one GPU, but its only task has no GPU list, just a MIG part, so the count
    // stays empty.
    migOnly.host("hA", 1, {{}}, {{0, 1, 1}});
    job.ext.gpuAlloc = migOnly.build();
    EXPECT_EQ(cell(fmtGpuNum, job), "");
    Alloc zero;
    // Here the task does have a GPU list, but the host's count of 0 makes the sum zero, which
    // prints as nothing rather than "0".
    zero.host("hA", 0, {{0}});
    job.ext.gpuAlloc = zero.build();
    EXPECT_EQ(cell(fmtGpuNum, job), "");
    // The allocations are locals of this test while the job belongs to the fixture, so the pointer
    // is cleared before they go away.
    job.ext.gpuAlloc = nullptr;
}

// A request that gives neither mode nor j_exclusive reads as shared and not exclusive. Both cells
// need a request that parses and an allocation; lacking either, they are empty.
TEST_F(UsageColumnsTest, GpuExclusivityAndMode) {
    Alloc a;
    a.host("hA", 1, {{0}});
    struct {
        const char *req;
        bool alloc;
        const char *excl;
        const char *mode;
    } cases[] = {
        {"num=1:mode=exclusive_process:j_exclusive=yes", true, "yes", "exclusive_process"},
        {"num=1:mode=shared:j_exclusive=no", true, "no", "shared"},
        {"num=1", true, "no", "shared"},
        {"num=1:mode=exclusive_process", false, "", ""},  // no allocation data
        {"mode=nonsense", true, "", ""},                  // does not parse
        {nullptr, true, "", ""},
    };
    for (const auto &c : cases) {
        // Drops the previous case's pairs, so a case without a request cannot pick up an earlier
        // one.
        freeIdValueList(&job.submit.submitExt);
        // A pair under another id comes first, so the formatters have to look up 1042 instead of
        // taking the first value.
        addIdValuePair(&job.submit.submitExt, 1010, "other");
        if (c.req != nullptr)
            addIdValuePair(&job.submit.submitExt, 1042, c.req);
        job.ext.gpuAlloc = c.alloc ? a.build() : nullptr;
        EXPECT_EQ(cell(fmtJExclusive, job), c.excl) << (c.req ? c.req : "none");
        EXPECT_EQ(cell(fmtGpuMode, job), c.mode) << (c.req ? c.req : "none");
    }
    job.ext.gpuAlloc = nullptr;
}

// Both figures come from global pointers, not from the job, and a null pointer gives an empty
// cell.
TEST_F(UsageColumnsTest, EnergyAndStorageFigures) {
    EXPECT_EQ(cell(fmtEnergy, job), "");
    EXPECT_EQ(cell(fmtHvfsio, job), "");

    jobEnergyInfo energy{};
    energy.total_energy = 12.5;
    // Points at a local, so it has to be reset before the test ends; the same holds for
    // currentJobIO below.
    currentJobEnergy = &energy;
    EXPECT_EQ(cell(fmtEnergy, job), "12.50 Joule");
    char small[6];
    // Six bytes hold "12.50" and the null. The unit is cut off and the result is 0, unlike
    // fmtHrusage and fmtGpuAlloc, which return the size they need.
    EXPECT_EQ(fmtEnergy(&job, nullptr, small, sizeof small), 0);
    EXPECT_STREQ(small, "12.50");
    currentJobEnergy = nullptr;

    std::string p1 = "poolA", p2 = "poolB";
    // The second pool is all zero and must still be printed. In the expected text counts and rates
    // have two decimals, the two times six.
    jobIOPool pools[2] = {{p1.data(), 1, 2, 3, 4, 5, 6, 0.5, 0.25},
                          {p2.data(), 0, 0, 0, 0, 0, 0, 0, 0}};
    jobIOInfo io{};
    io.numPools = 2;
    io.pools = pools;
    currentJobIO = &io;
    const std::string first =
        "POOL(poolA) READ_BYTES(1.00) WRITE_BYTES(2.00) READ_OPS(3.00) WRITE_OPS(4.00) "
        "READ_BPS(5.00) WRITE_BPS(6.00) READ_TIME_PO(0.500000) WRITE_TIME_PO(0.250000);";
    const std::string out = cell(fmtHvfsio, job);
    EXPECT_EQ(out.substr(0, first.size()), first);
    // "POOL(poolB) " is 12 characters long and follows directly after the first pool's semicolon.
    EXPECT_EQ(out.substr(first.size(), 12), "POOL(poolB) ");
    // The text is cut to the buffer.
    EXPECT_EQ(cell(fmtHvfsio, job, 20), first.substr(0, 19));
    // The pool pointer is still set, so the zero count alone has to empty the cell.
    io.numPools = 0;
    EXPECT_EQ(cell(fmtHvfsio, job), "");
    currentJobIO = nullptr;
}

}  // namespace
