// Host GPU information: hand-written replies in the fixed and the
// descriptor-driven form, key/value lists, expansion, partition copies and
// dump, and the query against the test daemon.
#include "baselib/cluster/host_gpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/host_topology.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/baselib/cluster/hxd_test_bytes.h"

using namespace hxdbytes;

namespace {

// Checks GPU host records on their way through the XDR codecs in two wire forms, then through the
// deep copies and the dump made from them, and last through the client query. The header built
// here picks the form by its reserved0 field, and a header goes to the codec for encoding,
// decoding and release alike. Records that a reply will release are built with calloc and strdup,
// and the scope guards DecodedReply and OwnedReply do that release. The query tests load such
// reply bytes into the test daemon, call the library, and compare both the returned records and
// the request the daemon saw.
ZQVHeader formHeader(bool descriptor) {
    ZQVHeader h{};
    h.version = ZQV_HDR_VERSION;
    h.reserved0 = descriptor ? HXD_GPU_DESCRIPTOR_FORM : 0;
    return h;
}

// Decodes a reply and releases it at the end of the scope.
struct DecodedReply {
    // Zeroed before decoding, so the decoder finds null pointers to fill and a decode that stops
    // early leaves nothing random for the release to follow.
    hostGpuInfoReply r{};
    ZQVHeader h;
    bool ok;
    // The outcome is stored in ok instead of being asserted, so tests that expect a refusal can
    // build the object too. The header is set up before the body runs because decode needs it to
    // know the form.
    DecodedReply(const std::string &bytes, bool descriptor) : h(formHeader(descriptor)) {
        ok = decode(xdr_hostGpuInfoReply, bytes, &r, &h);
    }
    // Runs after a failed decode as well, so every refusal in these tests also checks that the
    // codec left a record that can be released.
    ~DecodedReply() { release(xdr_hostGpuInfoReply, &r, &h); }
};

// Both strings are heap copies because the codec's release frees them one by one; a string literal
// here would end in a free of static memory.
gpuKvsPair pair(const char *k, const char *v) {
    return {strdup(k), strdup(v)};
}

// A host with one GPU carrying every optional part: pairs on the host, the
// GPU and its load, partitions and a topology.  Every text field is filled:
// the descriptor engine's character-array decoder trips the sanitizer on an
// empty text (a null source for a copy of 0 bytes).
hostGpuInfo *richHost() {
    // Zero filling matters as much as the allocation: each count not set below stays 0 and each
    // pointer stays null, so the codecs skip those parts.
    auto *h = static_cast<hostGpuInfo *>(std::calloc(1, sizeof(hostGpuInfo)));
    std::strcpy(h->hostName, "gpu9");
    std::strcpy(h->gDriver, "550.2");
    // One count governs two arrays. gpuAttrV and gpuLoadV must both hold gpuC entries, since the
    // codecs and the release walk both by it.
    h->gpuC = 1;
    h->gMaxFactor = 3.5f;
    h->gpuAttrV = static_cast<gpuAttr *>(std::calloc(1, sizeof(gpuAttr)));
    h->gpuLoadV = static_cast<gpuLoad *>(std::calloc(1, sizeof(gpuLoad)));
    gpuAttr &a = h->gpuAttrV[0];
    a.gID = 4;
    std::strcpy(a.gBrand, "NV");
    std::strcpy(a.gModel, "H100");
    std::strcpy(a.gFactor, "9.0");
    std::strcpy(a.gBusId, "0000:3b:00.0");
    std::strcpy(a.driverVersion, "12.4");
    a.gFlag = 9;
    a.nvlinkMaskC = 1;
    a.nvlinkMasks = static_cast<std::int32_t *>(std::calloc(1, sizeof(std::int32_t)));
    a.nvlinkMasks[0] = 6;
    a.gNumkvs = 1;
    a.gKvs = static_cast<gpuKvsPair *>(std::calloc(1, sizeof(gpuKvsPair)));
    a.gKvs[0] = pair("ecc", "on");
    a.migInfo = static_cast<gpuMigInfo *>(std::calloc(1, sizeof(gpuMigInfo)));
    a.migInfo->nGiProfile = 1;
    a.migInfo->giProfile = static_cast<gpuGiProfile *>(std::calloc(1, sizeof(gpuGiProfile)));
    // Filled by position: profile ID 19, size 1, memory 10240, then the name. The dump test
    // further down relies on this order.
    a.migInfo->giProfile[0] = {19, 1, 10240.0f, strdup("1g.10gb")};
    a.migInfo->nGpuInst = 1;
    a.migInfo->gpuInst = static_cast<gpuGpuInst *>(std::calloc(1, sizeof(gpuGpuInst)));
    // Filled by position as well: instance ID 5, its name, profile ID 19, and the pair that the
    // dump prints as 3:4.
    a.migInfo->gpuInst[0] = {5, strdup("gi5"), 19, 3, 4, 2048.0f};
    h->gpuLoadV[0].gUt = 40.0f;
    std::strcpy(h->gpuLoadV[0].gError, "none");
    h->gpuLoadV[0].gNumkvs = 1;
    h->gpuLoadV[0].gKvs = static_cast<gpuKvsPair *>(std::calloc(1, sizeof(gpuKvsPair)));
    h->gpuLoadV[0].gKvs[0] = pair("fan", "30");
    h->gNumkvs = 1;
    h->gKvs = static_cast<gpuKvsPair *>(std::calloc(1, sizeof(gpuKvsPair)));
    h->gKvs[0] = pair("site", "b2");
    h->gpuTop = static_cast<xtree_t *>(std::calloc(1, sizeof(xtree_t)));
    xtreeInit_(h->gpuTop);
    // The level must be set. A root left at XTREE_LEVEL_NONE counts as no topology, and the
    // expansion would drop the tree.
    h->gpuTop->levelType = XTREE_LEVEL_HOST;
    xtree_t *child = nullptr;
    // The tree allocates the child and hands it back through the pointer, so the child belongs to
    // the tree and goes with it.
    xtreeAddChild_(h->gpuTop, &child);
    child->levelType = XTREE_LEVEL_PCI_DEVICE;
    xtreeSetAttr_(child, XTREE_ATTR_GPU_BUSID, XTREE_TYPE_STRING, "0000:3b:00.0");
    return h;
}

// A reply of the given hosts (the reply owns them afterwards).
struct OwnedReply {
    hostGpuInfoReply r{};
    // The pointer array comes from calloc like the records, because the release frees the array
    // too. A host passed in must not be freed by the caller or put into a second reply.
    explicit OwnedReply(std::initializer_list<hostGpuInfo *> hosts) {
        r.nHost = static_cast<int>(hosts.size());
        r.nIndex = 5;
        r.gpuInfo = static_cast<hostGpuInfo **>(std::calloc(hosts.size(), sizeof(hostGpuInfo *)));
        int i = 0;
        for (hostGpuInfo *h : hosts) r.gpuInfo[i++] = h;
    }
    // Host pointers the test kept, such as rich in the expansion test, are dead once this has run.
    ~OwnedReply() {
        ZQVHeader h{};
        release(xdr_hostGpuInfoReply, &r, &h);
    }
};

// Leaves gpuC at 0 and all lists null. The name is copied without a length check, so it must stay
// within the 63 characters the host name field can hold.
hostGpuInfo *plainHost(const char *name, const char *driver) {
    auto *h = static_cast<hostGpuInfo *>(std::calloc(1, sizeof(hostGpuInfo)));
    std::strcpy(h->hostName, name);
    std::strcpy(h->gDriver, driver);
    return h;
}

// Takes a plain function pointer, so a lambda passed in cannot capture anything; data it needs
// must be static or built inside it. The log state and the mask, with all bits set, have to be in
// place before fn runs or its messages may be filtered out.
std::string captureLog(void (*fn)()) {
    logState = 2;
    logMask = 0xFFFFFFFFu;
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// ---- Wire forms ----

TEST(HostGpuWire, FixedReplyDecodesAndEncodesToTheHandWrittenBytes) {
    std::string golden = readHex("hxd/gpu/fixed_reply.hex");
    DecodedReply d(golden, false);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.r.nHost, 2);
    EXPECT_EQ(d.r.nIndex, 3);
    const hostGpuInfo &h = *d.r.gpuInfo[0];
    EXPECT_STREQ(h.hostName, "gpu1");
    EXPECT_STREQ(h.gDriver, "535.1");
    ASSERT_EQ(h.gpuC, 1);
    EXPECT_FLOAT_EQ(h.gMaxFactor, 2.5f);
    EXPECT_FLOAT_EQ(h.gpu_shared_avg_ut, 0.5f);
    EXPECT_FLOAT_EQ(h.gpu_shared_avg_mut, 0.25f);
    const gpuAttr &a = h.gpuAttrV[0];
    EXPECT_STREQ(a.gBrand, "NV");
    EXPECT_STREQ(a.gModel, "A100");
    EXPECT_STREQ(a.gFactor, "8.0");
    EXPECT_FLOAT_EQ(a.gTotalMem, 40960.0f);
    EXPECT_STREQ(a.gBusId, "0000:3b:00.0");
    ASSERT_EQ(a.nvlinkMaskC, 2);
    EXPECT_EQ(a.nvlinkMasks[0], 5);
    EXPECT_EQ(a.nvlinkMasks[1], 3);
    // The fixed form has no place for partitions, so the pointer keeps its zeroed value.
    EXPECT_EQ(a.migInfo, nullptr);
    const gpuLoad &l = h.gpuLoadV[0];
    EXPECT_EQ(l.gMode, 1);
    EXPECT_FLOAT_EQ(l.gUsedMem, 1024.0f);
    EXPECT_EQ(l.gPstate, 2);
    EXPECT_EQ(l.gTemp, 45);
    EXPECT_FLOAT_EQ(l.gUt, 75.0f);
    EXPECT_FLOAT_EQ(l.gMut, 12.5f);
    EXPECT_FLOAT_EQ(l.gPower, 250.0f);
    ASSERT_EQ(h.gNumkvs, 1);
    EXPECT_STREQ(h.gKvs[0].key, "mig");
    EXPECT_STREQ(h.gKvs[0].val, "on");
    // The decoder gave the record an empty node that no topology filled.
    ASSERT_NE(h.gpuTop, nullptr);
    EXPECT_EQ(h.gpuTop->levelType, XTREE_LEVEL_NONE);
    const hostGpuInfo &c = *d.r.gpuInfo[1];
    EXPECT_STREQ(c.hostName, "cpu1");
    EXPECT_EQ(c.gpuC, 0);

    // The same record encodes back to the same bytes (the empty node travels
    // as present, so drop it first).
    xtreeFree_(d.r.gpuInfo[0]->gpuTop);
    // The pointer has to be cleared after the free: the encoder would otherwise follow it, and the
    // destructor of d would release the tree a second time.
    d.r.gpuInfo[0]->gpuTop = nullptr;
    xtreeFree_(d.r.gpuInfo[1]->gpuTop);
    d.r.gpuInfo[1]->gpuTop = nullptr;
    // Encoding with the header used for decoding keeps the form the same. Comparing whole byte
    // strings also covers fields, padding and order that the checks above do not name.
    EXPECT_EQ(encode(xdr_hostGpuInfoReply, &d.r, &d.h), golden);
}

// Fields the sender's descriptor does not name must come out as zero or empty, while the ones it
// does name land in the right members.
TEST(HostGpuWire, DescriptorReplyFromASenderWithFewerFields) {
    DecodedReply d(readHex("hxd/gpu/descriptor_reply.hex"), true);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.r.nHost, 1);
    EXPECT_EQ(d.r.nIndex, 2);
    const hostGpuInfo &h = *d.r.gpuInfo[0];
    EXPECT_STREQ(h.hostName, "gpu1");
    // This sender transmits no driver text, so the member stays empty instead of failing the
    // decode.
    EXPECT_STREQ(h.gDriver, "");
    ASSERT_EQ(h.gpuC, 1);
    EXPECT_FLOAT_EQ(h.gMaxFactor, 2.5f);
    // Unlike the fixed form, which leaves an empty node behind, the descriptor form leaves an
    // absent topology null.
    EXPECT_EQ(h.gpuTop, nullptr);
    const gpuAttr &a = h.gpuAttrV[0];
    EXPECT_EQ(a.gID, 7);
    EXPECT_STREQ(a.gModel, "A100");
    ASSERT_EQ(a.gNumkvs, 1);
    EXPECT_STREQ(a.gKvs[0].key, "mig");
    EXPECT_STREQ(a.gKvs[0].val, "on");
    EXPECT_EQ(h.gpuLoadV[0].gMode, 1);
    EXPECT_FLOAT_EQ(h.gpuLoadV[0].gUt, 75.0f);
}

TEST(HostGpuWire, EveryTruncatedReplyFails) {
    for (bool descriptor : {false, true}) {
        std::string golden =
            readHex(descriptor ? "hxd/gpu/descriptor_reply.hex" : "hxd/gpu/fixed_reply.hex");
        // Without this, a missing data file would give an empty string, the loop below would not
        // run once, and the test would pass without checking anything.
        ASSERT_FALSE(golden.empty());
        // XDR lays everything out in units of four bytes, so each cut falls between two units. The
        // lengths run 0, 4, 8 up to four less than the whole; the complete reply is left out
        // because it decodes.
        for (size_t n = 0; n < golden.size(); n += 4) {
            DecodedReply d(golden.substr(0, n), descriptor);
            EXPECT_FALSE(d.ok) << (descriptor ? "descriptor" : "fixed") << " prefix " << n;
        }
    }
}

// The name field holds 64 bytes. A text of 63 plus its terminator just fits, 64 would leave the
// terminator no room, and 65 is too long in itself.
TEST(HostGpuWire, FixedStringsMustLeaveRoomForTheTerminator) {
    const struct {
        size_t nameLen;
        bool ok;
    } rows[] = {{63, true}, {64, false}, {65, false}};
    for (const auto &r : rows) {
        std::string host;
        str(host, std::string(r.nameLen, 'h'));
        str(host, "");
        // With a count of 0 the host record ends here: no averages, GPU records, topology or pairs
        // follow, which keeps the hand-written bytes this short.
        word(host, 0);  // gpuC
        std::string b;
        word(b, 1);
        word(b, 0);
        // The length word in front of a host counts itself, hence the 4. For the name of 63
        // characters the record takes 68 bytes for the name, 4 for the empty driver and 4 for the
        // count, 76 in all, so the word says 80.
        word(b, static_cast<std::uint32_t>(host.size() + 4));
        b += host;
        DecodedReply d(b, false);
        EXPECT_EQ(d.ok, r.ok) << r.nameLen;
    }
}

TEST(HostGpuWire, DescriptorFormCarriesWhatTheFixedFormLeavesOut) {
    OwnedReply src({richHost(), plainHost("cpu2", "none")});
    ZQVHeader dh = formHeader(true);
    std::string wire = encode(xdr_hostGpuInfoReply, &src.r, &dh);
    ASSERT_FALSE(wire.empty());
    // The computed size must match the encoded bytes exactly. A field added to the codec but not
    // to the size function shows up here.
    EXPECT_EQ(xdrsize_hostGpuInfoReplyComplex(&src.r), static_cast<int>(wire.size()));
    EXPECT_EQ(xdrsize_hostGpuInfoReplyComplex(nullptr), 0);

    DecodedReply d(wire, true);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.r.nHost, 2);
    const hostGpuInfo &h = *d.r.gpuInfo[0];
    const gpuAttr &a = h.gpuAttrV[0];
    EXPECT_STREQ(a.driverVersion, "12.4");
    EXPECT_EQ(a.gFlag, 9);
    ASSERT_NE(a.migInfo, nullptr);
    ASSERT_EQ(a.migInfo->nGpuInst, 1);
    EXPECT_STREQ(a.migInfo->gpuInst[0].name, "gi5");
    EXPECT_STREQ(a.gKvs[0].val, "on");
    EXPECT_STREQ(h.gpuLoadV[0].gKvs[0].key, "fan");
    EXPECT_STREQ(h.gpuLoadV[0].gError, "none");
    EXPECT_STREQ(h.gKvs[0].val, "b2");
    ASSERT_NE(h.gpuTop, nullptr);
    EXPECT_EQ(h.gpuTop->levelType, XTREE_LEVEL_HOST);
    // A host without GPUs still carries its driver text on the wire; it is the expansion, not the
    // codec, that leaves it out.
    EXPECT_STREQ(d.r.gpuInfo[1]->gDriver, "none");

    // The fixed form drops the GPU's later fields and both pair lists.
    ZQVHeader fh = formHeader(false);
    // The same source is encoded a second time, which also shows that the first encoding did not
    // use it up.
    std::string fixed = encode(xdr_hostGpuInfoReply, &src.r, &fh);
    DecodedReply f(fixed, false);
    ASSERT_TRUE(f.ok);
    const hostGpuInfo &fhost = *f.r.gpuInfo[0];
    EXPECT_EQ(fhost.gpuAttrV[0].migInfo, nullptr);
    // The count must drop to 0 together with the list. A count of 1 next to a null list would send
    // later walks through a null pointer.
    EXPECT_EQ(fhost.gpuAttrV[0].gNumkvs, 0);
    EXPECT_STREQ(fhost.gpuAttrV[0].driverVersion, "");
    EXPECT_EQ(fhost.gpuLoadV[0].gNumkvs, 0);
    // The host's own pairs and the topology are part of the fixed form, so they survive while
    // those of the GPU and its load do not.
    EXPECT_STREQ(fhost.gKvs[0].val, "b2");
    EXPECT_EQ(fhost.gpuTop->levelType, XTREE_LEVEL_HOST);
    ASSERT_EQ(xtreeGetChild_(fhost.gpuTop, 0) != nullptr, true);
}

// A host record cut between its GPU count and the GPU records keeps no
// count: the release walks gpuC records, and a count of two thousand
// million left behind made it spin for seconds over nothing.
TEST(HostGpuWire, HostCutAfterItsGpuCountKeepsNoCount) {
    // The cut falls before the first, the second and the third of the averages that follow the
    // count, so each of the early exits in between is tried.
    for (int floats = 0; floats < 3; ++floats) {
        SCOPED_TRACE(floats);
        std::string b;
        str(b, "gpu8");
        str(b, "550.2");
        word(b, 0x7fffffff);  // gpuC
        for (int i = 0; i < floats; ++i) word(b, 0x3f800000);
        hostGpuInfo rec{};
        ZQVHeader h = formHeader(false);
        EXPECT_FALSE(decode(xdr_hostGpuInfo, b, &rec, &h));
        EXPECT_EQ(rec.gpuC, 0);
        EXPECT_EQ(rec.gpuAttrV, nullptr);
        // Has to return at once. With the count back at 0 there is no GPU record to walk.
        release(xdr_hostGpuInfo, &rec, &h);
    }
}

// The fewest bytes a GPU takes: an attribute record of an int, four empty
// texts, a float and no masks (28 bytes) and a load record of ten words (40
// bytes).  A host of three such GPUs, no topology and no pairs is read whole.
TEST(HostGpuWire, GpusWithEmptyTextsAreRead) {
    std::string b;
    str(b, "");
    str(b, "");
    word(b, 3);                              // gpuC
    for (int i = 0; i < 3; ++i) word(b, 0);  // the three averages
    // All attribute records come first and all load records after them; the two are not
    // interleaved per GPU.
    for (int gpu = 0; gpu < 3; ++gpu) {
        word(b, static_cast<std::uint32_t>(gpu));  // gID
        for (int t = 0; t < 3; ++t) str(b, "");    // brand, model, factor
        word(b, 0);                                // total memory
        str(b, "");                                // bus ID
        word(b, 0);                                // no masks
    }
    // Word 3 of each load record is the length of the error text, so it must be 0. A 1 there would
    // announce a character and shift all that follows.
    for (int gpu = 0; gpu < 3; ++gpu)
        for (int w = 0; w < 10; ++w) word(b, w == 3 ? 0 : 1);  // the error text empty
    word(b, 0);                                                // no topology
    word(b, 0);                                                // no pairs
    hostGpuInfo rec{};
    ZQVHeader h = formHeader(false);
    ASSERT_TRUE(decode(xdr_hostGpuInfo, b, &rec, &h));
    // Three GPUs take 3 * (28 + 40) = 204 bytes here. A plausibility check on the count that
    // assumed more than 68 bytes per GPU would refuse this valid record.
    ASSERT_EQ(rec.gpuC, 3);
    // Looking at the last GPU shows that the reader stayed in step through both arrays; a wrong
    // size anywhere before it would shift these values.
    EXPECT_EQ(rec.gpuAttrV[2].gID, 2);
    EXPECT_EQ(rec.gpuLoadV[2].gMode, 1);
    release(xdr_hostGpuInfo, &rec, &h);
}

// The descriptor form lets a sender point two fields at one object; the
// reply's records are released field by field, so such a reply is refused
// and left empty rather than freed twice.  The same records with their own
// copies decode.
TEST(HostGpuWire, DescriptorReplySharingAnObjectIsRefused) {
    // Literals are fine here because this source is only encoded. It lives on the stack and must
    // not be handed to OwnedReply, whose release would free it.
    gpuKvsPair kv{const_cast<char *>("ecc"), const_cast<char *>("on")};
    // Equal in content but at another address. Sharing is a matter of addresses, so this alone
    // makes the difference between the two rounds.
    gpuKvsPair kvCopy = kv;
    gpuAttr attr{};
    std::strcpy(attr.gModel, "H100");
    attr.gNumkvs = 1;
    gpuLoad load{};
    hostGpuInfo host{};
    std::strcpy(host.hostName, "gpu9");
    host.gpuC = 1;
    host.gpuAttrV = &attr;
    host.gpuLoadV = &load;
    host.gNumkvs = 1;
    host.gKvs = &kv;
    hostGpuInfo *hosts[1] = {&host};
    hostGpuInfoReply src{1, 0, hosts};
    ZQVHeader dh = formHeader(true);
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "own copies");
        attr.gKvs = shared ? &kv : &kvCopy;
        std::string wire = encode(xdr_hostGpuInfoReply, &src, &dh);
        // Encoding works in both rounds; it is the decoder that turns the shared object down.
        ASSERT_FALSE(wire.empty());
        DecodedReply d(wire, true);
        EXPECT_EQ(d.ok, !shared);
        if (shared) {
            // Count and pointer must both be cleared, since the destructor of d still releases
            // this reply and would otherwise reach the shared pair through two paths.
            EXPECT_EQ(d.r.nHost, 0);
            EXPECT_EQ(d.r.gpuInfo, nullptr);
        } else {
            ASSERT_EQ(d.r.nHost, 1);
            EXPECT_STREQ(d.r.gpuInfo[0]->gpuAttrV[0].gKvs[0].val, "on");
        }
    }
}

TEST(HostGpuWire, KeyValueLists) {
    ZQVHeader h{};
    // A count of 0 leaves what the record held.
    {
        // The record starts with one pair of its own, so the test can tell an untouched list from
        // one that was emptied.
        std::int32_t n = 1;
        auto *kvs = static_cast<gpuKvsPair *>(std::calloc(1, sizeof(gpuKvsPair)));
        kvs[0] = pair("keep", "me");
        std::string b;
        word(b, 0);
        XDR x;
        xdrmem_create(&x, b.data(), static_cast<u_int>(b.size()), XDR_DECODE);
        EXPECT_TRUE(base_xdr_kvs(&x, &n, &kvs, &h));
        xdr_destroy(&x);
        // A count of 0 on the wire does not reset the member, so a caller who wants an empty list
        // must decode into a cleared record.
        EXPECT_EQ(n, 1);
        EXPECT_STREQ(kvs[0].key, "keep");
        // Releasing reads and writes no stream bytes, so a zeroed stream with just the operation
        // set is enough.
        XDR fx{};
        fx.x_op = XDR_FREE;
        base_xdr_kvs(&fx, &n, &kvs, &h);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(kvs, nullptr);
    }
    // The second of three pairs is damaged: nothing is kept and the failing
    // index is logged.
    {
        std::string good;
        str(good, "k");
        str(good, "v");
        std::string b;
        word(b, 3);
        // Each element is preceded by a length that counts itself. A pair of one-letter texts
        // takes 8 + 8 = 16 bytes, so the word says 20.
        word(b, static_cast<std::uint32_t>(good.size() + 4));
        b += good;
        // Of these 8 bytes 4 are the word itself, which leaves 4: enough for the length of the
        // first text but not for its letter.
        word(b, 8);  // an element too short for its two strings
        str(b, "k");
        str(b, "v");
        word(b, static_cast<std::uint32_t>(good.size() + 4));
        b += good;
        // Static because the lambda below may not capture; a local static can be used in it
        // without that.
        static std::string bytes;
        bytes = b;
        std::string log = captureLog([] {
            std::int32_t n = 0;
            gpuKvsPair *kvs = nullptr;
            ZQVHeader hh{};
            XDR x;
            xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
            EXPECT_FALSE(base_xdr_kvs(&x, &n, &kvs, &hh));
            xdr_destroy(&x);
            // The first pair had already decoded when the second failed, so it has to be released
            // and the count taken back as well.
            EXPECT_EQ(n, 0);
            EXPECT_EQ(kvs, nullptr);
        });
        EXPECT_NE(log.find("xdr_kvs: xdr_arrayElement() failed, kvs[1]."), std::string::npos)
            << log;
    }
    // An oversize count is refused before anything is allocated.
    {
        std::string b;
        word(b, 0x7fffffff);
        std::int32_t n = 0;
        gpuKvsPair *kvs = nullptr;
        XDR x;
        xdrmem_create(&x, b.data(), static_cast<u_int>(b.size()), XDR_DECODE);
        // Four bytes of input cannot hold 2147483647 pairs, and the count alone must be enough to
        // see it.
        EXPECT_FALSE(base_xdr_kvs(&x, &n, &kvs, &h));
        xdr_destroy(&x);
        EXPECT_EQ(kvs, nullptr);
    }
}

// ---- Expansion, copies and dump ----

TEST(HostGpuExpand, ExpandedRecordsOwnCopiesAndDropEmptyTopologies) {
    hostGpuInfo *rich = richHost();
    hostGpuInfo *bare = plainHost("cpu1", "ignored");
    bare->gpuTop = static_cast<xtree_t *>(std::calloc(1, sizeof(xtree_t)));
    // A freshly initialised tree stays at level none, the same state the fixed form's decoder
    // leaves behind for a host without a topology.
    xtreeInit_(bare->gpuTop);
    OwnedReply src({rich, bare});
    // The result is one array with an entry per host of the reply, in the same order. The library
    // holds on to it, so the test gives it back through resetHostGpuState_ and not with free.
    hostGpuInfo *out = expandHostGpuInfo(&src.r);
    ASSERT_NE(out, nullptr);
    const hostGpuInfo &g = out[0];
    EXPECT_STREQ(g.hostName, "gpu9");
    EXPECT_STREQ(g.gDriver, "550.2");
    ASSERT_EQ(g.gpuC, 1);
    EXPECT_EQ(g.gpuAttrV[0].nvlinkMasks[0], 6);
    // Equal content at another address shows a deep copy. With a shared pointer, releasing the
    // reply and resetting the library state would free the same memory twice.
    EXPECT_NE(g.gpuAttrV[0].nvlinkMasks, rich->gpuAttrV[0].nvlinkMasks);
    ASSERT_NE(g.gpuAttrV[0].migInfo, nullptr);
    EXPECT_STREQ(g.gpuAttrV[0].migInfo->giProfile[0].name, "1g.10gb");
    EXPECT_NE(g.gpuAttrV[0].migInfo->giProfile[0].name,
              rich->gpuAttrV[0].migInfo->giProfile[0].name);
    EXPECT_STREQ(g.gpuAttrV[0].gKvs[0].key, "ecc");
    EXPECT_STREQ(g.gpuLoadV[0].gKvs[0].val, "30");
    EXPECT_FLOAT_EQ(g.gpuLoadV[0].gUt, 40.0f);
    EXPECT_STREQ(g.gKvs[0].key, "site");
    ASSERT_NE(g.gpuTop, nullptr);
    EXPECT_NE(g.gpuTop, rich->gpuTop);
    EXPECT_EQ(g.gpuTop->levelType, XTREE_LEVEL_HOST);
    // The source tree's contents were released.
    EXPECT_EQ(rich->gpuTop->children.count, 0);

    // A host without GPUs keeps only its name; a level-0 tree gives none.
    EXPECT_STREQ(out[1].hostName, "cpu1");
    EXPECT_STREQ(out[1].gDriver, "");
    EXPECT_EQ(out[1].gpuC, 0);
    EXPECT_EQ(out[1].gpuTop, nullptr);
    // Ends the life of out and everything it points to, so it has to stay behind the last check.
    resetHostGpuState_();
}

TEST(HostGpuExpand, CopyMigInfo) {
    gpuMigInfo src{};
    src.nComInst = 2;
    src.comInst = static_cast<gpuComInst *>(std::calloc(2, sizeof(gpuComInst)));
    src.comInst[0] = {0, strdup("ci0"), 1, 1, 5};
    // A null name is allowed in the source and becomes an empty text in the copy, so readers of a
    // copy need no null check for it.
    src.comInst[1] = {1, nullptr, 2, 1, 5};
    gpuMigInfo dst{};
    // The return value is 1 for a finished copy and 0 when either side is null; in the second case
    // the destination is left alone, as the 7 below shows.
    ASSERT_EQ(copyMigInfo(&dst, &src), 1);
    ASSERT_EQ(dst.nComInst, 2);
    EXPECT_STREQ(dst.comInst[0].name, "ci0");
    EXPECT_NE(dst.comInst[0].name, src.comInst[0].name);
    EXPECT_STREQ(dst.comInst[1].name, "");
    EXPECT_EQ(dst.comInst[1].giId, 5);
    EXPECT_EQ(dst.nGiProfile, 0);
    // A list with a count of 0 is copied as a null pointer, not as an empty allocation.
    EXPECT_EQ(dst.giProfile, nullptr);

    gpuMigInfo untouched{};
    untouched.nGpuInst = 7;
    EXPECT_EQ(copyMigInfo(&untouched, nullptr), 0);
    EXPECT_EQ(untouched.nGpuInst, 7);
    EXPECT_EQ(copyMigInfo(nullptr, &src), 0);

    // Frees what the structure points to and clears its counts and pointers, but not the structure
    // itself, which is on the stack here. The source is freed afterwards on its own, which works
    // because no name is shared.
    freeMigInfo(&dst);
    EXPECT_EQ(dst.nComInst, 0);
    EXPECT_EQ(dst.comInst, nullptr);
    freeMigInfo(&src);
    freeMigInfo(nullptr);
}

TEST(HostGpuExpand, DumpMigInfoTables) {
    std::string log = captureLog([] {
        // Shows whether log output reaches the console at all. If this line is missing, the test
        // is skipped, since the table could not be seen either.
        logMessage(LOG_ERR, "probe line");
        hostGpuInfo *h = richHost();
        gpuMigInfo *m = h->gpuAttrV[0].migInfo;
        // The table shows memory divided by 1024 with one decimal, so 2048 is expected as 2.0.
        m->giProfile[0].mem = 2048.0f;
        m->nComInst = 1;
        m->comInst = static_cast<gpuComInst *>(std::calloc(1, sizeof(gpuComInst)));
        // By position: instance ID 2, name, 8, 1, and 5 for the GPU instance it belongs to. The
        // table prints the 5 first, then the 8, then the 2; the 1 does not appear.
        m->comInst[0] = {2, strdup("ci2"), 8, 1, 5};
        dumpMigInfo(m, LOG_INFO, "tester");
        dumpMigInfo(nullptr, LOG_INFO, "never");
        // Takes the address of the pointer so that it can set it to null after the release.
        freeHostGpuInfoPtr(&h);
        EXPECT_EQ(h, nullptr);
    });
    if (log.find("probe line") == std::string::npos)
        GTEST_SKIP() << "no console log writer";
    const char *lines[] = {
        "tester: +----------------------------------------------+",
        "tester: | GPU instance profiles:                       |",
        "tester: |  name            profile_ID      size    mem |",
        "tester: |  1g.10gb                 19         1    2.0 |",
        "tester: |  gi5                     19          5         3:4 |",
        "tester: |  ci2                     5        8        2 |",
    };
    size_t at = 0;
    for (const char *line : lines) {
        // The search starts at the previous match, so the lines must appear in this order. After a
        // miss the position stays where it was, and one missing line does not make the later ones
        // fail too.
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nlog was: " << log;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(log.find("never"), std::string::npos);
}

// ---- The query against the test daemon ----

namespace {

class HostGpuQuery : public HxdTest {
  protected:
    void SetUp() override {
        HxdTest::SetUp();
        // Names in a host list are checked against the daemon's cluster names, so lists with clus1
        // need this answer before the GPU request can go out.
        hxd->setHandler(HXD_CLUSTER_NAMES, [](const fakes::HxdSeen &, std::string &body) {
            body = clusterNames({"clus1"});
            return 1;
        });
        hxd->setMaster("localhost", hxd->port());
    }
    void TearDown() override {
        // The library keeps the last result between calls. Dropping it here keeps one test's
        // records out of the next.
        resetHostGpuState_();
        HxdTest::TearDown();
    }

    // The flag and the bytes must belong together: the reply header's reserved0 tells the client
    // which form to decode, and nothing in the bytes themselves is consulted for it.
    void answerWith(const std::string &bytes, bool descriptor) {
        fakes::HxdRule rule;
        rule.replyReserved0 = descriptor ? HXD_GPU_DESCRIPTOR_FORM : 0;
        hxd->setRule(HXD_GPU_INFO, rule);
        // The bytes are captured by value because the handler runs later, when the caller's string
        // may be gone.
        hxd->setHandler(HXD_GPU_INFO, [bytes](const fakes::HxdSeen &, std::string &body) {
            body = bytes;
            return 1;
        });
    }

    // The GPU request the daemon received, decoded by the library's codec.
    bool lastRequest(decisionReq *req) {
        // Stops at the first GPU request in the recorded order. A test that sends several must
        // therefore call this after its first query. On success req owns decoded memory, and the
        // caller releases it.
        for (const auto &s : hxd->requests())
            if (s.opcode == HXD_GPU_INFO) {
                ZQVHeader h{};
                h.version = ZQV_HDR_VERSION;
                // Noted on the side: true if the request came over a stream, false if it came as a
                // datagram.
                seenStream = s.stream;
                return decode(xdr_decisionReq, s.body, req, &h);
            }
        return false;
    }
    bool seenStream = false;
};

}  // namespace

TEST_F(HostGpuQuery, HostListRequestAndFixedReply) {
    answerWith(readHex("hxd/gpu/fixed_reply.hex"), false);
    char h1[] = "localhost";
    char h2[] = "localhost@clus1";
    char h3[] = "clus1";
    char *list[] = {h1, h2, h3};
    int count = -1;
    hostGpuInfo *out = qwz_gethostgpuinfo("select[ngpus>0]", &count, list, 3, 0x10);
    ASSERT_NE(out, nullptr) << qwzerrno;
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(out[0].hostName, "gpu1");
    // The decoder made an empty node for this host; the expansion turned it into null, so callers
    // can test the pointer alone.
    EXPECT_EQ(out[0].gpuTop, nullptr);
    EXPECT_STREQ(out[0].gpuAttrV[0].gModel, "A100");
    EXPECT_STREQ(out[1].hostName, "cpu1");

    decisionReq req{};
    ASSERT_TRUE(lastRequest(&req));
    EXPECT_TRUE(seenStream);
    EXPECT_EQ(req.ofWhat, DECISION_LISTED_HOSTS);
    // The library adds its own bit to the caller's options and leaves the caller's 0x10 in place.
    EXPECT_EQ(req.options, 0x10 | HXD_GPU_REQ_OPTION);
    // The hosts asked for travel in preferredHosts, so this field is a mere blank and numHosts is
    // 0.
    EXPECT_STREQ(req.hostName, " ");
    EXPECT_EQ(req.numHosts, 0);
    EXPECT_STREQ(req.resReq, "select[ngpus>0]");
    // One more than the list has: the local host's name is put in front of the three given names,
    // which follow in their order and spelling.
    ASSERT_EQ(req.numPrefs, 4);
    EXPECT_STREQ(req.preferredHosts[0], qwz_getmyhostname2());
    EXPECT_STREQ(req.preferredHosts[1], "localhost");
    EXPECT_STREQ(req.preferredHosts[2], "localhost@clus1");
    EXPECT_STREQ(req.preferredHosts[3], "clus1");
    ZQVHeader fh{};
    release(xdr_decisionReq, &req, &fh);
}

TEST_F(HostGpuQuery, DescriptorReplyWithoutHostList) {
    answerWith(readHex("hxd/gpu/descriptor_reply.hex"), true);
    int count = 0;
    hostGpuInfo *out = qwz_gethostgpuinfo(nullptr, &count, nullptr, 0, 0);
    ASSERT_NE(out, nullptr) << qwzerrno;
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].gpuAttrV[0].gID, 7);
    EXPECT_STREQ(out[0].gpuAttrV[0].gKvs[0].val, "on");
    decisionReq req{};
    ASSERT_TRUE(lastRequest(&req));
    // Without a list the daemon picks hosts by requirement, and a null requirement is sent as one
    // blank.
    EXPECT_EQ(req.ofWhat, DECISION_BY_RESREQ);
    EXPECT_STREQ(req.resReq, " ");
    ASSERT_EQ(req.numPrefs, 1);
    ZQVHeader fh{};
    release(xdr_decisionReq, &req, &fh);

    // A second query replaces the first result.
    answerWith(readHex("hxd/gpu/fixed_reply.hex"), false);
    // The pointer from the first call must not be used after this, because its records are
    // released when the new ones take their place.
    out = qwz_gethostgpuinfo(nullptr, &count, nullptr, 0, 0);
    ASSERT_NE(out, nullptr) << qwzerrno;
    EXPECT_EQ(count, 2);
}

TEST_F(HostGpuQuery, LocalDaemonOnlyForTheLocalHostAlone) {
    answerWith(readHex("hxd/gpu/fixed_reply.hex"), false);
    std::string self = qwz_getmyhostname2();
    char *one[] = {self.data()};
    // A null count pointer is accepted; the caller then does not learn how many records came back.
    ASSERT_NE(qwz_gethostgpuinfo(nullptr, nullptr, one, 1, 0x40000), nullptr) << qwzerrno;
    decisionReq req{};
    ASSERT_TRUE(lastRequest(&req));
    EXPECT_FALSE(seenStream);
    // The bit 0x40000 is for the client alone. It picks the datagram to the local daemon and is
    // taken out before the request is sent.
    EXPECT_EQ(req.options & 0x40000, 0);
    ZQVHeader fh{};
    release(xdr_decisionReq, &req, &fh);

    char other[] = "localhost";
    char *two[] = {self.data(), other};
    // The local host is in this list, yet the second name is enough to refuse the call.
    EXPECT_EQ(qwz_gethostgpuinfo(nullptr, nullptr, two, 2, 0x40000), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

TEST_F(HostGpuQuery, BadHostListsFailBeforeTheGpuRequest) {
    char unknown[] = "no-such-host.invalid";
    char badClus[] = "localhost@nosuch";
    char good[] = "localhost";
    const struct {
        const char *what;
        char *names[2];
        int size;
        int options;
        int err;
    } rows[] = {
        {"unknown host", {unknown, nullptr}, 1, 0, QWZE_BAD_HOST},
        {"only unknown hosts skipped", {unknown, nullptr}, 1, 0x80000, QWZE_BAD_HOST},
        {"unknown cluster", {badClus, nullptr}, 1, 0, QWZE_BAD_CLUSTER},
        {"size without list", {good, nullptr}, -2, 0, QWZE_BAD_ARGS},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // A size of -2 in the table is a mark for this loop, not a value passed on: it stands for
        // a null list with a size of 1.
        char **list = r.size == -2 ? nullptr : const_cast<char **>(r.names);
        EXPECT_EQ(qwz_gethostgpuinfo(nullptr, nullptr, list, r.size == -2 ? 1 : r.size, r.options),
                  nullptr);
        EXPECT_EQ(qwzerrno, r.err);
    }
    // None of the rows got as far as a GPU request, so all names are checked before anything of
    // that kind is sent.
    EXPECT_EQ(hxd->count(HXD_GPU_INFO), 0);

    // A skipped unknown host next to a good one is reported and left out.
    answerWith(readHex("hxd/gpu/fixed_reply.hex"), false);
    char *mixed[] = {unknown, good};
    testing::internal::CaptureStderr();
    EXPECT_NE(qwz_gethostgpuinfo(nullptr, nullptr, mixed, 2, 0x80000), nullptr) << qwzerrno;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no-such-host.invalid: unknown host name.\n");
    decisionReq req{};
    ASSERT_TRUE(lastRequest(&req));
    // The local host and the one good name; the skipped name leaves no gap in the list.
    EXPECT_EQ(req.numPrefs, 2);
    ZQVHeader fh{};
    release(xdr_decisionReq, &req, &fh);
}

TEST_F(HostGpuQuery, UndecodableReplyFails) {
    std::string golden = readHex("hxd/gpu/fixed_reply.hex");
    // Eight bytes are two whole XDR units, so the reply ends cleanly but too early. The daemon
    // still reports success, which leaves the decoding as the one step that can fail.
    answerWith(golden.substr(0, golden.size() - 8), false);
    EXPECT_EQ(qwz_gethostgpuinfo(nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
}
