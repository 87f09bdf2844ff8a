// Tests of the GPU sections of the long job display: the GPU_ALLOCATION
// table with its NVLINK/XGMI marks, the per-GPU usage lines and the GPU
// REQUIREMENT DETAILS section.
#include "cmd/vqshow/output/gpu_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// A GPU allocation built from plain values; it owns every piece it points to.
class AllocBuilder {
  public:
    // Static data; links lists the GPU ids this GPU is linked to, in a mask
    // of segs words (0: no mask).
    gpuBasicData *basic(const char *model, int mtotal, int major, int minor, const char *socket,
                        std::vector<int> links = {}, int segs = 0) {
        // Growing a deque at its end leaves existing elements in place, so the returned pointer
        // stays usable while further GPUs are added. With segs 0 the nvbits member keeps its
        // value-initialized state, which is how a test gets a GPU without a mask.
        gpuBasicData &b = basics_.emplace_back();
        b.model = text(model);
        b.mtotal = mtotal;
        b.major_factor = major;
        b.minor_factor = minor;
        b.socketid = text(socket);
        if (segs > 0) {
            std::vector<std::int32_t> &mask = masks_.emplace_back(segs, 0);
            // Each id picks a word and a bit in it: 35 sets bit 3 of word 1, and 199 sets bit 7 of
            // word 6. The shift is done on an unsigned value so that bit 31 is usable. Nothing
            // checks the range, so id / 32 must stay below segs.
            for (int id : links) mask[id / 32] |= static_cast<std::int32_t>(1u << (id % 32));
            // This is the number of bits the mask can hold, not the number of links: 7 words give
            // 224.
            b.nvbits.ngpus = 32 * segs;
            b.nvbits.num_seg = segs;
            b.nvbits.mask = mask.data();
        }
        return &b;
    }
    gpuData *gpu(int id, gpuBasicData *bdata) {
        gpuData &g = gpus_.emplace_back();
        g.id = id;
        g.bdata = bdata;
        return &g;
    }
    void host(const char *name, int ngpus, int memrsv) {
        // The new host and its empty task list are added together, so hosts_[i] and tasks_[i]
        // always belong to each other. The reference h must not outlive this call, because a later
        // host() may move the vector's elements.
        gpuJobHostData &h = hosts_.emplace_back();
        h.hostname = text(name);
        h.ngpus = ngpus;
        h.memrsv = memrsv;
        tasks_.emplace_back();
    }
    // A task of the last host.
    void task(int taskid, std::vector<gpuData *> gpus, const char *memRsv = nullptr,
              std::vector<gpuMigAlloc> migs = {}) {
        // A host must have been added first, since back() on an empty deque is undefined.
        gpuJobTaskData &t = tasks_.back().emplace_back();
        t.taskid = taskid;
        std::vector<gpuData *> &g = gdata_.emplace_back(std::move(gpus));
        t.ngpus = static_cast<int>(g.size());
        // An empty list becomes a null pointer with a count of 0, which gives a task that has
        // partitions but no whole GPUs.
        t.gdata = g.empty() ? nullptr : g.data();
        if (memRsv != nullptr) {
            std::vector<keyVal> &kv = kvs_.emplace_back();
            // An unrelated pair comes first, so the reservation has to be found by its key and not
            // by its position. Both pairs are in place before data() is taken, because push_back
            // may move the array.
            kv.push_back({text("OTHER"), text("1")});
            kv.push_back({text("GPU_MEM_RSV"), text(memRsv)});
            t.numkvs = 2;
            t.kvs = kv.data();
        }
        std::vector<gpuMigAlloc> &m = migs_.emplace_back(std::move(migs));
        t.numMigs = static_cast<int>(m.size());
        t.migs = m.empty() ? nullptr : m.data();
    }
    // Links the hosts to their tasks as the last step, because the task vectors and hosts_ may
    // reallocate while they are being filled. Adding a host or task afterwards can leave these
    // pointers stale, so call it again then. Tests that only need hostData() ignore the result but
    // still need the call for num_task and tdata.
    gpuAlloc *build() {
        for (std::size_t i = 0; i < hosts_.size(); ++i) {
            hosts_[i].num_task = static_cast<int>(tasks_[i].size());
            hosts_[i].tdata = tasks_[i].data();
        }
        alloc_.num_hosts = static_cast<int>(hosts_.size());
        alloc_.hData = hosts_.data();
        return &alloc_;
    }
    // The pointer is into a vector and can be invalidated by a later host() call, so take it once
    // all hosts have been added.
    gpuJobHostData *hostData(int i) { return &hosts_[i]; }

  private:
    // The characters are writable because the record fields are plain char pointers. A short
    // string may keep its text inside the string object itself, so the pointer holds only because
    // the deque never moves that object.
    char *text(const char *s) { return texts_.emplace_back(s).data(); }
    // The pieces are kept in deques because other records hold raw pointers to them or into them.
    // In a plain vector, growth would move the elements and break those pointers.
    std::deque<std::string> texts_;
    std::deque<gpuBasicData> basics_;
    std::deque<std::vector<std::int32_t>> masks_;
    std::deque<gpuData> gpus_;
    std::deque<std::vector<gpuData *>> gdata_;
    std::deque<std::vector<keyVal>> kvs_;
    std::deque<std::vector<gpuMigAlloc>> migs_;
    std::deque<std::vector<gpuJobTaskData>> tasks_;
    // Unlike the pieces above, the hosts must lie in one contiguous array, because hData is a
    // pointer to the first of num_hosts records.
    std::vector<gpuJobHostData> hosts_;
    gpuAlloc alloc_{};
};

// Gives each test a zeroed job record and known display settings, and compares what the printers
// write to stdout. The settings are globals that outlive a test, so they are set before it and the
// ones changed by tests are put back after it.
class GpuSectionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDisplay(&DisplayOptions::unformattedFlag, 0);
        prtLineColumn = 0;
        limitUnit = 0;
    }
    void TearDown() override {
        // Releases the pairs that the requirement tests add. The allocation is not touched here:
        // it lives in locals of the test body, which are already gone when this runs.
        freeIdValueList(&job.submit.submitExt);
        limitUnit = 0;
        setDisplay(&DisplayOptions::unformattedFlag, 0);
    }
    template <class Fn>
    std::string capture(Fn fn) {
        // GoogleTest allows one stdout capture at a time, so fn must not call capture() itself.
        testing::internal::CaptureStdout();
        fn();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    std::string allocation(int flag = 1) {
        return capture([&] { prtGPUAllocation(&job, flag); });
    }

    // Value initialization leaves the pointers null and the counts zero, so a test sets just the
    // parts it is about.
    jobInfoRec job{};
};

const char kHeader[] =
    " HOST             TASK GPU_ID  GI_ID/SIZE    CI_ID/SIZE    MODEL        MTOTAL  FACTOR MRSV  "
    "  SOCKET NVLINK/XGMI                      \n";

TEST_F(GpuSectionsTest, NoAllocationPrintsNothing) {
    EXPECT_EQ(allocation(), "");
    // A non-null allocation with zero hosts is a separate case from the null pointer checked
    // above.
    gpuAlloc empty{};
    job.ext.gpuAlloc = &empty;
    EXPECT_EQ(allocation(), "");
    empty.num_hosts = 1;  // a host count without the host array
    EXPECT_EQ(allocation(), "");
}

TEST_F(GpuSectionsTest, AllocationTableOfWholeGpusAndPartitions) {
    AllocBuilder b;
    // The model name has 16 characters and its column 12, so the rows show "TeslaX-Big-M". The
    // 16384 MB total divides evenly by 1024 and prints as 16G.
    gpuBasicData *model = b.basic("TeslaX-Big-Model", 16384, 7, 0, "0");
    gpuBasicData *model1 = b.basic("TeslaX-Big-Model", 16384, 7, 0, "1");
    b.host("hA", 3, 1024);
    b.task(0, {b.gpu(0, model), b.gpu(1, model)});
    // The task's own reservation applies to every row of the task.
    gpuMigAlloc mig{};
    mig.gpuId = 2;
    // The high byte is the id and the low byte the size: 0x0103 prints as 1/3, and 0x0207 below as
    // 2/7.
    mig.giIdSize = 0x0103;
    mig.ciIdSize = 0x0207;
    // This amount must not show up in the table: the task's own 2048 takes precedence and the row
    // prints 2G, not 4G.
    mig.migMem = 4096;
    mig.bdata = model1;
    // GPU 2 is given both as a whole GPU and through a partition, so it takes two rows, the whole
    // GPU first.
    b.task(1, {b.gpu(2, model1)}, "2048", {mig});
    // A partition without static data; the first row of the host's list
    // names the host.
    b.host("hB", 1, 0);
    // With bdata null, the model and socket print as "-", the total as 0M and the factor as 0.0.
    gpuMigAlloc bare{};
    bare.gpuId = 3;
    bare.giIdSize = 0x0001;
    bare.ciIdSize = 0x0001;
    // Neither the host nor the task reserves memory here, so the row falls back to the partition's
    // own 512M.
    bare.migMem = 512;
    b.task(0, {}, nullptr, {bare});
    job.ext.gpuAlloc = b.build();

    // The whole text is compared, so padding and trailing blanks count too. The host name stands
    // in the first row of each host and is blank in the rows after it.
    EXPECT_EQ(allocation(),
              std::string("\n GPU_ALLOCATION:\n") + kHeader +
                  " hA               0    0       -             -             TeslaX-Big-M 16G    "
                  " 7.0    1G      0      -                               \n"
                  "                  0    1       -             -             TeslaX-Big-M 16G    "
                  " 7.0    1G      0      -                               \n"
                  "                  1    2       -             -             TeslaX-Big-M 16G    "
                  " 7.0    2G      1      -                               \n"
                  "                  1    2       1/3           2/7           TeslaX-Big-M 16G    "
                  " 7.0    2G      1      -                               \n"
                  " hB               0    3       0/1           0/1           -            0M     "
                  " 0.0    512M    -      -                               \n");

    // Without the leading-blank flag the title starts at the margin.
    EXPECT_EQ(allocation(0).substr(0, 17), "\nGPU_ALLOCATION:\n");
}

TEST_F(GpuSectionsTest, MemoryFollowsTheLimitUnit) {
    AllocBuilder b;
    // The host's reservation of 3 never appears in the expected rows, because the task's 2048
    // replaces it.
    b.host("hA", 1, 3);
    b.task(0, {b.gpu(0, b.basic("M", 16, 8, 6, "0"))}, "2048");
    job.ext.gpuAlloc = b.build();
    // The same stored numbers are read in a different unit in each case: 2048 is 2G when counted
    // in MB, 2T in GB and 2M in KB.
    struct {
        int unit;
        const char *mtotal;
        const char *mrsv;
    } cases[] = {
        {0, "16M", "2G"},  // no limit unit: amounts in MB
        {UNIT_GB, "16G", "2T"},
        {UNIT_KB, "16K", "2M"},
    };
    for (const auto &c : cases) {
        limitUnit = c.unit;
        const std::string out = allocation();
        // Taking everything after the header also proves that no second row follows.
        const std::string row = out.substr(out.find(kHeader) + std::strlen(kHeader));
        char expected[256];
        // The precision in each text field cuts as well as pads, as the table does. A row takes
        // 135 characters with its newline, well within the buffer.
        std::snprintf(expected, sizeof expected,
                      " %-16.16s %-4d %-7d %-13.13s %-13.13s %-12.12s %-7.7s %-6.6s %-7.7s %-6.6s "
                      "%-32.32s\n",
                      "hA", 0, 0, "-", "-", "M", c.mtotal, "8.6", c.mrsv, "0", "-");
        EXPECT_EQ(row, expected) << "unit " << c.unit;
    }
}

// The marks of every GPU of a host, in row order.
std::vector<std::string> nvlinkRows(AllocBuilder &b, const std::vector<gpuData *> &gpus) {
    // The texts are copied into strings, so the comparison does not depend on what the next call
    // does with the text returned before.
    std::vector<std::string> rows;
    for (gpuData *g : gpus) rows.emplace_back(gpuNvlinkText(g, b.hostData(0)));
    return rows;
}

// Checks the shape of one NVLINK/XGMI text of n entries: marks at even
// positions, '/' between them, exactly one '-'.  Returns the '-' position.
std::size_t checkShape(const std::string &text, std::size_t n) {
    // There are n marks and n - 1 separators: 7 characters for 4 GPUs, 399 for 200.
    EXPECT_EQ(text.size(), 2 * n - 1) << text;
    for (std::size_t i = 1; i < text.size(); i += 2) EXPECT_EQ(text[i], '/') << text;
    for (std::size_t i = 0; i < text.size(); i += 2)
        EXPECT_NE(std::string("YN-").find(text[i]), std::string::npos) << text;
    // The '-' stands in the GPU's own column, which is how callers learn where that column is. The
    // result is a character position, twice the column index: column 3 is at 6.
    EXPECT_EQ(std::count(text.begin(), text.end(), '-'), 1) << text;
    return text.find('-');
}

TEST_F(GpuSectionsTest, NvlinkFullMeshOfFourGpus) {
    AllocBuilder b;
    b.host("hA", 4, 0);
    std::vector<gpuData *> gpus;
    for (int id = 0; id < 4; ++id) {
        std::vector<int> links;
        for (int other = 0; other < 4; ++other)
            if (other != id)
                links.push_back(other);
        // GPU 2, for instance, is linked to 0, 1 and 3.
        gpus.push_back(b.gpu(id, b.basic("M", 1, 0, 0, "0", links, 1)));
    }
    // Two tasks share the host's GPUs; the table covers all of them once.
    b.task(0, {gpus[0], gpus[1]});
    // GPU 0 is listed a second time on purpose. The five entries must still give four columns, or
    // the length check in checkShape fails.
    b.task(1, {gpus[2], gpus[3], gpus[0]});
    b.build();

    std::vector<std::size_t> ownPositions;
    for (const std::string &row : nvlinkRows(b, gpus)) {
        ownPositions.push_back(checkShape(row, 4));
        EXPECT_EQ(std::count(row.begin(), row.end(), 'Y'), 3) << row;
    }
    // Each GPU has a column of its own.
    std::sort(ownPositions.begin(), ownPositions.end());
    EXPECT_EQ(ownPositions, (std::vector<std::size_t>{0, 2, 4, 6}));
}

TEST_F(GpuSectionsTest, NvlinkMarksFollowTheRowGpusMask) {
    AllocBuilder b;
    b.host("hA", 4, 0);
    // 0 is linked to 2 only; 3 has no mask and is left out of the columns;
    // 1 has an empty mask: 'N' everywhere.
    gpuData *g0 = b.gpu(0, b.basic("M", 1, 0, 0, "0", {2}, 1));
    // One word without bits is still a mask, so GPU 1 keeps its column, unlike GPU 3, which is
    // built with no words at all.
    gpuData *g1 = b.gpu(1, b.basic("M", 1, 0, 0, "0", {}, 1));
    gpuData *g2 = b.gpu(2, b.basic("M", 1, 0, 0, "0", {0}, 1));
    gpuData *g3 = b.gpu(3, b.basic("M", 1, 0, 0, "0"));
    b.task(0, {g0, g1, g2, g3});
    b.build();

    // Three of the four GPUs have a mask, so each text has three entries in 5 characters.
    const std::vector<std::string> rows = nvlinkRows(b, {g0, g1, g2});
    const std::size_t pos0 = checkShape(rows[0], 3);
    const std::size_t pos1 = checkShape(rows[1], 3);
    const std::size_t pos2 = checkShape(rows[2], 3);
    // A mark is looked up at the column where the other GPU's own row has its '-', so the test
    // holds for any column order.
    EXPECT_EQ(rows[0][pos2], 'Y');
    EXPECT_EQ(rows[0][pos1], 'N');
    EXPECT_EQ(rows[2][pos0], 'Y');
    EXPECT_EQ(std::count(rows[1].begin(), rows[1].end(), 'N'), 2);
    // A GPU without a mask still gets its own column marked and 'N' elsewhere.
    const std::string own3 = gpuNvlinkText(g3, b.hostData(0));
    EXPECT_EQ(std::count(own3.begin(), own3.end(), 'N'), 3) << own3;

    // A missing GPU or host gives the placeholder "-", not an empty text.
    EXPECT_STREQ(gpuNvlinkText(nullptr, b.hostData(0)), "-");
    EXPECT_STREQ(gpuNvlinkText(g0, nullptr), "-");
    // A host whose GPUs carry no masks has no columns.
    AllocBuilder plain;
    plain.host("hB", 1, 0);
    gpuData *bare = plain.gpu(0, plain.basic("M", 1, 0, 0, "0"));
    plain.task(0, {bare});
    plain.build();
    EXPECT_STREQ(gpuNvlinkText(bare, plain.hostData(0)), "-");
}

TEST_F(GpuSectionsTest, NvlinkTextGrowsWithManyGpus) {
    // 200 GPUs in masks of 7 words: the text holds 399 characters, and links
    // to ids beyond the first word are found in later words.
    constexpr int N = 200;
    AllocBuilder b;
    b.host("hA", N, 0);
    std::vector<gpuData *> gpus;
    for (int id = 0; id < N; ++id) {
        std::vector<int> links;
        if (id == 35)
            links = {33, 199};
        // The other GPUs get 7 zero words, enough for ids up to 223. They have no links but still
        // count as columns because the mask exists.
        gpus.push_back(b.gpu(id, b.basic("M", 1, 0, 0, "0", links, 7)));
    }
    b.task(0, gpus);
    job.ext.gpuAlloc = b.build();

    const std::size_t pos33 = checkShape(gpuNvlinkText(gpus[33], b.hostData(0)), N);
    const std::size_t pos199 = checkShape(gpuNvlinkText(gpus[199], b.hostData(0)), N);
    const std::string row35 = gpuNvlinkText(gpus[35], b.hostData(0));
    checkShape(row35, N);
    EXPECT_EQ(row35[pos33], 'Y');
    EXPECT_EQ(row35[pos199], 'Y');
    // Exactly two marks are expected. A lookup that ignored the word index would confuse id 33
    // with id 1, since both use bit 1 of their word.
    EXPECT_EQ(std::count(row35.begin(), row35.end(), 'Y'), 2);

    // The table cuts the cell at its column width.
    const std::string out = allocation();
    EXPECT_NE(out.find(" " + row35.substr(0, 32) + "\n"), std::string::npos);
}

TEST_F(GpuSectionsTest, UsageOfGpusWithoutFigures) {
    double total = 1.0;
    // The ids before the '-' are split at commas and the text after it is not shown. The title is
    // indented by the given prefix plus 4 blanks, the figures by 4 more.
    EXPECT_EQ(capture([&] { prtJobGPUUsage("  ", "0,1-no figures", &total); }),
              "      GPU ID: 0\n"
              "          Total Execution Time: -\n"
              "          Energy Consumed: -\n"
              "          SM Utilization (%): -\n"
              "          Memory Utilization (%): -\n"
              "          Max GPU Memory Used: -\n"
              "\n"
              "      GPU ID: 1\n"
              "          Total Execution Time: -\n"
              "          Energy Consumed: -\n"
              "          SM Utilization (%): -\n"
              "          Memory Utilization (%): -\n"
              "          Max GPU Memory Used: -\n"
              "\n");
    // Without figures there is no energy to add, so the caller's sum is left as it was.
    EXPECT_EQ(total, 1.0);

    setDisplay(&DisplayOptions::unformattedFlag, 1);
    // Unformatted output drops the indentation and line breaks and ends each item with "; ".
    EXPECT_EQ(capture([&] { prtJobGPUUsage("  ", "4-", &total); }),
              "GPU ID: 4; Total Execution Time: -; Energy Consumed: -; SM Utilization (%): -; "
              "Memory Utilization (%): -; Max GPU Memory Used: -; ");
}

TEST_F(GpuSectionsTest, UsageFiguresAddTheirEnergy) {
    // In this form '#' parts the GPU title from its figures, '!' parts the figures and ';' ends a
    // GPU. The second GPU has a single figure, and no placeholders are printed for the others.
    const char usage[] =
        "GPU ID: 0#Total Execution Time: 125 sec!Energy Consumed: 10.5 J!SM Utilization: 10;"
        "GPU ID: 1#Energy Consumed: 2;";
    double total = 1.0;
    EXPECT_EQ(capture([&] { prtJobGPUUsage(" ", usage, &total); }),
              "     GPU ID: 0\n"
              "         Total Execution Time: 125 sec\n"
              "         Energy Consumed: 10.5 J\n"
              "         SM Utilization: 10\n"
              "\n"
              "     GPU ID: 1\n"
              "         Energy Consumed: 2\n"
              "\n"
              "\n");
    // Energy is added to the caller's value, not stored over it: 1.0 + 10.5 + 2 = 13.5. The unit
    // after 10.5 does not disturb the reading.
    EXPECT_DOUBLE_EQ(total, 13.5);

    setDisplay(&DisplayOptions::unformattedFlag, 1);
    total = 0;
    EXPECT_EQ(capture([&] { prtJobGPUUsage(" ", "GPU ID: 2#Energy Consumed: 4", &total); }),
              "GPU ID: 2; Energy Consumed: 4; ");
    EXPECT_DOUBLE_EQ(total, 4.0);

    // An item without figures shows its GPU text alone; a missing argument
    // prints nothing.
    setDisplay(&DisplayOptions::unformattedFlag, 0);
    EXPECT_EQ(capture([&] { prtJobGPUUsage("", "GPU ID: 3", &total); }), "    GPU ID: 3\n\n\n");
    EXPECT_EQ(capture([&] {
                  // Each call lacks a different argument. Had the first one processed the usage
                  // text, the sum would have grown by 12.5 to 16.5.
                  prtJobGPUUsage(nullptr, usage, &total);
                  prtJobGPUUsage("", nullptr, &total);
                  prtJobGPUUsage("", usage, nullptr);
              }),
              "");
    EXPECT_DOUBLE_EQ(total, 4.0);
}

TEST_F(GpuSectionsTest, RequirementDetails) {
    // The lambda reads the job anew on each call, so the same check can be repeated as pairs are
    // added.
    const auto req = [&] { return capture([&] { prtGPUReq(&job); }); };
    EXPECT_EQ(req(), "");

    // The effective requirement alone also stands for the combined one.
    addIdValuePair(&job.submit.submitExt, 1042, "num=1:mode=shared");
    EXPECT_EQ(req(),
              "\n GPU REQUIREMENT DETAILS:\n"
              " Combined: num=1:mode=shared\n"
              " Effective: num=1:mode=shared\n");

    addIdValuePair(&job.submit.submitExt, 1043, "num=2");
    // Once pair 1043 exists it supplies the combined line, while 1042 still supplies the effective
    // one.
    EXPECT_EQ(req(),
              "\n GPU REQUIREMENT DETAILS:\n"
              " Combined: num=2\n"
              " Effective: num=1:mode=shared\n");
}

TEST_F(GpuSectionsTest, RequirementDetailsFromTheJobMessages) {
    addIdValuePair(&job.submit.submitExt, 1043, "num=2");
    const auto req = [&] { return capture([&] { prtGPUReq(&job); }); };
    // The fallback works in one direction only: a combined requirement does not stand in for a
    // missing effective one, which prints as "-".
    EXPECT_EQ(req(),
              "\n GPU REQUIREMENT DETAILS:\n"
              " Combined: num=2\n"
              " Effective: -\n");

    // The value starts after the marker, wherever that is in the message, and stops before the
    // next ';'. The GPU list in front is ignored.
    std::string first = "hA:gpus=0,1;EFFECTIVE GPU REQ: num=2:mode=exclusive_process;";
    // This message matches too, but the first match wins, so num=9 must not be printed.
    std::string second = "EFFECTIVE GPU REQ: num=9";
    std::string other = "unrelated";
    extMsgEnt m0{}, m1{}, m2{};
    m0.desc = other.data();
    m1.desc = first.data();
    m2.desc = second.data();
    // The null entry has to be stepped over without ending the search, because the matching
    // message comes after it. The count of 4 includes it.
    extMsgEnt *msgs[] = {&m0, nullptr, &m1, &m2};
    job.externalMsg = msgs;
    job.numExternalMsg = 4;
    EXPECT_EQ(req(),
              "\n GPU REQUIREMENT DETAILS:\n"
              " Combined: num=2\n"
              " Effective: num=2:mode=exclusive_process\n");
    // The array and its messages are locals of this test, so the job lets go of them before they
    // disappear.
    job.externalMsg = nullptr;
    job.numExternalMsg = 0;
}

}  // namespace
