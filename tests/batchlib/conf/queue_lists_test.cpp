#include "batchlib/conf/queue_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

char *startList(int capacity) {
    char *list = static_cast<char *>(std::malloc(capacity));
    list[0] = '\0';
    return list;
}

TEST(PutIntoList, AppendsEachNameOnceWithOneBlank) {
    LogCapture log;
    int cap = 4;
    char *list = startList(cap);
    for (const char *name : {"host1+2", "others+1", "host1+2", "a-much-longer-host-name"})
        list = putIntoList(list, &cap, name, "in queue's HOSTS list");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "host1+2 others+1 a-much-longer-host-name ");
    EXPECT_GE(cap, static_cast<int>(std::strlen(list)) + 1);
    EXPECT_EQ(cap & (cap - 1), 0) << "the capacity grows by doubling";
    EXPECT_TRUE(
        log.saw("putIntoList: host1+2 is repeatedly specified in queue's HOSTS list; ignoring"));
    std::free(list);
}

TEST(PutIntoList, MissingNameOrList) {
    int cap = 8;
    char *list = startList(cap);
    EXPECT_EQ(putIntoList(list, &cap, nullptr, "x"), list);
    EXPECT_STREQ(list, "");
    EXPECT_EQ(putIntoList(nullptr, &cap, "a", "x"), nullptr);
    std::free(list);
}

}  // namespace
