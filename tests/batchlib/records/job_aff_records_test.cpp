// Release routines of the job-affinity records and the three-text record:
// the tables and texts they own are freed (a leak is a sanitizer report),
// data the tables only point to is left alone, and the pointers are cleared
// so that a second call is clean.
#include "batchlib/records/job_aff_records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A heap named table holding the keys, each entry's data pointing at data.
jobAffNamedTab *namedTab(const char *name, std::initializer_list<const char *> keys, void *data) {
    auto *rec = static_cast<jobAffNamedTab *>(std::calloc(1, sizeof(jobAffNamedTab)));
    rec->name = strdup(name);
    rec->tab = static_cast<hTab *>(std::calloc(1, sizeof(hTab)));
    h_initTab(rec->tab, 7);
    for (const char *k : keys) h_addEnt_(rec->tab, k, nullptr)->data = data;
    return rec;
}

}  // namespace

TEST(JobAffRecords, NamedTableKeepsItsEntriesData) {
    int kind = 2;  // not owned by the table
    jobAffNamedTab *rec = namedTab("req", {"gpu", "ssd"}, &kind);
    for (int round = 0; round < 2; ++round) {
        freeNamedTabRec(&rec);
        EXPECT_EQ(rec, nullptr);
    }
    EXPECT_EQ(kind, 2);
    freeNamedTabRec(nullptr);
    freeJobAffReq(nullptr);
}

TEST(JobAffRecords, TermReleasesTheNamedTablesItHolds) {
    int kind = 8;
    auto makeTerm = [&kind]() {
        auto *term = static_cast<jobAffTerm *>(std::calloc(1, sizeof(jobAffTerm)));
        term->attrs = static_cast<hTab *>(std::calloc(1, sizeof(hTab)));
        h_initTab(term->attrs, 7);
        h_addEnt_(term->attrs, "gpu", nullptr)->data = namedTab("gpu", {"h1", "h2"}, &kind);
        h_addEnt_(term->attrs, "ssd", nullptr)->data = namedTab("ssd", {}, &kind);
        term->count = 2;
        return term;
    };
    jobAffTerm *cleared = makeTerm();
    for (int round = 0; round < 2; ++round) {
        clearJobAffAttrList(cleared);
        EXPECT_EQ(cleared->attrs, nullptr);
        EXPECT_EQ(cleared->count, 0);
    }
    std::free(cleared);
    jobAffTerm *term = makeTerm();
    for (int round = 0; round < 2; ++round) {
        freeJobAffTermRec_(&term);
        EXPECT_EQ(term, nullptr);
    }
    EXPECT_EQ(kind, 8);
    freeJobAffTermRec_(nullptr);
    clearJobAffAttrList(nullptr);
}

TEST(JobAffRecords, ThreeTextRecord) {
    strRec3 rec{strdup("a"), 7, strdup("b"), nullptr};
    for (int round = 0; round < 2; ++round) {
        freeStrRec3_(&rec);
        EXPECT_EQ(rec.text1, nullptr);
        EXPECT_EQ(rec.value, 0);
        EXPECT_EQ(rec.text2, nullptr);
        EXPECT_EQ(rec.text3, nullptr);
    }
    auto *heap = static_cast<strRec3 *>(std::calloc(1, sizeof(strRec3)));
    heap->text3 = strdup("c");
    for (int round = 0; round < 2; ++round) {
        freeStrRec3Ptr_(&heap);
        EXPECT_EQ(heap, nullptr);
    }
    freeStrRec3Ptr_(nullptr);
    freeStrRec3_(nullptr);
}

TEST(JobAffRecords, IntToLongKeepsTheSign) {
    const std::pair<int, std::int64_t> cases[] = {
        {0, 0}, {-1, -1}, {INT_MAX, 2147483647LL}, {INT_MIN, -2147483648LL}};
    for (const auto &[in, out] : cases) EXPECT_EQ(intToLong(in), out);
}
