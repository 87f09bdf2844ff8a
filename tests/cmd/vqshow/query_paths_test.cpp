// Tests of the query paths' check of the fields an older master supports
// and of the extension values of the classic request.
#include "cmd/vqshow/query_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "batchlib/records/id_lists.h"
#include "cmd/vqshow/query_requests.h"

namespace {

TEST(HasUnsupportedField, AnyFieldAtOrAboveTheSupportedCount) {
    const int fields[] = {0, 7, 8, 95};
    const struct {
        int count;
        const int *fields;
        int supported;
        int want;
    } cases[] = {
        {4, fields, 108, 0}, {4, fields, 96, 0},
        {4, fields, 95, 1},  // field 95 is the first one the master lacks
        {3, fields, 9, 0},   // only the first count fields are requested
        {4, fields, 0, 0},   // a master without field selection is judged elsewhere
        {0, fields, 5, 0},   {4, nullptr, 5, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hasUnsupportedField(c.count, c.fields, c.supported), c.want)
            << c.count << " " << c.supported;
    }
}

// The classic request: the job-ID and cluster lists of two or more
// arguments, the keys sent always, the resource filter only when given, and
// the group filters only without job-ID arguments.
TEST(ClassicRequest, ExtensionValuesAndFilters) {
    std::int64_t ids[] = {5, (std::int64_t{3} << 32) | 1234};
    char local[] = "", remote[] = "c2";
    char *clusters[] = {local, remote};
    char group[] = "/g", rusage[] = "mem>1", empty[] = "";
    const auto value = [](const jobQueryReq &req, unsigned id) {
        const char *v = findIdValue(req.extValues, id);
        return v != nullptr ? std::string("=") + v : std::string("absent");
    };
    const struct {
        int numArgs;
        char *rusage;
        int affinity, data, estTime;
        const char *ids, *clusters, *keys, *rusageValue, *group;
    } cases[] = {
        {2, nullptr, 0, 0, 0, "=5,12884903122,", "=,c2,", "===", "absent", ""},
        {1, rusage, 1, 1, 1, "absent", "absent", "=affinity=data=estTime", "=mem>1", ""},
        {0, empty, 0, 1, 0, "absent", "absent", "==data=", "absent", "/g"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.numArgs);
        RunOptions opts;
        opts.numJobArgs = c.numArgs;
        opts.jobArgIds = c.numArgs > 0 ? ids : nullptr;
        opts.jobArgClusters = c.numArgs > 0 ? clusters : nullptr;
        opts.jobGroup = group;
        opts.rusageFilter = c.rusage;
        opts.queryOptions2 = 0x80;
        opts.display.affinityFlag = c.affinity;
        opts.display.dataFlag = c.data;
        opts.display.estimatedTimeFlag = c.estTime;
        qpath::ClassicRequest classic;
        qpath::buildClassicRequest(opts, classic.req);
        EXPECT_EQ(value(classic.req, qpath::EXT_JOB_IDS), c.ids);
        EXPECT_EQ(value(classic.req, qpath::EXT_CLUSTERS), c.clusters);
        EXPECT_EQ(value(classic.req, qpath::EXT_AFFINITY) + value(classic.req, qpath::EXT_DATA) +
                      value(classic.req, qpath::EXT_EST_TIME),
                  c.keys);
        EXPECT_EQ(value(classic.req, qpath::EXT_RUSAGE), c.rusageValue);
        EXPECT_EQ(value(classic.req, qpath::EXT_PRIO), "absent") << "added by the classic path";
        EXPECT_STREQ(classic.req.jobGroup != nullptr ? classic.req.jobGroup : "", c.group);
        EXPECT_STREQ(classic.req.clusterName, "");
    }
}

}  // namespace
