// A long listing reuses the storage of its job records: once warm, reading a
// job through the classic or the selected-field query allocates no more
// than reading the job's message alone.  Counted with the sanitizer's
// allocation hook on the reading thread (the test master runs on another).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/records/job_info.h"
#include "tests/fakes/listing_fixture.h"

namespace {

using fakes::allocationsOf;
using fakes::kListingCounted;
using fakes::kListingWarm;

class ListingAllocations : public ListingTest {};

// A listing of one query kind: how it opens, and how it reads one job.
struct ListingCase {
    const char *name;
    std::function<bool()> open;
    std::function<bool()> readJob;
};

// The selected-field query of the keys.
ListingCase selected(const char *name, std::vector<int> keys) {
    auto list = std::make_shared<std::vector<int>>(std::move(keys));
    auto open = [list] {
        return queryJobInfoFields(static_cast<int>(list->size()), list->data(),
                                  const_cast<char *>("")) != nullptr;
    };
    auto read = [list] {
        int more = 0;
        return fetchJobInfoExt(&more, static_cast<int>(list->size()), list->data(),
                               const_cast<char *>("")) != nullptr;
    };
    return {name, open, read};
}

TEST_F(ListingAllocations, WarmReadsAllocateNoMoreThanTheirMessages) {
    std::vector<int> everyKey;
    for (int k = 0; k < JOB_FIELD_COUNT; k++) everyKey.push_back(k);
    const ListingCase cases[] = {
        {"classic", fakes::openClassicListing, fakes::readClassicJob},
        // The keys of a request that flags none.
        selected("selected, default keys", {0, 2, 1, 3, 4, 5, 6, 7, 8, 10}),
        selected("selected, every key", everyKey),
    };
    for (const ListingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The messages alone: the same jobs read by the transport and
        // dropped undecoded.
        ASSERT_TRUE(c.open()) << zjqerrno;
        ASSERT_GE(allocationsOf(kListingWarm, c.readJob), 0) << zjqerrno;
        const long messages = allocationsOf(kListingCounted, fakes::readMessageOnly);
        ASSERT_GE(messages, 0) << zjqerrno;
        // The header, the body and the waits of a warm query's messages
        // come from storage kept by the connection.
        EXPECT_EQ(messages, 0);
        zjq_closejobinfo();

        ASSERT_TRUE(c.open()) << zjqerrno;
        ASSERT_GE(allocationsOf(kListingWarm, c.readJob), 0) << zjqerrno;
        const long listing = allocationsOf(kListingCounted, c.readJob);
        ASSERT_GE(listing, 0) << zjqerrno;
        zjq_closejobinfo();
        // The classic query's table of the jobs that refer to a reason list
        // grows by doubling, a few times in 900 jobs; a record that
        // allocates costs at least one per job.
        EXPECT_LE(listing - messages, 12)
            << "messages alone " << messages << ", listing " << listing;
    }
}

}  // namespace
