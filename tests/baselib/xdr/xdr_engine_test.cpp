// Tests of the descriptor-driven XDR engine: wire form, round trips with
// shared and unset pointers, field and type skipping, sizing, freeing, JSON
// and refusal of inconsistent input.
#include "baselib/xdr/xdr_engine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/image_list.h"
#include "baselib/xdr/xdr_images.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

// Short names for entries of the engine's type table, which the descriptor rows below point to.
const fieldTypeInfo *const tInt = &fieldTypeTable[FTI_INT];
const fieldTypeInfo *const tLong = &fieldTypeTable[FTI_LONG];
const fieldTypeInfo *const tString = &fieldTypeTable[FTI_STRING];
const fieldTypeInfo *const tChars = &fieldTypeTable[FTI_CHAR_ARRAY];
const fieldTypeInfo *const tTime = &fieldTypeTable[FTI_TIME_T];
const fieldTypeInfo *const tFloat = &fieldTypeTable[FTI_FLOAT];
const fieldTypeInfo *const tDouble = &fieldTypeTable[FTI_DOUBLE];
const fieldTypeInfo *const tOpaque = &fieldTypeTable[FTI_OPAQUE];

// ---- A small record whose bytes are written out by hand ----

struct Inner {
    int x;
};
// A descriptor is an array of rows: id, name, offset, kind or count row, primitive type, nested
// descriptor. The closing row has id -1 and holds the size of the struct where other rows hold an
// offset.
const STRUCTINFO innerInfo[] = {
    {1, "x", offsetof(Inner, x), FIELDTYPE_ELEM, tInt, nullptr},
    {-1, nullptr, sizeof(Inner), FIELDTYPE_END, nullptr, nullptr},
};

struct Small {
    int a;
    char *name;
    Inner *p;
};
// A plain field names a primitive type and no descriptor; a pointer to a struct does the reverse.
// The ids travel on the wire, so they must stay the same when fields are moved or added.
const STRUCTINFO smallInfo[] = {
    {1, "a", offsetof(Small, a), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "name", offsetof(Small, name), FIELDTYPE_ELEM, tString, nullptr},
    {3, "p", offsetof(Small, p), FIELDTYPE_PTR, nullptr, innerInfo},
    {-1, nullptr, sizeof(Small), FIELDTYPE_END, nullptr, nullptr},
};

// Metadata of Small as words: two types, then for each its index and field count, then three words
// per field. Type 0 has (1, 4, -1) for the int, (2, -2, -1) for the text and (3, 4, 1) for the
// pointer, whose last word is the type it refers to. Type 1 has the one int of Inner.
Wire smallMeta() {
    // clang-format off
    return Wire()
        .i(2).i(0).i(3).i(1).i(4).i(-1).i(2).i(-2).i(-1).i(3).i(4).i(1).i(1).i(1).i(1).i(4).i(-1);
    // clang-format on
}

// An object block begins with four words: object number, type index, element count and byte size.
// Four times -1 in that place closes the record.
Wire endBlock() {
    return Wire().i(-1).i(-1).i(-1).i(-1);
}

bool_t smallXdr(XDR *x, Small *s) {
    return xdr_complex(x, s, smallInfo);
}

TEST(ComplexWire, UnsetPointerTravelsAsMinusOneWithoutABlock) {
    Small s{7, const_cast<char *>("hi"), nullptr};
    // The block header says object 0, type 0, one element, 16 bytes: 4 for the number, 8 for the
    // length and padded text of "hi", and 4 for the pointer, which is -1 when unset.
    Bytes want =
        Wire().bytes(smallMeta()).i(0).i(0).i(1).i(16).i(7).str("hi").i(-1).bytes(endBlock());
    Bytes got = encodeWith([&](XDR *x) { return smallXdr(x, &s); });
    EXPECT_EQ(got, want);
    EXPECT_EQ(xdrsize_complex(&s, smallInfo), static_cast<int>(want.size()));

    // Starts with a stale number and a junk pointer. The decoder must replace both without
    // following the pointer, since the record is output and not input.
    Small back{99, nullptr, reinterpret_cast<Inner *>(0x8)};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return smallXdr(x, &back); }));
    EXPECT_EQ(back.a, 7);
    EXPECT_STREQ(back.name, "hi");
    EXPECT_EQ(back.p, nullptr);
    EXPECT_TRUE(freeComplex(&back, smallInfo));
    EXPECT_EQ(back.name, nullptr);
}

// The pointer field carries the number of the object, here 1, and the object follows in a block of
// its own: object 1, type 1, one element, 4 bytes. The null name is sent as length -1, so the root
// block is 12 bytes long.
TEST(ComplexWire, PointedObjectHasItsOwnBlock) {
    Inner in{5};
    Small s{1, nullptr, &in};
    // clang-format off
    Bytes want = Wire()
                     .bytes(smallMeta()).i(0).i(0).i(1).i(12).i(1).i(-1).i(1).i(1).i(1).i(1).i(4)
                     .i(5).bytes(endBlock());
    // clang-format on
    EXPECT_EQ(encodeWith([&](XDR *x) { return smallXdr(x, &s); }), want);

    Small back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return smallXdr(x, &back); }));
    EXPECT_EQ(back.name, nullptr);  // absent, not empty
    ASSERT_NE(back.p, nullptr);
    EXPECT_EQ(back.p->x, 5);
    freeComplex(&back, smallInfo);
    EXPECT_EQ(back.p, nullptr);
}

// Each wire starts from good metadata, apart from the last, and breaks one rule in the object
// blocks. Type index 5 is outside the two types sent, object 1 is announced as type 0 where the
// field refers to type 1, and 100000 elements are claimed for a block of 4 bytes.
TEST(ComplexWire, InconsistentInputIsRefused) {
    Wire head = smallMeta();
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"root with two elements",
         Wire().bytes(head).i(0).i(0).i(2).i(32).i(7).i(-1).i(-1).i(7).i(-1).i(-1).bytes(
             endBlock())},
        {"type index outside the metadata",
         Wire().bytes(head).i(0).i(5).i(1).i(12).i(7).i(-1).i(-1).bytes(endBlock())},
        // clang-format off
        {"pointer to an object of another type", Wire()
                                                     .bytes(head).i(0).i(0).i(1).i(12).i(7).i(-1)
                                                     .i(1).i(1).i(0).i(1).i(12).i(8).i(-1).i(-1)
                                                     .bytes(endBlock())},
        // clang-format on
        {"pointer to a number without a block",
         Wire().bytes(head).i(0).i(0).i(1).i(12).i(7).i(-1).i(4).bytes(endBlock())},
        // clang-format off
        {"number met twice", Wire()
                                 .bytes(head).i(0).i(0).i(1).i(12).i(7).i(-1).i(-1).i(0).i(0).i(1)
                                 .i(12).i(7).i(-1).i(-1).bytes(endBlock())},
        // clang-format on
        {"no root object", Wire().bytes(head).bytes(endBlock())},
        // clang-format off
        {"count beyond the block size", Wire()
                                            .bytes(head).i(0).i(0).i(1).i(12).i(7).i(-1).i(1).i(1)
                                            .i(1).i(100000).i(4).i(5).bytes(endBlock())},
        // clang-format on
        {"metadata index twice",
         Wire().i(2).i(0).i(0).i(0).i(0).i(0).i(0).i(1).i(12).bytes(endBlock())},
    };
    for (const Case &c : cases) {
        Small back{};
        EXPECT_FALSE(decodeAll(c.wire, [&](XDR *x) { return smallXdr(x, &back); })) << c.what;
        // After a refusal the record must hold no pointers, whatever was decoded before the error.
        // A caller then has nothing to release.
        EXPECT_EQ(back.name, nullptr) << c.what;
        EXPECT_EQ(back.p, nullptr) << c.what;
    }
}

// The metadata lists field 2 twice, so the block has two texts and 20 bytes: 4 + 8 + 8. The copy
// of "hi" has to be released when "ho" takes its place. Field 3 is not described at all and stays
// null.
TEST(ComplexWire, FieldSentTwiceKeepsTheLastValue) {
    // clang-format off
    Bytes wire = Wire()
                     .i(2).i(0).i(3).i(1).i(4).i(-1).i(2).i(-2).i(-1).i(2).i(-2).i(-1).i(1).i(1)
                     .i(1).i(4).i(-1).i(0).i(0).i(1).i(20).i(7).str("hi").str("ho")
                     .bytes(endBlock());
    // clang-format on
    Small back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return smallXdr(x, &back); }));
    EXPECT_STREQ(back.name, "ho");
    freeComplex(&back, smallInfo);
}

// ---- Arrays ----

struct Ints {
    int count;
    int *vals;
};
// In the row for vals the fourth column is 1 instead of a kind: it points to row 1, the count, as
// the number of elements in the array.
const STRUCTINFO intsInfo[] = {
    {1, "count", offsetof(Ints, count), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "vals", offsetof(Ints, vals), 1, tInt, nullptr},
    {-1, nullptr, sizeof(Ints), FIELDTYPE_END, nullptr, nullptr},
};

// An array of ints gets a metadata type of its own, type 1 with no fields. The root block holds
// the count 3 and object number 1, and block 1 holds three elements in 12 bytes.
TEST(ComplexArrays, PrimitiveArrayAndItsCount) {
    int vals[] = {10, 20, 30};
    Ints rec{3, vals};
    // clang-format off
    Bytes want = Wire()
                     .i(2).i(0).i(2).i(1).i(4).i(-1).i(2).i(4).i(1).i(1).i(0).i(0).i(0).i(1).i(8)
                     .i(3).i(1).i(1).i(1).i(3).i(12).i(10).i(20).i(30).bytes(endBlock());
    // clang-format on
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_complex(x, &rec, intsInfo); }), want);

    Ints back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_complex(x, &back, intsInfo); }));
    ASSERT_EQ(back.count, 3);
    EXPECT_EQ(back.vals[2], 30);
    freeComplex(&back, intsInfo);

    // The count field must not claim more elements than the block holds.
    // clang-format off
    Bytes liar = Wire()
                     .i(2).i(0).i(2).i(1).i(4).i(-1).i(2).i(4).i(1).i(1).i(0).i(0).i(0).i(1).i(8)
                     .i(5).i(1).i(1).i(1).i(1).i(4).i(10).bytes(endBlock());
    // clang-format on
    EXPECT_FALSE(decodeAll(liar, [&](XDR *x) { return xdr_complex(x, &back, intsInfo); }));
    // The count field says 5 while the block holds one element. Accepting it would let a caller
    // read four ints past the end, so the record is refused and the array already read is
    // released.
    EXPECT_EQ(back.vals, nullptr);

    // Nor claim any when the array is not set at all.
    // clang-format off
    Bytes noArray = Wire()
                        .i(2).i(0).i(2).i(1).i(4).i(-1).i(2).i(4).i(1).i(1).i(0).i(0).i(0).i(1).i(8)
                        .i(2).i(-1).bytes(endBlock());
    // clang-format on
    EXPECT_FALSE(decodeAll(noArray, [&](XDR *x) { return xdr_complex(x, &back, intsInfo); }));
    // The refused count of 2 must not remain in the record either, or a caller would see two
    // elements behind a null pointer.
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(back.vals, nullptr);
}

struct Texts {
    int count;
    char **vals;
};
// Same layout as the record of ints, but its elements own memory: each text is a separate
// allocation, besides the array of pointers.
const STRUCTINFO textsInfo[] = {
    {1, "count", offsetof(Texts, count), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "vals", offsetof(Texts, vals), 1, tString, nullptr},
    {-1, nullptr, sizeof(Texts), FIELDTYPE_END, nullptr, nullptr},
};

// An array block may hold more elements than the record's count uses; the
// free path walks only the counted ones, so the decoder releases the rest
// (LeakSanitizer fails this test when it does not).
TEST(ComplexArrays, ElementsPastTheRecordCountAreReleased) {
    // clang-format off
    Bytes wire = Wire()
                     .i(2).i(0).i(2).i(1).i(4).i(-1).i(2).i(4).i(1).i(1).i(0)
                     .i(0).i(0).i(1).i(8).i(1).i(1)
                     .i(1).i(1).i(3).i(24).str("a").str("b").str("c").bytes(endBlock());
    // clang-format on
    Texts back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_complex(x, &back, textsInfo); }));
    ASSERT_EQ(back.count, 1);
    EXPECT_STREQ(back.vals[0], "a");
    // The block has three texts of 8 bytes each and the record counts one. The array keeps its
    // three slots, and the two beyond the count are nulled once their texts are released.
    EXPECT_EQ(back.vals[1], nullptr);
    EXPECT_EQ(back.vals[2], nullptr);
    EXPECT_TRUE(freeComplex(&back, textsInfo));
    EXPECT_EQ(back.vals, nullptr);
}

// A pointer that is set while its count is 0 describes no elements, so there is no block to send.
// The encoder reports an error and does not quietly turn the pointer into an unset one.
TEST(ComplexArrays, SetPointerWithCountZeroCannotTravel) {
    int one = 1;
    Ints rec{0, &one};
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_complex(x, &rec, intsInfo); }, &ok);
    EXPECT_FALSE(ok);
}

// ---- A richer record for round trips ----

struct Item {
    int x;
    char *label;
};
const STRUCTINFO itemInfo[] = {
    {1, "x", offsetof(Item, x), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "label", offsetof(Item, label), FIELDTYPE_ELEM, tString, nullptr},
    {-1, nullptr, sizeof(Item), FIELDTYPE_END, nullptr, nullptr},
};

// Brings together the cases the engine has to tell apart: a shared object, an unset pointer,
// counted arrays of structs and of numbers, fixed text, empty text, counted bytes and a pointer
// back to the record itself.
struct Rich {
    int n;
    char *name;
    Item *one;
    Item *same;
    Item *none;
    int count;
    Item *items;
    int nvals;
    double *vals;
    float f;
    char tag[12];
    char *empty;
    time_t when;
    int lng;
    opaqueData blob;
    Rich *self;
};
// The row for self names richInfo itself, which works because an array's name is already in scope
// in its own initialiser. The rows for items and vals give 6 and 8, the rows that hold their
// counts.
const STRUCTINFO richInfo[] = {
    {1, "n", offsetof(Rich, n), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "name", offsetof(Rich, name), FIELDTYPE_ELEM, tString, nullptr},
    {3, "one", offsetof(Rich, one), FIELDTYPE_PTR, nullptr, itemInfo},
    {4, "same", offsetof(Rich, same), FIELDTYPE_PTR, nullptr, itemInfo},
    {5, "none", offsetof(Rich, none), FIELDTYPE_PTR, nullptr, itemInfo},
    {6, "count", offsetof(Rich, count), FIELDTYPE_ELEM, tInt, nullptr},
    {7, "items", offsetof(Rich, items), 6, nullptr, itemInfo},
    {8, "nvals", offsetof(Rich, nvals), FIELDTYPE_ELEM, tInt, nullptr},
    {9, "vals", offsetof(Rich, vals), 8, tDouble, nullptr},
    {10, "f", offsetof(Rich, f), FIELDTYPE_ELEM, tFloat, nullptr},
    {11, "tag", offsetof(Rich, tag), FIELDTYPE_ELEM, tChars, nullptr},
    {12, "empty", offsetof(Rich, empty), FIELDTYPE_ELEM, tString, nullptr},
    {13, "when", offsetof(Rich, when), FIELDTYPE_ELEM, tTime, nullptr},
    {14, "lng", offsetof(Rich, lng), FIELDTYPE_ELEM, tLong, nullptr},
    {15, "blob", offsetof(Rich, blob), FIELDTYPE_ELEM, tOpaque, nullptr},
    {16, "self", offsetof(Rich, self), FIELDTYPE_PTR, nullptr, richInfo},
    {-1, nullptr, sizeof(Rich), FIELDTYPE_END, nullptr, nullptr},
};

// Owns the objects that rec points to, so it must live as long as the record is used. Nothing here
// is allocated; the texts are literals and must not be passed to a free routine.
struct RichFixture {
    Item shared{4, const_cast<char *>("shared")};
    Item items[2] = {{1, const_cast<char *>("a")}, {2, nullptr}};
    // Both values are exact in binary, so the test can compare them with == after the round trip.
    double vals[2] = {1.5, -2.25};
    Rich rec{};
    RichFixture() {
        rec.n = 3;
        rec.name = const_cast<char *>("rich");
        rec.one = &shared;
        rec.same = &shared;
        rec.count = 2;
        rec.items = items;
        rec.nvals = 2;
        rec.vals = vals;
        rec.f = 0.5f;
        strcpy(rec.tag, "tag-text");
        // An empty text and a null one have to stay distinct: empty must come back as a non-null
        // pointer, unlike the null label of the second item.
        rec.empty = const_cast<char *>("");
        rec.when = 1700000000;
        rec.lng = -9;
        rec.blob = {3, const_cast<char *>("xyz")};
        // Points at this very record. A copied fixture would still point at the first one, so
        // fixtures are built where they are used and not copied.
        rec.self = &rec;
    }
};

TEST(ComplexRoundTrip, SharedPointersUnsetPointersAndEveryType) {
    RichFixture fx;
    bool ok = false;
    Bytes wire = encodeWith([&](XDR *x) { return xdr_complex(x, &fx.rec, richInfo); }, &ok);
    ASSERT_TRUE(ok);
    // The computed size is an upper bound that may exceed the bytes written. A buffer of that size
    // is large enough, but the result is not the exact length.
    EXPECT_GE(xdrsize_complex(&fx.rec, richInfo), static_cast<int>(wire.size()));

    Rich back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_complex(x, &back, richInfo); }));
    EXPECT_EQ(back.n, 3);
    EXPECT_STREQ(back.name, "rich");
    ASSERT_NE(back.one, nullptr);
    EXPECT_EQ(back.one, back.same);  // one object, decoded once
    EXPECT_STREQ(back.one->label, "shared");
    EXPECT_EQ(back.none, nullptr);
    ASSERT_EQ(back.count, 2);
    EXPECT_STREQ(back.items[0].label, "a");
    EXPECT_EQ(back.items[1].label, nullptr);
    EXPECT_EQ(back.items[1].x, 2);
    ASSERT_EQ(back.nvals, 2);
    EXPECT_EQ(back.vals[1], -2.25);
    EXPECT_EQ(back.f, 0.5f);
    EXPECT_STREQ(back.tag, "tag-text");
    ASSERT_NE(back.empty, nullptr);
    EXPECT_STREQ(back.empty, "");
    EXPECT_EQ(back.when, 1700000000);
    EXPECT_EQ(back.lng, -9);
    ASSERT_EQ(back.blob.count, 3);
    EXPECT_EQ(std::string(back.blob.data, 3), "xyz");
    EXPECT_EQ(back.self, &back);  // the root is object 0

    // The release must cope with one and same being a single object and with self being the root,
    // which lives on the stack. Freeing each pointer as it is met would free the shared item
    // twice.
    EXPECT_TRUE(xdr_freeWith_(
        +[](XDR *x, Rich *r, ZQVHeader *) { return xdr_complex(x, r, richInfo); }, &back, nullptr));
    EXPECT_EQ(back.name, nullptr);
    EXPECT_EQ(back.items, nullptr);
}

// Records whose owners release them field by field need every object
// reached once: a second pointer to an object or one back to the root is
// what the check reports.
TEST(ComplexRoundTrip, TreeCheckFindsSharedAndBackPointers) {
    struct Case {
        const char *name;
        bool same;
        bool self;
        int want;
    };
    const Case cases[] = {
        {"each object once", false, false, 1},
        {"two fields at one object", true, false, 0},
        {"pointer back to the root", false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RichFixture fx;
        // The fixture sets both pointers, so each case clears the one it does not want. The first
        // case clears both and leaves a plain tree.
        fx.rec.same = c.same ? &fx.shared : nullptr;
        fx.rec.self = c.self ? &fx.rec : nullptr;
        EXPECT_EQ(complexIsTree_(&fx.rec, richInfo), c.want);
    }
    // A null record gives -1, apart from 0 and 1, so a caller that tests the result simply as true
    // or false would take an error for a tree.
    EXPECT_EQ(complexIsTree_(nullptr, richInfo), -1);
}

// A chain of nodes, the last pointing back at one before it: records of
// a few objects and of many (the engine finds a handful by a scan and more
// through an index) travel alike.
struct ChainNode {
    int v;
    ChainNode *next;
    ChainNode *back;
};
// Both pointers use the same descriptor, so an object found through back must be recognised as one
// already known from next.
const STRUCTINFO chainInfo[] = {
    {1, "v", offsetof(ChainNode, v), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "next", offsetof(ChainNode, next), FIELDTYPE_PTR, nullptr, chainInfo},
    {3, "back", offsetof(ChainNode, back), FIELDTYPE_PTR, nullptr, chainInfo},
    {-1, nullptr, sizeof(ChainNode), FIELDTYPE_END, nullptr, nullptr},
};

TEST(ComplexRoundTrip, ChainsOfFewAndManyObjectsKeepTheirSharedNode) {
    // The lengths step from 8 to 10 one by one and then jump to 40, so small and larger object
    // counts are both covered.
    for (int length : {2, 8, 9, 10, 40}) {
        SCOPED_TRACE(length);
        // Given its full size at once. Growing the vector later would move the nodes and leave the
        // next pointers dangling.
        std::vector<ChainNode> nodes(static_cast<std::size_t>(length));
        for (int i = 0; i < length; i++)
            nodes[static_cast<std::size_t>(i)] = {i, i + 1 < length ? &nodes[i + 1] : nullptr,
                                                  nullptr};
        // The target is node length / 2: node 20 for a length of 40, and for a length of 2 the
        // last node itself. The shared target makes the check below report 0, not a tree.
        nodes.back().back = &nodes[static_cast<std::size_t>(length / 2)];
        EXPECT_EQ(complexIsTree_(&nodes[0], chainInfo), 0);
        bool ok = false;
        Bytes wire = encodeWith([&](XDR *x) { return xdr_complex(x, &nodes[0], chainInfo); }, &ok);
        ASSERT_TRUE(ok);
        ChainNode back{};
        ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_complex(x, &back, chainInfo); }));
        std::vector<const ChainNode *> got;
        // The limit on got.size() ends the walk after one node too many if a decoding error made
        // the chain circular. The size check below then fails instead of the test hanging.
        for (const ChainNode *n = &back; n != nullptr && got.size() <= nodes.size(); n = n->next)
            got.push_back(n);
        ASSERT_EQ(got.size(), nodes.size());
        for (int i = 0; i < length; i++) EXPECT_EQ(got[static_cast<std::size_t>(i)]->v, i);
        // Compares addresses, not values: back must lead to the very node reached through next and
        // not to a second copy with the same number.
        EXPECT_EQ(got.back()->back, got[static_cast<std::size_t>(length / 2)]);
        // Releases the nodes behind the root. The root is a local variable, so its contents are
        // cleared while its own memory is left alone.
        EXPECT_TRUE(freeComplex(&back, chainInfo));
        EXPECT_EQ(back.next, nullptr);
    }
}

TEST(ComplexRoundTrip, EmptyFixedTextArrivesEmpty) {
    RichFixture fx;
    fx.rec.tag[0] = '\0';
    bool ok = false;
    Bytes wire = encodeWith([&](XDR *x) { return xdr_complex(x, &fx.rec, richInfo); }, &ok);
    ASSERT_TRUE(ok);
    Rich back{};
    // Fills the whole field, leaving no terminator. The test then passes only if the decoder
    // writes one for an empty text.
    std::memset(back.tag, 'x', sizeof back.tag);
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_complex(x, &back, richInfo); }));
    EXPECT_STREQ(back.tag, "");
    EXPECT_TRUE(xdr_freeWith_(
        +[](XDR *x, Rich *r, ZQVHeader *) { return xdr_complex(x, r, richInfo); }, &back, nullptr));
}

TEST(ComplexRoundTrip, SizeTableIsReused) {
    RichFixture fx;
    complexObjTable *table = nullptr;
    // Measuring also hands out the table of objects it found. The encoder can take that table
    // instead of walking the record again, so the record must not change in between.
    int size = xdrsize_complex2(&fx.rec, richInfo, &table);
    ASSERT_GT(size, 0);
    ASSERT_NE(table, nullptr);
    bool ok = false;
    Bytes wire =
        encodeWith([&](XDR *x) { return xdr_complexWithTable(x, &fx.rec, richInfo, table); }, &ok);
    EXPECT_TRUE(ok);
    // Encoding with the table and without it must give identical bytes, which makes the table a
    // matter of speed and not of format.
    EXPECT_EQ(wire, encodeWith([&](XDR *x) { return xdr_complex(x, &fx.rec, richInfo); }));
    // The table belongs to the caller and is still there after encoding, so it is released here.
    freeComplexTable_(table);
}

// A float is described with the code 8 and fills two words: its four bytes, then a zero word. The
// block size is therefore 8, although the field in memory has 4 bytes.
TEST(ComplexRoundTrip, FloatTakesEightBytes) {
    struct F {
        float f;
    } rec{2.0f};
    const STRUCTINFO info[] = {
        {1, "f", offsetof(F, f), FIELDTYPE_ELEM, tFloat, nullptr},
        {-1, nullptr, sizeof(F), FIELDTYPE_END, nullptr, nullptr},
    };
    Bytes want =
        Wire().i(1).i(0).i(1).i(1).i(8).i(-1).i(0).i(0).i(1).i(8).flt(2.0f).i(0).bytes(endBlock());
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_complex(x, &rec, info); }), want);
}

// ---- Senders and receivers that differ ----

struct Extra {
    int e;
    char *text;
};
const STRUCTINFO extraInfo[] = {
    {1, "e", offsetof(Extra, e), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "text", offsetof(Extra, text), FIELDTYPE_ELEM, tString, nullptr},
    {-1, nullptr, sizeof(Extra), FIELDTYPE_END, nullptr, nullptr},
};

// Plays the newer sender. Between the two fields the older side knows lie fields of differing wire
// form, so each of them has to be skipped by its own rule.
struct Newer {
    int keep;
    int dropInt;
    char *dropStr;
    char dropChars[8];
    Extra *dropPtr;
    opaqueData dropBlob;
    double keep2;
};
const STRUCTINFO newerInfo[] = {
    {1, "keep", offsetof(Newer, keep), FIELDTYPE_ELEM, tInt, nullptr},
    {2, "dropInt", offsetof(Newer, dropInt), FIELDTYPE_ELEM, tInt, nullptr},
    {3, "dropStr", offsetof(Newer, dropStr), FIELDTYPE_ELEM, tString, nullptr},
    {4, "dropChars", offsetof(Newer, dropChars), FIELDTYPE_ELEM, tChars, nullptr},
    {5, "dropPtr", offsetof(Newer, dropPtr), FIELDTYPE_PTR, nullptr, extraInfo},
    {6, "dropBlob", offsetof(Newer, dropBlob), FIELDTYPE_ELEM, tOpaque, nullptr},
    {7, "keep2", offsetof(Newer, keep2), FIELDTYPE_ELEM, tDouble, nullptr},
    {-1, nullptr, sizeof(Newer), FIELDTYPE_END, nullptr, nullptr},
};

struct Older {
    double keep2;
    int keep;
    int added;
};
// Fields are matched by id and not by position: keep2 has id 7 here too, although it comes first.
// Id 8 is unknown to Newer.
const STRUCTINFO olderInfo[] = {
    {7, "keep2", offsetof(Older, keep2), FIELDTYPE_ELEM, tDouble, nullptr},
    {1, "keep", offsetof(Older, keep), FIELDTYPE_ELEM, tInt, nullptr},
    {8, "added", offsetof(Older, added), FIELDTYPE_ELEM, tInt, nullptr},
    {-1, nullptr, sizeof(Older), FIELDTYPE_END, nullptr, nullptr},
};

// The receiver has no descriptor for Extra, so besides the unknown fields the whole block of that
// object must be skipped. A wrong skip length would spoil keep2, which comes after all the dropped
// fields.
TEST(ComplexVersions, UnknownFieldsAndTypesAreSkipped) {
    Extra extra{5, const_cast<char *>("extra")};
    Newer sent{
        11, 12, const_cast<char *>("dropped"), "chars", &extra, {2, const_cast<char *>("ab")}, 6.5};
    Bytes wire = encodeWith([&](XDR *x) { return xdr_complex(x, &sent, newerInfo); });
    // The 77 is there to be cleared: a field the sender does not describe ends as 0 and does not
    // keep its earlier value.
    Older back{0, 0, 77};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_complex(x, &back, olderInfo); }));
    EXPECT_EQ(back.keep, 11);
    EXPECT_EQ(back.keep2, 6.5);
    EXPECT_EQ(back.added, 0);  // cleared with the record, not sent

    // The other way round the newer side leaves its extra fields zero.
    Older old{1.25, 3, 4};
    wire = encodeWith([&](XDR *x) { return xdr_complex(x, &old, olderInfo); });
    Newer got{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_complex(x, &got, newerInfo); }));
    EXPECT_EQ(got.keep, 3);
    EXPECT_EQ(got.keep2, 1.25);
    EXPECT_EQ(got.dropStr, nullptr);
    EXPECT_EQ(got.dropPtr, nullptr);
}

TEST(ComplexMeta, EntriesAndRefusedRows) {
    int count = 0;
    complexMeta *entries = nullptr;
    ASSERT_EQ(createMetadata(smallInfo, &count, &entries), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0].fieldCount, 3);
    EXPECT_EQ(entries[0].wireCodes[1], -2);
    EXPECT_EQ(entries[0].refs[2], 1);
    EXPECT_EQ(entries[1].st, innerInfo);
    // One word for the number of types, then 8 bytes per type for its index and field count and 12
    // per field: 4 + 44 + 20 = 68.
    EXPECT_EQ(xdrsize_complexMeta_(count, entries), 4 + (8 + 36) + (8 + 12));
    freeComplexMeta_(count, entries);

    // The row claims to be a plain field but has a nested descriptor and no primitive type.
    // Building metadata, encoding and sizing must each report the error in their own way: -1,
    // false and -1.
    const STRUCTINFO bad[] = {
        {1, "broken", 0, FIELDTYPE_ELEM, nullptr, innerInfo},
        {-1, nullptr, 8, FIELDTYPE_END, nullptr, nullptr},
    };
    EXPECT_EQ(createMetadata(bad, &count, &entries), -1);
    Inner rec{};
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_complex(x, &rec, bad); }, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(xdrsize_complex(&rec, bad), -1);
}

TEST(ComplexMeta, ArrayCountNeedsAnIntField) {
    Ints rec{4, nullptr};
    EXPECT_EQ(complexArrayCount_(intsInfo, &intsInfo[1], &rec), 4);
    // The three calls below fail for different reasons. Row 1 is a double and cannot be a count,
    // row 9 does not exist, and the row for d is not an array. The offsets are written by hand to
    // match three doubles.
    const STRUCTINFO noCount[] = {
        {1, "d", 0, FIELDTYPE_ELEM, tDouble, nullptr},
        {2, "vals", 8, 1, tInt, nullptr},
        {3, "more", 16, 9, tInt, nullptr},
        {-1, nullptr, 24, FIELDTYPE_END, nullptr, nullptr},
    };
    double mem[3] = {};
    EXPECT_EQ(complexArrayCount_(noCount, &noCount[1], mem), -1);
    EXPECT_EQ(complexArrayCount_(noCount, &noCount[2], mem), -1);
    EXPECT_EQ(complexArrayCount_(noCount, &noCount[0], mem), -1);
}

// ---- JSON ----

TEST(ComplexJson, MembersFollowTheDescriptor) {
    RichFixture fx;
    // The pointer to itself is removed because a JSON tree has no way to refer back to an
    // enclosing object.
    fx.rec.self = nullptr;
    cJSON *tree = nullptr;
    ASSERT_EQ(complexToJsonTree_(&fx.rec, richInfo, &tree), 0);
    char *flat = cJSON_PrintUnformatted(tree);
    // Unset members are left out, and so is the second pointer to the shared item, which appears
    // under "one" alone. The fixed text and the counted bytes are absent too, while the empty
    // string is kept as "". In the second item the null label is missing.
    EXPECT_STREQ(flat,
                 "{\"n\":3,\"name\":\"rich\",\"one\":{\"x\":4,\"label\":\"shared\"},\"count\":2,"
                 "\"items\":[{\"x\":1,\"label\":\"a\"},{\"x\":2}],\"nvals\":2,\"vals\":[1.5,-2.25],"
                 "\"f\":0.5,\"empty\":\"\",\"when\":1700000000,\"lng\":-9}");
    free(flat);
    cJSON_Delete(tree);

    char *text = nullptr;
    ASSERT_EQ(complexToJson_(&fx.rec, richInfo, &text), 0);
    // A line break tells the formatted text from the compact form compared above.
    EXPECT_NE(strchr(text, '\n'), nullptr);  // formatted
    free(text);
}

TEST(ComplexJson, AddCreatesTheObjectAndArray) {
    cJSON *array = nullptr, *object = nullptr;
    cJSON *value = cJSON_CreateNumber(5);
    // Starting from null, the call creates the array, an object in it and the member "v". It takes
    // over the value and nulls the caller's pointer, so the value cannot be deleted twice.
    complexJsonAdd_(&array, &object, &value, "v", nullptr, 1);
    EXPECT_EQ(value, nullptr);
    ASSERT_NE(array, nullptr);
    char *flat = cJSON_PrintUnformatted(array);
    EXPECT_STREQ(flat, "[{\"v\":5}]");
    free(flat);
    cJSON *none = nullptr;
    // Adding a null value changes nothing: the object still has its one member.
    complexJsonAdd_(&array, &object, &none, "w", nullptr, 1);
    EXPECT_EQ(cJSON_GetArraySize(object), 1);
    // Deleting the array also deletes the object and the number inside it, so object must not be
    // deleted separately.
    cJSON_Delete(array);
}

// ---- Container-image lists ----

TEST(ImageLists, ClusterListRoundTripAndFailures) {
    // One bitmap word for each version of each image, all different, so a mixed-up index shows in
    // the result: image 1, version 2 has 6.
    unsigned maps[2][3] = {{1, 2, 3}, {4, 5, 6}};
    dockerImageVersion versions[2][3];
    dockerImage images[2];
    char names[2][3][16];
    for (int i = 0; i < 2; i++) {
        // Builds the names digit by digit as v, image, dot, version, which gives "v1.2" for i = 1
        // and v = 2. The single-digit form needs both indexes below 10.
        for (int v = 0; v < 3; v++) {
            names[i][v][0] = 'v';
            names[i][v][1] = static_cast<char>('0' + i);
            names[i][v][2] = '.';
            names[i][v][3] = static_cast<char>('0' + v);
            names[i][v][4] = '\0';
            // The 1 is the number of words in the bitmap. Names and bitmap words live in the
            // arrays above, so those must outlast the lists.
            versions[i][v] = {names[i][v], 1, &maps[i][v]};
        }
        images[i] = {const_cast<char *>(i == 0 ? "alpine" : "debian"), 3, versions[i]};
    }
    char *hosts[] = {const_cast<char *>("h1"), const_cast<char *>("h2")};
    clsDockerImgs cls{2, hosts, 2, images};
    ZQVHeader h = hdrOf(34);
    bool ok = false;
    Bytes wire = encodeWith([&](XDR *x) { return xdr_clsDockerImgs(x, &cls, &h); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(xdrsize_clsDockerImgs(&cls), static_cast<int>(wire.size()));
    EXPECT_EQ(xdrsize_clsDockerImgs(nullptr), 0);

    clsDockerImgs back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_clsDockerImgs(x, &back, &h); }));
    ASSERT_EQ(back.hostNum, 2);
    EXPECT_STREQ(back.hosts[1], "h2");
    ASSERT_EQ(back.imageNum, 2);
    EXPECT_STREQ(back.images[1].imageName, "debian");
    ASSERT_EQ(back.images[1].versionNum, 3);
    EXPECT_STREQ(back.images[1].versions[2].version, "v1.2");
    EXPECT_EQ(back.images[1].versions[2].hostBitMap[0], 6u);
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_clsDockerImgs(x, &back, &h); }));
    EXPECT_EQ(back.hosts, nullptr);

    // Every argument is required.
    EXPECT_FALSE(decodeAll(wire, [&](XDR *x) { return xdr_clsDockerImgs(x, &back, nullptr); }));
    // Uses the same image array as the cluster list, without hosts. Encoding leaves the images as
    // they were, so sharing them is fine.
    hostDockerImgs host{2, images};
    EXPECT_FALSE(decodeAll(wire, [&](XDR *x) { return xdr_hostDockerImgs(x, nullptr, &h); }));
    Bytes hostWire = encodeWith([&](XDR *x) { return xdr_hostDockerImgs(x, &host, &h); }, &ok);
    ASSERT_TRUE(ok);
    hostDockerImgs hostBack{};
    ASSERT_TRUE(decodeAll(hostWire, [&](XDR *x) { return xdr_hostDockerImgs(x, &hostBack, &h); }));
    EXPECT_STREQ(hostBack.images[0].versions[1].version, "v0.1");
    // The record can also be released straight through its descriptor, without going through the
    // XDR routine.
    freeComplex(&hostBack, hostDockerImgsInfo);
}

// ---- Metadata kept from one record to the next ----

// The Small record as decoded: its values, or "failed" with the record
// found cleared.
std::string smallSeen(bool ok, const Small &s) {
    // Turns a result into one comparable string. A failure must leave all three members cleared,
    // and "failed, not cleared" makes a leftover visible instead of hiding it behind a plain
    // failure.
    if (!ok)
        return s.a == 0 && s.name == nullptr && s.p == nullptr ? "failed" : "failed, not cleared";
    return std::to_string(s.a) + "/" + (s.name != nullptr ? s.name : "(none)") + "/" +
           (s.p != nullptr ? std::to_string(s.p->x) : "(none)");
}

// The root block has 16 bytes: 4 for the number 1, 8 for "abc" and 4 for object number 1, whose
// own block then holds 5.
Bytes pointedWire() {
    // clang-format off
    return Wire()
        .bytes(smallMeta()).i(0).i(0).i(1).i(16).i(1).str("abc").i(1).i(1).i(1).i(1).i(4).i(5)
        .bytes(endBlock());
    // clang-format on
}

// The same record from a sender that describes its fields in another order
// and sends the name as a fixed text.
Bytes reorderedWire() {
    // clang-format off
    return Wire()
        .i(2).i(0).i(3).i(3).i(4).i(1).i(2).i(-3).i(-1).i(1).i(4).i(-1).i(1).i(1).i(1).i(4).i(-1)
        .i(0).i(0).i(1).i(16).i(1).str("xyz").i(9).i(1).i(1).i(1).i(4).i(6).bytes(endBlock());
    // clang-format on
}

TEST(ComplexKeptMeta, EverySenderIsBoundAfreshWhenItsMetadataDiffers) {
    // The reordered sender's name is a fixed text while the receiver has a
    // pointer to a text: the field is skipped.
    struct Case {
        const char *what;
        Bytes wire;
        // Number, name and the pointed value, joined by slashes. For the reordered sender this is
        // "9/(none)/6": the name is lost, while the number and the object are found despite the
        // new order.
        std::string want;
    } cases[] = {
        {"pointed object", pointedWire(), "1/abc/5"},
        {"fields in another order", reorderedWire(), "9/(none)/6"},
        {"pointed object again", pointedWire(), "1/abc/5"},
        {"unset pointer",
         Wire().bytes(smallMeta()).i(0).i(0).i(1).i(16).i(7).str("hi").i(-1).bytes(endBlock()),
         "7/hi/(none)"},
        {"refused metadata", Wire().i(2).i(0).i(0).i(0).i(0).i(0).i(0).i(1).i(12).bytes(endBlock()),
         "failed"},
        {"pointed object after a refusal", pointedWire(), "1/abc/5"},
    };
    // The second round meets metadata kept from the first, so every case runs once more with a
    // different history. The last case of one round and the first of the next come from the same
    // sender.
    for (int round = 0; round < 2; round++) {
        for (const Case &c : cases) {
            Small back{};
            bool ok = decodeAll(c.wire, [&](XDR *x) { return smallXdr(x, &back); });
            // The record is also checked for the refused case, where the string must be "failed",
            // so kept metadata may not let the bad metadata through.
            EXPECT_EQ(smallSeen(ok, back), c.want) << c.what << ", round " << round;
            freeComplex(&back, smallInfo);
        }
    }
}

TEST(ComplexKeptMeta, KeptMetadataAgreesWithAFreshReadOnEveryCut) {
    const Bytes senders[] = {pointedWire(), reorderedWire()};
    for (int k = 0; k < 2; k++) {
        const Bytes &wire = senders[k];
        const Bytes &other = senders[1 - k];
        // Tries every prefix from no bytes to the whole record, so cuts fall inside the metadata,
        // the block headers, the values and the closing block.
        for (size_t n = 0; n <= wire.size(); n++) {
            // Warm: a whole record of the same sender comes first, so the
            // cut meets the kept metadata; cold: one of the other sender,
            // so the cut's metadata is read and bound afresh.
            std::string seen[2];
            for (int warm = 0; warm < 2; warm++) {
                // This record exists to set what the engine remembers before the cut is decoded.
                // It must decode completely, or the warm and cold runs would not start from known
                // states.
                Small first{};
                ASSERT_TRUE(
                    decodeAll(warm ? wire : other, [&](XDR *x) { return smallXdr(x, &first); }));
                freeComplex(&first, smallInfo);
                Small back{};
                bool ok = decodeWith(wire, n, [&](XDR *x) { return smallXdr(x, &back); });
                // A record cut anywhere is refused, even when just the closing block is
                // incomplete; the full length alone succeeds.
                EXPECT_EQ(ok, n == wire.size()) << "cut at " << n;
                seen[warm] = smallSeen(ok, back);
                freeComplex(&back, smallInfo);
            }
            // The history must not change the outcome: both runs give the same values, or the same
            // cleared failure, at this cut.
            EXPECT_EQ(seen[1], seen[0]) << "cut at " << n << " of sender " << k;
        }
    }
}

}  // namespace
