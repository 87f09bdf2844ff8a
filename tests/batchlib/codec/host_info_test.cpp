// Tests of the host information messages: mark words and thresholds by load
// index count, the entry's rows by peer version and flag bits, name bounds,
// the GPU data behind its presence flag, the reply storage (nothing of an
// earlier reply shows through, nothing leaks) and the reply with groups.
#include "batchlib/codec/host_info_xdr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/cluster/xtree_xdr.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// The wire of the sample entry below, row by row as a peer of the given
// version writes it; nIdx load indices.  topology, gpu and attrs are the
// bytes of the tree, the GPU data and the attributes (the last two sent when
// the version or flags say so).
struct EntryWire {
    // The defaults describe an entry a version-34 peer sends with no flag bits and one load index.
    // The single zero word in topology and gpu means "not present", so a test sets only the rows
    // it cares about.
    int version = 34;
    unsigned flags = 0;
    int nIdx = 1;
    std::string host = "hostA";
    Bytes topology = Wire().i(0);
    Bytes gpu = Wire().i(0);
    Bytes attrs;

    // Answers whether one of the two optional last rows travels. Above version 34 they are sent
    // whatever the flags say, at 34 only if the header carries the row's bit, and below 34 not at
    // all: version 33 with both bits set still gives false.
    bool flagRow(unsigned bit) const { return version > 34 || (version == 34 && (flags & bit)); }

    // Rows are appended in the order of the versions that introduced them, so an older peer's
    // entry is a prefix of a newer one's. A new row must go after the ones already here, with its
    // own version test, or the words of older versions shift.
    Bytes body() const {
        Wire w;
        w.str(host).flt(2.0f).str("8-18");
        for (int v = 1; v <= 9; v++) w.i(v);
        // The loop runs nIdx / 32 + 1 times, so there is one pair of mark words even with no
        // index, and an exact multiple of 32 gets one word more than its bits fill: 11 gives 1, 32
        // gives 2, 0 gives 1. The two kinds of mark words alternate rather than forming two
        // blocks.
        for (int word = 0; word <= nIdx / 32; word++) w.i(0x10 + word).i(0x20 + word);
        // The two thresholds of an index travel side by side. Halves and quarters are exact in a
        // float, which is why the tests can compare with EXPECT_EQ.
        for (int i = 0; i < nIdx; i++) w.flt(i + 0.5f).flt(i + 0.25f);
        if (version >= 4) {
            for (int i = 0; i < nIdx; i++) w.flt(10.0f + i).flt(20.0f + i);
            w.i(30);
        }
        if (version >= 11)
            w.flt(31).flt(32).flt(33).flt(34).flt(35);
        if (version >= 13)
            w.flt(36).flt(37).str("txt");
        // One network entry follows its count. Its length word counts itself: 4 + 8 for "eth0" (a
        // length word and four characters) + 12 for the three ints = 24. A longer name here needs
        // a new length.
        if (version >= 27)
            w.i(1).i(24).str("eth0").i(1).i(2).i(3).str("aff").bytes(topology);
        if (version >= 28)
            w.i(38).i(39).i(40);
        if (version >= 30)
            w.i(41).i(42).i(43).i(44).i(45);
        if (flagRow(HOST_INFO_HDR_GPU))
            w.bytes(gpu);
        if (flagRow(HOST_INFO_HDR_ATTR))
            w.bytes(attrs);
        return w;
    }

    // A reply of count copies of the entry.
    Bytes reply(int count = 1) const {
        const Bytes b = body();
        Wire w;
        w.i(count).i(5).i(nIdx);
        // Each entry is framed by a byte length that includes the length word itself, hence the +
        // 4.
        for (int k = 0; k < count; k++) w.i(static_cast<int>(b.size()) + 4).bytes(b);
        // This word ends the whole reply, after the last entry, and is the value expected in
        // replyFlags. Version 4 and older replies stop at the last entry.
        if (version >= 5)
            w.i(77);
        return w;
    }
};

// Builds the attribute row from one attribute through the record descriptor. The record points at
// local arrays, which is fine because the bytes are produced before the function returns.
Bytes attrBytes() {
    char inst[] = "i-1", a[] = "rack", c[] = "admin", d[] = "row 3";
    hostAttrEnt attr{a, 600, c, d};
    hostAttrInfo info{inst, 1, &attr};
    return encodeWith([&](XDR *x) { return xdr_complex(x, &info, hostAttrInfoInfo); });
}

// A host's GPU data of no GPUs, in the plain form with its presence flag.
Bytes plainGpuBytes() {
    // The leading 1 says the data is present and the next word is the GPU count, 0. The tests
    // later look for 4 in avail_shared_ngpus and 5 in avail_excl_ngpus, so the distinct values
    // reveal swapped members.
    return Wire().i(1).i(0).i(4).i(5).i(6).i(0);
}

// Decodes a reply and, on success, requires that every byte was used. Without ok a failed decode
// fails the test; with ok the caller judges the result. The returned record points into storage
// that the codec keeps between calls, so it may be read only until the next decode or
// releaseStorage().
hostInfoEntReply decodeReply(const Bytes &wire, int version, unsigned flags = 0,
                             bool *ok = nullptr) {
    hostInfoEntReply r{};
    unsigned pos = 0;
    bool good = decodeRec(xdr_hostInfoEntReply, &r, wire, version, flags, &pos);
    if (ok != nullptr)
        *ok = good;
    else
        EXPECT_TRUE(good);
    if (good) {
        EXPECT_EQ(pos, wire.size());
    }
    return r;
}

// The record passed in is empty, so whatever is freed here is storage the codec holds itself. Call
// it last in a test, since it invalidates the entries of every reply decoded before.
void releaseStorage() {
    hostInfoEntReply r{};
    freeRec(xdr_hostInfoEntReply, &r);
}

TEST(HostInfoEnt, MarkWordsAndThresholdsByLoadIndexCount) {
    struct Case {
        int nIdx;
        int words;
    } cases[] = {{11, 1}, {32, 2}, {0, 1}};
    // The three counts cover a partly used mark word, the step to a second word at exactly 32, and
    // no index at all, where one word pair still has to be read.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nIdx);
        EntryWire w;
        w.version = 4;
        w.nIdx = c.nIdx;
        // By hand: 12 fixed words, two per mark word, four floats per index,
        // figure 7.
        Bytes body = w.body();
        // The name takes 3 words (length and 8 padded bytes), the factor 1, the windows text 2,
        // the integers 9. With 11 indices that makes 15 + 2 + 44 + 1 = 62 words, or 248 bytes.
        // This checks the hand-built wire itself before the decoder is judged by it.
        EXPECT_EQ(body.size(), 4u * (3 + 1 + 2 + 9 + 2 * c.words + 4 * c.nIdx + 1));
        hostInfoEntReply r = decodeReply(w.reply(), 4);
        ASSERT_EQ(r.numHosts, 1);
        const hostInfoEnt &e = r.hosts[0];
        EXPECT_EQ(e.numLoadIndices, c.nIdx);
        // Looking at the last mark word shows that the extra word at 32 indices is stored and not
        // just skipped: there busySched[1] must be 0x11.
        EXPECT_EQ(e.busySched[c.words - 1], 0x10 + c.words - 1);
        EXPECT_EQ(e.busyStop[c.words - 1], 0x20 + c.words - 1);
        if (c.nIdx > 0) {
            // The last index is nIdx - 1, so i + 0.5 becomes nIdx - 0.5 and 20 + i becomes 19 +
            // nIdx. For 11 indices the three values are 10.5, 10.25 and 30.
            EXPECT_EQ(e.loadSched[c.nIdx - 1], c.nIdx - 0.5f);
            EXPECT_EQ(e.loadStop[c.nIdx - 1], c.nIdx - 0.75f);
            EXPECT_EQ(e.figureB[c.nIdx - 1], 19.0f + c.nIdx);
        }
        EXPECT_EQ(e.figure7, 30);
        EXPECT_EQ(r.replyFlags, 0);  // a version-4 peer sends none
    }
    releaseStorage();
}

TEST(HostInfoEnt, RowsByPeerVersionAndFlags) {
    const Bytes attrs = attrBytes();
    struct Case {
        int version;
        unsigned flags;
        // Below version 30 figure2x is expected to be 4 because figure2 is the fourth of the nine
        // integers 1 to 9, and figure7x repeats figure7: 0 at version 3, which does not send it,
        // and 30 from version 4 on.
        int figure7, figure8, figure2x, figure7x, numNetwork, replyFlags;
        bool text, affinity, gpu, attrs;
    } cases[] = {
        {3, 0, 0, 0, 4, 0, 0, 0, false, false, false, false},
        {4, 0, 30, 0, 4, 30, 0, 0, false, false, false, false},
        {12, 0, 30, 0, 4, 30, 0, 77, false, false, false, false},
        {13, 0, 30, 0, 4, 30, 0, 77, true, false, false, false},
        {27, 0, 30, 0, 4, 30, 1, 77, true, true, false, false},
        // Version 29: the figures 2x to 7x are copies of 2 to 5 and 7.
        {29, 0, 30, 38, 4, 30, 1, 77, true, true, false, false},
        {30, 0, 30, 38, 41, 45, 1, 77, true, true, false, false},
        {34, 0, 30, 38, 41, 45, 1, 77, true, true, false, false},
        {34, HOST_INFO_HDR_GPU, 30, 38, 41, 45, 1, 77, true, true, true, false},
        {34, HOST_INFO_HDR_GPU | HOST_INFO_HDR_ATTR, 30, 38, 41, 45, 1, 77, true, true, true, true},
        {35, 0, 30, 38, 41, 45, 1, 77, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
        EntryWire w;
        w.version = c.version;
        w.flags = c.flags;
        // GPU data and attributes are supplied in every case, and body() leaves them out when
        // version and flags say so. The expected columns gpu and attrs therefore follow flagRow().
        w.gpu = plainGpuBytes();
        w.attrs = attrs;
        hostInfoEntReply r = decodeReply(w.reply(), c.version, c.flags);
        ASSERT_EQ(r.numHosts, 1);
        const hostInfoEnt &e = r.hosts[0];
        EXPECT_STREQ(e.host, "hostA");
        EXPECT_STREQ(e.windows, "8-18");
        // The ninth and last of the fixed integers, so a 9 here means that none before it was
        // skipped or read twice.
        EXPECT_EQ(e.migThreshold, 9);
        EXPECT_EQ(e.figure7, c.figure7);
        EXPECT_EQ(e.figure8, c.figure8);
        EXPECT_EQ(e.figure2x, c.figure2x);
        EXPECT_EQ(e.figure7x, c.figure7x);
        EXPECT_EQ(e.numNetwork, c.numNetwork);
        EXPECT_EQ(r.replyFlags, c.replyFlags);
        EXPECT_EQ(e.floatFigure[4], c.version >= 11 ? 35.0f : 0.0f);
        EXPECT_EQ(e.exitRate, c.text ? 36.0f : 0.0f);
        EXPECT_EQ(e.textFigure != nullptr, c.text);
        EXPECT_EQ(e.affinity != nullptr, c.affinity);
        if (c.numNetwork == 1) {
            EXPECT_STREQ(e.networkInfoArray[0].netName, "eth0");
            EXPECT_EQ(e.networkInfoArray[0].netValue3, 3);
        }
        // An assertion rather than an expectation, since the lines below follow the pointer.
        ASSERT_EQ(e.gpuInfo != nullptr, c.gpu);
        if (c.gpu) {
            EXPECT_EQ(e.gpuInfo->avail_shared_ngpus, 4);
        }
        if (c.attrs) {
            ASSERT_EQ(e.hostAttrInfo.attrNum, 1);
            EXPECT_STREQ(e.hostAttrInfo.attrs[0].creator, "admin");
            EXPECT_EQ(e.hostAttrInfo.attrs[0].ttl, 600);
        } else {
            EXPECT_EQ(e.hostAttrInfo.attrNum, 0);
            EXPECT_EQ(e.hostAttrInfo.attrs, nullptr);
        }
    }
    releaseStorage();
}

TEST(HostInfoEnt, EncoderAtVersion34SetsTheFlagBits) {
    char host[HOST_INFO_NAME_MAX + 1] = "hostA", windows[] = "8-18";
    int sched[1] = {0x10}, stop[1] = {0x20};
    float ls[1] = {0.5f}, lt[1] = {0.25f}, fa[1] = {10}, fb[1] = {20};
    char txt[] = "txt", eth[] = "eth0", aff[] = "aff";
    networkInfo net{eth, 1, 2, 3};
    hostInfoEnt e{};
    e.host = host;
    e.cpuFactor = 2.0f;
    e.windows = windows;
    // The members in wire order. Numbering them through this table gives the same 1 to 9 that
    // EntryWire::body() writes, so the encoded bytes can be compared with it directly.
    int *fixed[] = {&e.maxUserJobs, &e.maxJobs, &e.figure1, &e.figure2,     &e.figure3,
                    &e.figure4,     &e.figure5, &e.figure6, &e.migThreshold};
    for (int v = 1; v <= 9; v++) *fixed[v - 1] = v;
    e.busySched = sched;
    e.busyStop = stop;
    e.loadSched = ls;
    e.loadStop = lt;
    e.figureA = fa;
    e.figureB = fb;
    e.figure7 = 30;
    for (int k = 0; k < 5; k++) e.floatFigure[k] = 31.0f + k;
    e.exitRate = 36;
    e.floatFigure6 = 37;
    e.textFigure = txt;
    e.numNetwork = 1;
    e.networkInfoArray = &net;
    e.affinity = aff;
    e.figure8 = 38;
    e.figure9 = 39;
    e.figure10 = 40;
    e.figure2x = 41;
    e.figure3x = 42;
    e.figure4x = 43;
    e.figure5x = 44;
    e.figure7x = 45;
    // The order of members in the record is not that of the wire: 5 comes first here, while
    // reply() writes the count before it. The 77 goes out last, behind the entries.
    hostInfoEntReply reply{5, 1, 1, 77, &e};

    ZQVHeader after{};
    bool ok = false;
    Bytes got = encodeRec(xdr_hostInfoEntReply, &reply, 34, &ok, &after);
    ASSERT_TRUE(ok);
    // At version 34 the receiver learns of the two optional rows from the header alone, so the
    // encoder has to set both bits, even though this entry has neither GPU data nor attributes.
    EXPECT_EQ(after.reserved0 & (HOST_INFO_HDR_GPU | HOST_INFO_HDR_ATTR),
              HOST_INFO_HDR_GPU | HOST_INFO_HDR_ATTR);
    EntryWire want;
    want.flags = HOST_INFO_HDR_GPU | HOST_INFO_HDR_ATTR;
    // An entry without attributes still sends the row, as the encoding of an empty record. The GPU
    // row needs nothing here because its default, a single 0, is already the absent form.
    want.attrs = encodeWith([](XDR *x) {
        hostAttrInfo none{};
        return xdr_complex(x, &none, hostAttrInfoInfo);
    });
    EXPECT_EQ(got, want.reply());

    // At version 35 the bits are not needed.
    got = encodeRec(xdr_hostInfoEntReply, &reply, 35, &ok, &after);
    ASSERT_TRUE(ok);
    EXPECT_EQ(after.reserved0, 0);
}

TEST(HostInfoEnt, HostNameBound) {
    // 64 characters are the longest name accepted and 65 the shortest refused. The ok argument
    // keeps decodeReply() from treating the expected refusal as a test failure.
    for (size_t len : {size_t{64}, size_t{65}}) {
        SCOPED_TRACE(len);
        EntryWire w;
        w.version = 4;
        w.host = std::string(len, 'h');
        bool ok = false;
        hostInfoEntReply r = decodeReply(w.reply(), 4, 0, &ok);
        EXPECT_EQ(ok, len == 64);
        if (ok) {
            EXPECT_EQ(std::string(r.hosts[0].host), w.host);
        }
    }
    releaseStorage();
}

TEST(HostInfoEntGpuData, PresenceFlag) {
    hostInfoEnt none{};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_hostInfoEnt_gpuData, &none, 34, &ok), Bytes(Wire().i(0)));
    EXPECT_TRUE(ok);

    // Absent data still decodes to an allocated, zeroed record.
    hostInfoEnt back{};
    ASSERT_TRUE(decodeRec(xdr_hostInfoEnt_gpuData, &back, Bytes(Wire().i(0)), 34));
    ASSERT_NE(back.gpuInfo, nullptr);
    EXPECT_EQ(back.gpuInfo->ngpus, 0);
    EXPECT_EQ(back.gpuInfo->gdata, nullptr);
    // Freeing clears the pointer as well, which lets the same record be used again for the decodes
    // below.
    freeRec(xdr_hostInfoEnt_gpuData, &back);
    EXPECT_EQ(back.gpuInfo, nullptr);

    gpuData gpu{};
    gpu.id = 3;
    gpuData *slots[] = {&gpu};
    gpuHostData host{1, 1, 0, 0, slots, 0, nullptr};
    hostInfoEnt with{};
    with.gpuInfo = &host;
    Bytes wire = encodeRec(xdr_hostInfoEnt_gpuData, &with, 34, &ok);
    ASSERT_TRUE(ok);
    // Word by word: present, then 1, 1, 0, 0 from the host record, then the GPU's own words
    // beginning with its id 3. The GPU is written in place, without a presence word of its own.
    EXPECT_EQ(wire, Bytes(Wire().i(1).i(1).i(1).i(0).i(0).i(3).i(0).i(0).i(0).i(0)));
    ASSERT_TRUE(decodeRec(xdr_hostInfoEnt_gpuData, &back, wire, 34));
    ASSERT_EQ(back.gpuInfo->ngpus, 1);
    EXPECT_EQ(back.gpuInfo->gdata[0]->id, 3);
    freeRec(xdr_hostInfoEnt_gpuData, &back);

    // The data is announced as present with a GPU count of 2, and then the bytes end. Whatever was
    // allocated by then has to remain in a state the free pass can release.
    EXPECT_FALSE(decodeRec(xdr_hostInfoEnt_gpuData, &back, Bytes(Wire().i(1).i(2)), 34));
    freeRec(xdr_hostInfoEnt_gpuData, &back);
}

TEST(HostInfoEntReply, DescriptorFormGpuDataRoundTrips) {
    gpuData gpu{};
    gpu.id = 7;
    gpuData *slots[] = {&gpu};
    gpuHostData host{1, 2, 3, 4, slots, 0, nullptr};
    EntryWire w;
    w.version = 35;
    w.gpu = encodeWith([&](XDR *x) { return xdr_complex_gpuHostData(x, &host, nullptr); });
    w.attrs = attrBytes();
    // The header flag selects the descriptor form of the GPU data; without it the decoder expects
    // the plain form of plainGpuBytes(). Flag and bytes must agree.
    hostInfoEntReply r = decodeReply(w.reply(2), 35, GPU_HDR_COMPLEX);
    // The checks look at the second entry, which decodes properly only if the first one's GPU data
    // consumed exactly its own bytes.
    ASSERT_EQ(r.numHosts, 2);
    ASSERT_NE(r.hosts[1].gpuInfo, nullptr);
    ASSERT_EQ(r.hosts[1].gpuInfo->ngpus, 1);
    EXPECT_EQ(r.hosts[1].gpuInfo->gdata[0]->id, 7);
    EXPECT_EQ(r.hosts[1].gpuInfo->alloc_jsexcl_ngpus, 4);
    // The next decode, in the plain form, releases these in their own form.
    w.gpu = plainGpuBytes();
    r = decodeReply(w.reply(1), 35);
    EXPECT_EQ(r.hosts[0].gpuInfo->avail_excl_ngpus, 5);
    releaseStorage();
}

// A reply that fits the storage reuses its entries: what an older or
// shorter reply does not send must not show the earlier host's values.
TEST(HostInfoEntReply, ReusedEntriesShowOnlyTheNewReply) {
    xtree_t tree{};
    xtreeInit_(&tree);
    xtreeSetAttr_(&tree, 1, 1, 4);
    EntryWire full;
    full.version = 35;
    // A 1 for "present" goes before the tree. The tree can be destroyed right afterwards because
    // the encoded bytes no longer refer to it.
    full.topology = Wire().i(1).bytes(encodeWith([&](XDR *x) { return xdr_xtree_t(x, &tree); }));
    xtreeDestroy_(&tree);
    full.gpu = plainGpuBytes();
    full.attrs = attrBytes();
    hostInfoEntReply r = decodeReply(full.reply(2), 35);
    ASSERT_EQ(r.numHosts, 2);
    ASSERT_NE(r.hosts[1].topology, nullptr);
    ASSERT_NE(r.hosts[1].gpuInfo, nullptr);
    EXPECT_EQ(r.hosts[1].exitRate, 36.0f);

    EntryWire old;
    // Version 4 ends after figure7, so every member of the later rows has to be reset by the
    // decoder and not by anything on the wire.
    old.version = 4;
    old.host = "hostB";
    r = decodeReply(old.reply(1), 4);
    ASSERT_EQ(r.numHosts, 1);
    const hostInfoEnt &e = r.hosts[0];
    EXPECT_STREQ(e.host, "hostB");
    EXPECT_EQ(e.exitRate, 0.0f);
    EXPECT_EQ(e.floatFigure[0], 0.0f);
    EXPECT_EQ(e.textFigure, nullptr);
    EXPECT_EQ(e.numNetwork, 0);
    EXPECT_EQ(e.networkInfoArray, nullptr);
    EXPECT_EQ(e.affinity, nullptr);
    EXPECT_EQ(e.topology, nullptr);
    EXPECT_EQ(e.gpuInfo, nullptr);
    EXPECT_EQ(e.hostAttrInfo.attrs, nullptr);
    // The second entry of the first reply was released too (the sanitizer
    // reports a leak otherwise).
    EXPECT_EQ(r.hosts[1].topology, nullptr);
    releaseStorage();
}

TEST(HostInfoEntReply, GrowsAndFreesItsStorage) {
    EntryWire w;
    w.nIdx = 40;
    // The counts make the storage start, grow, serve a smaller reply and grow again, so both reuse
    // and reallocation are met while earlier entries exist.
    for (int count : {1, 3, 2, 6}) {
        SCOPED_TRACE(count);
        hostInfoEntReply r = decodeReply(w.reply(count), 34);
        ASSERT_EQ(r.numHosts, count);
        EXPECT_EQ(r.nIdx, 40);
        EXPECT_EQ(r.hosts[count - 1].loadStop[39], 39.25f);
        // 40 indices need 40 / 32 + 1 = 2 mark words, and the second stop word is 0x20 + 1.
        EXPECT_EQ(r.hosts[count - 1].busyStop[1], 0x21);
        // Each entry's thresholds are its own slice of the shared array.
        for (int i = 1; i < count; i++)
            EXPECT_EQ(r.hosts[i].loadSched, r.hosts[0].loadSched + 40 * i);
    }
    hostInfoEntReply r = decodeReply(w.reply(2), 34);
    freeRec(xdr_hostInfoEntReply, &r);
    EXPECT_EQ(r.hosts, nullptr);
    EXPECT_EQ(r.numHosts, 0);
    // Zero hosts is a valid reply of four words: the count, the next word, the index count and the
    // closing flags word.
    hostInfoEntReply none = decodeReply(Wire().i(0).i(0).i(40).i(0), 34);
    EXPECT_EQ(none.numHosts, 0);
    releaseStorage();
}

TEST(HostInfoEntReply, DamagedRepliesFail) {
    EntryWire w;
    // The last case below drops this reply's first word, so the 5 behind it is read as the host
    // count although the bytes of only one entry follow.
    Bytes good = w.reply();
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"huge host count", Wire().i(0x40000000).i(0).i(1)},
        {"negative host count", Wire().i(-1).i(0).i(1)},
        {"huge index count", Wire().i(1).i(0).i(0x20000000).i(0)},
        {"negative index count", Wire().i(1).i(0).i(-1).i(0)},
        {"host count past the stream", Wire().bytes(Bytes(good.begin() + 4, good.end())).i(2)},
    };
    Bytes hugeNet = good;
    // The network count of the entry: after the reply's three words, the
    // element length and the entry's 31 words before it.
    const size_t netAt = 4 * (3 + 1 + 31);
    // Guards the computed offset: byte 140 starts the count, whose last byte holds the 1 because
    // the wire is big-endian. If a row before it changes size, the test stops here instead of
    // damaging some other word.
    ASSERT_EQ(hugeNet[netAt + 3], 1);
    // Setting the highest byte turns the count 1 into 0x40000001, far more entries than the
    // remaining bytes could hold.
    hugeNet[netAt] = 0x40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hostInfoEntReply r{};
        EXPECT_FALSE(decodeRec(xdr_hostInfoEntReply, &r, c.wire, 34));
    }
    hostInfoEntReply r{};
    EXPECT_FALSE(decodeRec(xdr_hostInfoEntReply, &r, hugeNet, 34));
    releaseStorage();
}

TEST(HostInfoGrpReply, HostsThenGroups) {
    EntryWire w;
    // The group's length word counts itself: 4 + 8 for "hg1" + 12 for "hostA" + 8 + 4 for the
    // empty text + 8 = 44.
    Bytes groups = Wire().i(1).i(44).str("hg1").str("hostA").i(0).i(0).str("").i(0).i(0);
    Bytes wire = Wire().bytes(w.reply()).bytes(groups);
    hostInfoGrpReply r{};
    ASSERT_TRUE(decodeRec(xdr_hostInfoGrpReply, &r, wire, 34));
    ASSERT_NE(r.hosts, nullptr);
    ASSERT_NE(r.groups, nullptr);
    EXPECT_STREQ(r.hosts->hosts[0].host, "hostA");
    ASSERT_EQ(r.groups->numGroups, 1);
    EXPECT_STREQ(r.groups->groupEntries[0].groupName, "hg1");
    freeRec(xdr_hostInfoGrpReply, &r);
    EXPECT_EQ(r.hosts, nullptr);

    // The same hosts with no groups behind them must fail, since the group part is not optional.
    // The hosts are already decoded by then, so the record has to be freed afterwards.
    EXPECT_FALSE(decodeRec(xdr_hostInfoGrpReply, &r, w.reply(), 34));
    freeRec(xdr_hostInfoGrpReply, &r);
}

}  // namespace
