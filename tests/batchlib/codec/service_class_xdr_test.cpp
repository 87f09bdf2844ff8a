// Tests of the service-class information reply: the entry's words, the
// allocation records copied from the pools, the extension by peer version
// with unknown and repeated class names, and the whole reply decoded,
// attached and released.
#include "batchlib/codec/service_class_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// The leading word counts itself as well as the body, hence the 4: a goal of one int has a 4-byte
// body and travels as the words 8 and then the int.
Wire elem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// An entry as a decode leaves it: its own name and goals.
serviceClassEnt classOf(const char *name, std::vector<int> goalTypes) {
    serviceClassEnt e{};
    e.name = dupText(name);
    e.numGoals = static_cast<int>(goalTypes.size());
    // The extra element keeps the allocation nonzero for an empty goal list. The array belongs to
    // the entry and goes when the entry is released.
    e.goals =
        static_cast<serviceClassGoal *>(calloc(goalTypes.size() + 1, sizeof(serviceClassGoal)));
    for (size_t i = 0; i < goalTypes.size(); i++) e.goals[i].goalType = goalTypes[i];
    return e;
}

// Owns the entries of a test, with whatever a call under test attaches to them. The release sits
// in the destructor because a failing ASSERT returns from the test early, and the entries must
// still be freed then.
struct Classes {
    std::vector<serviceClassEnt> ents;
    ~Classes() {
        for (serviceClassEnt &e : ents) freeServiceClassEnt(&e);
    }
};

TEST(ServiceClassEnt, WordsAndRoundTrip) {
    Classes c;
    c.ents.push_back(classOf("sc1", {3, 1}));
    // The name and the goal count come first, then one length-prefixed element per goal, in array
    // order: 8, 3 and then 8, 1.
    const Bytes wire = Wire().str("sc1").i(2).bytes(elem(Wire().i(3))).bytes(elem(Wire().i(1)));
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_serviceClassEnt, &c.ents[0], 34, &ok), wire);
    EXPECT_TRUE(ok);
    serviceClassEnt back{};
    ASSERT_TRUE(decodeRec(xdr_serviceClassEnt, &back, wire, 34));
    EXPECT_STREQ(back.name, "sc1");
    ASSERT_EQ(back.numGoals, 2);
    EXPECT_EQ(back.goals[1].goalType, 1);
    freeRec(xdr_serviceClassEnt, &back);
    // Releasing the same record twice must do no harm, so the first release has to clear the
    // pointers it frees.
    freeRec(xdr_serviceClassEnt, &back);
    EXPECT_EQ(back.goals, nullptr);
}

// Which classes get allocation records from which pools' consumers.
TEST(AttachGuarPoolAllocs, RecordsPerMatchingConsumer) {
    char p1[] = "p1", p2[] = "p2", t2[] = "text2", sc1[] = "sc1", upper[] = "SC1";
    char key[] = "allochosts", other[] = "other", h1[] = "h1", h2[] = "h2 h3";
    // The key occurs twice with another key between them. The wanted hosts are "h2 h3", so the
    // last match wins and is not joined to the earlier "h1".
    keyVal twoHosts[] = {{key, h1}, {other, h1}, {key, h2}};
    keyVal noHosts[] = {{other, h1}};
    guarConsumer withHosts{sc1, {1, 2, 3, 4, 5}, 3, twoHosts, {}};
    guarConsumer without{sc1, {6, 7, 8, 9, 10}, 1, noHosts, {}};
    guarConsumer wrongCase{upper, {0, 0, 0, 0, 0}, 0, nullptr, {}};
    guarConsumer pool1Cons[] = {withHosts, wrongCase};
    // One consumer listed twice in a pool yields two equal records; the attaching does not merge
    // them.
    guarConsumer twice[] = {without, without};

    // The pool only borrows the arrays above, so it is never released, and those arrays must
    // outlive the calls that read it.
    auto pool = [](char *name, int type, char *text2, int n, guarConsumer *cons) {
        guarPoolEnt p{};
        p.poolName = name;
        p.poolType = type;
        p.poolText2 = text2;
        p.numConsumers = n;
        p.consumers = cons;
        return p;
    };
    struct Alloc {
        const char *poolName;
        int poolType;
        const char *text2;
        // Listed in the order 3, 5, 4, not ascending: the consumer values {1, 2, 3, 4, 5} are
        // wanted here as 3, 5, 4, and {6, 7, 8, 9, 10} as 8, 10, 9.
        int v3, v5, v4;
        const char *hosts;
    };
    // The first two cases name a class that the pool does list and still want no record: {3, 3}
    // has two goals, and {2} has a single goal of another type. The cases that do want records
    // have exactly one goal, of type 3.
    struct Case {
        const char *what;
        std::vector<int> goals;
        const char *name;
        std::vector<guarPoolEnt> pools;
        std::vector<Alloc> want;
    } cases[] = {
        {"two goals", {3, 3}, "sc1", {pool(p1, 1, t2, 2, pool1Cons)}, {}},
        {"one goal of type 2", {2}, "sc1", {pool(p1, 1, t2, 2, pool1Cons)}, {}},
        {"two pools in pool order",
         {3},
         "sc1",
         {pool(p1, 1, t2, 2, pool1Cons), pool(p2, 2, nullptr, 1, &without)},
         {{"p1", 1, "text2", 3, 5, 4, "h2 h3"}, {"p2", 2, nullptr, 8, 10, 9, nullptr}}},
        {"listed twice by one pool",
         {3},
         "sc1",
         {pool(p2, 4, t2, 2, twice)},
         {{"p2", 4, "text2", 8, 10, 9, nullptr}, {"p2", 4, "text2", 8, 10, 9, nullptr}}},
        {"letter case differs", {3}, "sc1", {pool(p1, 1, t2, 1, &wrongCase)}, {}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Classes cl;
        cl.ents.push_back(classOf(c.name, c.goals));
        attachGuarPoolAllocs(cl.ents.data(), 1, c.pools.data(), static_cast<int>(c.pools.size()));
        const serviceClassEnt &e = cl.ents[0];
        // Stops the case on a wrong count, since the loop below indexes guarAllocs by the wanted
        // size.
        ASSERT_EQ(e.numGuarAllocs, static_cast<int>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); i++) {
            const guarAllocEnt &got = e.guarAllocs[i];
            const Alloc &w = c.want[i];
            EXPECT_STREQ(got.poolName, w.poolName);
            // Compares addresses, not text. The record is released with its entry, while p1 and p2
            // are local arrays that must not be freed.
            EXPECT_TRUE(got.poolName != p1 && got.poolName != p2);  // a copy
            EXPECT_EQ(got.poolType, w.poolType);
            EXPECT_STREQ(got.poolText2, w.text2);
            EXPECT_EQ(got.consumerValue3, w.v3);
            EXPECT_EQ(got.consumerValue5, w.v5);
            EXPECT_EQ(got.consumerValue4, w.v4);
            EXPECT_STREQ(got.allocHosts, w.hosts);
        }
    }

    // No pools, or none given: the entries stay as they are.
    Classes cl;
    cl.ents.push_back(classOf("sc1", {3}));
    // This pool and the entry's single goal of type 3 would give a record, as in the table above,
    // so it is the zero count or the null pointer alone that stops each of the three calls.
    guarPoolEnt one = pool(p1, 1, t2, 2, pool1Cons);
    attachGuarPoolAllocs(cl.ents.data(), 1, &one, 0);
    attachGuarPoolAllocs(cl.ents.data(), 1, nullptr, 1);
    attachGuarPoolAllocs(nullptr, 1, &one, 1);
    EXPECT_EQ(cl.ents[0].numGuarAllocs, 0);
    EXPECT_EQ(cl.ents[0].guarAllocs, nullptr);
}

// One class of the extension: name, text, three values, further text.
Wire extClass(const char *name, const char *text, int v1) {
    // The three values run on from v1, so one number identifies the class: 10 stands for 10, 11
    // and 12, and the test can check the third as v1 + 2.
    return Wire().str(name).str(text).i(v1).i(v1 + 1).i(v1 + 2).str("more");
}
// These elements do not sit beside their classes: they follow as a second run after all the
// classes, in the same order.
Wire ext2(int a, int b, const char *text) {
    return elem(Wire().i(a).i(b).str(text));
}

TEST(DecodeServiceClassExt, ByVersionAndClassName) {
    const Bytes one = Wire().i(1).bytes(extClass("sc1", "x1", 10)).bytes(ext2(1, 2, "e"));
    // The second run pairs with the classes by position, so the element of an unknown class must
    // be read and dropped too. Here 3, 4 belongs to "nosuch" and 5, 6 to "sc2"; skipping only the
    // class would give sc2 the value 3.
    const Bytes unknownFirst = Wire()
                                   .i(2)
                                   .bytes(extClass("nosuch", "xx", 5))
                                   .bytes(extClass("sc2", "x2", 20))
                                   .bytes(ext2(3, 4, "u"))
                                   .bytes(ext2(5, 6, "f"));
    // The later class replaces the earlier in both runs: sc1 ends with "second", 40 and 7, and the
    // replaced strings and records must be freed.
    const Bytes twice = Wire()
                            .i(2)
                            .bytes(extClass("sc1", "first", 10))
                            .bytes(extClass("sc1", "second", 40))
                            .bytes(ext2(1, 2, "a"))
                            .bytes(ext2(7, 8, "b"));
    struct Case {
        const char *what;
        int version;
        Bytes wire;
        // How many bytes the decoder may consume. Version 16 must leave the stream untouched
        // although data is there, and a class count of 0 ends the extension after its own 4 bytes,
        // leaving the 77 unread.
        size_t read;
        const char *text1, *text2;  // each entry's extText
        int value1, value2;         // each extRec's extValue1, 0 for none
        int second1, second2;       // each extRec2's ext2Value1, 0 for none
    } cases[] = {
        {"version 16", 16, one, 0, nullptr, nullptr, 0, 0, 0, 0},
        {"no classes", 34, Wire().i(0).i(77), 4, nullptr, nullptr, 0, 0, 0, 0},
        {"one class", 34, one, one.size(), "x1", nullptr, 10, 0, 1, 0},
        {"unknown name first", 34, unknownFirst, unknownFirst.size(), nullptr, "x2", 0, 20, 0, 5},
        {"a name twice", 34, twice, twice.size(), "second", nullptr, 40, 0, 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Classes cl;
        cl.ents.push_back(classOf("sc1", {3}));
        cl.ents.push_back(classOf("sc2", {3}));
        unsigned pos = 0;
        // Neither of the results the tests expect, 0 and -1, so a call that never ran cannot pass.
        int rc = -2;
        ASSERT_TRUE(decodeAll(
            c.wire,
            [&](XDR *x) {
                ZQVHeader h = hdrOf(c.version);
                rc = decodeServiceClassExt(x, 2, cl.ents.data(), &h);
                // The callback succeeds whatever the decoder returned; rc carries that result out
                // and is checked on its own.
                return TRUE;
            },
            &pos));
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(pos, c.read);
        const char *texts[] = {c.text1, c.text2};
        int values[] = {c.value1, c.value2}, seconds[] = {c.second1, c.second2};
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(i);
            const serviceClassEnt &e = cl.ents[i];
            EXPECT_STREQ(e.extText, texts[i]);
            // A 0 in the table means no record, so a row needs nonzero values for the records it
            // expects.
            ASSERT_EQ(e.extRec != nullptr, values[i] != 0);
            ASSERT_EQ(e.extRec2 != nullptr, seconds[i] != 0);
            if (e.extRec != nullptr) {
                // Entry and record hold the same pointer, so a release must free the string
                // through one of them only.
                EXPECT_EQ(e.extRec->extText, e.extText);  // one string
                EXPECT_STREQ(e.extRec->className, e.name);
                EXPECT_EQ(e.extRec->extValue1, values[i]);
                EXPECT_EQ(e.extRec->extValue3, values[i] + 2);
                EXPECT_STREQ(e.extRec->extText2, "more");
                // Read under the extRec check alone, which holds because each row has its value
                // and its second both zero or both nonzero.
                EXPECT_EQ(e.extRec2->ext2Value1, seconds[i]);
            }
        }
    }
}

// A failed read returns -1; what was attached stays with the entries and
// goes with their release.
TEST(DecodeServiceClassExt, FailuresLeaveAttachedPartsToTheEntries) {
    const Bytes whole = Wire().i(1).bytes(extClass("sc1", "x1", 10)).bytes(ext2(1, 2, "e"));
    // Cuts the extension at every length short of the whole, inside words and strings as well as
    // between them. The entries are new each time, so their release covers whatever that cut left
    // attached.
    for (size_t n = 0; n < whole.size(); n++) {
        SCOPED_TRACE(n);
        Classes cl;
        cl.ents.push_back(classOf("sc1", {3}));
        int rc = 0;
        decodeWith(whole, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            rc = decodeServiceClassExt(x, 1, cl.ents.data(), &h);
            return TRUE;
        });
        EXPECT_EQ(rc, -1);
    }
    Classes cl;
    cl.ents.push_back(classOf("sc1", {3}));
    // A negative count, and one of 1073741824 classes that the four bytes after it cannot hold.
    for (int bad : {-1, 0x40000000}) {
        int rc = 0;
        decodeAll(Wire().i(bad).i(0), [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            rc = decodeServiceClassExt(x, 1, cl.ents.data(), &h);
            return TRUE;
        });
        EXPECT_EQ(rc, -1);
    }
}

// The whole reply: two classes and the extension for one (head), then a
// pool reply whose consumers name both, with key/value lists, so the header
// carries their flag (pools).
struct ReplyWire {
    // Kept apart so that the size of head tells where the pool reply starts.
    Bytes head, pools;
    Bytes all() const { return Wire().bytes(head).bytes(pools); }
};

ReplyWire wholeReply() {
    Wire pool;
    pool.str("gp").str("t").i(2).str("t2").i(1).i(2).i(3).i(4).i(5).i(6).i(2);
    // Each consumer ends with the number of its key/value pairs: one for sc1, and 0 with nothing
    // after it for sc2.
    pool.bytes(elem(Wire().str("sc1").i(1).i(2).i(3).i(4).i(5).i(1).str("allochosts").str("h1")));
    pool.bytes(elem(Wire().str("sc2").i(1).i(2).i(3).i(4).i(5).i(0)));
    pool.str("").str("").i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    Wire w;
    w.i(2).bytes(elem(Wire().str("sc1").i(1).bytes(elem(Wire().i(3)))));
    // The pool names sc2 as well, but its second goal keeps it from getting a record.
    w.bytes(elem(Wire().str("sc2").i(2).bytes(elem(Wire().i(3))).bytes(elem(Wire().i(3)))));
    w.i(1).bytes(extClass("sc1", "x1", 10)).bytes(ext2(1, 2, "e"));
    return {w, Wire().i(1).bytes(elem(pool))};
}

bool decodeReply(serviceClassInfoReply *reply, const Bytes &wire, size_t n) {
    return decodeWith(wire, n, [&](XDR *x) {
        // The extension is expected at version 33 too, while version 16 has none.
        ZQVHeader h = hdrOf(33);
        h.reserved0 = GUAR_POOL_HDR_KVS;
        return xdr_serviceClassInfoReply(x, reply, &h);
    });
}

TEST(ServiceClassInfoReply, DecodesAttachesAndReleases) {
    const Bytes wire = wholeReply().all();
    serviceClassInfoReply reply{};
    ASSERT_TRUE(decodeReply(&reply, wire, wire.size()));
    ASSERT_EQ(reply.numServiceClasses, 2);
    const serviceClassEnt &sc1 = reply.serviceClasses[0];
    EXPECT_STREQ(sc1.extText, "x1");
    ASSERT_NE(sc1.extRec2, nullptr);
    EXPECT_EQ(sc1.extRec2->ext2Value2, 2);
    ASSERT_EQ(sc1.numGuarAllocs, 1);
    EXPECT_STREQ(sc1.guarAllocs[0].poolName, "gp");
    EXPECT_STREQ(sc1.guarAllocs[0].allocHosts, "h1");
    EXPECT_EQ(sc1.guarAllocs[0].consumerValue5, 5);
    EXPECT_EQ(reply.serviceClasses[1].numGuarAllocs, 0);  // two goals

    // The next decode releases the first one's entries (the sanitizer
    // reports them otherwise).
    ASSERT_TRUE(decodeReply(&reply, Bytes(Wire().i(0).i(0)), 8));
    EXPECT_EQ(reply.numServiceClasses, 0);
    ASSERT_TRUE(decodeReply(&reply, wire, wire.size()));
    freeRec(xdr_serviceClassInfoReply, &reply);
    EXPECT_EQ(reply.serviceClasses, nullptr);
    // The reply is already empty here; a repeated release must accept that.
    freeRec(xdr_serviceClassInfoReply, &reply);
}

// A pool reply that does not decode leaves the entries without records and
// the reply good; a failure before it fails the reply with the XDR error
// and keeps nothing.
TEST(ServiceClassInfoReply, CutsBeforeAndInsideThePoolReply) {
    const ReplyWire parts = wholeReply();
    const Bytes wire = parts.all();
    const size_t poolStart = parts.head.size();
    // The full length is left out, so the pool reply is incomplete in every pass and no pass may
    // attach a record.
    for (size_t n = 0; n < wire.size(); n++) {
        SCOPED_TRACE(n);
        serviceClassInfoReply reply{};
        // Cleared in each pass, so an error left by the one before cannot satisfy the check below.
        zjqerrno = 0;
        bool ok = decodeReply(&reply, wire, n);
        // At n == poolStart no byte of the pool reply is present, and the reply still counts as
        // good.
        EXPECT_EQ(ok, n >= poolStart);
        if (ok) {
            ASSERT_EQ(reply.numServiceClasses, 2);
            EXPECT_EQ(reply.serviceClasses[0].numGuarAllocs, 0);
            EXPECT_STREQ(reply.serviceClasses[0].extText, "x1");
        } else {
            EXPECT_EQ(zjqerrno, ZJQE_XDR);
            EXPECT_EQ(reply.serviceClasses, nullptr);
        }
        freeRec(xdr_serviceClassInfoReply, &reply);
    }
    serviceClassInfoReply reply{};
    bool encoded = true;
    // The reply can only be decoded: encoding fails even for an empty one. The flag starts true so
    // that the failure has to be reported.
    encodeRec(xdr_serviceClassInfoReply, &reply, 34, &encoded);
    EXPECT_FALSE(encoded);
}

}  // namespace
