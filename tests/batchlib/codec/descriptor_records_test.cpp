// Round trips of the descriptor-driven batch records and the field-by-field
// performance-metric codec.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "batchlib/codec/descriptor_records_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Round-trips records whose codecs take no header through three small adapters, and the
// performance-metric records through the versioned helpers of the fixture. A typical test encodes
// a hand-built record, decodes the bytes into a zeroed one, compares fields and frees the decoded
// copy with the codec's free mode. The input record is separate memory and is released by the test
// itself. Where a size function is checked against real output, it has to be an upper bound on the
// encoded length, not an exact match.
template <class T>
Bytes encodeThin(bool_t (*proc)(XDR *, T *), T *rec, bool *ok) {
    return encodeWith([&](XDR *x) { return proc(x, rec); }, ok);
}

template <class T>
bool decodeThin(bool_t (*proc)(XDR *, T *), T *rec, const Bytes &b) {
    return decodeAll(b, [&](XDR *x) { return proc(x, rec); });
}

// Releases what decoding allocated inside rec, not rec itself, which lives on the stack in these
// tests.
template <class T>
void freeThin(bool_t (*proc)(XDR *, T *), T *rec) {
    freeWith([&](XDR *x) { return proc(x, rec); });
}

}  // namespace

TEST(DescriptorRecords, HostOpResultKeepsFailReasonsInHostOrder) {
    char *succ[] = {dupText("s1")};
    char *fail[] = {dupText("f1"), dupText("f2")};
    // Reasons pair with failed hosts by index and share numfail as their count: 7 belongs to "f1"
    // and 9 to "f2". Reordering one array without the other would blame the wrong host.
    int reasons[] = {7, 9};
    hostOpResult in{1, succ, 2, fail, reasons};
    bool ok = false;
    Bytes b = encodeThin(xdr_hostOpResult, &in, &ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(xdrsize_hostOpResult(&in), b.size());
    hostOpResult out{};
    ASSERT_TRUE(decodeThin(xdr_hostOpResult, &out, b));
    ASSERT_EQ(out.numfail, 2);
    EXPECT_STREQ(out.failHosts[0], "f1");
    EXPECT_STREQ(out.failHosts[1], "f2");
    EXPECT_EQ(out.failReasons[0], 7);
    EXPECT_EQ(out.failReasons[1], 9);
    ASSERT_EQ(out.numsucc, 1);
    EXPECT_STREQ(out.succHosts[0], "s1");
    freeThin(xdr_hostOpResult, &out);
    EXPECT_EQ(out.failHosts, nullptr);
    free(succ[0]);
    free(fail[0]);
    free(fail[1]);
}

TEST(DescriptorRecords, JobFileReqListCarriesJobAndIndexApart) {
    // The job number 1234 and the array index 5 sit in separate fields, unlike the single packed
    // ID that jobIdOf makes, so both are compared on their own after decoding.
    jobFileReq reqs[] = {{1234, dupText("out.txt"), 3, 10, 5}};
    jobFileReqList in{1, reqs};
    bool ok = false;
    Bytes b = encodeThin(xdr_jobFileReqList, &in, &ok);
    ASSERT_TRUE(ok);
    jobFileReqList out{};
    ASSERT_TRUE(decodeThin(xdr_jobFileReqList, &out, b));
    ASSERT_EQ(out.nReqs, 1);
    EXPECT_EQ(out.req[0].jobId, 1234);
    EXPECT_EQ(out.req[0].arrayIdx, 5);
    EXPECT_EQ(out.req[0].count, 10);
    EXPECT_STREQ(out.req[0].fileName, "out.txt");
    freeThin(xdr_jobFileReqList, &out);
    free(reqs[0].fileName);
}

// Nested arrays, pointers and members inside a union-like block.
TEST(DescriptorRecords, ProviderReplyNestedRecordsSurvive) {
    // Owns every text of the input, so the nested records below can hold plain pointers and need
    // no cleanup of their own. Only the decoded copy goes through the codec's free mode.
    std::vector<std::unique_ptr<char, decltype(&free)>> texts;
    auto keep = [&](const char *t) {
        texts.emplace_back(strdup(t), &free);
        return texts.back().get();
    };
    rcKVP kv{keep("k"), keep("v")};
    rcKVPList kvl{1, &kv};
    // The value block holds a string and a numeric range side by side. Both are expected back
    // whatever the attribute says about its kind, so the codec must carry all members instead of
    // choosing one.
    rcAttribute attr{keep("gpu"), 2, {1, keep("x"), {0.5f, 4.0f}}};
    rcTemplate tmpl{keep("t1"), &kvl, 1, &attr, 6};
    rcProvider prov{keep("p1"), 0, nullptr, 1, &tmpl};
    // The three pairs of 0 and nullptr are empty lists, which must encode without touching the
    // null pointer.
    rcPolicy pol{keep("pol"), 0, nullptr, 0, nullptr, 0, nullptr, 3, 8, keep("2")};
    // The reply's policy array holds references, so decoding has to allocate the policy behind
    // each pointer as well as the array.
    rcPolicyRef ref{&pol};
    rcProviderReply in{1, &prov, keep("ok"), 1, &ref, 100, 200};
    bool ok = false;
    Bytes b = encodeThin(xdr_rcProviderReply, &in, &ok);
    ASSERT_TRUE(ok);
    rcProviderReply out{};
    ASSERT_TRUE(decodeThin(xdr_rcProviderReply, &out, b));
    ASSERT_EQ(out.numProviders, 1);
    // Refers into the decoded reply, so it must not be used after freeThin.
    const rcTemplate &t = out.providers[0].tmpl[0];
    EXPECT_STREQ(t.name, "t1");
    ASSERT_NE(t.KVP, nullptr);
    EXPECT_STREQ(t.KVP->array[0].value, "v");
    EXPECT_FLOAT_EQ(t.attributes[0].val.numeric.max, 4.0f);
    EXPECT_STREQ(t.attributes[0].val.string, "x");
    EXPECT_EQ(t.availNumber, 6);
    ASSERT_NE(out.policies[0].policy, nullptr);
    EXPECT_EQ(out.policies[0].policy->max, 8);
    EXPECT_STREQ(out.policies[0].policy->step, "2");
    EXPECT_EQ(out.ebdDemandTime, 200);
    freeThin(xdr_rcProviderReply, &out);
}

TEST(DescriptorRecords, FwdReqCarriesBody) {
    char body[] = {1, 2, 3};
    // The body is counted, not terminated: its length of 3 travels with it, and the comparison
    // uses memcmp over exactly those bytes.
    opaqueData od{3, static_cast<char *>(malloc(3))};
    memcpy(od.data, body, 3);
    fwdReq in{1, dupText("h"), dupText("10.0.0.1"), 6881, &od};
    bool ok = false;
    Bytes b = encodeThin(xdr_fwdReq, &in, &ok);
    ASSERT_TRUE(ok);
    fwdReq out{};
    ASSERT_TRUE(decodeThin(xdr_fwdReq, &out, b));
    ASSERT_NE(out.data, nullptr);
    ASSERT_EQ(out.data->count, 3);
    EXPECT_EQ(memcmp(out.data->data, body, 3), 0);
    EXPECT_EQ(out.fromPort, 6881);
    freeThin(xdr_fwdReq, &out);
    free(od.data);
    free(in.fromHost);
    free(in.fromIPaddrs);
}

TEST(DescriptorRecords, AttrCodecsRefuseMissingArgumentsAndBadInput) {
    EXPECT_FALSE(xdr_attrInfoReq(nullptr, nullptr));
    EXPECT_EQ(xdrsize_attrInfoReq(nullptr), 0u);
    EXPECT_EQ(xdrsize_hostAttrInfo(nullptr), 0u);
    // The first word reads as -1 when signed, or as a huge count when unsigned, and the two bytes
    // after it do not fill another 4-byte word. The decode must fail and leave no array behind.
    Bytes junk = {0xff, 0xff, 0xff, 0xff, 0, 0};
    attrInfoReq out{};
    EXPECT_FALSE(decodeThin(xdr_attrInfoReq, &out, junk));
    EXPECT_EQ(out.attrs, nullptr);
}

// The four values, then name and total, and nothing after at version 33.
TEST(PerfMetricRec, GoldenBytesAtVersion33) {
    // The extension is set on purpose: at version 33 it must neither appear in the bytes nor come
    // back from the decode.
    perfMetricExt ext{0.5f, 0.25f};
    perfMetricRec in{dupText("ab"), 1, 2, 3, 4, dupText("5"), &ext};
    bool ok = false;
    Bytes b = encodeRec(xdr_perfMetricRec, &in, 33, &ok);
    ASSERT_TRUE(ok);
    // Four values take 16 bytes. "ab" takes a length word, its two characters and two zero bytes
    // of padding; "5" takes a length word, one character and three zero bytes. That makes 32 bytes
    // in all.
    Bytes want = {0, 0, 0, 1, 0,   0,   0, 2, 0, 0, 0, 3, 0,   0, 0, 4,
                  0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0, 0, 1, '5', 0, 0, 0};
    EXPECT_EQ(b, want);
    EXPECT_GE(xdrsize_perfMetricRec(&in), static_cast<int>(b.size()));
    perfMetricRec out{};
    ASSERT_TRUE(decodeRec(xdr_perfMetricRec, &out, b, 33));
    EXPECT_EQ(out.ext, nullptr);
    EXPECT_EQ(out.avg, 4);
    EXPECT_STREQ(out.total, "5");
    freeRec(xdr_perfMetricRec, &out);
    free(in.name);
    free(in.total);
}

TEST(PerfMetricRec, ExtensionTravelsFromVersion34WithFlag) {
    perfMetricExt ext{0.5f, 0.25f};
    perfMetricRec in{dupText("n"), 1, 2, 3, 4, dupText("9"), &ext};
    ZQVHeader sent{};
    bool ok = false;
    // The encoder reports the extension by setting bit 0x2 in the header, so the header is taken
    // back through sent.
    Bytes b = encodeRec(xdr_perfMetricRec, &in, 34, &ok, &sent);
    ASSERT_TRUE(ok);
    EXPECT_EQ(sent.reserved0 & 0x2, 0x2);
    perfMetricRec out{};
    // decodeRec builds a fresh header, so the encoder's flag bits have to be handed over here, as
    // they would arrive with the message.
    ASSERT_TRUE(decodeRec(xdr_perfMetricRec, &out, b, 34, sent.reserved0));
    ASSERT_NE(out.ext, nullptr);
    EXPECT_FLOAT_EQ(out.ext->totalUtil, 0.25f);
    freeRec(xdr_perfMetricRec, &out);
    // A record without ext still sends one the peer expects; the size counts it.
    in.ext = nullptr;
    b = encodeRec(xdr_perfMetricRec, &in, 35, &ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(xdrsize_perfMetricRec(&in), static_cast<int>(b.size()));
    free(in.name);
    free(in.total);
}

TEST(PerfMetricReply, RoundTripAndTruncatedInput) {
    perfMetricRec recs[] = {{dupText("a"), 1, 1, 1, 1, dupText("1"), nullptr},
                            {dupText("b"), 2, 2, 2, 2, dupText("2"), nullptr}};
    perfMetricReply in{2, recs, 60, 1000, 2000};
    bool ok = false;
    Bytes b = encodeRec(xdr_perfMetricReply, &in, 33, &ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(xdrsize_perfMetricReply(&in), static_cast<int>(b.size()));
    perfMetricReply out{};
    ASSERT_TRUE(decodeRec(xdr_perfMetricReply, &out, b, 33));
    ASSERT_EQ(out.num, 2);
    EXPECT_STREQ(out.record[1].name, "b");
    EXPECT_EQ(out.end, 2000);
    freeRec(xdr_perfMetricReply, &out);
    EXPECT_EQ(out.record, nullptr);
    // A cut second element fails and leaves nothing allocated.
    Bytes cut(b.begin(), b.end() - 4);
    perfMetricReply bad{};
    // No freeRec follows, so the codec itself has to release whatever it had decoded before the
    // bytes ran out, including the first element's texts.
    EXPECT_FALSE(decodeRec(xdr_perfMetricReply, &bad, cut, 33));
    EXPECT_EQ(bad.record, nullptr);
    for (auto &r : recs) {
        free(r.name);
        free(r.total);
    }
}
