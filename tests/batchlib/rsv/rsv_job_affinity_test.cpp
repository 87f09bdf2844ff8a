// Release of a job's per-host affinity allocations: everything, or the
// hosts named in groups of reserved hosts.  A leak or double release is a
// sanitizer report.
#include "batchlib/rsv/rsv_job_affinity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A job with one allocation of two tasks on each host.
jobInfoReply *affinityJob(const std::vector<const char *> &hosts) {
    // Every name, text and array is a heap block of its own, because the release functions free
    // them one by one. The job itself stays with the test, which frees it.
    auto *job = static_cast<jobInfoReply *>(std::calloc(1, sizeof(jobInfoReply)));
    job->numAffinityHosts = static_cast<int>(hosts.size());
    job->affinityHosts =
        static_cast<namedFloatList *>(std::calloc(hosts.size(), sizeof(namedFloatList)));
    for (std::size_t i = 0; i < hosts.size(); i++) {
        namedFloatList &h = job->affinityHosts[i];
        h.name = strdup(hosts[i]);
        h.count = 2;
        h.array = static_cast<namedFloatListEnt *>(std::calloc(2, sizeof(namedFloatListEnt)));
        h.array[0].text = strdup("0,1");
        h.array[1].text = strdup("2,3");
    }
    return job;
}

TEST(JobAffinityRelease, FreeAll) {
    jobInfoReply *job = affinityJob({"h1", "h2"});
    freeJobAffinityAllocs(job);
    EXPECT_EQ(job->affinityHosts, nullptr);
    EXPECT_EQ(job->numAffinityHosts, 0);
    // The first release left a null list and a zero count, so a repeated call finds nothing to
    // free; a null job is accepted too.
    freeJobAffinityAllocs(job);
    freeJobAffinityAllocs(nullptr);
    std::free(job);
}

TEST(JobAffinityRelease, RemoveNamedHosts) {
    char h1[] = "h1", h3[] = "h3", h9[] = "h9";
    // The job has no h9, so naming it must change nothing.
    rsvAllocEnt first[] = {{h1, 0, 0, 0, 0, 0}, {h9, 0, 0, 0, 0, 0}};
    rsvAllocEnt second[] = {{h3, 0, 0, 0, 0, 0}};
    rsvHostGroup groups[] = {{2, first}, {1, second}};
    rsvHostGroupList list{2, groups};

    jobInfoReply *job = affinityJob({"h1", "h2", "h3"});
    ASSERT_EQ(removeJobAffinityHosts(job, &list), 0);
    // Released hosts are blanked in place and the count stays at 3, so code that walks the list
    // has to expect null names.
    ASSERT_EQ(job->numAffinityHosts, 3);
    EXPECT_EQ(job->affinityHosts[0].name, nullptr);
    EXPECT_EQ(job->affinityHosts[0].array, nullptr);
    EXPECT_STREQ(job->affinityHosts[1].name, "h2");
    EXPECT_STREQ(job->affinityHosts[1].array[1].text, "2,3");
    EXPECT_EQ(job->affinityHosts[2].name, nullptr);

    // The last host leaving empties the whole list.
    char h2[] = "h2";
    rsvAllocEnt last[] = {{h2, 0, 0, 0, 0, 0}};
    rsvHostGroup lastGroup[] = {{1, last}};
    rsvHostGroupList lastList{1, lastGroup};
    // h1 and h3 are already blank, so taking h2 leaves no named host; only then are the array
    // freed and the count set to zero.
    ASSERT_EQ(removeJobAffinityHosts(job, &lastList), 0);
    EXPECT_EQ(job->affinityHosts, nullptr);
    EXPECT_EQ(job->numAffinityHosts, 0);
    EXPECT_EQ(removeJobAffinityHosts(job, &lastList), 0);
    std::free(job);

    job = affinityJob({"h5"});
    // An empty group list removes no host and still succeeds.
    rsvHostGroupList none{0, nullptr};
    ASSERT_EQ(removeJobAffinityHosts(job, &none), 0);
    EXPECT_STREQ(job->affinityHosts[0].name, "h5");
    freeJobAffinityAllocs(job);
    std::free(job);
}

}  // namespace
