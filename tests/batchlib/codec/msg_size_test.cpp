// Size estimates of the messages that stand apart from a codec, and the
// peer-version setting.
#include <gtest/gtest.h>

#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/records/id_lists.h"

// A null list takes nothing, while an empty one still takes its count. The length of a text,
// terminator included, is rounded down to a multiple of four: "ab" gives 3 & ~3 = 0, so its pair
// takes 4 + 0 + 8 = 12, and three such pairs plus the count make 40. Equal values are not merged.
TEST(MsgSize, IdValueListEstimates) {
    EXPECT_EQ(xdrsize_idValueList(nullptr), 0);
    struct Case {
        std::vector<const char *> values;
        int want;
    };
    const Case cases[] = {
        {{}, 4},              // count only
        {{nullptr}, 16},      // a null value counts 8, the pair 12
        {{"abc"}, 20},        // 4 + (4 & ~3) + 8, plus the count
        {{"a", "abcd"}, 32},  // 12 + 16 + 4
        {{"ab", "ab", "ab"}, 40},
    };
    for (const Case &c : cases) {
        std::vector<unsigned int> ids(c.values.size());
        std::vector<char *> values;
        for (const char *v : c.values) values.push_back(const_cast<char *>(v));
        // The list borrows both vectors, so they have to outlive the size call. The ids stay zero,
        // as the expected sizes depend on the texts alone.
        idValueList list{static_cast<int>(values.size()), ids.data(), values.data()};
        EXPECT_EQ(xdrsize_idValueList(&list), c.want) << c.values.size();
    }
}

TEST(MsgSize, SmallRecordEstimates) {
    struct Named {
        char *name;
        int value;
    };
    char abc[] = "abc";
    Named withName{abc, 1};
    Named without{nullptr, 1};
    EXPECT_EQ(xdrsize_jobId(nullptr), 8);
    // "abc" counts (4 & ~3) + 8 = 12 and a null name 8, hence the gap of 4 in both pairs.
    EXPECT_EQ(xdrsize_namedRecA(&withName), 24);
    EXPECT_EQ(xdrsize_namedRecA(&without), 20);
    EXPECT_EQ(xdrsize_namedRecB(&withName), 32);
    EXPECT_EQ(xdrsize_namedRecB(&without), 28);

    char host[] = "hostA";  // ((5 + 1) & ~3) + 8 = 12
    jRusageItem item{};
    item.hostName = host;
    EXPECT_EQ(xdrsize_jRusageItem(&item), 12 + 96 + (xdrsize_PKVPs(&item.params) & ~3) + 8);
    item.hostName = nullptr;
    EXPECT_EQ(xdrsize_jRusageItem(&item), 8 + 96 + (xdrsize_PKVPs(&item.params) & ~3) + 8);
}

TEST(MsgSize, PeerVersionSetAndRestored) {
    EXPECT_EQ(peerProtocolVersion, -1);
    EXPECT_EQ(setPeerProtocolVersion(20), 20);
    EXPECT_EQ(peerProtocolVersion, 20);
    setXdrEncodePeerVersion(26);
    EXPECT_EQ(peerProtocolVersion, 26);
    // The setting outlives the test, so -1 is put back; the first check above relies on finding
    // it.
    EXPECT_EQ(setPeerProtocolVersion(-1), -1);
    EXPECT_EQ(peerProtocolVersion, -1);
}
