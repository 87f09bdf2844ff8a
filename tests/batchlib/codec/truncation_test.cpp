// Every decoder, fed every cut of a complete message, fails cleanly and
// leaves nothing allocated (the address sanitizer checks reads and leaks);
// the complete message decodes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/codec/affinity_alloc_xdr.h"
#include "batchlib/codec/cluster_jobgroup_req_xdr.h"
#include "batchlib/codec/entry_lists_xdr.h"
#include "batchlib/codec/extsched_info_xdr.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/group_info_str_xdr.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/codec/guar_pool_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/job_id_records_xdr.h"
#include "batchlib/codec/job_keyed_lists_xdr.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/job_text_req_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/codec/job_usage_pack_xdr.h"
#include "batchlib/codec/limit_info_xdr.h"
#include "batchlib/codec/limit_rsrc_xdr.h"
#include "batchlib/codec/list_entries_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/codec/pool_reply_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/queue_params_pkvps.h"
#include "batchlib/codec/remote_cluster_info_xdr.h"
#include "batchlib/codec/rsv_info_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/codec/service_class_xdr.h"
#include "batchlib/codec/small_records_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/codec/usage_tree_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/info_samples.h"
#include "tests/batchlib/codec/limit_fixture.h"
#include "tests/batchlib/codec/pool_samples.h"
#include "tests/batchlib/codec/queue_samples.h"

namespace {

using DecodeFn = std::function<bool(const Bytes &, size_t)>;

// One codec under test. The wire holds a complete message and decode runs the codec over its first
// n bytes, returning whether it accepted them. A row needs no record behind it, because the bytes
// and the decoder are all the test reads.
struct Row {
    std::string name;
    Bytes wire;
    DecodeFn decode;
    // The test demands success at each length listed here, so an entry the decoder refuses is a
    // failure too. An empty set means that every cut shorter than the wire has to be refused.
    std::set<size_t> completePrefixes;  // cuts a decoder may accept
};

// Decodes n bytes into a fresh record and releases it with the codec's
// free mode (or with release when given).
template <class T>
DecodeFn decoderOf(bool_t (*proc)(XDR *, T *, ZQVHeader *), int version, unsigned reserved0 = 0,
                   std::function<void(T *)> release = nullptr) {
    // Captures by value, since the returned function is stored in a row and runs long after
    // decoderOf has returned. A capture by reference would leave proc, version, reserved0 and
    // release dangling.
    return [=](const Bytes &b, size_t n) {
        // Zeroed so that pointers a failed decode never reached are null when the release below
        // walks the record.
        T rec{};
        // The header is rebuilt for each call. Codecs take it through a non-const pointer, so a
        // flag changed during one cut must not carry over to the next.
        ZQVHeader h = hdrOf(version);
        h.reserved0 = static_cast<std::uint16_t>(reserved0);
        bool ok = decodeWith(b, n, [&](XDR *x) { return proc(x, &rec, &h); });
        // The release runs whether or not the decode succeeded. A cut in the middle of a list
        // leaves a partly filled record, and whatever it already holds has to be given back here
        // or the leak check reports it.
        if (release)
            release(&rec);
        else
            freeRec(proc, &rec);
        return ok;
    };
}

// Encodes one record at the given version, 34 unless told otherwise, and notes a test failure if
// the encoder refuses. The failure is not fatal and the bytes are still returned. There is no
// parameter for header flags, so rows that need flags on the encoding side call encodeRec or
// encodeWith themselves.
template <class T>
Bytes encoded(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, int version = 34,
              ZQVHeader *after = nullptr) {
    // Starts false, so an encode that never reports a result counts as a failure.
    bool ok = false;
    Bytes b = encodeRec(proc, rec, version, &ok, after);
    EXPECT_TRUE(ok);
    return b;
}

// Passed to the codec where it takes a reply, so the member names and types have to stay the ones
// the codec works on. The null pointer and zero count describe a reply without pending reasons.
struct PendStub {
    std::int64_t firstJobId = 0;
    int numPendingReasonInfo = 0;
    struct pendingReasonInfo *pendingReasonInfo = nullptr;
};
// Gives the codec the plain shape of stream, record and header. The helpers deduce their record
// type T from a function pointer of exactly that shape, which is why codecs with other parameters
// are wrapped in small functions like this one.
bool_t pendCodec(XDR *x, PendStub *r, ZQVHeader *h) {
    return xdr_jobInfoReply_pendingReasonInfo(x, r, h);
}

// Holds nothing but the pointer, which is null until a decode stores a record there. The row that
// uses it passes freeEstResults as its release instead of relying on the codec's free mode.
struct TruncEstStub {
    struct estResults *estResults = nullptr;
};
bool_t truncEstCodec(XDR *x, TruncEstStub *r, ZQVHeader *h) {
    return xdr_jobInfoReply_estResults(x, r, h);
}

struct HostFileStub {
    allocHostInfo *info = nullptr;
};
// The codec takes the address of the pointer, so a decode can put a record of its own there. The
// stub exists because decoderOf needs a record that it can zero and hand over by address.
bool_t hostFileCodec(XDR *x, HostFileStub *r, ZQVHeader *h) {
    return xdr_hostFileInfo(x, &r->info, h);
}

// The array has no initializer, so whoever creates the stub must brace-initialize it, as decoderOf
// and the long_array row both do. Without the braces the encoder would read indeterminate values.
struct LimitsStub {
    std::int64_t limits[12];
};
// The 12 must stay equal to the length of the stub's array, because the codec sees only a bare
// pointer. The message has a count of its own as well: the oversize test sends 0x40000000 there
// and expects a refusal.
bool_t limitsCodec(XDR *x, LimitsStub *r, ZQVHeader *h) {
    return xdr_long_array(x, h, 12, r->limits);
}

// Neither member has an initializer, so the stub relies on being created with braces, which zero
// both.
struct UsageKvStub {
    jRusage usage;
    jruKVPList list;
};
// The codec fills two separate objects, a usage and a pair list. Keeping both in one stub lets a
// single release cover them after a failed decode.
bool_t usageKvCodec(XDR *x, UsageKvStub *r, ZQVHeader *h) {
    return xdr_jruKVP(x, &r->usage, &r->list, h);
}

struct OneStringStub {
    char *text = nullptr;
};
// Passes the address of the text pointer, since the codec has to store a new string there when it
// decodes.
bool_t oneStringCodec(XDR *x, OneStringStub *r, ZQVHeader *h) {
    return xdr_oneString(x, &r->text, h);
}

// The virtual-machine record lives on the heap; a failed decode frees it.
DecodeFn timedStrListsDecoder() {
    return [](const Bytes &b, size_t n) {
        // Allocated with calloc and not as a local, because a failed decode gives the block back
        // itself. The zero fill matters for the same reason as in decoderOf: members that were not
        // reached must read as null or zero.
        auto *rec = static_cast<timedStrLists *>(calloc(1, sizeof(timedStrLists)));
        ZQVHeader h = hdrOf(34);
        bool ok = decodeWith(b, n, [&](XDR *x) { return xdr_timedStrLists(x, rec, &h); });
        // Only a successful decode leaves a record to release. After a failure rec is already
        // gone, so calling freeRec on it would touch freed memory. On success the free mode is the
        // only release, as nothing here calls free on the block itself.
        if (ok)
            freeRec(xdr_timedStrLists, rec);
        return ok;
    };
}

// A user entry decodes into a name buffer the reply would provide.
struct UserEntStub {
    // One byte longer than the longest name, for the terminator. The buffer is part of the stub,
    // so the name is not heap memory and needs no release.
    char name[USER_INFO_NAME_MAX + 1] = {};
    userInfoEnt ent{};
};
bool_t userEntCodec(XDR *x, UserEntStub *r, ZQVHeader *h) {
    // Set on every call, not once at construction, because decoderOf creates a zeroed stub and
    // knows nothing of this pointer. The decoder writes the name through it, so it must be in
    // place before the codec runs.
    r->ent.user = r->name;
    return xdr_userInfoEnt(x, &r->ent, h);
}

// The groups of a text reply are supplied by the caller.
struct GroupStrStub {
    groupInfoReply groups{};
    groupInfoStrReply rec{};
};
bool_t groupStrCodec(XDR *x, GroupStrStub *r, ZQVHeader *h) {
    // Needed in free mode as well as for decoding: the groups are reached only through this
    // pointer. It refers to a member of the same stub, and setting it on each call keeps it right
    // for whichever stub was passed.
    r->rec.reply = &r->groups;
    return xdr_groupInfoStrReply(x, &r->rec, h);
}

// The rows of the information records: users, hosts, partitions, remote
// clusters, job groups and groups with a text.
void infoRecordRows(std::vector<Row> &out) {
    {
        char a[] = "alice";
        // With 5 characters in the first name and 70 in the second, the reply is cut inside a
        // short name and inside a long one.
        std::string longName(70, 'l');
        userInfoEnt ents[2] = {};
        ents[0].user = a;
        ents[0].ngpus = 2;
        ents[1].user = longName.data();
        userInfoReply reply{1, 2, ents};
        // The flag goes to the encoder here and to the decoder in the row below. It is not carried
        // in the bytes, as decoderOf builds a fresh header for each cut, so the two calls must be
        // kept in step by hand.
        Bytes wire = encodeRec(xdr_userInfoReply, &reply, 34, nullptr, nullptr, USER_INFO_HDR_EXT);
        out.push_back(
            {"userInfoReply", wire, decoderOf(xdr_userInfoReply, 34, USER_INFO_HDR_EXT), {}});
        UserEntStub stub;
        stub.ent = ents[0];
        Bytes ent = encodeRec(userEntCodec, &stub, 34, nullptr, nullptr, USER_INFO_HDR_EXT);
        out.push_back({"userInfoEnt", ent, decoderOf(userEntCodec, 34, USER_INFO_HDR_EXT), {}});
    }
    {
        SampleHost sample;
        hostInfoEntReply &reply = sample.reply;
        // The same sample is sent under both header forms, so the two GPU layouts are each cut at
        // every length. The form must reach encoder and decoder alike.
        for (unsigned form : {0u, GPU_HDR_COMPLEX}) {
            Bytes wire = encodeRec(xdr_hostInfoEntReply, &reply, 35, nullptr, nullptr, form);
            out.push_back({form != 0 ? "hostInfoEntReply descriptor GPUs" : "hostInfoEntReply",
                           wire,
                           decoderOf(xdr_hostInfoEntReply, 35, form),
                           {}});
        }
        // Encoded once more without flags, to serve as the first part of the combined host and
        // group message below.
        Bytes hosts = encodeRec(xdr_hostInfoEntReply, &reply, 35);
        char g[] = "hg", m[] = "hostA";
        groupInfoRec rec{g, m, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0};
        groupInfoReply groups{1, &rec};
        // A host reply followed directly by a group reply. The row lists no accepted prefix, so
        // the cut at hosts.size(), where the hosts are complete and the groups have not begun,
        // must fail like the others.
        Bytes wire = Wire().bytes(hosts).bytes(encodeRec(xdr_groupInfoReply, &groups, 35));
        out.push_back({"hostInfoGrpReply", wire, decoderOf(xdr_hostInfoGrpReply, 35), {}});
        // Only the GPU pointer is set, and it is borrowed from the sample. The sample must
        // therefore outlive the encoding, which it does within this block.
        hostInfoEnt one{};
        one.gpuInfo = &sample.gpus;
        out.push_back({"hostInfoEnt_gpuData",
                       encoded(xdr_hostInfoEnt_gpuData, &one),
                       decoderOf(xdr_hostInfoEnt_gpuData, 34),
                       {}});
    }
    {
        char hosts[] = "a b", u[] = "u";
        userShareEnt share{u, 1, 2, 3, 4, 5, 6, 7, 8};
        // The second partition has a share count of 0 and a null pointer, so the reply covers an
        // empty list next to one with an entry.
        hostPartitionRec parts[2] = {{"hp1", hosts, 1, &share}, {"hp2", hosts, 0, nullptr}};
        out.push_back({"hostPartitionRec",
                       encoded(xdr_hostPartitionRec, &parts[0]),
                       decoderOf(xdr_hostPartitionRec, 34),
                       {}});
        hostPartReply reply{0, 2, parts};
        out.push_back({"hostPartReply",
                       encoded(xdr_hostPartReply, &reply),
                       decoderOf(xdr_hostPartReply, 34),
                       {}});
    }
    {
        char c1[] = "c1", c2[] = "c2";
        char *names[] = {c1, c2};
        rmbCluInfoReq req{2, names};
        out.push_back({"rmbCluInfoReq",
                       encoded(xdr_rmbCluInfoReq, &req),
                       decoderOf(xdr_rmbCluInfoReq, 34),
                       {}});
        char a[] = "a", b[] = "b", own[] = "owner";
        jgrpReq jg{a, b, a, b, a, 5, 1, 2, 3, 0, {7, own}};
        // The encoder needs the owner flag as well, so encodeRec is called directly.
        Bytes wire = encodeRec(xdr_jgrpReq, &jg, 34, nullptr, nullptr, JGRP_HDR_OWNER);
        // Freed under the header it was decoded with, which names the owner
        // change.
        out.push_back({"jgrpReq",
                       wire,
                       decoderOf<jgrpReq>(xdr_jgrpReq, 34, JGRP_HDR_OWNER,
                                          [](jgrpReq *r) {
                                              // freeRec has no header argument in the calls here,
                                              // so the release builds its own header. Without the
                                              // flag the free mode would not be told that the
                                              // record carries an owner change.
                                              ZQVHeader h = hdrOf(34);
                                              h.reserved0 = JGRP_HDR_OWNER;
                                              freeWith(
                                                  [&](XDR *x) { return xdr_jgrpReq(x, r, &h); });
                                          }),
                       {}});

        keyVal kv{a, b};
        rmbCluInfoFirstEnt first{a, b, 1, 2};
        rmbCluInfoSubEnt sub{a, b, 1, &kv};
        out.push_back({"rmbCluInfoSubEnt",
                       encoded(xdr_rmbCluInfoSubEnt, &sub),
                       decoderOf(xdr_rmbCluInfoSubEnt, 34),
                       {}});
        rmbCluInfoEnt ent{c1, 1, &first, 1, &sub};
        strIntPair pairs[] = {{a, 1}, {b, 2}};
        // The extension holds two lists of one entry each, taken from the same array: the first is
        // {a, 1} and the second, starting at pairs + 1, is {b, 2}. Sharing the array works because
        // the source record is only read.
        rmbCluInfoReplyExt reply{{1, &ent}, {9, 1, pairs, 1, pairs + 1}};
        out.push_back({"rmbCluInfoExt",
                       encoded(xdr_rmbCluInfoExt, &reply.ext),
                       decoderOf(xdr_rmbCluInfoExt, 34),
                       {}});
        // The kept entries go with the next decode; the extension with its
        // free mode.
        out.push_back({"rmbCluInfoReplyExt",
                       encoded(xdr_rmbCluInfoReplyExt, &reply),
                       decoderOf<rmbCluInfoReplyExt>(
                           xdr_rmbCluInfoReplyExt, 34, 0,
                           [](rmbCluInfoReplyExt *r) { freeRec(xdr_rmbCluInfoExt, &r->ext); }),
                       {}});
    }
    {
        char t[] = "text", g[] = "g", m[] = "m";
        groupInfoRec rec{g, m, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0};
        GroupStrStub stub;
        // The groups are filled in the stub, and groupStrCodec connects them to the reply when it
        // runs. Setting stub.rec.reply here would have no effect, since the adapter overwrites it.
        stub.groups = {1, &rec};
        stub.rec.text = t;
        out.push_back(
            {"groupInfoStrReply", encoded(groupStrCodec, &stub), decoderOf(groupStrCodec, 34), {}});
    }
}

// The rows of the job-keyed bodies and the external-scheduler messages.
void jobKeyedRows(std::vector<Row> &out) {
    // All that the records below point to is local to this function. Each record is encoded before
    // the function returns, and a row keeps only the bytes and the decoder, so no row refers to
    // this storage afterwards.
    char a[] = "a", bc[] = "bc", lead[] = "lead", d[] = "desc", u[] = "alice";
    char *two[] = {a, bc};
    int values[] = {5, 6};
    std::int64_t ids[] = {jobIdOf(1, 2), jobIdOf(3, 4)};
    jobIdPair pair{jobIdOf(7, 1)};
    out.push_back({"jobIdPair", encoded(xdr_jobIdPair, &pair), decoderOf(xdr_jobIdPair, 34), {}});
    jobIdList idList{2, ids};
    out.push_back({"jobIdList", encoded(xdr_jobIdList, &idList), decoderOf(xdr_jobIdList, 34), {}});
    // The name is an array inside the record, not a pointer. The four characters are followed by
    // zeros from the initializer, which also terminate it.
    jobShortNameReq shortName{jobIdOf(7, 1), 9, {'n', 'a', 'm', 'e'}};
    out.push_back({"jobShortNameReq",
                   encoded(xdr_jobShortNameReq, &shortName),
                   decoderOf(xdr_jobShortNameReq, 34),
                   {}});
    jobExtMsgReq msg{0x200, jobIdOf(7, 1), lead, 3, d, 1001, 10, 20, u, 8, 9};
    out.push_back(
        {"jobExtMsgReq", encoded(xdr_jobExtMsgReq, &msg), decoderOf(xdr_jobExtMsgReq, 34), {}});
    jobExtMsgEnt ent{jobIdOf(7, 1), 3, d, 1001, 10, 20, 1, u, 77};
    // The 0x1 is given to the decoder alone. Nothing passes from the encoder's header to the
    // decoder's, so a flag the decoder depends on has to be named in the row.
    out.push_back({"jobExtMsgEnt",
                   encoded(xdr_jobExtMsgEnt, &ent),
                   decoderOf(xdr_jobExtMsgEnt, 34, 0x1),
                   {}});
    jobStrIntListReq strInt{jobIdOf(7, 1), 4, 2, two, values, a};
    out.push_back({"jobStrIntListReq",
                   encoded(xdr_jobStrIntListReq, &strInt),
                   decoderOf(xdr_jobStrIntListReq, 34),
                   {}});
    // A null text sits between two that are set, so the codec must keep absent strings in their
    // place in the sequence.
    fourStrRec four{a, 1, bc, nullptr, a};
    out.push_back(
        {"fourStrRec", encoded(xdr_fourStrRec, &four), decoderOf(xdr_fourStrRec, 34), {}});
    jobStrListRec strList{jobIdOf(7, 1), 4, four, 2, two, bc};
    out.push_back({"jobStrListRec",
                   encoded(xdr_jobStrListRec, &strList),
                   decoderOf(xdr_jobStrListRec, 34),
                   {}});
    // Both entries share the same strings and arrays. That is fine for a source record, which is
    // only encoded; it must not be handed to a release, which would free the same pointers twice.
    jobStrListRec lists[] = {strList, strList};
    jobStrListList listList{2, lists};
    out.push_back({"jobStrListList",
                   encoded(xdr_jobStrListList, &listList),
                   decoderOf(xdr_jobStrListList, 34),
                   {}});
    intStrPair intStr{3, bc};
    out.push_back(
        {"intStrPair", encoded(xdr_intStrPair, &intStr), decoderOf(xdr_intStrPair, 34), {}});
    // The middle pair has a null text, which tests an absent string between two present ones in a
    // fixed group of three.
    jobThreePairs three{jobIdOf(7, 1), {{1, a}, {2, nullptr}, {3, bc}}};
    out.push_back({"jobThreePairs",
                   encoded(xdr_jobThreePairs, &three),
                   decoderOf(xdr_jobThreePairs, 34),
                   {}});
    jobThreePairs threes[] = {three, three};
    jobThreePairsList threeList{2, threes};
    out.push_back({"jobThreePairsList",
                   encoded(xdr_jobThreePairsList, &threeList),
                   decoderOf(xdr_jobThreePairsList, 34),
                   {}});
    jobExtschInfoReq extschReq{2, two};
    out.push_back({"jobExtschInfoReq",
                   encoded(xdr_jobExtschInfoReq, &extschReq),
                   decoderOf(xdr_jobExtschInfoReq, 34),
                   {}});
    pidInfoEnt pids[] = {{1, 2, 3, 4}};
    std::int32_t pgids[] = {3};
    keyVal kv{a, bc};
    jobExtschInfo infos[2] = {};
    // Both records borrow the same process, group and pair arrays. Each count must match its
    // array: one pidInfo entry, one pgid and one key-value pair.
    for (jobExtschInfo &info : infos) {
        info.jobId = jobIdOf(7, 1);
        info.runRusage.npids = 1;
        info.runRusage.pidInfo = pids;
        info.runRusage.npgids = 1;
        info.runRusage.pgid = pgids;
        info.kvs = jruKVPList{1, &kv};
    }
    // The reply holds an array of pointers and not an array of records, so a decode has two levels
    // to build and to release when it fails halfway.
    jobExtschInfo *infoList[] = {&infos[0], &infos[1]};
    jobExtschInfoReply extschReply{2, infoList};
    out.push_back({"jobExtschInfoReply",
                   encoded(xdr_jobExtschInfoReply, &extschReply),
                   decoderOf(xdr_jobExtschInfoReply, 34),
                   {}});
}
// The rows of the job-ID, small-record, usage-tree and entry-list codecs.
void smallRecordRows(std::vector<Row> &out);
// The rows of the pool and service-class codecs.
void poolRecordRows(std::vector<Row> &out);
// The rows of the queue information codecs.
void queueInfoRows(std::vector<Row> &out);
// The rows of the reservation, live-reconfiguration and affinity codecs.
void rsvRecordRows(std::vector<Row> &out);
// The rows of the resource-limit and limit information codecs.
void limitRecordRows(std::vector<Row> &out);

// Builds the whole table. Each group of rows only appends to out and takes nothing from the other
// groups, so a new group may be added at any point.
std::vector<Row> rows() {
    std::vector<Row> out;
    jobKeyedRows(out);

    {
        jobQueryReq req{};
        // These eleven fields and the user name get copies from dupText, not literals or local
        // arrays, because the request itself goes through the codec's free mode once it has been
        // encoded. A literal in any of them would then be passed to free.
        for (char **s : {&req.jobName, &req.queue, &req.hosts, &req.application,
                         &req.jobDescription, &req.projectName, &req.jobGroup, &req.serviceClass,
                         &req.licenseProject, &req.clusterName, &req.rsvId})
            *s = dupText("x");
        req.userName = dupText("alice");
        addIdValuePair(&req.extValues, 1005, "v");
        out.push_back(
            {"jobQueryReq", encoded(xdr_jobQueryReq, &req), decoderOf(xdr_jobQueryReq, 34), {}});
        // Has to come after the encoding above, which still reads the strings. This releases the
        // source request; the decoded copies are released by the row's own decoder.
        freeRec(xdr_jobQueryReq, &req);
    }
    {
        int keys[] = {1, 2};
        // Ownership is mixed here: the key array is on the stack, while the text and the added
        // pair are on the heap. The lines after the encoding separate the two.
        jobInfoQueryReq req{2, keys, dupText("q"), nullptr};
        addIdValuePair(&req.extValues, 2000, "v");
        out.push_back({"jobInfoQueryReq",
                       encoded(xdr_jobInfoQueryReq, &req),
                       decoderOf(xdr_jobInfoQueryReq, 34),
                       {}});
        // Detaches the stack array before the free mode runs, which would otherwise try to free
        // it. The count is cleared with it so that the request never claims two fields behind a
        // null pointer.
        req.fields = nullptr;
        req.numFields = 0;
        freeRec(xdr_jobInfoQueryReq, &req);
    }
    // Kept outside the block because the two rows for larger replies reuse these bytes as their
    // first part, and use their length to work out which cut is acceptable.
    Bytes headBytes;
    {
        // The identifier puts 2 in the upper 32 bits and 7 in the lower: 2 * 4294967296 + 7 =
        // 8589934599. The cast comes before the shift, since shifting a 32-bit int by 32 is
        // undefined.
        std::int64_t ids[1] = {(static_cast<std::int64_t>(2) << 32) | 7};
        char host[] = "h", lname[] = "L", item[] = "i", s[] = "s", m[] = "m", rn[] = "r";
        char *hosts[] = {host}, *names[] = {lname}, *list0[] = {item};
        // The named lists are nested three deep: lists[0] is list0, counts[0] says that it holds
        // one string, and names[0] is its name. The three arrays run in parallel and share one
        // length.
        char **lists[] = {list0};
        int counts[] = {1}, reasonIds[] = {3};
        strRefEntry strs[] = {{1, s}};
        StrRefTable tables[] = {{0, 1, strs}};
        ReasonMsgConf reasons[] = {{1, reasonIds, m}};
        ResourceMsgConf rsrcs[] = {{rn, 0, m}};
        jobInfoPlan plan{100, 1};
        // Every list in the head has exactly one entry, so each element codec is reached while the
        // message stays short. The length matters because the test decodes once for every byte of
        // it.
        jobInfoHead head{1, ids,    1, hosts,   1, names, counts, lists,
                         1, tables, 1, reasons, 1, rsrcs, &plan,  JQ_PLAN_SEND};
        headBytes = encoded(xdr_jobInfoHead, &head);
        out.push_back({"jobInfoHead",
                       headBytes,
                       decoderOf<jobInfoHead>(xdr_jobInfoHead, 34, JQ_HDR_PLAN,
                                              [](jobInfoHead *h) {
                                                  // The plan is not covered by the codec's free mode
                                                  // and is freed separately. It comes second because
                                                  // h->plan is still read after freeRec has run.
                                                  freeRec(xdr_jobInfoHead, h);
                                                  free(h->plan);
                                              }),
                       {}});
    }
    {
        // The head is followed by one more integer, and the decoder accepts a message that ends
        // just before it. If the head took 200 bytes and the integer 4, the cut at 200 must
        // succeed while those at 201, 202 and 203 must fail.
        Bytes wire = Wire().bytes(headBytes).i(108);
        out.push_back({"jobInfoHeadReply",
                       wire,
                       decoderOf(xdr_jobInfoHeadReply, 34, JQ_HDR_PLAN),
                       {headBytes.size()}});
    }
    // Kept for the combined reply below, in the same way as the head bytes.
    Bytes groupBytes;
    {
        char g[] = "g", mem[] = "a b", adm[] = "adm", u[] = "u", fs[] = "fs";
        char *pols[] = {fs};
        groupShareEnt shares[] = {{u, 1}};
        groupInfoRec rec{g, mem, adm, 1, shares, 1, pols, GRP_OPT_PRIORITY, 2, 9};
        groupInfoReply reply{1, &rec};
        groupBytes = encoded(xdr_groupInfoReply, &reply);
        out.push_back({"groupInfoReply", groupBytes, decoderOf(xdr_groupInfoReply, 34), {}});
    }
    {
        // Head, groups and a last integer. Only the cut just before that integer is accepted. The
        // cut at headBytes.size(), which would be a complete head on its own, is not listed and
        // must fail here because the groups are missing.
        Bytes wire = Wire().bytes(headBytes).bytes(groupBytes).i(108);
        out.push_back({"jobInfoHeadGrpReply",
                       wire,
                       decoderOf(xdr_jobInfoHeadGrpReply, 34, JQ_HDR_PLAN),
                       {headBytes.size() + groupBytes.size()}});
    }
    {
        int ids[] = {4, 5};
        // The entry's count of 2 belongs to ids, and the numbers after it are plain values.
        // Enlarging the count without the array would make the encoder read past its end.
        reasonRefEntry ents[] = {{ids, 2, 1, 2, 3}};
        pendingReasonInfo info{1, ents, 1, 0, 2, 0, nullptr};
        PendStub stub{0, 1, &info};
        out.push_back(
            {"pendingReasonInfo", encoded(pendCodec, &stub), decoderOf(pendCodec, 34), {}});
    }
    {
        char msg[] = "m";
        pendReasonSummaryEnt ents[] = {{msg, 1, 2, 3, 4}};
        // Four pairs of count and pointer, alternately filled and empty. The two filled lists
        // share one array, which works because the summary is only encoded.
        pendReasonSummary sum{1, ents, 0, nullptr, 1, ents + 0, 0, nullptr};
        out.push_back({"pendReasonSummary",
                       encoded(xdr_pendReasonSummary, &sum),
                       decoderOf(xdr_pendReasonSummary, 34),
                       {}});
    }
    {
        char alloc[] = "h1 h2";
        estResults est{1, 10, alloc, 20, 30};
        // The encoder reads the record on the stack, while a decode allocates its own, so
        // freeEstResults in this row only ever receives what the decoder stored in its zeroed
        // stub.
        TruncEstStub stub{&est};
        out.push_back(
            {"estResults",
             encoded(truncEstCodec, &stub),
             decoderOf<TruncEstStub>(truncEstCodec, 34, 0,
                                     [](TruncEstStub *s) { freeEstResults(s->estResults); }),
             {}});
    }
    {
        // Three parallel arrays that are read across: the first range runs from 1 to 10 in steps
        // of 1, the second from 20 to 30 in steps of 5.
        int a[] = {1, 20}, b[] = {10, 30}, c[] = {1, 5};
        jobArrayIndex idx{2, a, b, c};
        out.push_back({"jobArrayIndex",
                       encoded(xdr_jobArrayIndex, &idx),
                       decoderOf<jobArrayIndex>(xdr_jobArrayIndex, 34, 0,
                                                [](jobArrayIndex *i) {
                                                    // This release frees the three arrays one by one
                                                    // instead of using the codec's free mode. A cut may
                                                    // leave some of them unallocated, and free does
                                                    // nothing for a null pointer, so no check is needed.
                                                    free(i->indexRangeStart);
                                                    free(i->indexRangeEnd);
                                                    free(i->indexRangeStep);
                                                }),
                       {}});
    }
    {
        char h1[] = "h1", h2[] = "h2";
        char *names[] = {h1, h2};
        int slots[] = {1, 2};
        // The names and slots arrays run in parallel under the single count of 2: h1 has 1 slot
        // and h2 has 2.
        allocHostInfo info{2, names, slots};
        HostFileStub stub{&info};
        out.push_back(
            {"hostFileInfo",
             encoded(hostFileCodec, &stub),
             decoderOf<HostFileStub>(hostFileCodec, 34, 0,
                                     [](HostFileStub *s) { freeAllocHostInfo(&s->info); }),
             {}});
    }
    {
        char host[] = "h", pus[] = "0,1";
        namedFloatListEnt ents[] = {{1, pus, 2, 3, 4, 5}};
        namedFloatList list{host, 1, 1.5f, ents};
        out.push_back({"namedFloatList",
                       encoded(xdr_namedFloatList, &list),
                       decoderOf(xdr_namedFloatList, 34),
                       {}});
    }
    {
        std::uint16_t ids[] = {0, 1};
        // Built from the inside out: a set of two ids, held by one subtask, held by one task, held
        // by one host. The task's own id list is empty, with count 0 and null, so the ids appear
        // at the subtask level only.
        affinityAlloc4PU pu{2, ids};
        affinityAlloc4SubtaskData sub{4, 1, &pu, 3, 7};
        affinityAlloc4TaskData task{5, 0, nullptr, 1, &sub};
        char host[] = "h";
        affinityAlloc4HostData hd{host, 0, 1.0f, 1, &task};
        out.push_back({"affinityAlloc4HostData",
                       encoded(xdr_affinityAlloc4HostData, &hd),
                       decoderOf(xdr_affinityAlloc4HostData, 34),
                       {}});
    }
    {
        char name[] = "mem";
        ResAlloc res{name, 1, 2, 3};
        out.push_back({"ResAlloc", encoded(xdr_ResAlloc, &res), decoderOf(xdr_ResAlloc, 34), {}});
    }
    {
        // The braces zero all twelve limits. The row depends on the length of the message and not
        // on its values.
        LimitsStub stub{};
        out.push_back({"long_array", encoded(limitsCodec, &stub), decoderOf(limitsCodec, 34), {}});
    }
    {
        char name[] = "r";
        float amounts[] = {1.0f};
        rsvResEnt ent{name, 1, amounts, 0};
        out.push_back(
            {"rsvResEnt", encoded(xdr_rsvResEnt, &ent), decoderOf(xdr_rsvResEnt, 34), {}});
    }
    {
        char host[] = "h", text[] = "", k[] = "k", v[] = "v";
        PKVP pair{1, k, v, nullptr};
        // The parameters carry an empty text beside one pair, so the codec meets a string of
        // length zero as well as ones with content.
        jRusageItem item{host, 1, 2, 3, 4, PKVPs{1, text, &pair}};
        out.push_back({"jRusageItem",
                       encoded(xdr_jRusageItem, &item),
                       decoderOf(xdr_jRusageItem, 34, JRU_HDR_MEM64),
                       {}});
    }
    {
        char id[] = "n";
        intStrEnt ent{id, 2};
        out.push_back(
            {"intStrEnt", encoded(xdr_intStrEnt, &ent), decoderOf(xdr_intStrEnt, 34), {}});
    }
    {
        char req[] = "r", v1[] = "v1", l1[] = "l1";
        char *vms[] = {v1}, *l2[] = {l1};
        timedStrLists rec{1, 2, 3, req, 1, vms, 1, l2};
        out.push_back(
            {"timedStrLists", encoded(xdr_timedStrLists, &rec), timedStrListsDecoder(), {}});
    }
    {
        char k[] = "gpu", v[] = "2";
        keyVal pair{k, v};
        // The usage stays all zero and only the pair list is filled, which is enough for a valid
        // message with one pair.
        UsageKvStub stub{};
        stub.list = {1, &pair};
        out.push_back({"jruKVP", encoded(usageKvCodec, &stub), decoderOf(usageKvCodec, 34), {}});
    }
    {
        char a[] = "a";
        // The same string serves all four texts. Every decoded text still has to be released on
        // its own, since the decoder builds them from the bytes and cannot know that they were
        // shared.
        timedEnt ent{a, a, a, a, 1, 2, 3, 4, 5, 6};
        timedEntList list{1, 1, &ent};
        out.push_back({"timedEntList",
                       encoded(xdr_timedEntList, &list),
                       decoderOf(xdr_timedEntList, 34),
                       {}});
        jobStampEnt stamp{a, 1, 2, a, a, 3, 4, 5, 6};
        jobStampList slist{1, 1, &stamp};
        out.push_back({"jobStampList",
                       encoded(xdr_jobStampList, &slist),
                       decoderOf(xdr_jobStampList, 34),
                       {}});
        int values[] = {1, 2};
        intList il{2, values};
        out.push_back({"intList", encoded(xdr_intList, &il), decoderOf(xdr_intList, 34), {}});
        char *texts[] = {a, a};
        namedTextList nl{1, a, 2, texts};
        out.push_back({"namedTextList",
                       encoded(xdr_namedTextList, &nl),
                       decoderOf(xdr_namedTextList, 34),
                       {}});
        textWithList tl{a, 2, texts};
        out.push_back(
            {"textWithList", encoded(xdr_textWithList, &tl), decoderOf(xdr_textWithList, 34), {}});
        twoIntTwoTextRec two{a, a, 1, 2};
        out.push_back({"twoIntTwoTextRec",
                       encoded(xdr_twoIntTwoTextRec, &two),
                       decoderOf(xdr_twoIntTwoTextRec, 34),
                       {}});
        keyVal kv{a, a};
        out.push_back({"keyVal", encoded(xdr_keyVal, &kv), decoderOf(xdr_keyVal, 34), {}});
        OneStringStub one{a};
        out.push_back(
            {"oneString", encoded(oneStringCodec, &one), decoderOf(oneStringCodec, 34), {}});
    }
    infoRecordRows(out);
    smallRecordRows(out);
    poolRecordRows(out);
    queueInfoRows(out);
    rsvRecordRows(out);
    limitRecordRows(out);
    return out;
}

// ---- Job-ID records, small records, usage trees and entry lists ----

void smallRecordRows(std::vector<Row> &out) {
    char a[] = "a", b[] = "bb", c[] = "ccc";
    // The lengths are 1, 2 and 3. Standard XDR pads strings to a multiple of 4, so they need 3, 2
    // and 1 bytes of padding, and cuts can fall inside each of those amounts.
    char *texts[] = {a, b, c};
    std::int64_t ids[] = {jobIdOf(1, 2), jobIdOf(3, 0)};
    int values[] = {4, 5};
    // Appends a row without accepted prefixes. A codec that may accept a shortened message cannot
    // use this helper and must push its row directly.
    auto row = [&](const char *name, Bytes wire, DecodeFn decode) {
        out.push_back({name, std::move(wire), std::move(decode), {}});
    };
    {
        jobIdIntPair pair{ids[0], 1, 2};
        row("jobIdIntPair", encoded(xdr_jobIdIntPair, &pair), decoderOf(xdr_jobIdIntPair, 34));
        jobIdElem elem{ids[1]};
        row("jobIdElem", encoded(xdr_jobIdElem, &elem), decoderOf(xdr_jobIdElem, 34));
        jobIdListRec list{1, 2, 2, ids, a, b, c, a};
        row("jobIdListRec", encoded(xdr_jobIdListRec, &list), decoderOf(xdr_jobIdListRec, 34));
        jobIdIntList il{1, 2, ids, values};
        row("jobIdIntList", encoded(xdr_jobIdIntList, &il), decoderOf(xdr_jobIdIntList, 34));
        jobStrIntEnt e1{ids[0], a, 3};
        jobPairEnt e2{ids[0], b, 1, 2, 3, c, 4, ids[1]};
        // Two separate counts, one for each kind of entry. A cut inside the second list leaves the
        // first complete, and the release then has to give back a finished list together with a
        // partial one.
        jobEntLists lists{1, 1, &e1, 2, 1, &e2};
        row("jobEntLists", encoded(xdr_jobEntLists, &lists), decoderOf(xdr_jobEntLists, 34));
    }
    {
        intStrInt isi{1, a, 2};
        row("intStrInt", encoded(xdr_intStrInt, &isi), decoderOf(xdr_intStrInt, 34));
        intTwoTimes tt{1, 2, 3};
        row("intTwoTimes", encoded(xdr_intTwoTimes, &tt), decoderOf(xdr_intTwoTimes, 34));
        countedStrList cl{3, texts};
        row("countedStrList", encoded(xdr_countedStrList, &cl), decoderOf(xdr_countedStrList, 34));
        strListWithText wt{2, texts, c};
        row("strListWithText", encoded(xdr_strListWithText, &wt),
            decoderOf(xdr_strListWithText, 34));
        flaggedStrList fl{2, 2, texts};
        row("flaggedStrList", encoded(xdr_flaggedStrList, &fl), decoderOf(xdr_flaggedStrList, 34));
        namedStrList nl{1, 2, c, texts};
        row("namedStrList", encoded(xdr_namedStrList, &nl), decoderOf(xdr_namedStrList, 34));
        // The two lists overlap in texts: the first is {a, bb} and the second, starting one
        // further on, is {bb, ccc}. The count of 2 covers both lists and the values 4 and 5.
        strListAndPairs sp{1, 2, texts, texts + 1, values};
        row("strListAndPairs", encoded(xdr_strListAndPairs, &sp),
            decoderOf(xdr_strListAndPairs, 34));
        nameListEnt ents[] = {{a, 2, texts, 1, 2, b}, {c, 1, texts, 3, 4, a}};
        nameListEntList nel{5, 2, ents};
        row("nameListEntList", encoded(xdr_nameListEntList, &nel),
            decoderOf(xdr_nameListEntList, 34));
        typedStrEnt te[] = {{1, a}, {2, b}};
        typedStrList tl{c, 2, te};
        row("typedStrList", encoded(xdr_typedStrList, &tl), decoderOf(xdr_typedStrList, 34));
        intStrListRec isl{1, a, 2, texts, b};
        row("intStrListRec", encoded(xdr_intStrListRec, &isl), decoderOf(xdr_intStrListRec, 34));
        twoStrListsRec two{1, 2, texts, texts + 1, values};
        row("twoStrListsRec", encoded(xdr_twoStrListsRec, &two), decoderOf(xdr_twoStrListsRec, 34));
        twoIntStrRec tis{b, 1, 2};
        row("twoIntStrRec", encoded(xdr_twoIntStrRec, &tis), decoderOf(xdr_twoIntStrRec, 34));
        optStrRec opt{1, c};
        row("optStrRec", encoded(xdr_optStrRec, &opt), decoderOf(xdr_optStrRec, 34));
        fourIntRec four{1, 2, 3, 4};
        row("fourIntRec", encoded(xdr_fourIntRec, &four), decoderOf(xdr_fourIntRec, 34));
        resizeJobReq rz{7, 1, 2, 3, c};
        row("resizeJobReq", encoded(xdr_resizeJobReq, &rz), decoderOf(xdr_resizeJobReq, 34));
    }
    {
        rsrcUsageLeaf leaf{a, {1, 2, 3, 4, 0.5f, 1.5f}};
        rsrcUsageItem item{b, {5, 6, 7, 8, 2.5f, 3.5f}, 1, &leaf};
        rsrcUsageBranch group{c, 2, 1, &item};
        // Each level from the tree down to the leaf has one child, so a cut near the end leaves a
        // chain of half-built levels that the release must follow to the bottom.
        rsrcUsageTree tree{1, 1, &group};
        row("rsrcUsageTree", encoded(xdr_rsrcUsageTree, &tree), decoderOf(xdr_rsrcUsageTree, 34));
        strIntPair pairs[] = {{a, 1}, {b, 2}};
        namedStrIntList lists[] = {{c, 2, pairs}};
        twoStrNamedLists named{a, b, 1, lists};
        selNamedLists sel{-1, &named};
        row("selNamedLists", encoded(xdr_selNamedLists, &sel), decoderOf(xdr_selNamedLists, 34));
        int i1[] = {1, 2}, i2[] = {3, 4};
        double d1[] = {0.5, 1.5}, d2[] = {2.5, 3.5}, d3[] = {4.5, 5.5};
        // The single count of 2 covers all five arrays, so each must have at least two elements.
        // The integer and double arrays alternate in the order i1, d1, d2, i2, d3, which must
        // follow the order of the members.
        fourStrSeriesEnt ent{a, b, c, a, 9, 2, i1, d1, d2, i2, d3};
        seriesList series{1, &ent};
        row("seriesList", encoded(xdr_seriesList, &series), decoderOf(xdr_seriesList, 34));
    }
    {
        strFloatPair fp{a, 1.5f};
        strPair sp{b, c};
        // The second of the counted lists is empty, count 0 with a null pointer, between lists
        // that have entries.
        strListEnt ent{a, b, c, 1, 2, 3, 2, texts, 0, nullptr, 1, texts, 1, &fp, 1, &sp};
        strListEntList l1{2, texts, 1, &ent};
        // The second list has no names but does have an entry, unlike the first, so both forms
        // travel in one message. The two lists share the same entry as their source.
        strListEntList l2{0, nullptr, 1, &ent};
        strListEntListPair pair{&l1, &l2};
        row("strListEntListPair", encoded(xdr_strListEntListPair, &pair),
            decoderOf(xdr_strListEntListPair, 34));
        fiveStrCountEnt fe{a, b, c, a, b, 5, 6, 7, 1, texts, 8, 1, 2, texts, 9, 10, 11, 12, 13, 14};
        fiveStrCountList fl{1, &fe};
        row("fiveStrCountList", encoded(xdr_fiveStrCountList, &fl),
            decoderOf(xdr_fiveStrCountList, 34));
        nameFloatsEnt nf[] = {{a, 1, 1.0f, 2.0f, 3.0f, 4.0f}, {b, 2, 5.0f, 6.0f, 7.0f, 8.0f}};
        nameFloatsList nfl{2, nf};
        row("nameFloatsList", encoded(xdr_nameFloatsList, &nfl), decoderOf(xdr_nameFloatsList, 34));
        // The second member starts at texts + 2 and so holds the one string "ccc". Its count may
        // not exceed 1, since nothing follows that string in the array.
        nameSetMember members[] = {{a, b, 2, texts}, {c, a, 1, texts + 2}};
        nameSetEnt set{c, 2, members};
        row("nameSetEnt", encoded(xdr_nameSetEnt, &set), decoderOf(xdr_nameSetEnt, 34));
    }
    {
        // Only the first and the seventh text are set. The other members stay null or zero, so
        // absent strings are sent between two present ones.
        textIntRec ti{};
        ti.text1 = a;
        ti.text7 = c;
        row("textIntRec", encoded(xdr_textIntRec, &ti), decoderOf(xdr_textIntRec, 34));
        textListRec tl{1, 2, b, 3, texts, a, c, 3, 4};
        row("textListRec", encoded(xdr_textListRec, &tl), decoderOf(xdr_textListRec, 34));
        // At 72 characters this is well beyond the two short names, and it stands between them in
        // the list, so a decoder that treats long names apart must still keep the order.
        char longName[] =
            "a-name-of-well-over-sixty-three-characters-that-travels-in-the-long-list";
        char *names[] = {a, longName, b};
        jobNameListReq nl{ids[0], 1, 3, names, 2, c};
        row("jobNameListReq", encoded(xdr_jobNameListReq, &nl),
            decoderOf<jobNameListReq>(xdr_jobNameListReq, 34, 0, [](jobNameListReq *r) {
                // The array pointer is tested before the count is used, because a cut can leave
                // numNames set with no array behind it. Names that are still null are harmless to
                // free.
                for (int i = 0; r->names != nullptr && i < r->numNames; i++) free(r->names[i]);
                free(r->names);
                free(r->text);
            }));
        jobChangeReq cr{};
        cr.jobId = ids[0];
        cr.jobText = c;
        cr.numJobIds = 2;
        cr.jobIds = ids;
        row("jobChangeReq", encoded(xdr_jobChangeReq, &cr),
            decoderOf<jobChangeReq>(xdr_jobChangeReq, 34, 0, [](jobChangeReq *r) {
                // The codec's free mode does not cover the id array, so it is freed afterwards by
                // hand. Dropping the second line would leak the two ids of every decode that got
                // that far.
                freeRec(xdr_jobChangeReq, r);
                free(r->jobIds);
            }));
    }
    {
        jobUsageHead head{1, ids[0], 2, 3, a, b};
        jRusage cur{};
        jRusage max{};
        jRusageItem item{};
        item.hostName = c;
        item.params.text = a;
        jRusagePackUsage usage{&cur, &max, 1, &item, 9};
        jRusagePack pack{&head, &usage};
        // Cannot use decoderOf, which would pass a pack whose head pointer is null. The head is
        // storage that the caller provides, so this decoder supplies one before each call.
        row("jRusagePack", encoded(xdr_jRusagePack, &pack), [](const Bytes &w, size_t n) {
            // The head itself is a local and goes away with the call. Only what the decode stored
            // in it or hung on the pack is left for freeRec, which runs after failed decodes too.
            jobUsageHead h{};
            jRusagePack p{&h, nullptr};
            ZQVHeader hdr = hdrOf(34);
            bool ok = decodeWith(w, n, [&](XDR *x) { return xdr_jRusagePack(x, &p, &hdr); });
            freeRec(xdr_jRusagePack, &p);
            return ok;
        });
        jobTextReq req{&head, c};
        // Follows the same pattern as the pack above: the caller's head is put in place first,
        // then the decode runs and everything it stored is released.
        row("jobTextReq", encoded(xdr_jobTextReq, &req), [](const Bytes &w, size_t n) {
            jobUsageHead h{};
            jobTextReq r{&h, nullptr};
            ZQVHeader hdr = hdrOf(34);
            bool ok = decodeWith(w, n, [&](XDR *x) { return xdr_jobTextReq(x, &r, &hdr); });
            freeRec(xdr_jobTextReq, &r);
            return ok;
        });
        twoTextTwoIntRec two{a, b, 1, 2};
        row("twoTextTwoIntRec", encoded(xdr_twoTextTwoIntRec, &two),
            decoderOf(xdr_twoTextTwoIntRec, 34));
        intTextRec it{1, c};
        row("intTextRec", encoded(xdr_intTextRec, &it), decoderOf(xdr_intTextRec, 34));
        intNameTextRec nt{1, b, c};
        row("intNameTextRec", encoded(xdr_intNameTextRec, &nt), decoderOf(xdr_intNameTextRec, 34));
        intTextListRec itl{1, 3, texts, a};
        row("intTextListRec", encoded(xdr_intTextListRec, &itl), decoderOf(xdr_intTextListRec, 34));
    }
    {
        jobRefEnt ref{};
        // The loop variable is a reference to the pointer. A plain copy would leave the texts in
        // the record null.
        for (char *&t : ref.text) t = b;
        ref.numJobIds = 2;
        ref.jobIds = ids;
        ref.numStrs = 2;
        ref.strs = texts;
        row("jobRefEnt", encoded(xdr_jobRefEnt, &ref), decoderOf(xdr_jobRefEnt, 34));
        multiStrEnt multi{a, 1, b, c, 2, texts, 2, 3, a, b, c, a, 1, texts};
        row("multiStrEnt", encoded(xdr_multiStrEnt, &multi), decoderOf(xdr_multiStrEnt, 34));
        entryListSubEnt subs[] = {{1, 2, 3, 4, a, b, 5, c, a}, {6, 7, 8, 9, b, c, 10, a, b}};
        entryListEnt entry{{a, b, c}, {1, 2}, 3, 2, texts, 2, subs};
        row("entryListEnt", encoded(xdr_entryListEnt, &entry), decoderOf(xdr_entryListEnt, 34));
    }
}

// ---- Guaranteed pools, service classes and the process-storage replies ----

// Decodes under a header whose flag words the encoder left.
template <class T>
DecodeFn decoderUnder(bool_t (*proc)(XDR *, T *, ZQVHeader *), ZQVHeader hdr) {
    // Takes a finished header instead of a version, so flags set while encoding reach the decoder.
    // It is copied here by value: later changes to the caller's header do not affect a row that
    // already exists.
    return [=](const Bytes &b, size_t n) {
        T rec{};
        // A new copy for each cut, so that anything the codec writes to its header is gone before
        // the next decode.
        ZQVHeader h = hdr;
        bool ok = decodeWith(b, n, [&](XDR *x) { return proc(x, &rec, &h); });
        freeRec(proc, &rec);
        return ok;
    };
}

// Every cut from the start of the trailing pool reply on: the readers
// accept a pool reply that does not decode.
std::set<size_t> cutsFrom(size_t start, size_t size) {
    std::set<size_t> cuts;
    // The start is included and the full size is not: cutsFrom(40, 44) gives 40, 41, 42 and 43.
    // The complete message is tested separately. If start is not below size, the set is empty and
    // every cut must fail.
    for (size_t n = start; n < size; n++) cuts.insert(n);
    return cuts;
}

struct ScExtStub {
    serviceClassEnt ents[2];
};
bool_t scExtCodec(XDR *x, ScExtStub *r, ZQVHeader *h) {
    // The free mode is answered here because decodeServiceClassExt only decodes. Without this
    // branch, the release would allocate two more names and try to decode again.
    if (x->x_op == XDR_FREE) {
        for (serviceClassEnt &e : r->ents) freeServiceClassEnt(&e);
        return TRUE;
    }
    // The extension belongs to entries that already exist, so both get a name first. The names are
    // heap copies because freeServiceClassEnt releases them, and they are there even if the decode
    // then fails at its first byte.
    r->ents[0].name = dupText("sc1");
    r->ents[1].name = dupText("sc2");
    // The decoder reports success as 0, the opposite of the XDR convention, hence the comparison.
    return decodeServiceClassExt(x, 2, r->ents, h) == 0;
}

// The readers keep their entries until their next call.
struct KeptStub {
    int count;
};
// In free mode the first test already succeeds and the reader is not called, which would otherwise
// start another read. When decoding, a null result is what counts as failure.
bool_t fourTextCodec(XDR *x, KeptStub *r, ZQVHeader *h) {
    return x->x_op == XDR_FREE || xdr_fourTextEntReply(x, &r->count, h) != nullptr;
}
bool_t poolEntCodec(XDR *x, KeptStub *r, ZQVHeader *h) {
    return x->x_op == XDR_FREE || xdr_poolEntReply(x, &r->count, h) != nullptr;
}

void poolRecordRows(std::vector<Row> &out) {
    SamplePool s;
    // A starting header that is never passed to an encoder itself. The blocks below copy it before
    // each use, so every encoding begins with the same flags.
    ZQVHeader flags = hdrOf(34);
    flags.reserved0 = GUAR_POOL_HDR_KVS;
    // Like encoded, but works on the caller's header, so whatever flags the encoder leaves there
    // can be passed on to decoderUnder.
    auto encodedUnder = [&](auto proc, auto *rec, ZQVHeader *h) {
        bool ok = false;
        Bytes b = encodeWith([&](XDR *x) { return proc(x, rec, h); }, &ok);
        EXPECT_TRUE(ok);
        return b;
    };
    {
        // The order matters in this block: reset h from flags, encode, then build the decoder.
        // decoderUnder copies h as it is at that moment, so building it before the encoding would
        // miss the flags, and skipping the reset would let one record's flags reach the next.
        ZQVHeader h = flags;
        guarPoolInfoReply reply{1, &s.pool};
        Bytes wire = encodedUnder(xdr_guarPoolInfoReply, &reply, &h);
        out.push_back({"guarPoolInfoReply", wire, decoderUnder(xdr_guarPoolInfoReply, h), {}});
        h = flags;
        wire = encodedUnder(xdr_guarPoolEnt, &s.pool, &h);
        out.push_back({"guarPoolEnt", wire, decoderUnder(xdr_guarPoolEnt, h), {}});
        h = flags;
        wire = encodedUnder(xdr_guarConsumer, &s.con, &h);
        out.push_back({"guarConsumer", wire, decoderUnder(xdr_guarConsumer, h), {}});
        h = flags;
        wire = encodedUnder(xdr_guarPoolRsrcEnt, &s.rsrc, &h);
        out.push_back({"guarPoolRsrcEnt", wire, decoderUnder(xdr_guarPoolRsrcEnt, h), {}});
        char *names[] = {s.a, s.b};
        guarPoolInfoReq req{2, names, s.t};
        out.push_back({"guarPoolInfoReq",
                       encoded(xdr_guarPoolInfoReq, &req),
                       decoderOf(xdr_guarPoolInfoReq, 34),
                       {}});
    }
    {
        serviceClassGoal goals[] = {{3}, {1}};
        serviceClassEnt ent{};
        ent.name = s.sc1;
        ent.numGoals = 2;
        ent.goals = goals;
        out.push_back({"serviceClassEnt",
                       encoded(xdr_serviceClassEnt, &ent),
                       decoderOf(xdr_serviceClassEnt, 34),
                       {}});
        ZQVHeader h = flags;
        // Set during the encoding to the offset where the trailing pool reply begins. It stays 0
        // until encodeWith has run, and 0 would mark every cut as acceptable, so cutsFrom has to
        // come after it.
        unsigned poolStart = 0;
        Bytes wire =
            encodeWith([&](XDR *x) { return putSampleServiceClassReply(x, &h, &poolStart); });
        out.push_back({"serviceClassInfoReply", wire, decoderUnder(xdr_serviceClassInfoReply, h),
                       cutsFrom(poolStart, wire.size())});
        // Uses a header without the pool flag, matching the plain version 34 header that decoderOf
        // builds for this row.
        ZQVHeader current = hdrOf(34);
        Bytes ext = encodeWith([&](XDR *x) { return putSampleServiceClassExt(x, &current); });
        out.push_back({"decodeServiceClassExt", ext, decoderOf(scExtCodec, 34), {}});
    }
    {
        Bytes four = encodeWith([](XDR *x) { return putSampleFourTextReply(x, 34); });
        out.push_back({"fourTextEntReply", four, decoderOf(fourTextCodec, 34), {}});
        // Same arrangement as the service-class reply: the cuts before poolStart must fail, and
        // those from poolStart to the last byte but one must succeed.
        ZQVHeader h = flags;
        unsigned poolStart = 0;
        Bytes wire = encodeWith([&](XDR *x) { return putSamplePoolEntReply(x, &h, &poolStart); });
        out.push_back({"poolEntReply", wire, decoderUnder(poolEntCodec, h),
                       cutsFrom(poolStart, wire.size())});
    }
}

// ---- Queue information ----

// A queue entry decodes into the buffers and slices a reply provides; what
// it stored is released whole afterwards.
struct QueueEntStub {
    // The two name buffers have room for the longest name and its terminator. nIdx must agree with
    // the length of sched and stop, which are both 2, because the codec gets bare pointers to
    // them.
    char name[QUEUE_INFO_NAME_MAX + 1] = {};
    char spec[QUEUE_INFO_NAME_MAX + 1] = {};
    float sched[2] = {};
    float stop[2] = {};
    int nIdx = 2;
    queueInfoEnt ent{};
};
bool_t queueEntCodec(XDR *x, QueueEntStub *r, ZQVHeader *h) {
    // The four pointers are set on every call, since decoderOf starts from a zeroed entry. They
    // refer to the stub's own arrays, so the release must leave them alone and free only what the
    // decode allocated.
    r->ent.queue = r->name;
    r->ent.hostSpec = r->spec;
    r->ent.loadSched = r->sched;
    r->ent.loadStop = r->stop;
    return xdr_queueInfoEnt(x, &r->ent, h, &r->nIdx);
}

void queueInfoRows(std::vector<Row> &out) {
    auto release = [](QueueEntStub *r) { releaseQueueInfoEntOwned_(&r->ent); };
    // Three peers: the current version, and versions 23 and 20. Only 23 comes with a flag value,
    // 2, which goes to the encoder, to the hand-built message and to the decoder.
    for (const auto &[version, reserved0] : {std::pair{34, 0u}, {23, 2u}, {20, 0u}}) {
        QueueSample s;
        QueueEntStub stub;
        stub.ent = s.e;
        Bytes wire = encodeRec(queueEntCodec, &stub, version, nullptr, nullptr, reserved0);
        // An encoder writes every version's rows; the peer of that version
        // sends only its own.
        Bytes peer = queueEntWire(s.e, queueOpts(version, reserved0));
        out.push_back({"queueInfoEnt " + std::to_string(version),
                       peer,
                       decoderOf<QueueEntStub>(queueEntCodec, version, reserved0, release),
                       {}});
        // Only at version 34 do the encoder's bytes match what the decoder reads. For 23 and 20
        // they would include rows that a decoder of that version does not read, so cuts in that
        // tail could still succeed and the row would fail.
        if (version == 34)
            out.push_back({"queueInfoEnt encoded",
                           wire,
                           decoderOf<QueueEntStub>(queueEntCodec, 34, 0, release),
                           {}});
    }
    QueueSample a, b;
    // Gives the second queue another name, so the reply does not hold two identical entries.
    std::strcpy(b.name, "other");
    queueInfoEnt ents[2] = {a.e, b.e};
    queueInfoReply reply{1, 2, 2, ents};
    out.push_back({"queueInfoReply",
                   encoded(xdr_queueInfoReply, &reply),
                   decoderOf(xdr_queueInfoReply, 34),
                   {}});
    QueueSample c;
    // The version has to be given twice, to the encoder and to the decoder. Without the 24 in the
    // first call, the record would be encoded at the default 34 and decoded as 24.
    out.push_back({"postZQV80_queueInfoEnt",
                   encoded(xdr_postZQV80_queueInfoEnt, &c.e, 24),
                   decoderOf<queueInfoEnt>(xdr_postZQV80_queueInfoEnt, 24, 0,
                                           [](queueInfoEnt *e) { releaseQueueInfoEntOwned_(e); }),
                   {}});
}

// ---- Reservations, live reconfiguration and affinity allocation ----

void rsvRecordRows(std::vector<Row> &out) {
    char a[] = "a", bc[] = "bc", tw[] = "1:0-2:0";
    char *hosts[] = {a, bc};
    char key[] = "queues", value[] = "q1";
    PKVP pair{0, key, value, nullptr};
    PKVPs params{1, a, &pair};
    auto row = [&](const char *name, Bytes wire, DecodeFn decode) {
        out.push_back({name, std::move(wire), std::move(decode), {}});
    };
    {
        // Some of the texts are null and others set, and the parameters are reached through a
        // pointer. The modification request below contains a copy of this whole record, so both
        // rows share its strings.
        rsvAddReq add{0x4, nullptr, {2, 2}, 2, hosts, bc, tw, nullptr, a, bc, a, &params};
        row("rsvAddReq", encoded(xdr_rsvAddReq, &add), decoderOf(xdr_rsvAddReq, 34, 0x1));
        rsvModReq mod{a, add, bc};
        row("rsvModReq", encoded(xdr_rsvModReq, &mod), decoderOf(xdr_rsvModReq, 34, 0x1));
        rsvDelOptions opts{3};
        rsvDelReq del{bc, &opts};
        row("rsvDelReq", encoded(xdr_rsvDelReq, &del), decoderOf(xdr_rsvDelReq, 34, 0x2));
        int shift = 10;
        // One event has no data, count 0 with null, and one has a single integer. The count and
        // the pointer must always agree in this way.
        rsvExecEvent events[] = {{1, 0, nullptr}, {2, 1, &shift}};
        rsvExecCmd cmd{bc, 2, events};
        // The codec takes a pointer to a pointer, so the record type deduced by decoderOf is
        // itself a pointer. It starts out null, and the decode has to allocate the command as well
        // as its contents.
        rsvExecCmd *cmdPtr = &cmd;
        row("rsvExecCmd", encoded(xdr_rsvExecCmd, &cmdPtr), decoderOf(xdr_rsvExecCmd, 34));
    }
    {
        rsvAllocEnt alloc{a, 8, 4, 2, 1, 1};
        row("rsvAllocEnt", encoded(xdr_rsvAllocEnt, &alloc), decoderOf(xdr_rsvAllocEnt, 34));
        std::int64_t ids[] = {jobIdOf(5, 1)};
        int status[] = {4};
        // Ends with a null pointer, because the record has no count for this list. The ids and
        // status arrays before it do have one, and run in parallel.
        char *disabled[] = {a, bc, nullptr};
        rsvInfoEnt ent{1, a, bc, 1, &alloc, tw, 1, ids, status, disabled, a, 4, bc, a, bc, &params};
        row("rsvInfoEnt", encoded(xdr_rsvInfoEnt, &ent), decoderOf(xdr_rsvInfoEnt, 34, 0x1));
        // The same entry twice. A decode builds two independent copies, so a cut in the second
        // leaves a complete first entry to be released.
        rsvInfoEnt ents[] = {ent, ent};
        rsvInfoReply reply{2, ents};
        row("rsvInfoReply", encoded(xdr_rsvInfoReply, &reply),
            decoderOf(xdr_rsvInfoReply, 34, 0x1));
        rsvPolicyInfoEnt policies[] = {{{a, bc, a, bc}}, {{bc, a, bc, a}}};
        row("rsvPolicyInfoEnt", encoded(xdr_rsvPolicyInfoEnt, &policies[0]),
            decoderOf(xdr_rsvPolicyInfoEnt, 34));
        rsvNameInfoReply named{1, 2, policies};
        row("rsvNameInfoReply", encoded(xdr_rsvNameInfoReply, &named),
            decoderOf(xdr_rsvNameInfoReply, 34));
        intTimePair pairs[] = {{1, 1700000000}, {2, 1700000600}};
        row("intTimePair", encoded(xdr_intTimePair, &pairs[0]), decoderOf(xdr_intTimePair, 34));
        namedTimelineEnt tl{a, {1, 2, 3, 4, 5, 6, 7, 8}, 2, pairs, 9};
        row("namedTimelineEnt", encoded(xdr_namedTimelineEnt, &tl),
            decoderOf(xdr_namedTimelineEnt, 34));
        timelineRsvReply timeline{1700000000, 1, &tl, 1, &ent};
        row("timelineRsvReply", encoded(xdr_timelineRsvReply, &timeline),
            decoderOf(xdr_timelineRsvReply, 34, 0x1));
    }
    {
        liveConfReq reqs[] = {{1, 5, a, bc, nullptr, 7}, {2, 1, bc, a, a, 8}};
        row("liveConfReq", encoded(xdr_liveConfReq, &reqs[0]), decoderOf(xdr_liveConfReq, 34));
        liveConfReqList list{2, reqs};
        row("liveConfReqList", encoded(xdr_liveConfReqList, &list),
            decoderOf(xdr_liveConfReqList, 34));
        std::uint16_t ids[] = {3, 4};
        affinityAlloc4PU pu{2, ids};
        affinityAlloc4SubtaskData sub{4, 1, &pu, 1, 0};
        affinityAlloc4TaskData task{0, 0, nullptr, 1, &sub};
        // The first host has a task and the second has none, so the message ends with an empty
        // list.
        affinityAlloc4HostData host[] = {{a, 0, 512.0f, 1, &task}, {bc, 0, 256.0f, 0, nullptr}};
        affinityAlloc4ResreqData alloc{3, 1, 2, host};
        row("affinityAlloc4ResreqData", encoded(xdr_affinityAlloc4ResreqData, &alloc),
            decoderOf(xdr_affinityAlloc4ResreqData, 34));
    }
}

// ---- Resource-limit usage and limit information ----

// The limit replies hold the shared configuration's fixed arrays, too large
// for a stack record.
template <class T>
DecodeFn limitHeapDecoderOf(bool_t (*proc)(XDR *, T *, ZQVHeader *), int version) {
    return [=](const Bytes &b, size_t n) {
        // make_unique zeroes these records just as the braces do in decoderOf. freeRec releases
        // what the record points to, and the unique pointer then gives back the record itself, in
        // that order.
        auto rec = std::make_unique<T>();
        ZQVHeader h = hdrOf(version);
        bool ok = decodeWith(b, n, [&](XDR *x) { return proc(x, rec.get(), &h); });
        freeRec(proc, rec.get());
        return ok;
    };
}

void limitRecordRows(std::vector<Row> &out) {
    // The usage lists carry their further integer, as to a current peer.
    ReplyPeerScope peer(34);
    char a[] = "a", bc[] = "bc", cpu[] = "cpu", k[] = "k", v[] = "v";
    char *names[] = {a, bc};
    auto row = [&](const char *name, Bytes wire, DecodeFn decode) {
        out.push_back({name, std::move(wire), std::move(decode), {}});
    };
    // The values are left empty here and filled in below, because each kind uses a different
    // member. The third item keeps its zero value, which a boolean can be sent with as it is.
    Limit_RsrcInfo items[3] = {{cpu, 1, LIMIT_RSRC_STRING, {}},
                               {a, 2, LIMIT_RSRC_FLOAT, {}},
                               {bc, 3, LIMIT_RSRC_BOOLEAN, {}}};
    // The member that is set must fit the item's type tag: sval for the string and fval for the
    // float. A mismatch would make the encoder take a number for a pointer.
    items[0].value.sval = bc;
    items[1].value.fval = 1.5f;
    row("Limit_RsrcInfo", encoded(xdr_Limit_RsrcInfo, &items[0]),
        decoderOf(xdr_Limit_RsrcInfo, 34));
    Limit_RL_ResourceSet set{3, items};
    row("Limit_RL_ResourceSet", encoded(xdr_Limit_RL_ResourceSet, &set),
        decoderOf(xdr_Limit_RL_ResourceSet, 34));
    // Both items point to the same set. A decode must still give each its own copy, as each is
    // released separately.
    Limit_RL_RsrcUsageItem named[2] = {{a, &set}, {bc, &set}};
    row("Limit_RL_RsrcUsageItem", encoded(xdr_Limit_RL_RsrcUsageItem, &named[0]),
        decoderOf(xdr_Limit_RL_RsrcUsageItem, 34));
    Limit_RL_RsrcUsage usage{2, named, 7};
    row("Limit_RL_RsrcUsage", encoded(xdr_Limit_RL_RsrcUsage, &usage),
        decoderOf(xdr_Limit_RL_RsrcUsage, 34));
    Limit_RL_RsrcUsage_GB global{2, named};
    row("Limit_RL_RsrcUsage_GB", encoded(xdr_Limit_RL_RsrcUsage_GB, &global),
        decoderOf(xdr_Limit_RL_RsrcUsage_GB, 34));

    // Two rows of two name lists. cells0[1] is empty with a null pointer, and cells1[1] starts at
    // names + 1, so it holds just "bc".
    Limit_RL_NameList cells0[2] = {{2, names, a}, {0, nullptr, bc}};
    Limit_RL_NameList cells1[2] = {{1, names, bc}, {1, names + 1, a}};
    Limit_RL_NameList *cells[2] = {cells0, cells1};
    row("Limit_RL_NameList", encoded(xdr_Limit_RL_NameList, &cells0[0]),
        decoderOf(xdr_Limit_RL_NameList, 34));
    float nums0[1] = {1.5f}, nums1[1] = {2.5f};
    float *numbers[2] = {nums0, nums1};
    keyVal kv{k, v};
    Limit_ExtraInfo extra[2] = {{1, &kv}, {1, &kv}};
    // With the sizes 2, 2 and 1, cells is two rows of two lists and numbers is two rows of one
    // value. The sizes must not exceed the arrays, since the codec sees only pointers.
    Limit_RL_Reference table{2, 2, 1, names, names, cells, numbers, names, names, extra};
    ZQVHeader withExtra = hdrOf(34);
    withExtra.reserved0 = LIMIT_HDR_EXTRA_INFO;
    // The extra information is sent only if the header asks for it, and encoded cannot set a flag.
    // The encoding is therefore done by hand, with its own check of the result.
    bool ok = false;
    Bytes tableWire =
        encodeWith([&](XDR *x) { return xdr_Limit_RL_Reference(x, &table, &withExtra); }, &ok);
    EXPECT_TRUE(ok);
    row("Limit_RL_Reference", tableWire,
        decoderOf<Limit_RL_Reference>(xdr_Limit_RL_Reference, 34, LIMIT_HDR_EXTRA_INFO,
                                      [](Limit_RL_Reference *t) {
                                          ZQVHeader h = hdrOf(34);
                                          xdr_freeWith_(xdr_Limit_RL_Reference, t, &h);
                                      }));
    // The same table with the flag on neither side. This covers the shorter layout, although extra
    // is still set in the source.
    row("Limit_RL_Reference plain", encoded(xdr_Limit_RL_Reference, &table),
        decoderOf(xdr_Limit_RL_Reference, 34));

    // Each cut of a reply takes a fresh reply, whose shared configuration
    // is large: the replies carry a small table and usage list (the rows
    // above cut the full ones).
    Limit_RL_NameList smallCells[1] = {{1, names, a}};
    // A table of one row and one column. The size of 1 limits how much of the shared arrays is
    // used, so names and extra contribute only their first element.
    Limit_RL_NameList *smallRows[1] = {smallCells};
    Limit_RL_Reference smallTable{1, 1, 1, names, names, smallRows, numbers, names, names, extra};
    Limit_RL_ResourceSet oneItem{1, items};
    Limit_RL_RsrcUsageItem oneNamed{a, &oneItem};
    auto reply = std::make_unique<limitInfoReply>();
    reply->reference = smallTable;
    reply->usage = Limit_RL_RsrcUsage{1, &oneNamed, 7};
    groupShareEnt share{a, 1};
    groupInfoRec group{bc, a, cpu, 1, &share, 1, names, 0, 0, 0};
    groupInfoReply groups{1, &group};
    reply->groups1 = groups;
    // The type and model names are stored in fixed arrays inside the record, so they are copied in
    // and need no release. Each count says how many of the slots are in use, here one of each.
    reply->sharedInfo.nTypes = 1;
    std::strcpy(reply->sharedInfo.hostTypes[0], "linux");
    reply->sharedInfo.nModels = 1;
    std::strcpy(reply->sharedInfo.hostModels[0], "m1");
    row("limitInfoReply", encoded(xdr_limitInfoReply, reply.get()),
        limitHeapDecoderOf(xdr_limitInfoReply, 34));
    auto replyGB = std::make_unique<limitInfoReplyGB>();
    replyGB->reference = smallTable;
    replyGB->usage = Limit_RL_RsrcUsage_GB{1, &oneNamed};
    replyGB->groups2 = groups;
    // Copies the shared configuration byte for byte, so both members must have the same type and
    // need no copy constructor. Any pointers in it would afterwards be shared by the two replies.
    std::memcpy(&replyGB->sharedInfo, &reply->sharedInfo, sizeof reply->sharedInfo);
    row("limitInfoReplyGB", encoded(xdr_limitInfoReplyGB, replyGB.get()),
        limitHeapDecoderOf(xdr_limitInfoReplyGB, 34));
    // Both slots refer to one reply, which is enough for encoding. The list itself holds only
    // pointers, so its decoder can use a record on the stack, unlike the replies.
    limitInfoReplyGB *infos[2] = {replyGB.get(), replyGB.get()};
    limitInfoGBList gbList{2, names, infos};
    row("limitInfoGBList", encoded(xdr_limitInfoGBList, &gbList),
        decoderOf(xdr_limitInfoGBList, 34));
    // A filled usage list followed by an empty one, which still carries its further integer, 3.
    Limit_RL_RsrcUsage lists[2] = {usage, {0, nullptr, 3}};
    Limit_RL_RefUsages refUsages{table, usage, 2, names, lists};
    row("Limit_RL_RefUsages", encoded(xdr_Limit_RL_RefUsages, &refUsages),
        decoderOf(xdr_Limit_RL_RefUsages, 34));
}

// For each row, the whole message must decode, and then every shorter length from 0 up is tried.
// An 8-byte message gives nine decodes: one of all 8 bytes and one for each cut from 0 to 7. The
// cut at 0 checks that empty input is refused too.
TEST(CodecTruncation, EveryCutFailsAndTheWholeDecodes) {
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        // An empty message would make the loop below pass without testing anything. This check is
        // fatal: it ends the whole test, not just the row.
        ASSERT_FALSE(row.wire.empty());
        // Checked first, because the failing cuts mean something only if the full message is valid
        // under the same header and record.
        EXPECT_TRUE(row.decode(row.wire, row.wire.size()));
        for (size_t n = 0; n < row.wire.size(); n++) {
            // At these lengths success is required. This tells a prefix that is a legal shorter
            // message from a decoder that simply fails on everything.
            if (row.completePrefixes.count(n) != 0) {
                EXPECT_TRUE(row.decode(row.wire, n)) << "cut at " << n;
                continue;
            }
            EXPECT_FALSE(row.decode(row.wire, n)) << "cut at " << n;
        }
    }
}

}  // namespace

namespace {

// A count far beyond what the message holds is refused before anything is
// allocated for it (the sanitizer would report an allocation of gigabytes).
TEST(CodecTruncation, OversizeCountsAreRefused) {
    // This is 1073741824, still positive as a 32-bit int, so a test for negative counts does not
    // catch it. With elements of 4 bytes the size is 4294967296, which would wrap to 0 in 32-bit
    // arithmetic.
    const int huge = 0x40000000;
    // The messages are written by hand, since an encoder would need a real array of that length.
    // Fields before the large count hold small valid values, so that the decoder gets as far as
    // the count under test. In "hostInfoEntReply indices", for instance, the host count is a
    // plausible 2 and only the third integer is oversized.
    struct Case {
        const char *name;
        Bytes wire;
        DecodeFn decode;
    } cases[] = {
        {"intList", Wire().i(huge), decoderOf(xdr_intList, 34)},
        {"timedEntList", Wire().i(huge).i(0), decoderOf(xdr_timedEntList, 34)},
        {"namedTextList", Wire().i(0).i(huge).str("n"), decoderOf(xdr_namedTextList, 34)},
        {"textWithList", Wire().str("t").i(huge), decoderOf(xdr_textWithList, 34)},
        {"namedFloatList", Wire().str("h").i(huge).i(0), decoderOf(xdr_namedFloatList, 34)},
        {"affinityAlloc4PU", Wire().i(huge), decoderOf(xdr_affinityAlloc4PU, 34)},
        {"rsvResEnt", Wire().str("r").i(huge).i(0), decoderOf(xdr_rsvResEnt, 34)},
        {"long_array", Wire().i(huge), decoderOf(limitsCodec, 34)},
        {"hostFileInfo", Wire().i(huge), decoderOf(hostFileCodec, 34)},
        {"jobArrayIndex", Wire().i(huge),
         decoderOf<jobArrayIndex>(xdr_jobArrayIndex, 34, 0, [](jobArrayIndex *) {})},
        {"strRefTable", Wire().i(1).i(huge), decoderOf(xdr_StrRefTable, 34)},
        {"reasonMsgConf", Wire().i(huge), decoderOf(xdr_ReasonMsgConf, 34)},
        {"named string lists", Wire().i(0).i(0).i(0).i(huge), decoderOf(xdr_jobInfoHead, 34)},
        {"timedStrLists", Wire().i(0).i(0).i(0).i(huge).i(0).str("r"), timedStrListsDecoder()},
        {"userInfoReply", Wire().i(huge).i(0), decoderOf(xdr_userInfoReply, 34)},
        {"userInfoReply second list", Wire().i(0).i(0).i(huge), decoderOf(xdr_userInfoReply, 34)},
        {"hostInfoEntReply hosts", Wire().i(huge).i(0).i(1), decoderOf(xdr_hostInfoEntReply, 34)},
        {"hostInfoEntReply indices", Wire().i(2).i(0).i(huge), decoderOf(xdr_hostInfoEntReply, 34)},
        {"hostPartReply", Wire().i(huge).i(0), decoderOf(xdr_hostPartReply, 34)},
        {"hostPartitionRec shares", Wire().str("p").str("h").i(huge),
         decoderOf(xdr_hostPartitionRec, 34)},
        {"rmbCluInfoReq", Wire().i(huge), decoderOf(xdr_rmbCluInfoReq, 34)},
        {"rmbCluInfoReply", Wire().i(huge), decoderOf(xdr_rmbCluInfoReply, 34)},
        {"rmbCluInfoExt", Wire().i(0).i(huge), decoderOf(xdr_rmbCluInfoExt, 34)},
        {"rmbCluInfoSubEnt", Wire().str("a").str("b").i(huge), decoderOf(xdr_rmbCluInfoSubEnt, 34)},
        // Queue information.
        {"queueInfoReply queues", Wire().i(huge).i(0).i(1), decoderOf(xdr_queueInfoReply, 34)},
        {"queueInfoReply indices", Wire().i(2).i(0).i(huge), decoderOf(xdr_queueInfoReply, 34)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The decoder receives the entire message. A false result alone would also come from one
        // that allocated first and then ran out of bytes, so it is the sanitizer's view of the
        // allocation that tells the two apart.
        EXPECT_FALSE(c.decode(c.wire, c.wire.size()));
    }
}

}  // namespace
