// Tests of the resource table: built-in rows, lookup, growth and the
// predefined external resources.  Each test runs in its own process, so the
// once-only ZAN_PREDEFINED_RESOURCES state starts fresh in each.
#include "baselib/conf/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log_class.h"
#include "tests/baselib/conf/conf_test_files.h"

namespace {

// Checks the global resource table and the predefined external resources that can be appended to
// it. The tests set or clear the parameter through setPredefined, build the table, append the
// predefined rows and compare the names from row 36 on, the first place after the built-in ones.
// Order matters: the parameter takes effect at the first isPredefinedExtRes lookup, so a test that
// wants it in the appended rows must look a name up first.
void setPredefined(const char *value) {
    // The table owns its value as heap memory, so the old text is freed before a copy takes its
    // place; null leaves the parameter unset.
    std::free(baseParams[BP_ZAN_PREDEFINED_RESOURCES].value);
    baseParams[BP_ZAN_PREDEFINED_RESOURCES].value = value ? strdup(value) : nullptr;
}

std::vector<std::string> namesFrom(int first) {
    std::vector<std::string> names;
    for (int i = first; i < qwzInfoRec.nRes; ++i) names.push_back(qwzInfoRec.resTable[i].name);
    return names;
}

struct TableGuard {
    // Tests declare the guard first, so the table and the parameter are also reset when an ASSERT
    // leaves the test early.
    ~TableGuard() {
        freeResTable();
        setPredefined(nullptr);
    }
};

TEST(ResourceTable, FreshTableHoldsTheBuiltInRows) {
    TableGuard guard;
    ASSERT_EQ(initResTable(), 0);
    EXPECT_EQ(qwzInfoRec.nRes, 36);
    EXPECT_EQ(qwzInfoRec.numIndx, 11);
    EXPECT_EQ(qwzInfoRec.numUsrIndx, 0);
    EXPECT_EQ(getResTableCapacity(), 1000);
    // The first 11 rows are the load indices, r15s to mem, and no other row is.
    for (int i = 0; i < qwzInfoRec.nRes; ++i)
        EXPECT_EQ((qwzInfoRec.resTable[i].flags & RESF_DYNAMIC) != 0, i < 11) << i;
    const resourceEntry &mem = qwzInfoRec.resTable[10];
    EXPECT_STREQ(mem.name, "mem");
    EXPECT_STREQ(mem.description, "Available memory (Mbytes)");
    EXPECT_EQ(mem.valueType, RES_NUMERIC);
    EXPECT_EQ(mem.orderType, RES_DECR);
    EXPECT_EQ(mem.flags, 0x7);
    EXPECT_EQ(mem.interval, 15);

    struct Case {
        const char *name;
        int index;
    } cases[] = {
        {"mem", 10}, {"MEM", -1}, {"cpu", -1}, {"r15s", 0}, {"hname", 22}, {"", -1}, {nullptr, -1},
    };
    // Lookup is by exact case, so "MEM" is not found, and an empty or null name gives -1 like an
    // unknown one.
    for (const Case &c : cases)
        EXPECT_EQ(findResource(c.name), c.index) << (c.name ? c.name : "null");
}

TEST(ResourceTable, FindOnEmptyTableAndGrowthPastCapacity) {
    TableGuard guard;
    // A lookup before the table is built must answer "not found" and not read rows that do not
    // exist.
    EXPECT_EQ(findResource("mem"), -1);
    ASSERT_EQ(initResTable(), 0);
    // Rows added beyond the capacity double it and keep the earlier rows.
    while (qwzInfoRec.nRes < 1001) {
        // nextResourceRow only hands out the slot; the caller counts it by raising nRes. The row
        // is fetched anew each time, since growing the table may move it. The name is written
        // before nRes goes up, so row 999 is called "r999".
        resourceEntry *row = nextResourceRow(&qwzInfoRec);
        ASSERT_NE(row, nullptr);
        std::snprintf(row->name, sizeof row->name, "r%d", qwzInfoRec.nRes);
        ++qwzInfoRec.nRes;
    }
    // The 1001st row no longer fits in 1000 slots and brings the doubling to 2000.
    EXPECT_EQ(getResTableCapacity(), 2000);
    EXPECT_EQ(findResource("mem"), 10);
    EXPECT_EQ(findResource("r999"), 999);
    EXPECT_EQ(findResource("r1000"), 1000);
}

TEST(PredefinedResources, DefaultsAppendTheProcessorCounts) {
    TableGuard guard;
    setPredefined(nullptr);
    ASSERT_EQ(initResTable(), 0);
    EXPECT_EQ(qwz_addBuiltInExtRes(), 1);
    EXPECT_EQ(namesFrom(36), (std::vector<std::string>{"nprocs", "ncores", "nthreads"}));
    for (int i = 36; i < qwzInfoRec.nRes; ++i) {
        EXPECT_EQ(qwzInfoRec.resTable[i].flags, RESF_GLOBAL);
        EXPECT_EQ(qwzInfoRec.resTable[i].valueType, RES_NUMERIC);
    }
    // The processor counts are not dynamic, so neither index count changes.
    EXPECT_EQ(qwzInfoRec.numIndx, 11);
    EXPECT_EQ(qwzInfoRec.numUsrIndx, 0);
    // Enabled by default, so not definable in a shared file; disabled ones are.
    EXPECT_EQ(isPredefinedExtRes("nprocs"), 1);
    EXPECT_EQ(isPredefinedExtRes("tlu"), 0);
    // Names are matched by exact case here, although the words of the setting are not.
    EXPECT_EQ(isPredefinedExtRes("NPROCS"), 0);
    EXPECT_EQ(isPredefinedExtRes(nullptr), 0);
    EXPECT_EQ(isProcSettingEnabled(), 0);
}

TEST(PredefinedResources, SettingEnablesDynamicRowsIgnoringCase) {
    TableGuard guard;
    // Outer blanks, a tab as separator and upper case must all be accepted in the setting.
    setPredefined("  TLU\tllu  ");
    ASSERT_EQ(initResTable(), 0);
    // The setting is applied by the first lookup, not by the append.
    EXPECT_EQ(isPredefinedExtRes("tlu"), 1);
    qwz_addBuiltInExtRes();
    EXPECT_EQ(namesFrom(36),
              (std::vector<std::string>{"tlu", "llu", "nprocs", "ncores", "nthreads"}));
    const resourceEntry &tlu = qwzInfoRec.resTable[36];
    EXPECT_EQ(tlu.flags, RESF_GLOBAL | RESF_DYNAMIC);
    EXPECT_EQ(tlu.interval, 15);
    EXPECT_STREQ(tlu.description, "Time span since last update (Seconds)");
    // Dynamic rows count as load indices: 11 built-in ones plus tlu and llu make 13, and the two
    // are also counted as user indices.
    EXPECT_EQ(qwzInfoRec.numIndx, 13);
    EXPECT_EQ(qwzInfoRec.numUsrIndx, 2);
}

TEST(PredefinedResources, SettingIsNotAppliedByTheAppendAlone) {
    TableGuard guard;
    setPredefined("tlu llu");
    ASSERT_EQ(initResTable(), 0);
    // No lookup came before this call, so tlu and llu stay off and only the default rows are
    // appended.
    qwz_addBuiltInExtRes();
    EXPECT_EQ(namesFrom(36), (std::vector<std::string>{"nprocs", "ncores", "nthreads"}));
}

TEST(PredefinedResources, ProcessorSettingRowsMayBeMapped) {
    TableGuard guard;
    setPredefined("setnprocs");
    // The row is switched on, as the enabled field shows below, and yet the answer is 0, so it may
    // still be mapped in a shared file.
    EXPECT_EQ(isPredefinedExtRes("setnprocs"), 0);  // flag 0x200
    EXPECT_EQ(isProcSettingEnabled(), 1);
    EXPECT_EQ(predefinedExtResMap[5].enabled, 1);
    EXPECT_EQ(predefinedExtResMap[6].enabled, 0);
}

TEST(PredefinedResources, NoValidNameIsLoggedUnderTheExecClass) {
    TableGuard guard;
    setPredefined("bogus other");
    // The message belongs to this log class, so the class is switched on before the lookup that
    // logs it.
    logClassMask |= LC_EXEC;
    ConsoleLogCapture log;
    ASSERT_TRUE(log.available());
    // Unknown words switch nothing off; the default rows stay enabled.
    EXPECT_EQ(isPredefinedExtRes("nprocs"), 1);
    std::string text = log.take();
    EXPECT_LOGGED(log, text, "There is no valid predefined resource in ZAN_PREDEFINED_RESOURCES");
    EXPECT_EQ(isProcSettingEnabled(), 0);
}

TEST(PredefinedResources, ExistingRowIsKeptWithAWarning) {
    TableGuard guard;
    ASSERT_EQ(initResTable(), 0);
    // Puts a row of the site's own at index 36, where the append would otherwise place nprocs.
    resourceEntry *row = nextResourceRow(&qwzInfoRec);
    ASSERT_NE(row, nullptr);
    std::strcpy(row->name, "nprocs");
    std::strcpy(row->description, "site's own");
    ++qwzInfoRec.nRes;
    ConsoleLogCapture log;
    qwz_addBuiltInExtRes();
    std::string text = log.take();
    EXPECT_LOGGED(log, text,
                  "qwz_addBuiltInExtRes: resource nprocs has defined in external resource, xhxd "
                  "will override predefined external resource");
    EXPECT_EQ(namesFrom(36), (std::vector<std::string>{"nprocs", "ncores", "nthreads"}));
    // The description shows that row 36 is still the earlier one; the append skipped nprocs and
    // added only the other two names.
    EXPECT_STREQ(qwzInfoRec.resTable[36].description, "site's own");
}

TEST(SplitBlankWords, CutsInPlaceUpToTheLimit) {
    // Empty text gives one empty word, while text of blanks only gives none. Words past the limit
    // are dropped: "a b c d" with limit 2 gives "a" and "b".
    struct Case {
        const char *text;
        int limit;
        std::vector<std::string> words;
    } cases[] = {
        {"", 5, {""}},
        {" \t a\tbb \n c \r", 5, {"a", "bb", "c"}},
        {"a b c d", 2, {"a", "b"}},
        {"   ", 5, {}},
        {"one", 0, {}},
    };
    for (const Case &c : cases) {
        // Splitting writes into the text, so it works on a copy. The words point into that copy,
        // which is why only the pointer array is freed at the end.
        std::string text(c.text);
        char **words = nullptr;
        int count = -1;
        int n = splitBlankWords(text.data(), &count, &words, c.limit);
        EXPECT_EQ(n, count) << c.text;
        std::vector<std::string> got;
        for (int i = 0; i < n; ++i) got.push_back(words[i]);
        EXPECT_EQ(got, c.words) << '"' << c.text << '"';
        std::free(words);
    }
}

}  // namespace
