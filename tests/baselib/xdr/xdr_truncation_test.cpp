// Every decoder fails cleanly on every truncation of a valid input: it
// returns false, reads nothing past the buffer (each cut is held in a block
// of exactly its size) and leaves nothing allocated (the leak checker runs at
// exit).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/rusage_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_engine.h"
#include "baselib/xdr/xdr_images.h"
#include "baselib/xdr/xdr_long_string.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

ZQVHeader hdr34 = hdrOf(34);
ZQVHeader hdr30 = hdrOf(30);
ZQVHeader hdr17 = hdrOf(17);

struct Leaf {
    char *text;
    int n;
};
const STRUCTINFO leafInfo[] = {
    {1, "text", offsetof(Leaf, text), FIELDTYPE_ELEM, &fieldTypeTable[FTI_STRING], nullptr},
    {2, "n", offsetof(Leaf, n), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {-1, nullptr, sizeof(Leaf), FIELDTYPE_END, nullptr, nullptr},
};
struct Tree {
    char *name;
    Leaf *leaf;
    int count;
    int *vals;
    opaqueData blob;
};
const STRUCTINFO treeInfo[] = {
    {1, "name", offsetof(Tree, name), FIELDTYPE_ELEM, &fieldTypeTable[FTI_STRING], nullptr},
    {2, "leaf", offsetof(Tree, leaf), FIELDTYPE_PTR, nullptr, leafInfo},
    {3, "count", offsetof(Tree, count), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {4, "vals", offsetof(Tree, vals), 3, &fieldTypeTable[FTI_INT], nullptr},
    {5, "blob", offsetof(Tree, blob), FIELDTYPE_ELEM, &fieldTypeTable[FTI_OPAQUE], nullptr},
    {-1, nullptr, sizeof(Tree), FIELDTYPE_END, nullptr, nullptr},
};

struct Fixture {
    std::string name;
    Bytes wire;
    // Decodes into a record of its own and, on success, releases it.
    XdrFn decode;
};

template <class T>
Bytes enc(T &&fn) {
    bool ok = false;
    Bytes b = encodeWith(fn, &ok);
    EXPECT_TRUE(ok);
    return b;
}

bool_t truncThreeInts(XDR *x, void *e, ZQVHeader *, void *) {
    int *v = static_cast<int *>(e);
    return xdr_int(x, &v[0]) && xdr_int(x, &v[1]) && xdr_int(x, &v[2]);
}

std::vector<Fixture> fixtures() {
    std::vector<Fixture> f;

    f.push_back({"zqvAuth kind 5", Wire().i(1).i(2).str("user").i(5).i(8).i(0).i(1), [](XDR *x) {
                     zqvAuth a{};
                     return xdr_zqvAuth(x, &a, &hdr34);
                 }});
    f.push_back({"zqvAuth kind 3", Wire().i(1).i(2).str("user").i(3).i(10).str("0123456789").i(1),
                 [](XDR *x) {
                     zqvAuth a{};
                     bool_t ok = xdr_zqvAuth(x, &a, &hdr34);
                     if (ok)
                         free(a.data);
                     return ok;
                 }});

    std::string longPath(300, 'p');
    f.push_back({"long path at version 17", Wire().str("").i(1).i(20).str(longPath), [](XDR *x) {
                     char buf[1025];
                     stringBuf sb{buf, 1024};
                     return xdr_longStr256(x, &sb, &hdr17);
                 }});
    f.push_back({"long text at version 34", Wire().str("").i(2).i(33).str(longPath).i(9).str("x"),
                 [](XDR *x) {
                     char *text = nullptr;
                     bool_t ok = xdr_longStr512(x, &text, &hdr34);
                     free(text);
                     return ok;
                 }});
    f.push_back({"long-string list", Wire().i(2).i(20).str("abc").i(33).str("defgh"), [](XDR *x) {
                     longStrList list;
                     list.count = 0;
                     bool_t ok = xdr_longStrList(x, &list);
                     freeLongStrList(&list);
                     return ok;
                 }});
    f.push_back({"element of three ints", Wire().i(16).i(1).i(2).i(3), [](XDR *x) {
                     int v[3];
                     return xdr_arrayElement(x, v, nullptr, truncThreeInts, nullptr);
                 }});
    f.push_back({"dynamic string", Wire().str("hello"), [](XDR *x) {
                     char *s = nullptr;
                     bool_t ok = xdr_dynString(x, &s);
                     free(s);
                     return ok;
                 }});
    f.push_back({"string array", Wire().str("one").str("three"), [](XDR *x) {
                     char *a[2] = {};
                     bool_t ok = xdr_strArray(x, a, 20, 2);
                     if (ok) {
                         free(a[0]);
                         free(a[1]);
                     }
                     return ok;
                 }});
    f.push_back({"counted bytes", Wire().i(5).str("abcde"), [](XDR *x) {
                     countedBytes cb{};
                     bool_t ok = xdr_dynBytes(x, &cb);
                     free(cb.data);
                     return ok;
                 }});
    f.push_back({"bytes65", Wire().str("xyz"), [](XDR *x) {
                     char *b = nullptr;
                     unsigned n = 0;
                     bool_t ok = xdr_bytes65(x, &b, &n);
                     free(b);
                     return ok;
                 }});
    f.push_back({"ticket text", Wire().i(3).str("abc"), [](XDR *x) {
                     ktextSt kt{};
                     return xdr_ktext(x, &kt);
                 }});
    f.push_back({"file status", Wire().i(1).i(2).i(3).i(4).i(5).i(6).i(0).i(8).i(9).i(10).i(11),
                 [](XDR *x) {
                     ntStat st{};
                     return xdr_stat(x, &st);
                 }});
    f.push_back(
        {"debug request", Wire().i(1).i(2).i(3).i(4).str("h").str("/l").str("e").i(5), [](XDR *x) {
             debugReq r{};
             return xdr_debugReq(x, &r, &hdr34);
         }});
    f.push_back({"64-bit pair", Wire().i(1).i(2), [](XDR *x) {
                     std::int64_t v;
                     return xdr_int64Pair(x, &v);
                 }});
    f.push_back({"int as 64", Wire().i(0).i(2), [](XDR *x) {
                     int v;
                     return xdr_intAs64(x, &v);
                 }});
    f.push_back({"raw4", Wire().i(4).raw("\x01\x02\x03\x04"), [](XDR *x) {
                     unsigned char a[4];
                     return xdr_raw4(x, a);
                 }});

    Leaf leaf{const_cast<char *>("leaf"), 3};
    int vals[] = {4, 5, 6};
    Tree tree{const_cast<char *>("tree"), &leaf, 3, vals, {2, const_cast<char *>("ab")}};
    f.push_back({"described record", enc([&](XDR *x) { return xdr_complex(x, &tree, treeInfo); }),
                 [](XDR *x) {
                     Tree t{};
                     bool_t ok = xdr_complex(x, &t, treeInfo);
                     if (ok)
                         freeComplex(&t, treeInfo);
                     return ok;
                 }});

    unsigned map[2] = {1, 2};
    dockerImageVersion ver[2] = {{const_cast<char *>("1.0"), 1, &map[0]},
                                 {const_cast<char *>("2.0"), 1, &map[1]}};
    dockerImage img[1] = {{const_cast<char *>("alpine"), 2, ver}};
    char *hosts[] = {const_cast<char *>("h1")};
    clsDockerImgs cls{1, hosts, 1, img};
    f.push_back({"cluster images", enc([&](XDR *x) { return xdr_clsDockerImgs(x, &cls, &hdr34); }),
                 [](XDR *x) {
                     clsDockerImgs c{};
                     bool_t ok = xdr_clsDockerImgs(x, &c, &hdr34);
                     if (ok)
                         freeComplex(&c, clsDockerImgsInfo);
                     return ok;
                 }});

    f.push_back(
        {"key/value list",
         Wire().i(2).str("t").i(24).i(1).str("k1").str("v").i(32).i(3).str("k2").str("v2").str("e"),
         [](XDR *x) {
             PKVPs p{};
             bool_t ok = xdr_PKVPs(x, &p, &hdr34);
             if (ok)
                 freeWith([&](XDR *fx) { return xdr_PKVPs(fx, &p, &hdr34); });
             return ok;
         }});

    std::string blob;
    auto word = [&](int v) { blob.append(reinterpret_cast<const char *>(&v), 4); };
    word(4);
    blob.append("TICK");
    word(24);
    word(7);
    blob.append("12345678");
    word(100);
    word(1000);
    word(2000);
    word(1);
    blob.append("cell");
    blob.push_back('\0');
    afsToken tok{static_cast<int>(blob.size()), blob.data(), 2, const_cast<char *>("xy")};
    afstokens toks{1, &tok};
    f.push_back({"AFS tokens",
                 enc([&](XDR *x) { return xdr_afstokens(x, &toks, &hdr34, nullptr); }), [](XDR *x) {
                     afstokens t{};
                     bool_t ok = xdr_afstokens(x, &t, &hdr34, nullptr);
                     freeAfsTokens(&t);
                     return ok;
                 }});

    pidInfoEnt pids[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    std::int32_t pgids[1] = {9};
    jRusage ru{};
    ru.utime = 5;
    ru.npids = 2;
    ru.pidInfo = pids;
    ru.npgids = 1;
    ru.pgid = pgids;
    ru.power = 2;
    auto freeRu = [](jRusage *r) {
        free(r->pidInfo);
        free(r->pgid);
    };
    f.push_back({"job usage 2", enc([&](XDR *x) { return xdr_jRusage2(x, &ru, &hdr34); }),
                 [freeRu](XDR *x) {
                     jRusage r{};
                     bool_t ok = xdr_jRusage2(x, &r, &hdr34);
                     freeRu(&r);
                     return ok;
                 }});
    f.push_back({"job usage 3", enc([&](XDR *x) { return xdr_jRusage3(x, &ru, &hdr34); }),
                 [freeRu](XDR *x) {
                     jRusage r{};
                     bool_t ok = xdr_jRusage3(x, &r, &hdr34);
                     freeRu(&r);
                     return ok;
                 }});
    f.push_back({"job usage extension",
                 enc([&](XDR *x) { return xdr_jRusageExtension(x, &ru, &hdr30); }), [](XDR *x) {
                     jRusage r{};
                     return xdr_jRusageExtension(x, &r, &hdr30);
                 }});
    zqvRusage zru;
    initZqvRusage(&zru);
    f.push_back({"usage record", enc([&](XDR *x) { return xdr_zqvRusage(x, &zru); }), [](XDR *x) {
                     zqvRusage r;
                     return xdr_zqvRusage(x, &r);
                 }});
    return f;
}

TEST(XdrTruncation, EveryCutOfEveryFixtureFails) {
    for (const Fixture &fx : fixtures()) {
        ASSERT_FALSE(fx.wire.empty()) << fx.name;
        EXPECT_TRUE(decodeAll(fx.wire, fx.decode)) << fx.name << ": whole input";
        for (size_t n = 0; n < fx.wire.size(); n++)
            EXPECT_FALSE(decodeWith(fx.wire, n, fx.decode)) << fx.name << ": cut at " << n;
    }
}

}  // namespace
