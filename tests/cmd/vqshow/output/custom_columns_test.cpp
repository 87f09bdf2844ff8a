// Tests of the custom-column registry: registration refusals, lookup, the
// resource-name tables and the list of columns an older master cannot serve.
#include "cmd/vqshow/output/custom_columns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/cluster/host_gpu.h"

namespace {

// Marks no key, yet still meets the registration rule that the setter pointer must not be null;
// goodTable gives it to stat.
void noKeys(int *) {}
void key0(int *f) {
    f[0] = 1;
}
void key50(int *f) {
    f[50] = 1;
}
void key100(int *f) {
    f[100] = 1;
}
// Ignores the size argument because it writes just the terminator; buf must therefore hold at
// least one byte.
int emptyValue(const void *, const flexOutputColumn *, char *buf, int) {
    buf[0] = '\0';
    return 0;
}

// Fills the members by position, so the order in the braces must follow the declaration of
// flexOutputField. The name pointers are stored without copying the characters, and slots past the
// given names stay null. There is no bound check on names: the "ninth name" case writes index 8,
// so the array must have room for it.
flexOutputField field(int id, void (*setter)(int *), std::vector<const char *> names,
                      int width = 7) {
    flexOutputField f{id, setter, emptyValue, nullptr, width, {}};
    for (size_t i = 0; i < names.size(); ++i) f.names[i] = names[i];
    return f;
}

// Keys 0, 50 and 100 lie far apart so that a supported level such as 60 or 40 falls clearly
// between them. The names mem and memlimit share a key and a prefix, which the listing test needs
// to tell a whole name from the start of a longer one.
std::vector<flexOutputField> goodTable() {
    return {field(0, key0, {"jobid", "id"}), field(1, key50, {"user"}), field(2, key100, {"mem"}),
            field(3, key100, {"memlimit"}), field(4, noKeys, {"stat"})};
}

struct RegistrationCase {
    const char *what;
    std::vector<flexOutputField> table;
    std::string message;
};

// Kept at namespace scope because field() stores the c_str() pointer; a temporary string would be
// gone before the table is registered.
const std::string longName(65, 'n');

// Stands ahead of the tests that register a table, so in gtest's default order nothing of this
// suite has been registered when it expects flexFieldsRegistered() to be false.
TEST(FlexRegistry, RefusedTablesLeaveTheFrameworkUninitialised) {
    const std::vector<RegistrationCase> cases = {
        {"width 0",
         {field(0, key0, {"jobid"}, 0)},
         "Recomended width for jobid must be between 1 and 4096.\n"},
        {"width 4097",
         {field(0, key0, {"jobid"}, 4097)},
         "Recomended width for jobid must be between 1 and 4096.\n"},
        {"no setter",
         {field(0, nullptr, {"jobid"})},
         "Except print(), other callback functions of jobid cannot be NULL.\n"},
        {"no name at position 1",
         {field(0, key0, {"jobid"}), field(1, key0, {})},
         "No.1 column has no name.\n"},
        {"ninth name",
         {field(0, key0, {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"})},
         "Number of name(a9) must be between 1 and 8.\n"},
        {"name of 65 characters",
         {field(0, key0, {"jobid", longName.c_str()})},
         "Length of name(" + longName + ") must be between 1 and 64.\n"},
        {"name containing delimiter",
         {field(0, key0, {"jobid", "mydelimiterx"})},
         "delimiter can not occur in keyword(mydelimiterx).\n"},
        {"alias of another field",
         {field(0, key0, {"jobid", "id"}), field(1, key0, {"user", "id"})},
         "One name(id) can not be used twice.\n"},
        {"name twice in one field",
         {field(0, key0, {"jobid", "jobid"})},
         "One name(jobid) can not be used twice.\n"},
    };
    for (const RegistrationCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Registration takes a pointer to non-const fields, while the case is reached through a
        // const reference, hence the copy.
        std::vector<flexOutputField> table = c.table;
        testing::internal::CaptureStderr();
        EXPECT_EQ(registerFlexFields(table.data(), static_cast<int>(table.size())), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(lookupFlexField("jobid"), nullptr);
        EXPECT_FALSE(flexFieldsRegistered());
    }
    flexColumnSet cols;
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseFlexibleFormat("jobid", 0, &cols), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Flexible output framework is not initialized.\n");
}

// Eight names is the upper limit, one below the refused nine. Lookup returns addresses of elements
// of table itself, so the table has to outlive the lookups.
TEST(FlexRegistry, EightNamesRegisterAndLookupIgnoresCase) {
    std::vector<flexOutputField> table = {
        field(0, key0, {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}), field(1, key0, {"user"})};
    ASSERT_EQ(initFlexibleOutput(table.data(), 2), 0);
    EXPECT_EQ(lookupFlexField("a8"), &table[0]);
    EXPECT_EQ(lookupFlexField("A1"), &table[0]);
    EXPECT_EQ(lookupFlexField("USER"), &table[1]);
    EXPECT_EQ(lookupFlexField("nosuch"), nullptr);
    EXPECT_EQ(initFlexibleOutput(nullptr, 2), -1);
    EXPECT_EQ(initFlexibleOutput(table.data(), 0), -1);
}

std::string unsupported(const char *format, int supported) {
    // Static, like the flag below it, because the registry refers to the caller's fields: the
    // table must survive between calls, and registration runs just on the first one.
    static std::vector<flexOutputField> table = goodTable();
    static bool ready = registerFlexFields(table.data(), static_cast<int>(table.size())) == 0;
    EXPECT_TRUE(ready);
    flexColumnSet cols;
    EXPECT_GT(parseFlexibleFormat(format, 0, &cols), 0);
    // The returned string belongs to the caller and is released with free. Null becomes "(null)"
    // so that the cases can tell it from an empty list.
    char *names = getUnsupportKeyword(cols.data(), cols.count(), supported);
    if (names == nullptr)
        return "(null)";
    std::string out = names;
    std::free(names);
    return out;
}

TEST(FlexRegistry, UnsupportedColumnsAreListedOnceInColumnOrder) {
    struct Case {
        const char *format;
        int supported;
        const char *expected;
    };
    // With level 60 only mem, key 100, is listed; with 40 user, key 50, joins it; with 108 nothing
    // is left. The order follows the format, not the keys.
    const Case cases[] = {
        {"jobid mem user", 60, "mem"},
        {"jobid mem user", 40, "mem user"},
        {"jobid mem user", 108, ""},
        {"mem MEM mem user", 40, "mem MEM user"},  // names as typed
        {"mem mem", 60, "mem"},
        // A name that begins an earlier one is still listed, and only once.
        {"memlimit mem mem", 60, "memlimit mem"},
        {"jobid", 0, "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(unsupported(c.format, c.supported), c.expected);
    }
}

TEST(FlexRegistry, NoUnsupportedListWithoutColumns) {
    std::vector<flexOutputField> table = goodTable();
    ASSERT_EQ(registerFlexFields(table.data(), static_cast<int>(table.size())), 0);
    EXPECT_EQ(getUnsupportKeyword(nullptr, 0, 10), nullptr);
    flexColumnSet cols;
    // Fills cols first, so that the failed parse below has a column to clear.
    ASSERT_EQ(parseFlexibleFormat("mem", 0, &cols), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseFlexibleFormat("mem nosuch", 0, &cols), -1);
    testing::internal::GetCapturedStderr();
    // A failed parse leaves no columns behind.
    EXPECT_EQ(getUnsupportKeyword(cols.data(), cols.count(), 10), nullptr);
}

TEST(FlexRegistry, GpuColumnNamesCoverAtLeastEightGpus) {
    initGpuRscNames(200);
    std::vector<hostGpuInfo> hosts(2);
    hosts[0].gpuC = 2;
    hosts[1].gpuC = 1;
    EXPECT_EQ(addGpuRscNames(hosts.data(), 2), 0);
    for (const char *name : {"gpu_driver", "gpu_matrix", "gpu_mode0", "gpu_mode7", "gpu_busid7"})
        EXPECT_TRUE(isGpuRscName(name)) << name;
    EXPECT_FALSE(isGpuRscName("gpu_mode8"));
    EXPECT_FALSE(isGpuRscName("gpu_driver0"));

    hosts[1].gpuC = 10;
    // A second call without a new initGpuRscNames succeeds although gpu_driver is already known;
    // the maximum of 10 GPUs now extends the indices to 9.
    EXPECT_EQ(addGpuRscNames(hosts.data(), 2), 0);
    EXPECT_TRUE(isGpuRscName("gpu_busid9"));
    EXPECT_FALSE(isGpuRscName("gpu_busid10"));
    EXPECT_EQ(addGpuRscNames(nullptr, 2), 0);
}

TEST(FlexRegistry, DynamicResourceNameTwiceIsRefused) {
    initDynRscNames(4);
    EXPECT_EQ(addDynRscName("licA"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(addDynRscName("licA"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "One name(licA) can not be used twice.\n");
    // The refused second addition leaves the first entry in place.
    EXPECT_TRUE(isDynRscName("licA"));
    EXPECT_FALSE(isDynRscName("licB"));
}

}  // namespace
