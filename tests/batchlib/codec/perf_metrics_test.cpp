// The performance-metric JSON text: dropped records, numeric totals,
// utilisation percentages and the descriptor-usage object.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batchlib/codec/perf_metrics.h"

namespace {

// A reply of n records named "m<k>" with total "<100 + k>", current 1;
// records listed in digits are named with digits instead.
struct Reply {
    // These strings own the texts that recs point into, and exts holds the extensions, so the
    // vectors keep their size once the constructor has run.
    std::vector<std::string> names, totals;
    std::vector<perfMetricRec> recs;
    std::vector<perfMetricExt> exts;
    perfMetricReply reply{};

    Reply(int n, std::set<int> digits) : names(n), totals(n), recs(n), exts(n) {
        for (int k = 0; k < n; k++) {
            // A name made of digits gets its record dropped from the output: with 10 in digits,
            // record 10 is called "60".
            names[k] = digits.count(k) ? std::to_string(50 + k) : "m" + std::to_string(k);
            totals[k] = std::to_string(100 + k);
        }
        for (int k = 0; k < n; k++)
            recs[k] = {names[k].data(), 1, 2, 3, 4, totals[k].data(), nullptr};
        reply = {n, recs.data(), 60, 1000, 2000};
    }
    // Assigning may move the string's buffer, so the record's pointer is taken again; setTotal
    // does the same.
    void setName(int k, const char *t) { recs[k].name = names[k].assign(t).data(); }
    void setTotal(int k, const char *t) { recs[k].total = totals[k].assign(t).data(); }
    void setExt(int k, float cur, float tot) {
        exts[k] = {cur, tot};
        recs[k].ext = &exts[k];
    }
};

// Owns the parsed output. The items handed out by record and member belong to root and are valid
// only while the Tree lives.
struct Tree {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root{nullptr, &cJSON_Delete};
    cJSON *record(int p) const {
        return cJSON_GetArrayItem(cJSON_GetObjectItem(root.get(), "record"), p);
    }
    // The position p counts the records left in the output, not those of the reply, and must exist
    // because the lookup is dereferenced unchecked.
    std::string name(int p) const { return cJSON_GetObjectItem(record(p), "name")->valuestring; }
    cJSON *member(int p, const char *m) const { return cJSON_GetObjectItem(record(p), m); }
};

// The parsed tree holds its own copies, so the text can be freed at once. Text that does not parse
// leaves root null, which callers check.
Tree format(Reply &r) {
    char *text = nullptr;
    EXPECT_EQ(formatPerfMetrics(&text, &r.reply), 0);
    Tree t;
    t.root.reset(cJSON_Parse(text));
    free(text);
    return t;
}

}  // namespace

TEST(FormatPerfMetrics, TwelveRecordsWithDescriptorRecord) {
    Reply r(12, {});
    // Record 10 supplies the descriptor usage: its name is the used count and its total the limit,
    // so free is 1024 - 57 = 967. Having a numeric name it also leaves the array, which moves m11
    // to position 10.
    r.setName(10, "57");
    r.recs[10].current = 3;
    r.setTotal(10, "1024");
    r.setTotal(3, "250");
    r.setTotal(4, "abc");
    Tree t = format(r);
    ASSERT_NE(t.root, nullptr);
    EXPECT_EQ(cJSON_GetObjectItem(t.root.get(), "num")->valueint, 11);
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(t.root.get(), "record")), 11);
    EXPECT_EQ(t.name(10), "m11");
    EXPECT_EQ(t.member(10, "total")->valueint, 0);
    EXPECT_EQ(t.member(3, "total")->valueint, 250);
    EXPECT_EQ(t.member(4, "total")->valueint, 0);
    EXPECT_EQ(t.member(9, "total")->valueint, 109);
    EXPECT_EQ(cJSON_GetObjectItem(t.root.get(), "period")->valueint, 60);
    std::unique_ptr<char, decltype(&free)> fd(
        cJSON_PrintUnformatted(cJSON_GetObjectItem(t.root.get(), "fd")), &free);
    ASSERT_NE(fd, nullptr);
    EXPECT_STREQ(
        fd.get(),
        "{\"name\":\"qhubd file descriptor usage\",\"free\":967,\"used\":57,\"total\":1024}");

    // A current of -1 suppresses the fd object, but the record is still dropped, so num stays 11.
    r.recs[10].current = -1;
    Tree noFd = format(r);
    EXPECT_EQ(cJSON_GetObjectItem(noFd.root.get(), "fd"), nullptr);
    EXPECT_EQ(cJSON_GetObjectItem(noFd.root.get(), "num")->valueint, 11);
}

// The descriptor counts are texts from the master: counts at the ends of the
// 64-bit range still give their difference as the free count.
TEST(FormatPerfMetrics, DescriptorUsageOfExtremeCounts) {
    struct {
        const char *used, *total;
        // A double, because the differences do not fit in 64 signed bits: the first is twice
        // 9223372036854775807. In the last case "x" reads as 0 and leaves 12 free.
        double free;
    } cases[] = {
        {"-9223372036854775807", "9223372036854775807", 18446744073709551614.0},
        {"9223372036854775807", "-9223372036854775808", -18446744073709551615.0},
        {"x", "12", 12},
    };
    for (const auto &c : cases) {
        Reply r(12, {});
        r.setName(10, c.used);
        r.setTotal(10, c.total);
        Tree t = format(r);
        ASSERT_NE(t.root, nullptr) << c.used;
        cJSON *fd = cJSON_GetObjectItem(t.root.get(), "fd");
        ASSERT_NE(fd, nullptr) << c.used;
        EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(fd, "free")->valuedouble, c.free) << c.used;
    }
}

// Totals shown as 0 belong to reply records 11 to 13, wherever dropped
// records have moved them in the array.
TEST(FormatPerfMetrics, ZeroTotalsFollowRemovedRecords) {
    struct Case {
        std::set<int> digits;
        std::vector<std::string> zeroed;
    };
    const Case cases[] = {
        {{}, {"m11", "m12", "m13"}},
        {{10}, {"m11", "m12", "m13"}},
        {{3, 10}, {"m11", "m12", "m13"}},
    };
    for (const Case &c : cases) {
        Reply r(16, c.digits);
        Tree t = format(r);
        ASSERT_NE(t.root, nullptr);
        int n = cJSON_GetArraySize(cJSON_GetObjectItem(t.root.get(), "record"));
        EXPECT_EQ(n, 16 - static_cast<int>(c.digits.size()));
        for (int p = 0; p < n; p++) {
            std::string name = t.name(p);
            bool zero = std::find(c.zeroed.begin(), c.zeroed.end(), name) != c.zeroed.end();
            // The name keeps the reply index after the positions have shifted, so m9 is expected
            // to show 109 wherever it stands. With records 3 and 10 dropped, m11 is at position 9
            // and still shows 0.
            int want = zero ? 0 : 100 + std::stoi(name.substr(1));
            EXPECT_EQ(t.member(p, "total")->valueint, want) << name << " of " << c.digits.size();
        }
    }
}

TEST(FormatPerfMetrics, UtilisationRecordsShowPercentages) {
    for (std::set<int> digits : {std::set<int>{10}, std::set<int>{}, std::set<int>{2, 10}}) {
        Reply r(16, digits);
        r.recs[7].current = 0;
        r.setTotal(7, "5");
        r.setExt(14, 0.5f, 0.5f);
        r.setExt(15, 0.3f, 0.125f);
        Tree t = format(r);
        ASSERT_NE(t.root, nullptr);
        // Record 15 is last, so each dropped record moves it one place down: 14, 15 and 13 for the
        // three sets.
        int p = 15 - static_cast<int>(digits.size());
        ASSERT_EQ(t.name(p), "m15");
        // With record 7 at current 0 the current figure is a dash, while the total still comes
        // from the extension: 0.125 gives 12.50%.
        EXPECT_STREQ(t.member(p, "current")->valuestring, "-");
        EXPECT_STREQ(t.member(p, "total")->valuestring, "12.50%");
        EXPECT_EQ(t.member(p, "max"), nullptr);
        EXPECT_EQ(t.member(p, "avg"), nullptr);
        // Record 14 has no record with an extension before it: plain figures.
        EXPECT_EQ(t.member(p - 1, "total")->valueint, 114);
    }
    // Here record 7 keeps its default current of 1 and total of 107, and the current figure
    // appears as a percentage. Record 15 is at position 14 because record 10 is dropped.
    Reply r(16, {10});
    r.setExt(14, 0.5f, 0.5f);
    r.setExt(15, 0.3f, 0.125f);
    Tree t = format(r);
    EXPECT_STREQ(t.member(14, "current")->valuestring, "30.00%");
}

TEST(FormatPerfMetrics, FailuresReturnMinusOne) {
    Reply r(3, {});
    r.reply.record = nullptr;  // no "record" member is rendered
    char *text = nullptr;
    EXPECT_EQ(formatPerfMetrics(&text, &r.reply), -1);
    // Valid whether or not the failed call produced a text, since the pointer started as null.
    free(text);
    Reply missing(3, {});
    missing.recs[1].total = nullptr;  // the element has no total
    text = nullptr;
    EXPECT_EQ(formatPerfMetrics(&text, &missing.reply), -1);
    // A result of -1 does not mean that there is no text: the caller still has to free what it was
    // given.
    ASSERT_NE(text, nullptr);  // the plain rendering stays with the caller
    EXPECT_NE(std::string(text).find("\"record\""), std::string::npos);
    free(text);
}
