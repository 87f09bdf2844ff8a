// Wire records of the load-information requests: golden bytes written by
// hand, long requirement texts, damaged and oversize input, version gates.
#include "baselib/cluster/hxd_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

// The record borrows everything it points to: resReq must outlive it, and the preference list
// lives in static arrays so that the pointers stay valid after the return. Nothing here is heap
// memory, so a record from this helper may be encoded but must not be passed to an XDR_FREE pass.
decisionReq sampleDecision(const char *resReq) {
    decisionReq r{};
    r.ofWhat = DECISION_LISTED_HOSTS;
    r.options = 0x5;
    std::strcpy(r.hostName, " ");
    r.numHosts = DECISION_ALL_HOSTS;
    r.resReq = const_cast<char *>(resReq);
    static char pref[] = "hA";
    static char *prefs[] = {pref};
    r.numPrefs = 1;
    r.preferredHosts = prefs;
    return r;
}

}  // namespace

// Pins the field order on the wire against hand-built words, so a codec change that merely
// round-trips with itself still fails here.
TEST(HxdRequestWire, DecisionRequestGoldenBytes) {
    decisionReq r = sampleDecision("r");
    ZQVHeader h = hdrOf(34);
    bool ok = false;
    Bytes got = encodeWith([&](XDR *x) { return xdr_decisionReq(x, &r, &h); }, &ok);
    ASSERT_TRUE(ok);
    Bytes want = Wire()
                     .w(1)
                     .w(5)
                     .str(" ")
                     .w(99999)
                     .str("r")
                     .w(1)
                     .str("hA")
                     .w(0)  // empty long-string list
                     .get();
    EXPECT_EQ(got, want);
    // The size routine covers the body.
    EXPECT_GE(xdrsize_decisionReq(&r), static_cast<int>(got.size()));
    // The body takes 44 bytes: three plain words before the requirement (12), three short strings
    // of 8 each (24), the preference count and the side-list count (8). The size routine gives an
    // upper bound, and its exact result is pinned as well.
    EXPECT_EQ(xdrsize_decisionReq(&r), 72);

    // An older peer gets no long-string list.
    h = hdrOf(33);
    got = encodeWith([&](XDR *x) { return xdr_decisionReq(x, &r, &h); }, &ok);
    ASSERT_TRUE(ok);
    // Under version 33 only the closing count word goes away, so 44 bytes become 40 and everything
    // before it keeps its place.
    EXPECT_EQ(got.size(), want.size() - 4);
}

TEST(HxdRequestWire, MasterIdentityGoldenBytesAndNameLimit) {
    masterIdentityRec id{};
    std::strcpy(id.hostName, "hostm");
    // Address and port are held in network byte order and travel as counted byte blocks, not as
    // integers. The port's two bytes 1a e1 are therefore followed by two zero padding bytes, which
    // gives the word 0x1ae10000.
    id.addr = htonl(0x7f000001);
    id.portno = htons(6881);
    bool ok = false;
    Bytes got = encodeWith([&](XDR *x) { return xdr_masterIdentityRec(x, &id, nullptr); }, &ok);
    ASSERT_TRUE(ok);
    Bytes want = Wire().str("hostm").w(4).w(0x7f000001).w(2).w(0x1ae10000).get();  // 6881 = 0x1ae1
    EXPECT_EQ(got, want);

    // The boundary lies between 63 and 64 characters. The rest of each message is well formed,
    // with a 4-byte address block and a 2-byte port block, so only the name's length can decide
    // the result.
    const struct {
        size_t len;
        bool decodes;
    } rows[] = {{63, true}, {64, false}, {65, false}};
    for (const auto &r : rows) {
        Bytes wire = Wire().str(std::string(r.len, 'n')).w(4).w(1).w(2).w(0).get();
        masterIdentityRec out{};
        EXPECT_EQ(decodeAll(wire, [&](XDR *x) { return xdr_masterIdentityRec(x, &out, nullptr); }),
                  r.decodes)
            << r.len;
    }
    // Address and port blocks of another size are refused.
    Bytes bad = Wire().str("h").w(3).w(0).w(2).w(0).get();
    masterIdentityRec out{};
    EXPECT_FALSE(decodeAll(bad, [&](XDR *x) { return xdr_masterIdentityRec(x, &out, nullptr); }));
}

TEST(HxdRequestWire, LongRequirementTravelsInTheSideList) {
    // The lengths stand on both sides of the switch: 511 is the longest text sent in place, 512
    // the first that moves to the side list, and 2000 lies well beyond it.
    for (size_t len : {511u, 512u, 2000u}) {
        std::string text(len, 'x');
        decisionReq r = sampleDecision(text.c_str());
        ZQVHeader h = hdrOf(34);
        bool ok = false;
        Bytes wire = encodeWith([&](XDR *x) { return xdr_decisionReq(x, &r, &h); }, &ok);
        ASSERT_TRUE(ok) << len;
        // In place, the requirement's bytes follow its length word at offset 20.
        std::uint32_t inPlace = (wire[20] << 24) | (wire[21] << 16) | (wire[22] << 8) | wire[23];
        // Offset 20 is the sum of two words (8), the blank host name with its length word and
        // padding (8) and the host count (4). A text that moved to the side list leaves an empty
        // string here, so the fields after it are still found.
        EXPECT_EQ(inPlace, len < 512 ? len : 0u) << len;
        decisionReq out{};
        ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_decisionReq(x, &out, &h); })) << len;
        // The receiver sees the text in resReq whichever way it travelled; code that uses the
        // decoded record need not know about the side list.
        EXPECT_EQ(std::string(out.resReq), text);
        ASSERT_EQ(out.numPrefs, 1);
        EXPECT_STREQ(out.preferredHosts[0], "hA");
        // Only the decoded record is released, because its strings and list were allocated by the
        // decoder. The free pass must also clear the pointers, so that no stale address stays in
        // the record.
        EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_decisionReq(x, &out, &h); }));
        EXPECT_EQ(out.preferredHosts, nullptr);
        EXPECT_EQ(out.resReq, nullptr);
    }
}

TEST(HxdRequestWire, EveryTruncatedPrefixFails) {
    decisionReq r = sampleDecision("select[mem>1]");
    ZQVHeader h = hdrOf(34);
    Bytes dwire = encodeWith([&](XDR *x) { return xdr_decisionReq(x, &r, &h); });
    // The body is 56 bytes long. The cut at 52 is the telling one: it would be a complete version
    // 33 body, but under version 34 the missing side-list count has to make it fail.
    for (size_t n = 0; n < dwire.size(); ++n) {
        decisionReq out{};
        EXPECT_FALSE(decodeWith(dwire, n, [&](XDR *x) { return xdr_decisionReq(x, &out, &h); }))
            << n;
        // Many of these cuts come after the requirement text has been read, so the decoder has to
        // free what it already allocated and reset the pointer before it reports failure. The loop
        // relies on that and releases nothing itself.
        EXPECT_EQ(out.resReq, nullptr);  // nothing left allocated
    }

    // The last value is empty on purpose: it adds nothing but a zero length word. The list encodes
    // to 40 bytes, and a cut at 36 loses just that word, which must still count as a truncated
    // list.
    strPair pairs[2] = {{const_cast<char *>("A"), const_cast<char *>("1")},
                        {const_cast<char *>("BB"), const_cast<char *>("")}};
    namedStrPairList list{const_cast<char *>("set"), 2, pairs};
    Bytes lwire = encodeWith([&](XDR *x) { return xdr_namedStrPairList(x, &list, nullptr); });
    EXPECT_EQ(lwire, Wire().str("set").w(2).str("A").str("1").str("BB").str("").get());
    for (size_t n = 0; n < lwire.size(); ++n) {
        namedStrPairList out{};
        EXPECT_FALSE(decodeWith(lwire, n, [&](XDR *x) {
            return xdr_namedStrPairList(x, &out, nullptr);
        })) << n;
        // Both the pair array and the list name must be given back on failure, even when the cut
        // falls inside a later pair.
        EXPECT_EQ(out.pairs, nullptr);
        EXPECT_EQ(out.name, nullptr);
    }
}

TEST(HxdRequestWire, CountsBeyondTheBytesLeftAreRefused) {
    // Only 8 bytes follow the count. A string needs at least its 4-byte length word, so no more
    // than two entries could fit, and a count of 0x7fffffff has to be turned down without
    // allocating an array for it.
    Bytes huge = Wire().w(0x7fffffff).str("a").get();
    strList sl{};
    EXPECT_FALSE(decodeAll(huge, [&](XDR *x) { return xdr_strList(x, &sl, nullptr); }));
    EXPECT_EQ(sl.texts, nullptr);
    clusterNameList cl{};
    EXPECT_FALSE(decodeAll(huge, [&](XDR *x) { return xdr_clusterNameList(x, &cl, nullptr); }));
    EXPECT_EQ(cl.names, nullptr);
    strPairList pl{};
    EXPECT_FALSE(decodeAll(huge, [&](XDR *x) { return xdr_strPairList(x, &pl, nullptr); }));
    // Read as a signed number this count is -1. It must be refused in its own right, since a
    // negative number would pass a check that only compares it with an upper limit.
    Bytes negative = Wire().w(0xffffffff).get();
    EXPECT_FALSE(decodeAll(negative, [&](XDR *x) { return xdr_strList(x, &sl, nullptr); }));
}

TEST(HxdRequestWire, ClusterNamesRoundTripAndLimit) {
    // A name of 40 characters is the longest accepted; the 41-character name further down is the
    // first one refused.
    Bytes wire = Wire().w(2).str("c1").str(std::string(40, 'z')).get();
    clusterNameList cl{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_clusterNameList(x, &cl, nullptr); }));
    ASSERT_EQ(cl.count, 2);
    EXPECT_STREQ(cl.names[0], "c1");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_clusterNameList(x, &cl, nullptr); }));
    // The count goes back to zero together with the release, so the record can be handed to the
    // next decode as an empty one.
    EXPECT_EQ(cl.count, 0);
    Bytes tooLong = Wire().w(1).str(std::string(41, 'z')).get();
    EXPECT_FALSE(decodeAll(tooLong, [&](XDR *x) { return xdr_clusterNameList(x, &cl, nullptr); }));
}

TEST(HxdRequestWire, PasswordBlocks) {
    passwdReq req{};
    req.userName = const_cast<char *>("u1");
    std::memset(req.block1, 0xab, sizeof req.block1);
    bool ok = false;
    Bytes wire = encodeWith([&](XDR *x) { return xdr_passwdReq(x, &req, nullptr); }, &ok);
    ASSERT_TRUE(ok);
    // The name "u1" takes 8 bytes with its length word and padding, and each block takes a count
    // word and 64 bytes, 144 in all. The second block was left zero and still travels in full.
    ASSERT_EQ(wire.size(), 8u + 4 + 64 + 4 + 64);
    // Bytes 8 to 11 are the first block's count word, directly after the padded name; its most
    // significant byte comes first.
    EXPECT_EQ(wire[8], 0);
    EXPECT_EQ(wire[11], 64);  // the block count is always 64
    passwdReq out{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_passwdReq(x, &out, nullptr); }));
    EXPECT_EQ(std::memcmp(out.block1, req.block1, 64), 0);
    // The decoder allocates the name on the C heap, so the receiver of the record has to free it.
    // The name in req is a literal and must not be freed.
    std::free(out.userName);

    // The 65 bytes are padded to 68 to keep the message well formed, so it is the count above 64
    // that is refused. By then the name has been read, and it must be released and cleared again.
    Bytes over = Wire().str("u").w(65).raw(std::string(68, 'p')).w(0).get();
    passwdReq bad{};
    EXPECT_FALSE(decodeAll(over, [&](XDR *x) { return xdr_passwdReq(x, &bad, nullptr); }));
    EXPECT_EQ(bad.userName, nullptr);
}

TEST(HxdRequestWire, UserTimeNameFromVersion9) {
    userTimeRec rec{};
    rec.kind = 3;
    rec.time = 100;
    rec.uid = 0;
    std::strcpy(rec.userName, "user1");
    // Version 8 ends after the three words; version 9 appends the name to the same words, so the
    // older layout is a strict prefix of the newer one.
    for (int version : {8, 9}) {
        ZQVHeader h = hdrOf(version);
        Bytes wire = encodeWith([&](XDR *x) { return xdr_userTimeRec(x, &rec, &h); });
        Bytes want = Wire().w(3).w(100).w(0).get();
        if (version >= 9)
            want = Wire().bytes(want).str("user1").get();
        EXPECT_EQ(wire, want) << version;
    }
}

TEST(HxdRequestWire, LoadReplyStatusWordsAndVersionGates) {
    // One host with 33 load indices: three status words on the wire.
    Wire w;
    w.w(1).w(33);
    for (int i = 0; i < 33; ++i) w.str("i" + std::to_string(i));
    Wire ent;
    ent.str("h1").w(1).w(2).w(3);
    for (int i = 0; i < 33; ++i) ent.flt(static_cast<float>(i));
    Bytes entBytes = ent.get();
    // An element's length word counts itself. The host entry has 8 bytes of name, 12 of status and
    // 132 of load values, 152 together, so the word says 156.
    w.w(static_cast<std::uint32_t>(entBytes.size() + 4)).bytes(entBytes);
    Bytes v4 = w.get();
    Bytes v13 = Wire().bytes(v4).w(0x10).w(0xfeedu).get();

    hostLoadReply r{};
    ZQVHeader h4 = hdrOf(4);
    ASSERT_TRUE(decodeAll(v4, [&](XDR *x) { return xdr_hostLoadReply(x, &r, &h4); }));
    EXPECT_EQ(r.nHosts, 1);
    EXPECT_STREQ(r.indicies[32], "i32");
    // The index name list is closed by a null pointer after its last name, so it needs room for
    // one entry more than the index count.
    EXPECT_EQ(r.indicies[33], nullptr);
    EXPECT_STREQ(r.loadMatrix[0].hostName, "h1");
    EXPECT_EQ(r.loadMatrix[0].status[2], 3);
    EXPECT_EQ(r.loadMatrix[0].li[32], 32.0f);
    // A version 4 body carries neither of the two trailing words, and the fields then read as
    // zero.
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.extra, 0u);

    ZQVHeader h13 = hdrOf(13);
    ASSERT_TRUE(decodeAll(v13, [&](XDR *x) { return xdr_hostLoadReply(x, &r, &h13); }));
    EXPECT_EQ(r.flags, 0x10);
    EXPECT_EQ(r.extra, 0xfeedu);
    // The cuts include the full version 4 body, which is no longer complete once the header says
    // version 13.
    for (size_t n = 0; n < v13.size(); ++n)
        EXPECT_FALSE(decodeWith(v13, n, [&](XDR *x) { return xdr_hostLoadReply(x, &r, &h13); }))
            << n;
    // A host count far beyond the bytes left is refused before allocating.
    Bytes huge = Wire().w(0x40000000).w(0).get();
    EXPECT_FALSE(decodeAll(huge, [&](XDR *x) { return xdr_hostLoadReply(x, &r, &h13); }));
    // So is a matrix whose counts each fit the bytes left but whose hosts
    // cannot carry nIdx values each: 2^20 empty names and 0x60000 hosts of
    // 12 bytes would have asked for 1.6 TB of load values.
    Bytes wide = Wire().w(0x60000).w(1u << 20).get();
    // The added bytes are zeros: 4,194,304 for the names, as a zero word is an empty string, and
    // 4,718,592 for the hosts. Each count passes on its own, so only a check of their product can
    // stop this message.
    wide.resize(wide.size() + (std::size_t{1} << 20) * 4 + std::size_t{0x60000} * 12);
    EXPECT_FALSE(decodeAll(wide, [&](XDR *x) { return xdr_hostLoadReply(x, &r, &h13); }));
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_hostLoadReply(x, &r, &h13); }));
}

TEST(HxdRequestWire, LoadAdjustRequestRoundTrip) {
    placeEnt places[2] = {{"hostA", 2}, {"hostB", 1}};
    // One text is short enough to go in place and the other exceeds the 511 characters allowed
    // there, so both ways of sending the requirement are covered.
    for (size_t len : {3u, 600u}) {
        std::string text(len, 'q');
        loadAdjReq req{2, text.data(), places};
        ZQVHeader h = hdrOf(34);
        bool ok = false;
        Bytes wire = encodeWith([&](XDR *x) { return xdr_loadAdjReq(x, &req, &h); }, &ok);
        ASSERT_TRUE(ok);
        // The bound allows one 4-byte word beyond what the size routine returns.
        EXPECT_LE(static_cast<int>(wire.size()), xdrsize_loadAdjReq(&req) + 4);
        loadAdjReq out{};
        ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_loadAdjReq(x, &out, &h); }));
        EXPECT_EQ(std::string(out.resReq), text);
        ASSERT_EQ(out.count, 2);
        EXPECT_STREQ(out.placeInfo[1].hostName, "hostB");
        EXPECT_EQ(out.placeInfo[0].numTask, 2);
        // Steps of three keep the loop short and still cut at every position within a 4-byte word,
        // because the offsets run 0, 3, 2, 1 modulo 4.
        for (size_t n = 0; n < wire.size(); n += 3) {
            loadAdjReq cut{};
            EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) { return xdr_loadAdjReq(x, &cut, &h); }));
        }
        EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_loadAdjReq(x, &out, &h); }));
    }
}

TEST(HxdRequestWire, SharedResourceRequestAndReply) {
    char r1[] = "lic", host[] = "h1";
    char *names[] = {r1};
    sharedRsrcReq req{1, 7, names, host};
    Bytes wire = encodeWith([&](XDR *x) { return xdr_sharedRsrcReq(x, &req, nullptr); });
    EXPECT_EQ(wire, Wire().w(1).w(7).str("lic").str("h1").get());
    sharedRsrcReq back{};
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_sharedRsrcReq(x, &back, nullptr); }));
    EXPECT_STREQ(back.resources[0], "lic");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_sharedRsrcReq(x, &back, nullptr); }));
    EXPECT_EQ(back.resources, nullptr);

    Bytes inst = Wire().str("5").w(1).str("h1").get();
    // The elements are nested, and each length word includes its own 4 bytes: the 20-byte instance
    // is announced as 24, and the 36-byte entry around it as 40 in the reply below.
    Bytes entry =
        Wire().str("lic").w(1).w(static_cast<std::uint32_t>(inst.size() + 4)).bytes(inst).get();
    Bytes reply =
        Wire().w(1).w(0).w(static_cast<std::uint32_t>(entry.size() + 4)).bytes(entry).get();
    sharedRsrcReply out{};
    ASSERT_TRUE(decodeAll(reply, [&](XDR *x) { return xdr_sharedRsrcReply(x, &out, nullptr); }));
    ASSERT_EQ(out.count, 1);
    EXPECT_STREQ(out.entries[0].resName, "lic");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_sharedRsrcReply(x, &out, nullptr); }));
    for (size_t n = 0; n < reply.size(); ++n) {
        sharedRsrcReply cut{};
        EXPECT_FALSE(
            decodeWith(reply, n, [&](XDR *x) { return xdr_sharedRsrcReply(x, &cut, nullptr); }));
        // A cut may fall inside the inner instance, when the outer entries already exist; the
        // failed decode has to undo all levels and leave a null pointer.
        EXPECT_EQ(cut.entries, nullptr);
    }
}

TEST(HxdRequestWire, LoadVectorAndPlacementRecordsGoldenBytes) {
    ZQVHeader h = hdrOf(34);
    loadVectorRec v{};
    v.vectors.int1 = 1;
    v.vectors.int2 = 2;
    for (int i = 0; i < LOAD_VECTOR_LEN; ++i) {
        v.vectors.vector1[i] = static_cast<float>(i);
        // The integer is negated before the conversion, so index 0 gives plain zero. Negating the
        // float would give minus zero, whose sign bit would change the compared bytes; the
        // expected vector is built the same way.
        v.vectors.vector2[i] = static_cast<float>(-i);
    }
    int next = 10;
    for (auto &group : v.groups)
        for (int &n : group) n = next++;
    std::strcpy(v.text1, "a");
    std::strcpy(v.text2, "bb");
    std::strcpy(v.text3, "ccc");
    Wire want;
    want.i(1).i(2);
    for (int i = 0; i < LOAD_VECTOR_LEN; ++i) want.flt(static_cast<float>(i));
    for (int i = 0; i < LOAD_VECTOR_LEN; ++i) want.flt(static_cast<float>(-i));
    // The nine numbers 10 to 18 go out group by group, so the last number of the last group is 18.
    for (int n = 10; n < 19; ++n) want.i(n);
    want.str("a").str("bb").str("ccc");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_loadVectorRec(x, &v, &h); }), want.get());
    loadVectorRec back{};
    ASSERT_TRUE(decodeAll(want.get(), [&](XDR *x) { return xdr_loadVectorRec(x, &back, &h); }));
    EXPECT_EQ(back.groups[2][2], 18);
    EXPECT_FLOAT_EQ(back.vectors.vector2[29], -29.0f);
    EXPECT_STREQ(back.text3, "ccc");

    // The placement list: a count, then each entry as an element.
    placeEnt p[2] = {{"h1", 3}, {"h2", 4}};
    placeInfoList list{2, p};
    // Each entry is 12 bytes, 8 for the name and 4 for the task count, and is preceded by a length
    // word of 16 that includes itself.
    Bytes entry1 = Wire().str("h1").i(3).get(), entry2 = Wire().str("h2").i(4).get();
    Bytes placed = Wire()
                       .i(2)
                       .w(static_cast<std::uint32_t>(entry1.size() + 4))
                       .bytes(entry1)
                       .w(static_cast<std::uint32_t>(entry2.size() + 4))
                       .bytes(entry2)
                       .get();
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_placeInfoList(x, &list, &h); }), placed);
    placeInfoList got{};
    ASSERT_TRUE(decodeAll(placed, [&](XDR *x) { return xdr_placeInfoList(x, &got, &h); }));
    ASSERT_EQ(got.count, 2);
    EXPECT_STREQ(got.entries[1].hostName, "h2");
    EXPECT_EQ(got.entries[1].numTask, 4);
}
