// Tests of the end of the record paths: what a run without job-ID arguments
// that printed nothing says about its project, job group, service class and
// license project filters.
#include "cmd/vqshow/closing_stretch.h"

#include <gtest/gtest.h>

#include <string>

#include "cmd/vqshow/run_counters.h"

namespace {

TEST(ClosingStretch, NothingFoundNamesTheGroupFilters) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char project[] = "p", group[] = "/g", sc[] = "s", lp[] = "L", secure[] = "u1";
    const struct {
        char *project, *group, *serviceClass, *licenseProject;
        int options, options2;
        char *secureUsers;
        std::string want;
    } cases[] = {
        {project, nullptr, nullptr, nullptr, 0x40000, 0, nullptr,
         "No forwarded job found in project p\n"},
        {project, nullptr, nullptr, nullptr, 0x4000000, 0, nullptr,
         "No running or suspended job found in project p\n"},
        {project, group, nullptr, nullptr, 0, 0, nullptr,
         "No job found in project p and in job group /g\n"},
        // The service class form has no forwarded qualifier.
        {nullptr, nullptr, sc, nullptr, 0x40000, 0, nullptr, "No job found in service class s\n"},
        {nullptr, group, sc, nullptr, 0, 0, nullptr,
         "No job found in job group /g and in service class s\n"},
        {nullptr, nullptr, nullptr, lp, 0x40000, 0, nullptr,
         "No forwarded job found in license project L\n"},
        {nullptr, group, nullptr, nullptr, 0x20000000, 0, nullptr,
         "No Spoolrun job found or no Spoolrun job information for jobs in job group /g\n"},
        {nullptr, nullptr, nullptr, lp, 0, 0x1, nullptr,
         "No MapReduce job found or there is no MapReduce information for jobs in license project "
         "L\n"},
        {nullptr, nullptr, nullptr, nullptr, 0x20000000, 0, nullptr,
         "No Spoolrun job found or no Spoolrun job information for jobs\n"},
        // With ZJQ_SECURE_JOBINFO_USERS the caller may simply see none.
        {project, nullptr, nullptr, nullptr, 0, 0, secure,
         "No job found in project p\nNo job found \n"},
        {nullptr, nullptr, nullptr, nullptr, 0x40000, 0, secure, "No forwarded job found \n"},
        {nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        RunOptions opts;
        opts.projectName = c.project;
        opts.jobGroup = c.group;
        opts.serviceClass = c.serviceClass;
        opts.licenseProject = c.licenseProject;
        opts.queryOptions = c.options;
        opts.queryOptions2 = c.options2;
        opts.secureJobInfoUsers = c.secureUsers;
        qpath::RunCounters run;
        EXPECT_EXIT(qpath::closingStretch(opts, run), testing::ExitedWithCode(0),
                    "^" + c.want + "$");
    }
}

}  // namespace
