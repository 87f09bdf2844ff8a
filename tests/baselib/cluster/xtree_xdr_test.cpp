// Tests of topology tree nodes: attribute and child arrays, the wire form
// against hand-computed bytes, damaged input and round trips.
#include "baselib/cluster/xtree_xdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void putWord(Bytes &b, std::uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<unsigned char>(w >> shift));
}

Bytes words(std::initializer_list<std::uint32_t> ws) {
    Bytes b;
    for (std::uint32_t w : ws) putWord(b, w);
    return b;
}

// A Host with a float, a string and a 64-bit -1, over one PU with an int and
// an unsigned int.
xtree_t *sampleTree() {
    auto *root = static_cast<xtree_t *>(malloc(sizeof(xtree_t)));
    xtreeInit_(root);
    root->levelType = XTREE_LEVEL_HOST;
    root->logicalId = 0;
    xtreeSetAttr_(root, XTREE_ATTR_NODE_MEMORY, XTREE_TYPE_FLOAT, 1.5);
    xtreeSetAttr_(root, XTREE_ATTR_NAME, XTREE_TYPE_STRING, "abcde");
    xtreeSetAttr_(root, XTREE_ATTR_HOST_FLAG_BIT5, XTREE_TYPE_LONG64, -1);
    xtree_t *pu = nullptr;
    EXPECT_EQ(xtreeAddChild_(root, &pu), 0);
    pu->levelType = XTREE_LEVEL_PU;
    pu->logicalId = 3;
    xtreeSetAttr_(pu, XTREE_ATTR_NODE_IN_USE, XTREE_TYPE_INT, 1);
    xtreeSetAttr_(pu, XTREE_ATTR_AVAIL_GPUS, XTREE_TYPE_UINT, 7u);
    return root;
}

// The sample's wire form, worked out word by word.
const Bytes sampleWire = words({
    2,          0,          3,                       // Host, id 0, three attributes
    0x00300004, 0x3FC00000,                          // type 3 id 4: 1.5f
    0x00500001, 5,          0x61626364, 0x65000000,  // type 5 id 1: "abcde" padded
    0x0040000E, 0x00000000, 0xFFFFFFFF,              // type 4 id 14: -1 as 0 and -1
    1,                                               // one child
    7,          3,          2,                       // PU, id 3, two attributes
    0x00100008, 1,                                   // type 1 id 8: 1
    0x0020000C, 7,                                   // type 2 id 12: 7
    0,                                               // no children
});

Bytes encode(xtree_t *tree) {
    std::vector<char> buf(4096);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    EXPECT_TRUE(xdr_xtree_t(&xdrs, tree));
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return out;
}

// Decodes from a heap copy of exactly the given bytes into a zeroed node.
bool decodeXtree(const Bytes &in, xtree_t *node) {
    std::vector<char> buf(in.begin(), in.end());
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    bool ok = xdr_xtree_t(&xdrs, node);
    xdr_destroy(&xdrs);
    return ok;
}

TEST(XtreeNodeTest, AttributesAreSetInPlaceAndTheArrayGrowsByFive) {
    xtree_t node;
    xtreeInit_(&node);
    EXPECT_EQ(node.attrs.elemSize, 24);
    EXPECT_EQ(node.children.elemSize, 8);
    for (int id = 1; id <= 5; id++) ASSERT_EQ(xtreeSetAttr_(&node, id, XTREE_TYPE_INT, id), 0);
    EXPECT_EQ(node.attrs.capacity, 5);
    // Setting an existing one changes it; its type may change too.
    ASSERT_EQ(xtreeSetAttr_(&node, 2, XTREE_TYPE_STRING, "first"), 0);
    ASSERT_EQ(xtreeSetAttr_(&node, 2, XTREE_TYPE_STRING, "second"), 0);
    ASSERT_EQ(xtreeSetAttr_(&node, 3, XTREE_TYPE_FLOAT, 2.5f), 0);
    EXPECT_EQ(node.attrs.count, 5);
    EXPECT_STREQ(xtreeFindAttr_(&node, 2)->value.s, "second");
    EXPECT_FLOAT_EQ(xtreeFindAttr_(&node, 3)->value.f, 2.5f);
    // The sixth grows the array from 5 to 10 slots.
    ASSERT_EQ(xtreeSetAttr_(&node, 6, XTREE_TYPE_LONG64, std::int64_t{1} << 40), 0);
    EXPECT_EQ(node.attrs.count, 6);
    EXPECT_EQ(node.attrs.capacity, 10);
    EXPECT_EQ(xtreeGetAttr_(&node, 5)->value.l, std::int64_t{1} << 40);
    EXPECT_EQ(xtreeGetAttr_(&node, 6), nullptr);
    EXPECT_EQ(xtreeGetAttr_(&node, -1), nullptr);
    EXPECT_EQ(xtreeFindAttr_(&node, 99), nullptr);
    // A type outside 1 to 5 adds the attribute without a value.
    ASSERT_EQ(xtreeSetAttr_(&node, 20, 9, 5), 0);
    EXPECT_EQ(xtreeFindAttr_(&node, 20)->valueType, XTREE_TYPE_UNKNOWN);

    xtree_t *child = nullptr;
    ASSERT_EQ(xtreeAddChild_(&node, &child), 0);
    EXPECT_EQ(xtreeGetChild_(&node, 0), child);
    EXPECT_EQ(xtreeGetChild_(&node, 1), nullptr);
    EXPECT_EQ(child->levelType, 0);

    // Destroying leaves an empty node that can be filled again.
    EXPECT_EQ(xtreeDestroy_(&node), 0);
    EXPECT_EQ(node.attrs.count, 0);
    EXPECT_EQ(node.attrs.data, nullptr);
    EXPECT_EQ(node.children.data, nullptr);
    ASSERT_EQ(xtreeSetAttr_(&node, 1, XTREE_TYPE_STRING, "again"), 0);
    xtreeDestroy_(&node);
    EXPECT_EQ(xtreeDestroy_(nullptr), 0);
    xtreeFree_(nullptr);
}

TEST(XtreeWireTest, EncodesToHandComputedBytesAndDecodesBack) {
    xtree_t *tree = sampleTree();
    EXPECT_EQ(encode(tree), sampleWire);
    EXPECT_EQ(xdrsize_xtree_t(tree), static_cast<int>(sampleWire.size()));
    EXPECT_EQ(xdrsize_xtree_t(nullptr), 0);

    xtree_t back{};
    ASSERT_TRUE(decodeXtree(sampleWire, &back));
    EXPECT_EQ(back.levelType, XTREE_LEVEL_HOST);
    ASSERT_EQ(back.attrs.count, 3);
    EXPECT_FLOAT_EQ(xtreeFindAttr_(&back, 4)->value.f, 1.5f);
    EXPECT_STREQ(xtreeFindAttr_(&back, 1)->value.s, "abcde");
    EXPECT_EQ(xtreeFindAttr_(&back, 14)->value.l, -1);
    xtree_t *pu = xtreeGetChild_(&back, 0);
    ASSERT_NE(pu, nullptr);
    EXPECT_EQ(pu->logicalId, 3);
    EXPECT_EQ(xtreeFindAttr_(pu, 8)->value.i, 1);
    EXPECT_EQ(xtreeFindAttr_(pu, 12)->valueType, XTREE_TYPE_UINT);
    EXPECT_EQ(xtreeFindAttr_(pu, 12)->value.u, 7u);
    EXPECT_EQ(encode(&back), sampleWire);
    xtreeDestroy_(&back);

    // The free operation is not supported and touches nothing.
    XDR fx{};
    fx.x_op = XDR_FREE;
    EXPECT_FALSE(xdr_xtree_t(&fx, tree));
    EXPECT_EQ(tree->attrs.count, 3);
    xtreeFree_(tree);
}

TEST(XtreeWireTest, SixtyFourBitValuesTravelAsTwoThirtyOneBitHalves) {
    struct LongCase {
        std::int64_t value;
        std::uint32_t hi, lo;
        std::int64_t decoded;
    };
    const LongCase cases[] = {
        {-1, 0, 0xFFFFFFFFu, -1},
        {0x180000005LL, 1, 5, 0x100000005LL},  // bit 31 of the low half is lost
        {0x7FFFFFFF12345678LL, 0x7FFFFFFF, 0x12345678, 0x7FFFFFFF12345678LL},
        {42, 0, 42, 42},
        {-2, 0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFF7FFFFFFELL},
    };
    for (const LongCase &c : cases) {
        xtree_t node;
        xtreeInit_(&node);
        xtreeSetAttr_(&node, 6, XTREE_TYPE_LONG64, c.value);
        Bytes want = words({0, 0, 1, 0x00400006, c.hi, c.lo, 0});
        EXPECT_EQ(encode(&node), want) << c.value;
        xtreeDestroy_(&node);
        xtree_t back{};
        ASSERT_TRUE(decodeXtree(want, &back));
        EXPECT_EQ(xtreeFindAttr_(&back, 6)->value.l, c.decoded) << c.value;
        xtreeDestroy_(&back);
    }
}

TEST(XtreeWireTest, EveryTruncationIsRefusedAndLeavesTheNodeEmpty) {
    for (size_t n = 0; n < sampleWire.size(); n++) {
        Bytes cut(sampleWire.begin(), sampleWire.begin() + static_cast<long>(n));
        xtree_t node{};
        EXPECT_FALSE(decodeXtree(cut, &node)) << n;
        EXPECT_EQ(node.attrs.count, 0) << n;
        EXPECT_EQ(node.attrs.data, nullptr) << n;
        EXPECT_EQ(node.children.data, nullptr) << n;
    }
}

TEST(XtreeWireTest, BadCountsTypesLengthsAndDepthAreRefused) {
    struct BadCase {
        const char *what;
        Bytes wire;
    };
    Bytes deep;
    for (int i = 0; i < 100; i++) {
        putWord(deep, 2);
        putWord(deep, 0);
        putWord(deep, 0);
        putWord(deep, i < 99 ? 1 : 0);
    }
    const BadCase cases[] = {
        {"attribute count past the bytes", words({2, 0, 0x7FFFFFFF, 0x00100001, 1, 0})},
        {"negative attribute count", words({2, 0, 0xFFFFFFFF, 0})},
        {"two attributes announced, one sent", words({2, 0, 2, 0x00100001, 1, 0})},
        {"child count past the bytes", words({2, 0, 0, 1000000})},
        {"negative child count", words({2, 0, 0, 0x80000000})},
        {"value type 0", words({2, 0, 1, 0x00000001, 1, 0})},
        {"value type 6", words({2, 0, 1, 0x00600001, 1, 0})},
        {"string longer than the bytes", words({2, 0, 1, 0x00500001, 400, 0x61616161, 0})},
        {"negative string length", words({2, 0, 1, 0x00500001, 0xFFFFFFF0, 0})},
        {"nesting deeper than any host", deep},
    };
    for (const BadCase &c : cases) {
        xtree_t node{};
        EXPECT_FALSE(decodeXtree(c.wire, &node)) << c.what;
        EXPECT_EQ(node.attrs.count, 0) << c.what;
        EXPECT_EQ(node.children.count, 0) << c.what;
    }
}

TEST(XtreeWireTest, DecodingReinitialisesAnEmptiedNodeAndSkipsUnencodableAttributes) {
    // A node with attributes but no children is re-initialised first.
    xtree_t node;
    xtreeInit_(&node);
    xtreeSetAttr_(&node, 1, XTREE_TYPE_STRING, "old");
    ASSERT_TRUE(decodeXtree(words({3, 1, 0, 0}), &node));
    EXPECT_EQ(node.levelType, XTREE_LEVEL_NUMA);
    EXPECT_EQ(node.attrs.count, 0);
    xtreeDestroy_(&node);

    // An attribute without a value is not sent; the size agrees.
    xtreeInit_(&node);
    xtreeSetAttr_(&node, 9, 0, 0);
    xtreeSetAttr_(&node, 1, XTREE_TYPE_STRING, nullptr);
    Bytes want = words({0, 0, 1, 0x00500001, 0, 0});
    EXPECT_EQ(encode(&node), want);
    EXPECT_EQ(xdrsize_xtree_t(&node), static_cast<int>(want.size()));
    xtreeDestroy_(&node);
}

}  // namespace
