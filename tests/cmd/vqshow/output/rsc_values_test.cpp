// Tests of the resource value store and the GPU value rows filled from it.
#include "cmd/vqshow/output/rsc_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winlib/qwz_errno.h"

namespace {

class RscValuesTest : public ::testing::Test {
  protected:
    void TearDown() override {
        gpuValueRow *rows = nullptr;
        int n = 0;
        releaseRscValues();
        // Leave both row tables empty.
        getGpuSummaryRows(&rows, &n, nullptr);
        freeGpuRowValues(rows, n);
        getGpuDeviceRows(&rows, &n, nullptr);
        freeGpuRowValues(rows, n);
    }
    // Rebuilds the store from name/value pairs.
    void load(std::vector<std::pair<const char *, const char *>> pairs) {
        std::vector<char *> names, values;
        for (auto &[n, v] : pairs) {
            names.push_back(const_cast<char *>(n));
            values.push_back(const_cast<char *>(v));
        }
        loadRscValues(static_cast<int>(pairs.size()), names.data(), values.data(),
                      static_cast<int>(pairs.size()), nullptr, nullptr, nullptr, 0, 0);
    }
    template <class Fn>
    std::string out(Fn fn) {
        testing::internal::CaptureStdout();
        fn();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RscValuesTest, StoreKeepsTheFirstValueOfAName) {
    initRscValues(4);
    EXPECT_EQ(setRscValue("mem", "100"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(setRscValue("mem", "200"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Duplicate resource name(mem).Its value(200) is ignored .\n");
    EXPECT_STREQ(getRscValue("mem"), "100");
    EXPECT_EQ(setRscValue(nullptr, "1"), -1);
    EXPECT_EQ(setRscValue("x", nullptr), -1);
    EXPECT_EQ(getRscValue("x"), nullptr);
    EXPECT_EQ(getRscValue(nullptr), nullptr);

    // A rebuild drops the values of the previous host.
    load({{"swp", "5"}});
    EXPECT_EQ(getRscValue("mem"), nullptr);
    EXPECT_STREQ(getRscValue("swp"), "5");
    releaseRscValues();
    EXPECT_EQ(getRscValue("swp"), nullptr);
}

TEST_F(RscValuesTest, HeaderValuesLineUpUnderTheirNames) {
    struct {
        const char *name;
        const char *value;
        const char *format;
        int wide;
        const char *stored;
    } cases[] = {
        {"ab", "xyz", "[%s]", 0, " xyz"},     // right-aligned in name length + 1
        {"ab", "abcdef", "[%s]", 0, " abc"},  // and cut there
        {"ab", "abcd", "[%s]", 1, "[abcd]"},  // wide: long enough to stand alone
        {"ab", "abc", "[%s]", 1, " abc"},     // wide, but not two longer
        {"host", "h", "%s", 0, "     h"},
    };
    for (const auto &c : cases) {
        char *name = const_cast<char *>(c.name);
        char *value = const_cast<char *>(c.value);
        char *format = const_cast<char *>(c.format);
        EXPECT_EQ(loadRscValues(1, nullptr, nullptr, 0, &name, &value, &format, 1, c.wide), 0);
        EXPECT_STREQ(getRscValue(c.name), c.stored) << c.name << " " << c.value << " " << c.wide;
    }
}

TEST_F(RscValuesTest, DeviceRowsHoldOneValuePerGpu) {
    load({{"ngpus", "3"}, {"gpu_model0", "A100"}, {"gpu_model2", "H100"}, {"gpu_ut1", "50%"}});
    EXPECT_EQ(getGpuCount(), 3);
    gpuValueRow *rows = nullptr;
    int n = 0, gpus = 0;
    EXPECT_EQ(getGpuDeviceRows(&rows, &n, &gpus), 0);
    ASSERT_EQ(n, GPU_DEVICE_ROW_COUNT);
    EXPECT_EQ(gpus, 3);
    const gpuValueRow &model = rows[0];
    EXPECT_STREQ(model.name, "gpu_model");
    ASSERT_EQ(model.numSlots, 3);
    EXPECT_STREQ(model.values[0], "A100");
    // A missing value keeps the width of the name and three more.
    EXPECT_EQ(std::string(model.values[1]), std::string(11, ' ') + "-");
    EXPECT_STREQ(model.values[2], "H100");
    EXPECT_EQ(model.mask, 0x7);
    EXPECT_EQ(model.present, 1);
    EXPECT_STREQ(rows[4].name, "gpu_ut");
    EXPECT_STREQ(rows[4].values[1], "50%");

    // Without a GPU count, a row is present when any of its first eight
    // indexes has a value.
    load({{"gpu_temp7", "40C"}, {"gpu_ecc8", "0"}});
    getGpuDeviceRows(&rows, &n, &gpus);
    EXPECT_EQ(gpus, 0);
    EXPECT_EQ(rows[2].numSlots, 0);
    EXPECT_EQ(rows[2].present, 1);  // gpu_temp
    EXPECT_EQ(rows[3].present, 0);  // gpu_ecc: index 8 is not looked at
    EXPECT_EQ(rows[0].present, 0);
}

TEST_F(RscValuesTest, SummaryRowsAndPresentNames) {
    load({{"ngpus", "2"}, {"ngpus_excl_p", "1"}, {"ngpus_physical", "2"}});
    gpuValueRow *rows = nullptr;
    int n = 0, gpus = 0;
    EXPECT_EQ(getGpuSummaryRows(&rows, &n, &gpus), 0);
    ASSERT_EQ(n, GPU_SUMMARY_ROW_COUNT);
    EXPECT_EQ(gpus, 2);
    EXPECT_STREQ(rows[3].values[0], "1");
    EXPECT_EQ(rows[3].mask, 1);
    EXPECT_EQ(rows[1].values[0], nullptr);
    EXPECT_EQ(rows[1].present, 0);

    const char **names = getValidGpuRscHeaders(rows, n);
    std::vector<std::string> got;
    for (; *names != nullptr; ++names) got.emplace_back(*names);
    EXPECT_EQ(got, (std::vector<std::string>{"ngpus", "ngpus_excl_p", "ngpus_physical"}));

    // A later call with fewer present rows ends the list after them.
    load({{"ngpus_shared", "1"}});
    getGpuSummaryRows(&rows, &n, &gpus);
    names = getValidGpuRscHeaders(rows, n);
    EXPECT_STREQ(names[0], "ngpus_shared");
    EXPECT_EQ(names[1], nullptr);

    // A larger table than the first gets room for all of its rows.
    load({{"ngpus", "1"}, {"gpu_model0", "A"}});
    getGpuDeviceRows(&rows, &n, &gpus);
    names = getValidGpuRscHeaders(rows, n);
    int count = 0;
    while (names[count] != nullptr) ++count;
    EXPECT_EQ(count, GPU_DEVICE_ROW_COUNT);
}

TEST_F(RscValuesTest, CellsOfOneGpuAlignAcrossIndexWidths) {
    std::vector<std::pair<const char *, const char *>> pairs = {{"ngpus", "12"}};
    std::vector<std::string> keep;
    keep.reserve(24);
    for (int i = 0; i < 12; ++i) {
        keep.push_back("gpu_temp" + std::to_string(i));
        keep.push_back(std::to_string(30 + i) + "C");
    }
    for (int i = 0; i < 12; ++i) pairs.emplace_back(keep[2 * i].c_str(), keep[2 * i + 1].c_str());
    load(pairs);
    gpuValueRow *rows = nullptr;
    int n = 0, gpus = 0;
    getGpuDeviceRows(&rows, &n, &gpus);
    // gpu_temp is the only row with values; the others show their dashes.
    gpuValueRow *temp = &rows[2];
    EXPECT_EQ(out([&] { EXPECT_EQ(printGpuRowCells(temp, 1, gpus, 3, 0, 0), 1); }), " 33C");
    EXPECT_EQ(out([&] { printGpuRowCells(temp, 1, gpus, 11, 0, 0); }), "41C");
    EXPECT_EQ(out([&] { printGpuRowCells(temp, 1, gpus, 11, 1, 0); }), " 41C");
    EXPECT_EQ(out([&] { printGpuRowCells(temp, 1, gpus, 3, 0, 1); }), "  33C");
    // An index beyond the row's slots prints nothing.
    EXPECT_EQ(out([&] { printGpuRowCells(temp, 1, gpus, 12, 0, 0); }), "");

    // Fewer than ten GPUs: no padding; a value led by a blank gets none.
    load({{"ngpus", "2"}, {"gpu_mode1", " shared"}});
    getGpuDeviceRows(&rows, &n, &gpus);
    EXPECT_EQ(out([&] { printGpuRowCells(&rows[1], 1, gpus, 1, 1, 1); }), " shared");
}

}  // namespace
