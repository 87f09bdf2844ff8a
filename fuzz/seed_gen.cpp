// Writes the seed corpus of every fuzz target into <source>/fuzz/corpus/:
// the hand-computed header bytes and the fixture files the tests hold, the
// format strings and windows the tests try, and small records encoded at a
// few peer versions.  Each seed carries the choice bytes its target reads
// first.  The inputs of past findings, regress-* beside the seeds, are kept.
// The enhanced headers carry a fixed process ID and their check blocks'
// random vectors come from a fixed sequence (the build wraps getrandom), so
// a second run writes the same bytes.  Run it again when the tests' records change:
//   fuzz_seed_gen <source dir>
#include <rpc/xdr.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/cluster/host_gpu.h"
#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_conf_req.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/record_xdr.h"
#include "baselib/cluster/xtree_xdr.h"
#include "baselib/conf/pkvps.h"
#include "baselib/conf/shared_file.h"
#include "baselib/rexec/remote_file.h"
#include "baselib/rexec/vxd_xdr.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/rusage_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_images.h"
#include "baselib/xdr/xdr_long_string.h"
#include "batchlib/codec/affinity_alloc_xdr.h"
#include "batchlib/codec/batch_structs_xdr.h"
#include "batchlib/codec/cluster_jobgroup_req_xdr.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/entry_lists_xdr.h"
#include "batchlib/codec/extsched_info_xdr.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/group_info_str_xdr.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/job_field_xdr.h"
#include "batchlib/codec/job_id_records_xdr.h"
#include "batchlib/codec/job_keyed_lists_xdr.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/job_text_req_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/codec/job_usage_pack_xdr.h"
#include "batchlib/codec/limit_info_xdr.h"
#include "batchlib/codec/limit_rsrc_xdr.h"
#include "batchlib/codec/list_entries_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/codec/queue_elem_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/queue_params_pkvps.h"
#include "batchlib/codec/remote_cluster_info_xdr.h"
#include "batchlib/codec/rsv_info_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/codec/small_records_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/codec/usage_tree_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/events/jobid_index.h"
#include "batchlib/rexec/fanout_xdr.h"
#include "batchlib/submit/arm_glue.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/flex_fields.h"
#include "fuzz/descriptor_roots.h"
#include "tests/batchlib/codec/info_samples.h"
#include "tests/batchlib/codec/pool_samples.h"
#include "tests/batchlib/codec/queue_samples.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/fake_params.h"

using namespace fakes;

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

fs::path src;

std::string readText(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes one seed; names are numbered per target in the order written.
void seed(const std::string &target, const Bytes &prefix, const Bytes &payload) {
    static std::map<std::string, int> counts;
    const fs::path dir = src / "fuzz" / "corpus" / target;
    fs::create_directories(dir);
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03d", counts[target]++);
    std::ofstream(dir / name, std::ios::binary) << prefix << payload;
}

Bytes bytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<char>(v));
    return b;
}

// Bytes of a hex text: pairs of digits, blanks between, '#' to the end of a
// line a comment.
Bytes unhex(const std::string &text) {
    Bytes out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::string digits;
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
            out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The string literals of a source file that match the pattern.
std::vector<std::string> literals(const fs::path &file, const std::regex &pattern) {
    const std::string text = readText(file);
    static const std::regex lit("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), lit);
         it != std::sregex_iterator(); ++it) {
        std::string s = (*it)[1];
        if (std::regex_match(s, pattern))
            out.push_back(s);
    }
    return out;
}

// What an encoder wrote, or nothing when it failed.
Bytes encoded(const std::function<bool(XDR *)> &fn) {
    std::vector<char> buf(1 << 18);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = fn(&x);
    Bytes out = ok ? Bytes(buf.data(), xdr_getpos(&x)) : Bytes();
    xdr_destroy(&x);
    if (!ok)
        std::cerr << "fuzz_seed_gen: an encoder failed\n";
    return out;
}

// The peer versions seeds are written for; the byte is the targets' header
// choice byte (version 1 + b % 34).
const int versions[] = {34, 30, 17, 6};
Bytes versionByte(int version) {
    return bytes({version - 1});
}

// ---- Message headers ----

void headerSeeds() {
    const std::regex hexText("([0-9a-f]{2} )+[0-9a-f]{2}");
    std::vector<Bytes> golden;
    for (const char *f : {"header_test.cpp", "header_form_test.cpp", "zan_header_test.cpp"})
        for (const std::string &s : literals(src / "tests/baselib/xdr" / f, hexText))
            if (s.size() >= 47)  // 16 bytes or more: a whole header
                golden.push_back(unhex(s));
    for (const Bytes &g : golden) {
        for (int mode = 0; mode < 3; ++mode)
            for (int what = 0; what < 5; ++what) seed("header", bytes({mode, what}), g);
        seed("header_read", bytes({0, 4, 4, 4, 4}), g);
        for (int mode = 0; mode < 3; ++mode) seed("kept_read", bytes({mode}), g + g);
    }
    // Messages of a header with a body: the enhanced form carries a check
    // block over its body, the others authentication data.
    for (int mode = 0; mode < 3; ++mode) {
        if (mode == 0)
            unsetenv("ZQV_STRICT_CHECKING");
        else
            setenv("ZQV_STRICT_CHECKING", mode == 1 ? "y" : "enhanced", 1);
        resetHdrCache_();
        zqvAuth auth{};
        auth.uid = 1000;
        auth.gid = 100;
        std::strcpy(auth.username, "alice");
        auth.kind = ZQV_AUTH_NONE;
        int body[2] = {7, 8};
        auto twoInts = [](XDR *x, void *b, ZQVHeader *) -> bool_t {
            int *v = static_cast<int *>(b);
            return xdr_int(x, &v[0]) && xdr_int(x, &v[1]);
        };
        for (bool withAuth : {false, true}) {
            ZQVHeader h{};
            initZQVHeader(&h);
            h.opcode = 1;
            if (mode == 2)
                h.reserved2 = 4242;  // a fixed sender, not this run's process ID
            const Bytes msg = encoded([&](XDR *x) {
                return xdr_encodeMsg(x, body, &h, twoInts, 0, withAuth ? &auth : nullptr) == 1;
            });
            seed("header", bytes({mode, 6}), msg);
            seed("header", bytes({mode, 6 + 128}), msg);
            for (int reader = 0; reader < 3; ++reader)
                seed("header_read", bytes({mode * 3 + reader, 3, 10, 0, 255}), msg);
            // The message twice, then a header-only end message, and the
            // same cut inside the second message.
            ZQVHeader end{};
            initZQVHeader(&end);
            end.opcode = 2;
            if (mode == 2)
                end.reserved2 = 4242;
            const Bytes endMsg = encoded(
                [&](XDR *x) { return xdr_encodeMsg(x, nullptr, &end, nullptr, 0, nullptr) == 1; });
            seed("kept_read", bytes({mode}), msg + msg + endMsg);
            seed("kept_read", bytes({mode}), msg + msg.substr(0, msg.size() / 2));
        }
        ZQVMsgExt ext{{1, 2, 3}};
        ZQVHeader h{};
        seed("header", bytes({mode, 5, 33}),
             encoded([&](XDR *x) { return xdr_msgExt(x, &ext, &h); }));
    }
    unsetenv("ZQV_STRICT_CHECKING");
    resetHdrCache_();
}

// ---- Base blocks ----

void baseBlockSeeds() {
    zqvAuth auth{};
    auth.uid = 1000;
    auth.gid = 100;
    std::strcpy(auth.username, "alice");
    auth.kind = ZQV_AUTH_IDENT;

    // One token in the client's layout (native words): ticket length 4, the
    // ticket, clear-token length 24, handle, 8-byte key, user, start, end, a
    // flag word and the cell name.
    Bytes blob(4 + 4 + 36 + 13, '\0');
    const std::int32_t words[] = {4, 0x11223344, 24, 1, 0, 0, 1000, 1700000000, 1700003600, 0};
    std::memcpy(blob.data(), words, sizeof words);
    std::memcpy(blob.data() + 4 + 36, "cell.example", 13);
    afsToken token{static_cast<std::int32_t>(blob.size()), blob.data(), 0, nullptr};
    afstokens toks{1, &token};

    pidInfoEnt pids[1] = {{10, 11, 12, 13}};
    std::int32_t pgids[2] = {20, 21};
    jRusage ru{};
    ru.mem = 1;
    ru.swap = 2;
    ru.utime = -1;
    ru.stime = 5;
    ru.npids = 1;
    ru.pidInfo = pids;
    ru.npgids = 2;
    ru.pgid = pgids;
    ru.nthreads = 3;
    ru.power = 1.5;

    zqvRusage usage{};
    usage.utime = 1.25;
    usage.maxrss = 4096;

    longStrList list{};
    addLongStr_(&list, LONGSTR_KIND_PATH256, std::string(300, 'p').c_str());
    addLongStr_(&list, LONGSTR_KIND_STR512, "short");

    char a0[] = "alpha", a1[] = "", a2[] = "gamma";
    char *array[3] = {a0, a1, a2};

    char h0[] = "hostA", h1[] = "hostB";
    char *hosts[2] = {h0, h1};
    char ver[] = "1.0";
    unsigned int bits[1] = {3};
    dockerImageVersion iv{ver, 1, bits};
    char img[] = "centos";
    dockerImage image{img, 1, &iv};
    clsDockerImgs imgs{2, hosts, 1, &image};

    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        const Bytes vb = versionByte(v);
        seed("base_blocks", vb + bytes({0}),
             encoded([&](XDR *x) { return xdr_zqvAuth(x, &auth, &hdr); }));
        seed("base_blocks", vb + bytes({1}),
             encoded([&](XDR *x) { return xdr_afstokens(x, &toks, &hdr, nullptr); }));
        seed("base_blocks", vb + bytes({2}),
             encoded([&](XDR *x) { return xdr_jRusage2(x, &ru, &hdr); }));
        seed("base_blocks", vb + bytes({3}),
             encoded([&](XDR *x) { return xdr_jRusage3(x, &ru, &hdr); }));
        seed("base_blocks", vb + bytes({7}),
             encoded([&](XDR *x) { return xdr_clsDockerImgs(x, &imgs, &hdr); }));
    }
    seed("base_blocks", versionByte(34) + bytes({4}),
         encoded([&](XDR *x) { return xdr_zqvRusage(x, &usage); }));
    seed("base_blocks", versionByte(34) + bytes({5}),
         encoded([&](XDR *x) { return xdr_longStrList(x, &list); }));
    seed("base_blocks", versionByte(34) + bytes({6, 64, 3}),
         encoded([&](XDR *x) { return xdr_strArray(x, array, 128, 3); }));
    freeLongStrList(&list);
}

// ---- Load-information records ----

void hostRecordSeeds() {
    // The name table of the test load daemon's cluster description.
    static infoNameTable table{};
    std::vector<std::string> res, types, models;
    std::vector<float> factors;
    std::istringstream lines(readText(src / "tests/fixtures/hxd/info/cluster.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, name;
        float factor = 1;
        words >> kind >> name;
        if (kind == "resource")
            res.push_back(name);
        else if (kind == "type")
            types.push_back(name);
        else if (kind == "model" && (words >> factor, true)) {
            models.push_back(name);
            factors.push_back(factor);
        }
    }
    std::vector<char *> resNames;
    for (auto &r : res) resNames.push_back(r.data());
    table.resCount = static_cast<int>(res.size());
    table.resNameList = resNames.data();
    table.typeCount = static_cast<int>(types.size());
    for (std::size_t i = 0; i < types.size() && i < INFO_MAX_TYPES; ++i)
        table.typeNameList[i] = types[i].data();
    table.modelCount = static_cast<int>(models.size());
    for (std::size_t i = 0; i < models.size() && i < INFO_MAX_MODELS; ++i) {
        table.modelNameList[i] = models[i].data();
        table.modelCpuFactors[i] = factors[i];
    }

    static qwzInfo info{};
    resourceEntry rows[2] = {{"mem", "memory", RES_NUMERIC, 1, 0, 15},
                             {"gpu", "gpus", RES_NUMERIC, 1, 0, 0}};
    info.nRes = 2;
    info.resTable = rows;
    info.nTypes = 1;
    std::strcpy(info.hostTypes[0], "LINUX");
    info.nModels = 1;
    std::strcpy(info.hostModels[0], "X86");
    std::strcpy(info.hostArchs[0], "x86_64");
    info.cpuFactor[0] = 1;

    float thresholds[2] = {1.5f, 2.5f};
    int resBits[1] = {1};
    int second[1] = {0};
    char windows[] = "-";
    shortHInfo host{};
    std::strcpy(host.hostName, "hostA");
    host.windows = windows;
    host.busyThreshold = thresholds;
    host.nRInt = 1;
    host.resBitMaps = resBits;
    host.secondBitMaps = second;
    hostInfoReply reply{1, 2, &table, &host};
    hostInfoOrText orText{0, &reply, nullptr};
    char text[] = "no such host";
    hostInfoOrText onlyText{1, nullptr, text};

    char admin[] = "admin";
    char *admins[1] = {admin};
    int adminIds[1] = {0};
    clusterWireRec cluster{};
    std::strcpy(cluster.clusterName, "c1");
    std::strcpy(cluster.masterName, "hostA");
    cluster.status = 1;
    cluster.nAdmins = 1;
    cluster.admins = admins;
    cluster.adminIds = adminIds;
    clusterInfoReply clusters{1, &table, &cluster};

    xtree_t tree{};
    xtreeInit_(&tree);
    xtree_t *child = nullptr;
    xtreeSetAttr_(&tree, 1, 1, 4);
    xtreeAddChild_(&tree, &child);
    xtreeSetAttr_(child, 2, 5, "socket0");

    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        const Bytes vb = versionByte(v);
        seed("host_records", vb + bytes({0}),
             encoded([&](XDR *x) { return xdr_qwzInfo(x, &info, &hdr); }));
        seed("host_records", vb + bytes({1}),
             encoded([&](XDR *x) { return xdr_infoNameTable(x, &table, &hdr); }));
        seed("host_records", vb + bytes({2}),
             encoded([&](XDR *x) { return xdr_hostInfoReply(x, &reply, &hdr); }));
        seed("host_records", vb + bytes({3}),
             encoded([&](XDR *x) { return xdr_clusterInfoReply(x, &clusters, &hdr); }));
        seed("host_records", vb + bytes({4}),
             encoded([&](XDR *x) { return xdr_hostInfoOrText(x, &orText, &hdr); }));
    }
    ZQVHeader hdr{};
    hdr.version = 34;
    seed("host_records", versionByte(34) + bytes({4}),
         encoded([&](XDR *x) { return xdr_hostInfoOrText(x, &onlyText, &hdr); }));
    seed("host_records", versionByte(34) + bytes({5}),
         encoded([&](XDR *x) { return xdr_xtree_t(x, &tree); }));
    xtreeDestroy_(&tree);
}

// ---- Batch information records ----

// The records of the information codecs' tests, at each seed version; the
// choice byte after the version names the record (low four bits) and the
// header flags (high four: 0x1, 0x4, 0x10, 0x200).
void infoRecordSeeds() {
    char alice[] = "alice";
    std::string longUser(70, 'l');
    userInfoEnt users[2] = {};
    users[0].user = alice;
    users[0].maxJobs = 10;
    users[0].ngpus = 2;
    users[1].user = longUser.data();
    userInfoReply userReply{1, 2, users};

    SampleHost sample;
    hostInfoEnt &hostEnt = sample.ent;
    hostInfoEntReply &hostReply = sample.reply;
    char *host = sample.host;
    char hg[] = "hg1";
    groupInfoRec group{hg, host, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0};
    groupInfoReply groups{1, &group};
    hostInfoGrpReply hostGroups{&hostReply, &groups};

    userShareEnt share{alice, 1, 2, 3, 4, 5, 6, 7, 8};
    hostPartitionRec part{"hp1", host, 1, &share};
    hostPartReply partReply{0, 1, &part};

    char c1[] = "c1";
    char *clusterNames[] = {c1};
    rmbCluInfoReq cluReq{1, clusterNames};
    char a[] = "a", b[] = "b", owner[] = "owner";
    jgrpReq jgrp{a, b, a, b, a, 5, 1, 2, 3, 0, {7, owner}};
    keyVal kv{a, b};
    rmbCluInfoFirstEnt first{a, b, 1, 2};
    rmbCluInfoSubEnt sub{a, b, 1, &kv};
    rmbCluInfoEnt cluEnt{c1, 1, &first, 1, &sub};
    strIntPair pairs[] = {{a, 1}, {b, 2}};
    rmbCluInfoReplyExt cluReply{{1, &cluEnt}, {9, 1, pairs, 1, pairs + 1}};
    char text[] = "text";
    groupInfoStrReply groupText{&groups, text};

    // Flags by seed: user and job group records with 0x1, hosts with the
    // version-34 bits, and once with the descriptor GPU form.
    struct Rec {
        int pick;
        std::function<bool(XDR *, ZQVHeader *)> encode;
    } recs[] = {
        {0x10, [&](XDR *x, ZQVHeader *h) { return xdr_userInfoReply(x, &userReply, h); }},
        {0x61, [&](XDR *x, ZQVHeader *h) { return xdr_hostInfoEntReply(x, &hostReply, h); }},
        {0xe1, [&](XDR *x, ZQVHeader *h) { return xdr_hostInfoEntReply(x, &hostReply, h); }},
        {0x62, [&](XDR *x, ZQVHeader *h) { return xdr_hostInfoGrpReply(x, &hostGroups, h); }},
        {0x03, [&](XDR *x, ZQVHeader *h) { return xdr_hostPartReply(x, &partReply, h); }},
        {0x04, [&](XDR *x, ZQVHeader *h) { return xdr_rmbCluInfoReq(x, &cluReq, h); }},
        {0x15, [&](XDR *x, ZQVHeader *h) { return xdr_jgrpReq(x, &jgrp, h); }},
        {0x06, [&](XDR *x, ZQVHeader *h) { return xdr_rmbCluInfoReplyExt(x, &cluReply, h); }},
        {0x07, [&](XDR *x, ZQVHeader *h) { return xdr_groupInfoStrReply(x, &groupText, h); }},
        {0x18, [&](XDR *x, ZQVHeader *h) { return xdr_userInfoEnt(x, &users[0], h); }},
        {0x09, [&](XDR *x, ZQVHeader *h) { return xdr_hostInfoEnt_gpuData(x, &hostEnt, h); }},
    };
    const int flagBits[] = {0x1, 0x4, 0x10, 0x200};
    for (int v : versions) {
        for (Rec &r : recs) {
            ZQVHeader hdr{};
            hdr.version = static_cast<std::uint8_t>(v);
            for (int i = 0; i < 4; i++)
                if (r.pick & (0x10 << i))
                    hdr.reserved0 = static_cast<std::uint16_t>(hdr.reserved0 | flagBits[i]);
            seed("info_records", versionByte(v) + bytes({r.pick}),
                 encoded([&](XDR *x) { return r.encode(x, &hdr); }));
        }
    }
}

// ---- Job-query replies ----

// The test master daemon's sample cluster, as it encodes its replies.  The
// choice bytes: version - 1, the reply, reserved0 bits (see the target).
void jobQuerySeeds() {
    const std::vector<SampleJob> jobs = sampleCluster();
    std::vector<std::int64_t> ids;
    for (const SampleJob &j : jobs) ids.push_back(j.jobId());
    // Every key the table has, and a short list as vqshow -o asks for.
    std::vector<int> allKeys, someKeys = {0, 1, 2, 3, 94, 95};
    for (int k = 0; k < JOBINFO_NUM_FIELDS; ++k)
        if (k != 65)
            allKeys.push_back(k);
    for (int v : {34, 33, 30, 24, 17}) {
        const Bytes vb = versionByte(v);
        const int flags = v == 34 ? 0x1f : 0;
        for (std::size_t i = 0; i < jobs.size(); i += 7) {
            unsigned reserved0 = 0;
            seed("job_query", vb + bytes({0, flags}), encodeJobRecord(jobs[i], v, &reserved0));
            for (const std::vector<int> *keys : {&someKeys, &allKeys}) {
                Bytes list = bytes({static_cast<int>(keys->size() % 32)});
                for (std::size_t k = 0; k < keys->size() % 32; ++k)
                    list.push_back(static_cast<char>((*keys)[k] + 10));
                std::vector<int> sent(keys->begin(),
                                      keys->begin() + static_cast<long>(keys->size() % 32));
                seed("job_query", vb + bytes({3, flags}) + list,
                     encodeFieldRecord(jobs[i], sent, v));
            }
        }
        seed("job_query", vb + bytes({1, flags}), encodeFieldHead(ids, JOBINFO_NUM_FIELDS, v));
        seed("job_query", vb + bytes({2, flags}),
             encodeJobHeadGroups(ids, sampleHostGroups(), JOBINFO_NUM_FIELDS, v));
    }
    // The lists of the default listing and of a ten-column -o, which a
    // memory stream decodes in one pass.
    const std::vector<int> listKeys = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
    const std::vector<int> columnKeys = {0,  7,  8,  1,  2,  3,  4,  5,  6,
                                         10, 11, 16, 17, 32, 33, 39, 53, 58};
    for (int v : {35, 34, 26}) {
        const int flags = v == 34 ? 0x1f : 0;
        for (std::size_t i = 0; i < jobs.size(); i += 7) {
            for (const std::vector<int> *keys : {&listKeys, &columnKeys}) {
                Bytes list = bytes({static_cast<int>(keys->size())});
                for (int k : *keys) list.push_back(static_cast<char>(k + 10));
                seed("job_query", versionByte(v) + bytes({3, flags}) + list,
                     encodeFieldRecord(jobs[i], *keys, v));
            }
        }
    }
    // The default listing's records of a current master once more, decoded
    // and released without the decode's note (flag 0x80).
    for (std::size_t i = 0; i < jobs.size(); i += 7) {
        Bytes list = bytes({static_cast<int>(listKeys.size())});
        for (int k : listKeys) list.push_back(static_cast<char>(k + 10));
        seed("job_query", versionByte(35) + bytes({3, 0x80}) + list,
             encodeFieldRecord(jobs[i], listKeys, 35));
    }
    // The default listing's records read twice, as a listing reads record
    // after record (flag 0x60; the key list is the listing's own).
    for (std::size_t i = 0; i < jobs.size(); i += 7)
        seed("job_query", versionByte(35) + bytes({3, 0x60}),
             encodeFieldRecord(jobs[i], listKeys, 35));
}

// The sample cluster's records as a current master encodes them, behind the
// version byte (30 + b % 6) and the mode byte (the flag bits, bit 3 the
// record-text arena scope) of the job record's one-pass target.
void jobRecordOnePassSeeds() {
    const std::vector<SampleJob> jobs = sampleCluster();
    for (int v : {34, 35}) {
        for (std::size_t i = 0; i < jobs.size(); i += 5) {
            unsigned reserved0 = 0;
            const std::string wire = encodeJobRecord(jobs[i], v, &reserved0);
            const int flags = static_cast<int>(reserved0 & 0x7);
            seed("job_record_one_pass", bytes({v - 30, flags | 0x8}), wire);
            if (i == 0)
                seed("job_record_one_pass", bytes({v - 30, flags}), wire);
        }
    }
    // A running job whose usage lists its processes and process groups.
    SampleJob running = jobs[0];
    running.usageMem = 2048;
    running.usageUtime = 17;
    running.processes = {{4321, 1, 4321}, {4322, 4321, 4321}};
    running.processGroups = {4321};
    for (int v : {34, 35}) {
        unsigned reserved0 = 0;
        const std::string wire = encodeJobRecord(running, v, &reserved0);
        seed("job_record_one_pass", bytes({v - 30, static_cast<int>(reserved0 & 0x7) | 0x8}), wire);
    }
}

// ---- Batch parameters and pending reasons ----

void batchParamSeeds() {
    // The parameter reply of the test master with the pairs of its fixture.
    ParamPairs pairs;
    std::istringstream lines(readText(src / "tests/fixtures/params/reply_pairs.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    for (int v : {34, 19, 18}) {
        const std::string body = encodeBatchParams(pairs, v, 999999);
        seed("batch_params", versionByte(v) + bytes({0}), body);
        seed("batch_params", versionByte(v) + bytes({1}), body);
    }
    // The pairs alone: the tail of the version-34 reply is one pair list.
    PKVPs list{};
    std::vector<std::string> keys, values;
    for (const auto &[k, v] : pairs) {
        keys.push_back(k);
        values.push_back(v);
    }
    std::vector<PKVP> entries(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        entries[i].key = keys[i].data();
        entries[i].value = values[i].data();
    }
    char noText[] = "";
    list.text = noText;
    list.count = static_cast<int>(entries.size());
    list.entries = entries.data();
    ZQVHeader hdr{};
    hdr.version = 34;
    seed("batch_params", versionByte(34) + bytes({2}),
         encoded([&](XDR *x) { return xdr_PKVPs(x, &list, &hdr); }));

    // The reasons of the sample jobs as the field-selected reply carries
    // them, and a summary.
    for (const SampleJob &job : sampleCluster()) {
        if (job.pendReasons.empty() && job.reasonInfo.empty())
            continue;
        SampleRecord sample(job, SampleRecord::Form::FieldSelected, 34);
        pendingReasonInfo *info = sample.record()->pendingReasonInfo;
        if (info != nullptr)
            seed("batch_params", versionByte(34) + bytes({3}),
                 encoded([&](XDR *x) { return xdr_pendingReasonInfo(x, info, &hdr); }));
    }
    char msg1[] = "Not enough job slots", msg2[] = "Host is closed";
    pendReasonSummaryEnt main[2] = {{msg1, 1, 4, 4, 0}, {msg2, 2, 1, 3, 1}};
    pendReasonSummary summary{2, main, 1, &main[1], 0, nullptr, 0, nullptr};
    seed("batch_params", versionByte(34) + bytes({4}), encodePendSummary(summary, 34));
}

// ---- Job arguments and index expressions ----

// The job arguments and index lists the tests try, for every parser.
void jobArgSeeds() {
    const std::regex arg("[0-9A-Za-z_@.]*\\[?[-0-9,:%\\[\\] ]*\\]?[%0-9]*");
    for (const char *f :
         {"tests/cmd/vqshow/job_args_test.cpp", "tests/cmd/vqshow/array_index_test.cpp",
          "tests/batchlib/client/array_index_test.cpp", "tests/baselib/runtime/idx_expr_test.cpp"})
        for (const std::string &a : literals(src / f, arg))
            if (!a.empty())
                for (int parser = 0; parser < 7; ++parser) seed("job_args", bytes({parser}), a);
}

// ---- Configuration files, windows and formats ----

void confSeeds() {
    const fs::path conf = src / "tests/fixtures/conf";
    for (const auto &e : fs::recursive_directory_iterator(conf)) {
        if (!e.is_regular_file())
            continue;
        const std::string name = e.path().filename().string();
        const std::string text = readText(e.path());
        int reader = 1;  // the conditional reader
        if (e.path().parent_path().filename() == "env")
            reader = 0;
        else if (name.rfind("zqv.shared", 0) == 0)
            reader = 2;
        else if (name.rfind("zqv.cluster", 0) == 0)
            reader = 3;
        seed("conf_files", bytes({reader}), text);
        // The conditional files also with every condition true and with
        // every other one.
        if (reader == 1)
            for (int what : {0, 1 | 0xfc, 1 | 0xa8}) seed("conf_files", bytes({what}), text);
        // The shared file following its #include to the models file.
        if (name == "zqv.shared") {
            std::string main = text;
            const std::string path = "@FIXTURES@/conf/cluster/zqv.shared.models";
            main.replace(main.find(path), path.size(), "@INC@");
            seed("conf_files", bytes({2}),
                 main + '\0' + readText(e.path().parent_path() / "zqv.shared.models"));
        }
    }
    const std::regex window("[0-9: .-]+[A-Za-z]*( [0-9: .-]+[A-Za-z]*)*");
    for (const std::string &w : literals(src / "tests/baselib/conf/time_window_test.cpp", window))
        seed("time_window", "", w);
}

void formatSeeds() {
    const std::regex any(".+");
    for (const std::string &f : literals(src / "tests/cmd/vqshow/flex_format_test.cpp", any))
        seed("flex_format", bytes({0}), f);
    // The -o arguments of the command's end-to-end cases.
    for (const auto &e : fs::directory_iterator(src / "tests/fixtures/vqshow")) {
        std::istringstream args(readText(e.path() / "args"));
        std::string line, prev;
        while (std::getline(args, line)) {
            if (prev == "-o")
                seed("flex_format", bytes({0}), line);
            prev = line;
        }
    }
}

// The dictionary of the format target: every name of the command's field
// table and the format's punctuation.
void formatDictionary() {
    static std::vector<flexOutputField> fields(std::begin(flexOutputFields),
                                               std::end(flexOutputFields));
    if (initFlexibleOutput(fields.data(), FLEX_FIELD_COUNT) < 0)
        return;
    std::ofstream dict(src / "fuzz" / "dict" / "flex_format.dict");
    dict << "# Written by fuzz_seed_gen: the field names of vqshow -o and the format's\n"
            "# punctuation.\n\":\"\n\":-\"\n\"delimiter='\"\n\"*\"\n\"#\"\n";
    walkFlexNames(
        FLEX_TABLE_FIELDS,
        [](const char *name, const flexOutputField *, void *ctx) {
            *static_cast<std::ofstream *>(ctx) << '"' << name << "\"\n";
        },
        &dict);
    for (const char *unit : {"KB", "MB", "GB", "TB", "S", "M", "H", "D"})
        dict << '"' << unit << "\"\n";
}

// ---- Record families: shared helpers ----

// A writable copy of a text that lives as long as the generator.
char *txt(const char *s) {
    static std::deque<std::string> kept;
    kept.emplace_back(s);
    return kept.back().data();
}

// Seeds of one record of a (stream, record, header) codec at each peer
// version, behind the version byte and the record's choice byte.
template <class T>
void seedRecord(const std::string &target, int what, bool_t (*proc)(XDR *, T *, ZQVHeader *),
                T *rec, const Bytes &more = "") {
    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        seed(target, versionByte(v) + bytes({what}) + more,
             encoded([&](XDR *x) { return proc(x, rec, &hdr); }));
    }
}

// ---- Load-information records and replies ----

// The records of the load-information tests, one seed per record at each
// peer version; the GPU reply in both of its forms, its host and GPU sharing
// one pair list (the descriptor form then carries one object for both,
// which the decoder must refuse).
void loadReplySeeds() {
    const std::string t = "load_replies";
    int values[3] = {10, 20, 30};
    intListEnt ints[2] = {{1, 2, 3, values}, {3, 4, 0, nullptr}};
    intListReply intList{2, ints};
    seedRecord(t, 0, xdr_intListEntries, &intList);

    char idxNames[2][40] = {"r15s", "mem"};
    char *indicies[3] = {idxNames[0], idxNames[1], nullptr};
    int status[2][3] = {{1, 2, 0}, {0, 0, 0}};
    float li[2][2] = {{0.5f, 1024.0f}, {1.5f, 2048.0f}};
    hostLoadEnt loads[2] = {{"hostA", status[0], li[0]}, {"hostB", status[1], li[1]}};
    hostLoadReply load{2, 2, indicies, loads, 0x10, 0xfeed};
    seedRecord(t, 1, xdr_hostLoadReply, &load);

    placeEnt places[2] = {{"hostA", 2}, {"hostB", 1}};
    placeInfoList placeList{2, places};
    seedRecord(t, 2, xdr_placeInfoList, &placeList);

    masterIdentityRec master{"hostm", 0x0100007f, 0xe11a};
    seedRecord(t, 3, xdr_masterIdentityRec, &master);
    char *clusters[2] = {txt("c1"), txt("c2")};
    clusterNameList clusterNames{2, clusters};
    seedRecord(t, 4, xdr_clusterNameList, &clusterNames);
    strPair pairs[2] = {{txt("A"), txt("1")}, {txt("BB"), txt("")}};
    strPairList pairList{2, pairs};
    seedRecord(t, 5, xdr_strPairList, &pairList);
    strList texts{2, clusters};
    seedRecord(t, 6, xdr_strList, &texts);
    namedStrPairList named{txt("set"), 2, pairs};
    seedRecord(t, 7, xdr_namedStrPairList, &named);
    strArg arg{txt("hostA")};
    seedRecord(t, 8, xdr_strArg, &arg);
    userTimeRec userTime{3, 100, 0, "user1"};
    seedRecord(t, 9, xdr_userTimeRec, &userTime);

    char *shareHosts[2] = {txt("h1"), txt("h2")};
    sharedRsrcInstance instances[2] = {{txt("5"), 2, shareHosts}, {txt("2"), 1, shareHosts}};
    sharedRsrcEnt shared{txt("lic"), 2, instances};
    sharedRsrcReply sharedReply{1, 0, &shared};
    seedRecord(t, 10, xdr_sharedRsrcReply, &sharedReply);

    loadVectorRec vectors{};
    vectors.vectors.int1 = 1;
    vectors.vectors.vector1[29] = 3.5f;
    vectors.groups[2][2] = 9;
    std::strcpy(vectors.text1, "one");
    std::strcpy(vectors.text3, "three");
    seedRecord(t, 11, xdr_loadVectorRec, &vectors);
    char *strings[2] = {txt("a"), txt("bc")};
    taggedStrList tagged{2, strings, 9};
    seedRecord(t, 12, xdr_taggedStrList, &tagged);
    char *keys[2] = {txt("k1"), txt("k2")}, *vals[2] = {txt("v1"), txt("")};
    codedStrPairList coded{1, 2, txt("auth"), 2, keys, vals};
    seedRecord(t, 13, xdr_codedStrPairList, &coded);
    int pairValues[3] = {1, 2, 3};
    intPairList intPairs{5, 6, 3, pairValues};
    seedRecord(t, 14, xdr_intPairList, &intPairs);

    gpuKvsPair hostKv{txt("ecc"), txt("on")};
    gpuAttr attr{};
    attr.gID = 4;
    std::strcpy(attr.gBrand, "NV");
    std::strcpy(attr.gModel, "H100");
    std::strcpy(attr.gFactor, "9.0");
    std::strcpy(attr.gBusId, "0000:3b:00.0");
    std::strcpy(attr.driverVersion, "12.4");
    attr.gNumkvs = 1;
    attr.gKvs = &hostKv;
    gpuLoad gload{};
    gload.gUt = 40.0f;
    std::strcpy(gload.gError, "none");
    hostGpuInfo gpuHost{};
    std::strcpy(gpuHost.hostName, "gpu9");
    std::strcpy(gpuHost.gDriver, "550.2");
    gpuHost.gpuC = 1;
    gpuHost.gpuAttrV = &attr;
    gpuHost.gpuLoadV = &gload;
    gpuHost.gNumkvs = 1;
    gpuHost.gKvs = &hostKv;
    hostGpuInfo *gpuHosts[1] = {&gpuHost};
    hostGpuInfoReply gpuReply{1, 0, gpuHosts};
    for (int form : {0, 0x80}) {
        for (int v : versions) {
            ZQVHeader hdr{};
            hdr.version = static_cast<std::uint8_t>(v);
            hdr.reserved0 = form ? HXD_GPU_DESCRIPTOR_FORM : 0;
            seed(t, versionByte(v) + bytes({15 | form}),
                 encoded([&](XDR *x) { return xdr_hostGpuInfoReply(x, &gpuReply, &hdr); }));
        }
    }

    confEnvFetch conf{"zqv.conf", txt("ZQV_MASTER_LIST=\"hostm\"\n"), 2, clusters};
    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        seed(t, versionByte(v) + bytes({16}),
             encoded([&](XDR *x) { return xdr_confEnvFetch(x, &conf, &hdr); }));
    }

    char *prefs[1] = {txt("hA")};
    decisionReq decision{DECISION_LISTED_HOSTS, 5, " ",  DECISION_ALL_HOSTS,
                         txt("select[mem>1]"),  1, prefs};
    seedRecord(t, 17, xdr_decisionReq, &decision);
    loadAdjReq adjust{2, txt("rusage[mem=1]"), places};
    seedRecord(t, 18, xdr_loadAdjReq, &adjust);
    char *resources[1] = {txt("lic")};
    sharedRsrcReq sharedReq{1, 7, resources, txt("h1")};
    seedRecord(t, 19, xdr_sharedRsrcReq, &sharedReq);
    passwdReq passwd{};
    passwd.userName = txt("u1");
    std::memset(passwd.block1, 0xab, sizeof passwd.block1);
    seedRecord(t, 20, xdr_passwdReq, &passwd);
}

// ---- Job pieces and sub-records ----

void jobPieceSeeds() {
    const std::string t = "job_pieces";
    estResults est{1, 1700000000, txt("hostA*2"), 1700000100, 1700000200};
    estResults *estp = &est;
    seedRecord(t, 0, xdrJobEstResults_, &estp);
    int starts[2] = {1, 10}, ends[2] = {5, 20}, steps[2] = {1, 2};
    jobArrayIndex idx{2, starts, ends, steps};
    seedRecord(t, 1, xdr_jobArrayIndex, &idx);
    char *hosts[2] = {txt("hostA"), txt("hostB")};
    int slots[2] = {4, 2};
    allocHostInfo hostFile{2, hosts, slots};
    allocHostInfo *hostFilep = &hostFile;
    seedRecord(t, 2, xdr_hostFileInfo, &hostFilep);
    namedFloatListEnt tasks[2] = {{1, txt("0,1"), 0, 0, -1, 0}, {2, txt("2"), 1, 1, 0, 1}};
    namedFloatList affinity{txt("hostA"), 2, 512.0f, tasks};
    seedRecord(t, 3, xdr_namedFloatList, &affinity);
    std::uint16_t ids[2] = {0, 1};
    affinityAlloc4PU pu{2, ids};
    affinityAlloc4SubtaskData sub{4, 1, &pu, 0, 1};
    affinityAlloc4TaskData task{0, 0, nullptr, 1, &sub};
    affinityAlloc4HostData host{txt("hostA"), 0, 1.0f, 1, &task};
    seedRecord(t, 4, xdr_affinityAlloc4HostData, &host);
    ResAlloc res{txt("mem"), 2, 1, 0};
    seedRecord(t, 5, xdr_ResAlloc, &res);
    std::int64_t limits[3] = {1, -1, std::int64_t{1} << 40};
    ZQVHeader h34{};
    h34.version = 34;
    for (int length : {3, 1})
        seed(t, versionByte(34) + bytes({6, length}),
             encoded([&](XDR *x) { return xdr_long_array(x, &h34, 3, limits); }));
    float amounts[2] = {1.5f, 2.5f};
    rsvResEnt rsv{txt("mem"), 2, amounts, 0};
    seedRecord(t, 7, xdr_rsvResEnt, &rsv);
    PKVP param{0, txt("k"), txt("v"), nullptr};
    jRusageItem usage{txt("hostA"), 1024, 2048, 3, 4, PKVPs{1, txt(""), &param}};
    seedRecord(t, 8, xdr_jRusageItem, &usage);
    intStrEnt net{txt("net1"), 1};
    seedRecord(t, 9, xdr_intStrEnt, &net);
    char *vm[2] = {txt("vm1"), txt("vm2")};
    char *second[1] = {txt("hostC")};
    timedStrLists vmRec{VM_MIGRATING, 1700000000, 1700000100, txt("req"), 2, vm, 1, second};
    seedRecord(t, 10, xdr_timedStrLists, &vmRec);
    int refIds[2] = {3, 4};
    reasonRefEntry refs[1] = {{refIds, 2, 1, 2, 3}};
    pendingReasonInfo reasons{1, refs, 1, 0, 0, 0, nullptr};
    std::int64_t firstJobId = 0;
    int numReasons = 1;
    pendingReasonInfo *reasonsp = &reasons;
    for (std::int64_t first : {std::int64_t{0}, std::int64_t{42}}) {
        firstJobId = first;
        seed(t, versionByte(34) + bytes({11}), encoded([&](XDR *x) {
                 return xdrJobPendingReasons_(x, &firstJobId, &numReasons, &reasonsp, &h34);
             }));
    }
}

// ---- GPU records ----

void gpuRecordSeeds() {
    const std::string t = "gpu_records";
    std::int32_t mask[1] = {0x6};
    gpuBasicData basic{txt("A100"), 40960, 8, 0, 1024, 0, txt("0"), {3, 1, mask}, 0};
    gpuExtData ext{};
    ext.temp = 40;
    ext.ut = 0.5f;
    std::strcpy(ext.status, "ok");
    std::int64_t run[1] = {42};
    ext.numRUN = 1;
    ext.runJobIDs = run;
    keyVal kv{txt("mig"), txt("no")};
    gpuData gpu{0, &basic, &ext, 1, &kv, 0};
    gpuData *slots[1] = {&gpu};
    gpuHostData hostData{1, 1, 0, 0, slots, 1, &kv};
    gpuMigAlloc mig{0, 1, 2, 1, 3, 4, 5, &basic};
    gpuJobTaskData task{0, 1, slots, 0, nullptr, 1, &mig};
    gpuJobHostData jobHost{txt("hostA"), 0, 1, 1024, 1, &task, 1, &kv};
    gpuAlloc alloc{0, 1, &jobHost, 0, nullptr};
    seedRecord(t, 0, xdr_nvlink, &basic.nvbits);
    seedRecord(t, 1, xdr_gpuBasicData, &basic);
    seedRecord(t, 2, xdr_gpuExtData, &ext);
    std::int32_t count = 1;
    keyVal *kvs = &kv;
    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        seed(t, versionByte(v) + bytes({3}),
             encoded([&](XDR *x) { return xdr_kvs(x, &count, &kvs, &hdr); }));
    }
    seedRecord(t, 4, xdr_gpuData, &gpu);
    seedRecord(t, 5, xdr_gpuHostData, &hostData);
    seedRecord(t, 6, xdr_gpuAlloc, &alloc);
    seedRecord(t, 7, xdr_complex_gpuHostData, &hostData);
    seedRecord(t, 8, xdr_complex_gpuAlloc, &alloc);
    seedRecord(t, 9, xdr_gpuMigAlloc, &mig);
}

// ---- The descriptor engine ----

// Every record of the descriptor target empty (the wire then carries the
// type description alone), and a few filled ones.
void descriptorSeeds() {
    for (std::size_t i = 0; i < fuzz::descriptorRootCount; ++i) {
        const STRUCTINFO *root = fuzz::descriptorRoots[i];
        std::vector<std::max_align_t> rec(
            fuzz::descriptorRecordSize(root) / sizeof(std::max_align_t) + 1);
        seed("descriptors", bytes({static_cast<int>(i)}),
             encoded([&](XDR *x) { return xdr_complex(x, rec.data(), root); }));
    }
    auto filled = [](const STRUCTINFO *root, void *rec) {
        for (std::size_t i = 0; i < fuzz::descriptorRootCount; ++i)
            if (fuzz::descriptorRoots[i] == root)
                seed("descriptors", bytes({static_cast<int>(i)}),
                     encoded([&](XDR *x) { return xdr_complex(x, rec, root); }));
    };
    keyVal kvs[2] = {{txt("a"), txt("1")}, {txt("b"), txt("")}};
    queueKVP queue{2, kvs};
    filled(queueKVPInfo, &queue);
    char *hosts[2] = {txt("hostA"), txt("hostB")};
    int reasons[1] = {7};
    hostOpResult result{1, hosts, 1, hosts + 1, reasons};
    filled(hostOpResultInfo, &result);
    hostCnrInfo cnrHosts[1] = {{txt("hostA"), 1700000000, 3}};
    cnrImageInfo image{txt("centos"), 1, 1, cnrHosts};
    cnrImageReply images{1, &image};
    filled(cnrImageReplyInfo, &images);
    rcKVP kvp{txt("k"), txt("v")};
    rcKVPList kvpList{1, &kvp};
    rcAttribute attr{txt("ncpus"), 1, {0, nullptr, {1.0f, 4.0f}}};
    rcTemplate tmpl{txt("t1"), &kvpList, 1, &attr, 2};
    rcDemand demand{txt("t1"), txt("acct"), 1, 0, 0, 0};
    rcProvider provider{txt("cloud"), 1, &demand, 1, &tmpl};
    rcPolicy policy{txt("p"), 1, hosts, 0, nullptr, 0, nullptr, 0, 4, txt("1")};
    rcPolicyRef policyRef{&policy};
    rcProviderReply providers{1, &provider, txt("ok"), 1, &policyRef, 1, 2};
    filled(rcProviderReplyInfo, &providers);
    char msg1[] = "Not enough job slots";
    pendReasonSummaryEnt mainReasons[1] = {{msg1, 1, 4, 4, 0}};
    pendReasonSummary summary{1, mainReasons, 0, nullptr, 0, nullptr, 0, nullptr};
    filled(pendReasonSummaryInfo, &summary);
    std::int32_t mask[1] = {0x6};
    gpuBasicData basic{txt("A100"), 40960, 8, 0, 1024, 0, txt("0"), {3, 1, mask}, 0};
    filled(gpuBasicDataInfo, &basic);
    // The field-by-field metric codecs follow the descriptor records.
    perfMetricExt util{0.5f, 0.25f};
    perfMetricRec metrics[2] = {{txt("jobs"), 1, 5, 0, 2, txt("100"), &util},
                                {txt("queries"), 3, 9, 1, 4, txt("7"), nullptr}};
    perfMetricReply reply{2, metrics, 60, 1700000000, 1700000060};
    const int rec = static_cast<int>(fuzz::descriptorRootCount);
    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        seed("descriptors", bytes({rec}) + versionByte(v),
             encoded([&](XDR *x) { return xdr_perfMetricRec(x, &metrics[0], &hdr); }));
        seed("descriptors", bytes({rec + 1}) + versionByte(v),
             encoded([&](XDR *x) { return xdr_perfMetricReply(x, &reply, &hdr); }));
    }
}

// ---- Lists and list entries ----

void listSeeds() {
    const std::string t = "lists";
    timedEnt timed[1] = {{txt("a"), txt("b"), txt("c"), txt(""), 1, 2, 3, 4, 100, 200}};
    timedEntList timedList{5, 1, timed};
    seedRecord(t, 0, xdr_timedEntList, &timedList);
    seedRecord(t, 1, xdr_timedEnt, &timed[0]);
    jobStampEnt stamp[1] = {{txt("u"), 1, 2, txt("q"), txt("h"), 3, 100, 42, 200}};
    jobStampList stamps{1, 1, stamp};
    seedRecord(t, 2, xdr_jobStampList, &stamps);
    seedRecord(t, 3, xdr_jobStampEnt, &stamp[0]);
    int values[3] = {1, -2, 3};
    intList ints{3, values};
    seedRecord(t, 4, xdr_intList, &ints);
    char *one = txt("text");
    seedRecord(t, 5, xdr_oneString, &one);
    char *texts[2] = {txt("x"), txt("yz")};
    namedTextList named{1, txt("name"), 2, texts};
    seedRecord(t, 6, xdr_namedTextList, &named);
    textWithList withList{txt("t"), 2, texts};
    seedRecord(t, 7, xdr_textWithList, &withList);
    twoIntTwoTextRec two{txt("a"), txt("b"), 1, 2};
    seedRecord(t, 8, xdr_twoIntTwoTextRec, &two);
    keyVal pair{txt("key"), txt("value")};
    seedRecord(t, 9, xdr_keyVal, &pair);
    std::int64_t ids[2] = {42, 43};
    jobRefEnt ref{};
    for (char *&s : ref.text) s = txt("r");
    ref.numJobIds = 2;
    ref.jobIds = ids;
    ref.numStrs = 2;
    ref.strs = texts;
    seedRecord(t, 10, xdr_jobRefEnt, &ref);
    multiStrEnt multi{};
    for (char **s : {&multi.text1, &multi.text2, &multi.text3, &multi.text4, &multi.text5,
                     &multi.text6, &multi.text7})
        *s = txt("m");
    multi.numStrs1 = 2;
    multi.strs1 = texts;
    multi.numStrs2 = 1;
    multi.strs2 = texts;
    seedRecord(t, 11, xdr_multiStrEnt, &multi);
    threeStrEnt three{1, 2, 3, 4, txt("a"), txt("b"), 5, txt("c"), txt("d")};
    seedRecord(t, 12, xdr_threeStrEnt, &three);
    entryListEnt entry{{txt("e"), txt("f"), txt("g")}, {100, 200}, 1, 2, texts, 1, &three};
    seedRecord(t, 13, xdr_entryListEnt, &entry);
    nestedSubEnt subs[1] = {{txt("s1"), txt("s2"), 2, texts}};
    nestedEnt nested{txt("n"), 1, subs};
    seedRecord(t, 14, xdr_nestedEnt, &nested);
    namedKeyValEnt namedKv{txt("a"), txt("b"), {1, 2, 3, 4, 5, 6, 7, 8}, 1, &pair, {1, 2, 3, 4, 5}};
    seedRecord(t, 15, xdr_namedKeyValEnt, &namedKv);
    jobRefListReply refs{1, &ref, 7};
    seedRecord(t, 16, xdr_jobRefListReply, &refs);
    multiStrListReply multis{1, &multi};
    seedRecord(t, 17, xdr_multiStrListReply, &multis);
    entryListReply entries{1, &entry, 2, texts};
    seedRecord(t, 18, xdr_entryListReply, &entries);
    nestedEntList nestedList{1, &nested, 3};
    seedRecord(t, 19, xdr_nestedEntList, &nestedList);
    namedKeyValList namedKvs{1, &namedKv};
    seedRecord(t, 20, xdr_namedKeyValList, &namedKvs);
}

// ---- Submission replies ----

void submitReplySeeds() {
    const std::string t = "submit_reply";
    submitReplyRec reply{42, txt("normal"), 0, txt("Job <42> is submitted")};
    seedRecord(t, 0, xdr_submitReplyRec, &reply);
    submitReplyRec replies[2] = {reply, {43, txt("short"), 5, txt("")}};
    std::int32_t codes[2] = {0, 1};
    packSubmitQhbReply pack{2, replies, codes};
    seedRecord(t, 2, xdr_packSubmitQhbReply, &pack);
    bulkSubReplyEnt ent{txt("normal"), 42, txt("ok"), 0};
    seedRecord(t, 5, xdr_bulkSubReplyEnt, &ent);
    bulkSubReplyElem elem{};
    initZQVHeader(&elem.hdr);
    elem.ent = ent;
    seedRecord(t, 6, xdr_bulkSubReplyElem, &elem);
    bulkSubReply bulk{1, &elem};
    seedRecord(t, 7, xdr_bulkSubReply, &bulk);
    keyVal kv{txt("exit"), txt("0")};
    jobOutcomeEnt outcome{1, 42, 1700000000, 2, 3, 1, &kv};
    seedRecord(t, 8, xdr_jobOutcomeEnt, &outcome);
    // The submission client's replies: a threshold refusal and an array element.
    submitReplyRec refusal{0, txt(""), 1, txt("q")};
    seedRecord(t, 0, xdr_submitReplyRec, &refusal);
    submitReplyRec element{(std::int64_t{3} << 32) | 12, txt("normal"), 0, txt("")};
    seedRecord(t, 0, xdr_submitReplyRec, &element);
}

// The submission of a current master, plain, with long texts and blocks, and
// with a name list (which the one pass leaves to the steps), behind the
// version byte (34) and the mode byte (exclusion flag, arena scope).
void submitOnePassSeeds() {
    const std::string t = "submit_one_pass";
    for (int kind = 0; kind < 3; kind++) {
        submitReq r{};
        int k = 0;
        for (std::size_t i = 0; i < fakes::kSubmitTextCount; i++)
            r.*fakes::kSubmitTexts[i] = txt(("t" + std::to_string(k++)).c_str());
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
            r.rLimits[i] = 100 + i;
            r.rLimits64[i] = i == 9 ? 4294967296LL : -1;
        }
        r.submitTime = 1700000000;
        r.numProcessors = r.maxNumProcessors = 2;
        std::string longName(300, 'j');
        char *hosts[1] = {txt("h1")};
        char block[4] = {'a', 'b', 'c', 'd'};
        if (kind == 1) {
            r.jobName = txt(longName.c_str());
            r.inFile = txt(std::string(280, 'i').c_str());
            r.extraData = {3, block};
            r.extraData2 = {4, block};
            r.network = {1, 2, 1, txt("mpi")};
        } else if (kind == 2) {
            r.numAskedHosts = 1;
            r.askedHosts = hosts;
        }
        ZQVHeader hdr{};
        hdr.version = 34;
        const Bytes wire = encoded([&](XDR *x) { return xdr_submitReq(x, &r, &hdr); });
        for (int mode : {3, 0}) seed(t, bytes({4, mode}), wire);
    }
    // A second limit text after the record's own: one of fewer numbers, or
    // the record's own again (which the decoder has kept by then).
    for (const char *later : {"5 6", "1 2 3 4 5 6 7 8 9 10 11 12 "}) {
        submitReq r{};
        for (std::size_t i = 0; i < fakes::kSubmitTextCount; i++)
            r.*fakes::kSubmitTexts[i] = txt("");
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
            r.rLimits[i] = -1;
            r.rLimits64[i] = i + 1;
        }
        addIdValuePair(&r.submitExt, 1086, later);
        ZQVHeader hdr{};
        hdr.version = 34;
        const Bytes wire = encoded([&](XDR *x) { return xdr_submitReq(x, &r, &hdr); });
        for (int mode : {3, 0}) seed(t, bytes({4, mode}), wire);
    }
}

// ---- User account maps ----

// The lines and files of the account-map tests, as one line (0) and as a
// whole file (1).
void acctMapSeeds() {
    const std::string t = "acct_map";
    const char *lines[] = {
        "hostA ann",           "hostA \"John Smith\" send",
        "hostA ann recv",      "hostA +",
        "hostA \"John\"x",     "hostA \"  \"",
        "host\"A ann",         "hostA ann both",
        "  hostA\tann send x",
    };
    for (const char *l : lines) seed(t, bytes({0}), l);
    seed(t, bytes({1}), "hostA ann\nhostB bob\n");
    seed(t, bytes({1}),
         "# comment\nhostA \"John Smith\"\nhostB +\nhostC cy recv\nbad\nhostD \\\nann\n");
    seed(t, bytes({1}), std::string(70, 'h') + " " + std::string(80, 'u') + "\n");
}

// ---- ARM correlator texts ----

void armCorrelatorSeeds() {
    const std::string t = "arm_correlator";
    unsigned char block[ARM4_CORRELATOR_MAX];
    for (int i = 0; i < ARM4_CORRELATOR_MAX; ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);
    char *text = nullptr;
    if (armBase64EncodeCorrelator(block, &text) > 0) {
        seed(t, "", text);
        std::free(text);
    }
    for (const char *s : {"AQID", "", "*not base64*", "AQ==", "AQI=\n"}) seed(t, "", s);
    seed(t, "", std::string(684, 'A'));
}

// ---- Group information, load indices, queue elements, batch structs ----

void batchStructSeeds() {
    const std::string t = "batch_structs";
    groupShareEnt shares[2] = {{txt("alice"), 10}, {txt("default"), 1}};
    char *policies[1] = {txt("fairshare")};
    groupInfoRec group{txt("grp1"),
                       txt("alice bob"),
                       txt("admin"),
                       2,
                       shares,
                       1,
                       policies,
                       GRP_OPT_CU_TYPE | GRP_OPT_PRIORITY,
                       1,
                       5};
    groupInfoReply groups{1, &group};
    seedRecord(t, 0, xdr_groupInfoReply, &groups);
    seedRecord(t, 1, xdr_groupInfoRec, &group);
    seedRecord(t, 2, xdr_groupShareEnt, &shares[0]);
    networkInfo net{txt("eth0"), 1, 2, 3};
    seedRecord(t, 3, xdr_networkInfo, &net);
    namedCounterEnt counter{txt("c"), 1, 1.5f, 2, 2.5f, 3, 4, 3.5f, 4.5f};
    seedRecord(t, 4, xdr_namedCounterEnt, &counter);
    int pair = 7;
    seedRecord(t, 5, xdr_int32AsPair, &pair);
    queueCounterEnt qc{txt("q"), 1, 1.5f, 2, 2.5f, 3, 4, 3.5f, 5, 4.5f, 6, 0, 5.5f};
    seedRecord(t, 6, xdr_queueCounterEnt, &qc);
    serviceClassExtRec2 sc{1, 2, txt("sla")};
    seedRecord(t, 7, xdr_serviceClassExtRec2, &sc);
    requeueExitValue exits[2] = {{1, 2, 3}, {4, 5, 6}};
    requeueExitValues requeue{2, exits};
    seedRecord(t, 8, xdr_requeue, &requeue);
    rsvModReq rsv{};
    rsv.rsvId = txt("rsv1");
    rsv.modText = txt("-n 4");
    seedRecord(t, 9, xdr_rsvModPart, &rsv);
    seedRecord(t, 10, xdr_requeueExitValue, &exits[0]);
    rmbCluInfoFirstEnt first{txt("a"), txt("b"), 1, 2};
    seedRecord(t, 11, xdr_rmbCluInfoFirstEnt, &first);
    keyVal kv{txt("k"), txt("v")};
    rmbCluInfoSubEnt sub{txt("c"), txt("d"), 1, &kv};
    seedRecord(t, 12, xdr_rmbCluInfoSubEnt, &sub);
    rmbCluInfoEnt clu{txt("cluster2"), 1, &first, 1, &sub};
    seedRecord(t, 13, xdr_rmbCluInfoEnt, &clu);
    jobExtschInfo extsch{};
    extsch.jobId = 42;
    extsch.runRusage.mem = 1024;
    extsch.kvs = jruKVPList{1, &kv};
    seedRecord(t, 14, xdr_jobExtschInfo, &extsch);
    char *texts[2] = {txt("x"), txt("y")};
    namedListEnt listEnt{txt("n"), 2, texts, txt("t"), {1, 2, 3, 4, 5}};
    seedRecord(t, 15, xdr_namedListEnt, &listEnt);
    namedList list{1, &listEnt};
    seedRecord(t, 16, xdr_namedList, &list);
    namedListReply listReply{9, 1, &list};
    seedRecord(t, 17, xdr_namedListReply, &listReply);
    int value = 5;
    seed(t, versionByte(34) + bytes({18}), encoded([&](XDR *x) { return xdr_intRec(x, &value); }));
}

// ---- Job-keyed bodies and external-scheduler messages ----

// The records of the job-keyed tests; the choice byte is the record, with
// 0x10 for the entry whose encoder announces its further int.
void jobKeyedSeeds() {
    const std::string t = "job_keyed";
    std::int64_t id = 0;
    packJobId64(&id, 1234, 5);
    jobIdPair pair{id};
    seedRecord(t, 0, xdr_jobIdPair, &pair);
    std::int64_t ids[] = {id, 7};
    jobIdList idList{2, ids};
    seedRecord(t, 1, xdr_jobIdList, &idList);
    jobShortNameReq shortName{id, 513, {'a', 'b'}};
    seedRecord(t, 2, xdr_jobShortNameReq, &shortName);
    jobExtMsgReq msg{0x200,      id,           txt("lead"), 3, txt("desc"), 1001, 4096,
                     1700000000, txt("alice"), 8,           9};
    seedRecord(t, 3, xdr_jobExtMsgReq, &msg);
    jobExtMsgEnt ent{id, 3, txt("desc"), 1001, -1, 1700000000, 2, txt("alice"), 77};
    seedRecord(t, 0x14, xdr_jobExtMsgEnt, &ent);
    char *texts[] = {txt("a"), txt("bc")};
    int values[] = {5, -6};
    jobStrIntListReq strInt{id, 4, 2, texts, values, txt("t")};
    seedRecord(t, 5, xdr_jobStrIntListReq, &strInt);
    fourStrRec four{nullptr, 6, txt("a"), txt("bc"), txt("")};
    seedRecord(t, 6, xdr_fourStrRec, &four);
    jobStrListRec strList{id, 4, four, 2, texts, nullptr};
    seedRecord(t, 7, xdr_jobStrListRec, &strList);
    jobStrListList strLists{1, &strList};
    seedRecord(t, 8, xdr_jobStrListList, &strLists);
    intStrPair intStr{3, txt("x")};
    seedRecord(t, 9, xdr_intStrPair, &intStr);
    jobThreePairs three{id, {{1, txt("a")}, {2, nullptr}, {3, txt("bc")}}};
    seedRecord(t, 10, xdr_jobThreePairs, &three);
    jobThreePairsList threes{1, &three};
    seedRecord(t, 11, xdr_jobThreePairsList, &threes);
    jobExtschInfoReq req{2, texts};
    seedRecord(t, 12, xdr_jobExtschInfoReq, &req);
    pidInfoEnt pids[] = {{100, 1, 100, 1234}};
    std::int32_t pgids[] = {100};
    keyVal kv{txt("gpu"), txt("2")};
    jobExtschInfo info{};
    info.jobId = id;
    info.runRusage.npids = 1;
    info.runRusage.pidInfo = pids;
    info.runRusage.npgids = 1;
    info.runRusage.pgid = pgids;
    info.kvs = jruKVPList{1, &kv};
    jobExtschInfo *infos[] = {&info, &info};
    jobExtschInfoReply reply{2, infos};
    seedRecord(t, 13, xdr_jobExtschInfoReply, &reply);
}

// ---- Analytics and portal replies ----

// A C string literal's text with its escapes (\r \n \t \" \\) undone.
std::string unescape(const std::string &lit) {
    std::string out;
    for (std::size_t i = 0; i < lit.size(); ++i) {
        if (lit[i] != '\\' || i + 1 == lit.size()) {
            out += lit[i];
            continue;
        }
        const char c = lit[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

Bytes httpOk(const std::string &body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The analytics service's replies as the tests serve them: the heads the
// reader's tests try and the fixture bodies behind a 200 head, whole and in
// pieces, for both readers.  The bodies alone seed the JSON readers.
void analyticsReplySeeds() {
    std::vector<Bytes> replies;
    for (const std::string &lit : literals(src / "tests/batchlib/events/event_service_test.cpp",
                                           std::regex("HTTP/1\\.1 .*")))
        replies.push_back(unescape(lit));
    for (const auto &e : fs::directory_iterator(src / "tests/fixtures/vtg")) {
        const std::string name = e.path().filename().string();
        const std::string body = readText(e.path());
        replies.push_back(httpOk(body));
        if (e.path().extension() == ".json")
            seed("vtg_reply", bytes({name.rfind("io_", 0) == 0 ? 1 : 0}), body);
    }
    for (const char *body :
         {R"({"respEnergy":{"jobs":[]}})", R"({"respIO":{"jobs":[{"other":1}]}})",
          R"({"respIO":{"jobs":[{"job_id":"7","hvfs":[{"storage_pool":"a"},{}]},)"
          R"({"hvfs":[{"storage_pool":"b","total_write_bytes":5}]}]}})"})
        for (int reader = 0; reader < 2; ++reader) seed("vtg_reply", bytes({reader}), body);
    for (const Bytes &r : replies)
        for (int reader = 0; reader < 2; ++reader) {
            seed("http_reply", bytes({reader, 255, 255, 255, 255}), r);
            seed("http_reply", bytes({reader, 15, 2, 40, 0}), r);
        }
}

// The portal's reply forms the hand-off's tests give.
void portalReplySeeds() {
    for (const std::string &lit :
         literals(src / "tests/cmd/vqshow/portal_test.cpp", std::regex(".*(~|message|exit).*")))
        seed("portal_reply", "", unescape(lit));
}

// ---- GPU texts ----

// The texts of the GPU tests: every string literal of a test file seeds the
// readers of its kind; the usage merge gets items shaped as its tests build
// them, paired by GPU ID.
void gpuTextSeeds() {
    const std::string t = "gpu_texts";
    const std::regex any(".{2,}");
    const struct {
        const char *file;
        std::initializer_list<int> readers;
    } files[] = {
        {"tests/batchlib/gpu/gpu_alloc_compat_test.cpp", {0, 1}},
        {"tests/batchlib/gpu/gpu_alloc_str_test.cpp", {2, 5, 6}},
        {"tests/batchlib/gpu/gpu_req_test.cpp", {3}},
    };
    for (const auto &f : files)
        for (const std::string &lit : literals(src / f.file, any))
            for (int reader : f.readers) {
                const std::string text = unescape(lit);
                seed(t, bytes({reader, reader == 6 ? 0 : 1}), text);
                if (reader == 1)
                    seed(t, bytes({reader, 0}), text + std::string(1, '\0') + "h1");
            }
    auto item = [](int id, int figure, const char *freeText) {
        const std::string n = std::to_string(figure);
        std::string s = "GPU ID: " + std::to_string(id) + "#Total Execution Time: " + n +
                        " seconds!Energy Consumed: " + n + " Joules!SM Utilization(%): Avg " + n +
                        ", Max " + n + ", Min " + n + "!Memory Utilization(%): Avg " + n +
                        ", Max " + n + ", Min " + n + "!Max GPU Memory Used: " + n + " bytes";
        return freeText != nullptr ? s + "!" + freeText : s;
    };
    const std::string current = item(0, 1, nullptr) + ";" + item(1, 2, "own text");
    const std::string next = item(2, 9, "dropped") + ";;" + item(1, 3, "other text");
    for (int mode : {0, 1}) {
        seed(t, bytes({4, mode}), current + std::string(1, '\0') + next);
        seed(t, bytes({4, mode}), item(0, 1, nullptr) + std::string(1, '\0') + item(0, 5, nullptr));
    }
}

// ---- Job texts ----

// Every string literal of the job-text and small-parser tests seeds the
// readers of its file; the image reader gets the value to substitute behind
// a NUL byte.
void jobTextSeeds() {
    const std::regex any(".{1,}");
    const struct {
        const char *file;
        std::initializer_list<int> readers;
    } files[] = {
        {"tests/batchlib/client/job_text_test.cpp", {0, 1, 2, 3}},
        {"tests/batchlib/records/small_parsers_test.cpp", {4, 5, 6, 7}},
    };
    for (const auto &f : files)
        for (const std::string &lit : literals(src / f.file, any))
            for (int reader : f.readers)
                seed("job_texts", bytes({reader}),
                     unescape(lit) + (reader == 3 ? std::string(1, '\0') + "img:1.0" : ""));
}

// ---- Texts of job records that the displays parse ----

// The literals of the display tests that look like the texts each reader
// takes; the report readers get the host behind a NUL byte.
void progressTextSeeds() {
    const struct {
        const char *file;
        const char *pattern;
        int reader;
    } sources[] = {
        {"tests/cmd/vqshow/job_progress_test.cpp", ".*(Tasks|PEND|RUN|EXIT).*", 0},
        {"tests/cmd/vqshow/job_list_test.cpp", ".*(ID=|MAP|REDUCE|MSGDONE).*", 1},
        {"tests/cmd/vqshow/usage_columns_test.cpp", ".*GPU.*", 2},
        {"tests/cmd/vqshow/usage_columns_test.cpp", ".*gpus=.*", 3},
    };
    for (const auto &s : sources)
        for (const std::string &lit : literals(src / s.file, std::regex(s.pattern)))
            seed("progress_texts", bytes({s.reader}),
                 unescape(lit) + (s.reader == 3 ? std::string(1, '\0') + "hB" : ""));
}

// Performance-metric replies shaped like the formatter's tests: records named
// m<k> with totals 100 + k, one named with digits, the descriptor record and
// utilisation extensions on the later records.  At version 34 the encoder
// marks the extension flag (choice bit 6); at version 30 none travels.
void perfMetricSeeds() {
    for (int n : {12, 17}) {
        std::vector<std::string> names(n), totals(n);
        std::vector<perfMetricExt> exts(n);
        std::vector<perfMetricRec> recs(n);
        for (int k = 0; k < n; ++k) {
            names[k] = k == 3 ? "42" : k == 10 ? "57" : "m" + std::to_string(k);
            totals[k] = k == 10 ? "1024" : std::to_string(100 + k);
            exts[k] = {0.25f * (k % 4), 0.5f};
            recs[k] = {names[k].data(), 1, 2, 3, 4, totals[k].data(), k >= 14 ? &exts[k] : nullptr};
        }
        perfMetricReply reply{n, recs.data(), 60, 1000, 2000};
        for (int v : {34, 30}) {
            ZQVHeader hdr{};
            hdr.version = static_cast<std::uint8_t>(v);
            const Bytes body =
                encoded([&](XDR *x) { return xdr_perfMetricReply(x, &reply, &hdr); });
            seed("perf_metrics", bytes({(v - 1) | (hdr.reserved0 & 0x2 ? 0x40 : 0)}), body);
        }
    }
}

}  // namespace

// The random source of the check blocks' vectors: a fixed sequence in
// place of the kernel's, so the seeds do not change from run to run.
extern "C" ssize_t __wrap_getrandom(void *buf, std::size_t num, unsigned) {
    static std::uint32_t state = 0x2545f491u;
    auto *out = static_cast<unsigned char *>(buf);
    for (std::size_t i = 0; i < num; ++i) {
        state = state * 1664525u + 1013904223u;
        out[i] = static_cast<unsigned char>(state >> 24);
    }
    return static_cast<ssize_t>(num);
}

// ---- Small records ----

// One seed per record of the small-records target, numbered as its table.
void smallRecordSeeds() {
    const std::string t = "small_records";
    char *texts[] = {txt("a"), txt("bb"), txt("ccc")};
    std::int64_t ids[] = {(std::int64_t{2} << 32) | 1, 3};
    int values[] = {4, 5};
    jobIdIntPair pair{ids[0], 1, 2};
    seedRecord(t, 0, xdr_jobIdIntPair, &pair);
    jobIdElem elem{ids[1]};
    seedRecord(t, 1, xdr_jobIdElem, &elem);
    jobIdListRec idList{1, 2, 2, ids, texts[0], texts[1], texts[2], texts[0]};
    seedRecord(t, 2, xdr_jobIdListRec, &idList);
    jobIdIntList idInts{1, 2, ids, values};
    seedRecord(t, 3, xdr_jobIdIntList, &idInts);
    jobStrIntEnt e1{ids[0], texts[0], 3};
    jobPairEnt e2{ids[0], texts[1], 1, 2, 3, texts[2], 4, ids[1]};
    jobEntLists entLists{1, 1, &e1, 2, 1, &e2};
    seedRecord(t, 4, xdr_jobEntLists, &entLists);
    intStrInt isi{1, texts[0], 2};
    seedRecord(t, 5, xdr_intStrInt, &isi);
    intTwoTimes times{1, 1700000000, 1700000100};
    seedRecord(t, 6, xdr_intTwoTimes, &times);
    countedStrList counted{3, texts};
    seedRecord(t, 7, xdr_countedStrList, &counted);
    strListWithText withText{2, texts, texts[2]};
    seedRecord(t, 8, xdr_strListWithText, &withText);
    flaggedStrList flagged{2, 2, texts};
    seedRecord(t, 9, xdr_flaggedStrList, &flagged);
    namedStrList named{1, 2, texts[2], texts};
    seedRecord(t, 10, xdr_namedStrList, &named);
    strListAndPairs andPairs{1, 2, texts, texts + 1, values};
    seedRecord(t, 11, xdr_strListAndPairs, &andPairs);
    nameListEnt nameEnts[] = {{texts[0], 2, texts, 1, 2, texts[1]}};
    nameListEntList nameList{5, 1, nameEnts};
    seedRecord(t, 12, xdr_nameListEntList, &nameList);
    typedStrEnt typed[] = {{1, texts[0]}, {2, texts[1]}};
    typedStrList typedList{texts[2], 2, typed};
    seedRecord(t, 13, xdr_typedStrList, &typedList);
    intStrListRec isl{1, texts[0], 2, texts, texts[1]};
    seedRecord(t, 14, xdr_intStrListRec, &isl);
    twoStrListsRec two{1, 2, texts, texts + 1, values};
    seedRecord(t, 15, xdr_twoStrListsRec, &two);
    twoIntStrRec tis{texts[1], 1, 2};
    seedRecord(t, 16, xdr_twoIntStrRec, &tis);
    optStrRec opt{1, texts[2]};
    seedRecord(t, 17, xdr_optStrRec, &opt);
    fourIntRec four{1, 2, 3, 4};
    seedRecord(t, 18, xdr_fourIntRec, &four);
    resizeJobReq resize{(std::int64_t{5} << 32) | 7, 1, 2, 3, texts[2]};
    seedRecord(t, 19, xdr_resizeJobReq, &resize);
    rsrcUsageLeaf leaf{texts[0], {1, 2, 3, 4, 0.5f, 1.5f}};
    rsrcUsageItem item{texts[1], {5, 6, 7, 8, 2.5f, 3.5f}, 1, &leaf};
    rsrcUsageBranch group{texts[2], 2, 1, &item};
    rsrcUsageTree tree{1, 1, &group};
    seedRecord(t, 20, xdr_rsrcUsageTree, &tree);
    strIntPair pairs[] = {{texts[0], 1}, {texts[1], 2}};
    namedStrIntList lists[] = {{texts[2], 2, pairs}};
    twoStrNamedLists namedLists{texts[0], texts[1], 1, lists};
    selNamedLists sel{-1, &namedLists};
    seedRecord(t, 21, xdr_selNamedLists, &sel);
    int i1[] = {1, 2}, i2[] = {3, 4};
    double d1[] = {0.5, 1.5}, d2[] = {2.5, 3.5}, d3[] = {4.5, 5.5};
    fourStrSeriesEnt seriesEnt{texts[0], texts[1], texts[2], texts[0], 9, 2, i1, d1, d2, i2, d3};
    seriesList series{1, &seriesEnt};
    seedRecord(t, 22, xdr_seriesList, &series);
    strFloatPair floatPair{texts[0], 1.5f};
    strPair strs{texts[1], texts[2]};
    strListEnt listEnt{texts[0], texts[1], texts[2], 1,     2, 3,          2, texts,
                       0,        nullptr,  1,        texts, 1, &floatPair, 1, &strs};
    strListEntList l1{2, texts, 1, &listEnt};
    strListEntListPair listPair{&l1, &l1};
    seedRecord(t, 23, xdr_strListEntListPair, &listPair);
    fiveStrCountEnt counter{texts[0], texts[1], texts[2], texts[0], texts[1], 5,  6,  7,  1,  texts,
                            8,        1,        2,        texts,    9,        10, 11, 12, 13, 14};
    fiveStrCountList counters{1, &counter};
    seedRecord(t, 24, xdr_fiveStrCountList, &counters);
    nameFloatsEnt floats[] = {{texts[0], 1, 1.0f, 2.0f, 3.0f, 4.0f}};
    nameFloatsList floatList{1, floats};
    seedRecord(t, 25, xdr_nameFloatsList, &floatList);
    nameSetMember members[] = {{texts[0], texts[1], 2, texts}};
    nameSetEnt set{texts[2], 1, members};
    seedRecord(t, 26, xdr_nameSetEnt, &set);
    entryListSubEnt sub{1, 2, 3, 4, texts[0], texts[1], 5, texts[2], texts[0]};
    seedRecord(t, 27, xdr_entryListSubEnt, &sub);
    textIntRec textInt{};
    textInt.text1 = texts[0];
    textInt.text7 = texts[2];
    seedRecord(t, 28, xdr_textIntRec, &textInt);
    char longName[] = "a-name-of-well-over-sixty-three-characters-that-travels-in-the-long-list";
    char *names[] = {texts[0], longName, texts[1]};
    jobNameListReq jobNames{ids[0], 1, 3, names, 2, texts[2]};
    seedRecord(t, 29, xdr_jobNameListReq, &jobNames);
    fixedTextRec fixed{texts[0], texts[1], 1700000000, texts[2], texts[0],
                       texts[1], 3,        texts[2],   texts[0]};
    seedRecord(t, 30, xdr_fixedTextRec, &fixed);
    shortTextRec shortText{1, 2, 3, texts[0], 4, texts[1], texts[2]};
    seedRecord(t, 31, xdr_shortTextRec, &shortText);
    textListRec textList{1, 2, texts[1], 3, texts, texts[0], texts[2], 3, 4};
    seedRecord(t, 32, xdr_textListRec, &textList);
    jobChangeReq change{};
    change.jobId = ids[0];
    change.jobText = texts[2];
    change.numJobIds = 2;
    change.jobIds = ids;
    seedRecord(t, 33, xdr_jobChangeReq, &change);
    jobUsageHead head{1, ids[0], 2, 3, texts[0], texts[1]};
    jRusage cur{};
    jRusage max{};
    jRusageItem usageItems[1] = {};
    usageItems[0].hostName = texts[0];
    usageItems[0].mem = 5;
    usageItems[0].params.text = texts[1];
    jRusagePackUsage usage{&cur, &max, 1, usageItems, 9};
    jRusagePack pack{&head, &usage};
    seedRecord(t, 34, xdr_jRusagePack, &pack);
    jobTextReq textReq{&head, texts[2]};
    seedRecord(t, 35, xdr_jobTextReq, &textReq);
    twoTextTwoIntRec twoText{texts[0], texts[1], 1, 2};
    seedRecord(t, 36, xdr_twoTextTwoIntRec, &twoText);
    intTextRec intText{1, texts[0]};
    seedRecord(t, 37, xdr_intTextRec, &intText);
    intNameTextRec nameText{1, texts[1], texts[2]};
    seedRecord(t, 38, xdr_intNameTextRec, &nameText);
    intTextListRec textListRec2{1, 3, texts, texts[0]};
    seedRecord(t, 39, xdr_intTextListRec, &textListRec2);
}

// ---- Guaranteed pools, service classes and the process-storage replies ----

// Seeds of one pool or service-class message at each peer version, written
// with the consumers' key/value lists; the choice byte carries the flags the
// writer left in the header.
void seedPoolMessage(int what, const std::function<bool_t(XDR *, ZQVHeader *)> &write) {
    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        hdr.reserved0 = GUAR_POOL_HDR_KVS;
        const std::string body = encoded([&](XDR *x) { return write(x, &hdr); });
        const int flags = 0x20 | ((hdr.reserved0 & GUAR_POOL_HDR_SUMMARY) ? 0x10 : 0) |
                          (hdr.reserved1 != 0 ? 0x40 : 0);
        seed("pool_records", versionByte(v) + bytes({what | flags}), body);
    }
}

template <class T>
void seedPoolRecord(int what, bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec) {
    seedPoolMessage(what, [&](XDR *x, ZQVHeader *h) { return proc(x, rec, h); });
}

// The sample messages of the codec tests, one seed per record at each peer
// version.
void poolRecordSeeds() {
    SamplePool s;
    char *names[] = {s.a, s.b};
    guarPoolInfoReq req{2, names, s.t};
    seedPoolRecord(0, xdr_guarPoolInfoReq, &req);
    guarPoolInfoReply reply{1, &s.pool};
    seedPoolRecord(1, xdr_guarPoolInfoReply, &reply);
    seedPoolRecord(2, xdr_guarPoolEnt, &s.pool);
    seedPoolRecord(3, xdr_guarConsumer, &s.con);
    seedPoolRecord(4, xdr_guarPoolRsrcEnt, &s.rsrc);
    serviceClassGoal goals[] = {{3}, {1}};
    serviceClassEnt ent{};
    ent.name = s.sc1;
    ent.numGoals = 2;
    ent.goals = goals;
    seedPoolRecord(5, xdr_serviceClassEnt, &ent);
    unsigned poolStart = 0;
    seedPoolMessage(
        6, [&](XDR *x, ZQVHeader *h) { return putSampleServiceClassReply(x, h, &poolStart); });
    seedPoolMessage(7, putSampleServiceClassExt);
    seedPoolMessage(8, [](XDR *x, ZQVHeader *h) { return putSampleFourTextReply(x, h->version); });
    seedPoolMessage(9,
                    [&](XDR *x, ZQVHeader *h) { return putSamplePoolEntReply(x, h, &poolStart); });
}
namespace {

// ---- Queue information ----

// The queue target's seeds: an entry as each peer version sends it, a reply
// of two such entries, and the keyword/value list; the third byte is the
// header's reserved0.
void queueInfoSeeds() {
    const std::string t = "queue_info";
    const std::pair<int, int> peers[] = {{34, 0}, {34, 0x81}, {30, 0}, {24, 0}, {23, 2},
                                         {23, 0}, {20, 0},    {13, 0}, {6, 0},  {4, 0}};
    for (const auto &[v, flags] : peers) {
        QueueSample a, b;
        std::strcpy(b.name, "second");
        b.e.queueAttributes3 |= QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64;
        QueueWireOpts o = queueOpts(v, static_cast<unsigned>(flags));
        const std::vector<unsigned char> one = queueEntWire(a.e, o);
        const std::vector<unsigned char> two = queueEntWire(b.e, o);
        seed(t, versionByte(v) + bytes({0, flags}), Bytes(one.begin(), one.end()));
        Wire reply;
        reply.i(2).i(0).i(2);
        for (const auto *ent : {&one, &two})
            reply.w(static_cast<std::uint32_t>(ent->size() + 4)).bytes(*ent);
        seed(t, versionByte(v) + bytes({1, flags}), Bytes(reply.get().begin(), reply.get().end()));
    }
    QueueSample s;
    ZQVHeader hdr{};
    hdr.version = 34;
    Bytes list = encoded([&](XDR *x) { return xdr_postZQV80_queueInfoEnt(x, &s.e, &hdr); });
    // The list's text is the time it was made (after its count and the
    // text's length): a fixed one keeps the seed the same from run to run.
    const std::string made = "Thu Jan  1 00:00:00 1970\n";
    if (list.size() >= 8 + made.size())
        list.replace(8, made.size(), made);
    seed(t, versionByte(34) + bytes({2, 0}), list);
}

// ---- Resource-limit records ----

// The limit records of the codec tests at each peer version; the usage
// lists as answered to a current peer (with their further integer), the
// table also with its rows' extra information.
void limitRecordSeeds() {
    const std::string t = "limit_records";
    const ZQVHeader savedPeer = replyPeerHeader;
    replyPeerHeader.version = 34;
    char *names[] = {txt("a"), txt("bc")};
    Limit_RsrcInfo items[3] = {{txt("cpu"), 1, LIMIT_RSRC_STRING, {}},
                               {txt("mem"), 2, LIMIT_RSRC_FLOAT, {}},
                               {txt("ok"), 3, LIMIT_RSRC_BOOLEAN, {}}};
    items[0].value.sval = txt("abc");
    items[1].value.fval = 1.5f;
    items[2].value.bval = TRUE;
    seedRecord(t, 0, xdr_Limit_RsrcInfo, &items[0]);
    Limit_RL_ResourceSet set{3, items};
    seedRecord(t, 1, xdr_Limit_RL_ResourceSet, &set);
    Limit_RL_ResourceSet noItems{0, nullptr};
    Limit_RL_RsrcUsageItem named[2] = {{txt("q1"), &set}, {txt("q2"), &noItems}};
    seedRecord(t, 2, xdr_Limit_RL_RsrcUsageItem, &named[0]);
    Limit_RL_RsrcUsage usage{2, named, 7};
    seedRecord(t, 3, xdr_Limit_RL_RsrcUsage, &usage);
    Limit_RL_RsrcUsage_GB global{2, named};
    seedRecord(t, 4, xdr_Limit_RL_RsrcUsage_GB, &global);
    Limit_RL_NameList row0[1] = {{2, names, txt("c0")}};
    Limit_RL_NameList row1[1] = {{0, nullptr, txt("c1")}};
    Limit_RL_NameList *cells[2] = {row0, row1};
    seedRecord(t, 5, xdr_Limit_RL_NameList, &row0[0]);
    float nums0[2] = {1.5f, 2.5f}, nums1[2] = {-1.0f, 0.0f};
    float *numbers[2] = {nums0, nums1};
    keyVal kv{txt("k"), txt("v")};
    Limit_ExtraInfo extra[2] = {{1, &kv}, {0, nullptr}};
    Limit_RL_Reference table{2, 1, 2, names, names, cells, numbers, names, names, extra};
    seedRecord(t, 6, xdr_Limit_RL_Reference, &table);
    for (int v : versions) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        hdr.reserved0 = LIMIT_HDR_EXTRA_INFO;
        seed(t, versionByte(v) + bytes({0x16}),
             encoded([&](XDR *x) { return xdr_Limit_RL_Reference(x, &table, &hdr); }));
    }
    groupShareEnt share{txt("u1"), 3};
    groupInfoRec group{txt("g1"), txt("h1 h2"), txt("admin"), 1, &share, 1, names, 0, 0, 0};
    auto reply = std::make_unique<limitInfoReply>();
    reply->value = 5;
    reply->reference = table;
    reply->usage = usage;
    reply->groups1 = groupInfoReply{1, &group};
    resourceEntry res{"mem", "Memory", RES_NUMERIC, 1, 0, 15};
    reply->sharedInfo.nRes = 1;
    reply->sharedInfo.resTable = &res;
    reply->sharedInfo.nTypes = 1;
    std::strcpy(reply->sharedInfo.hostTypes[0], "LINUX");
    reply->sharedInfo.nModels = 1;
    std::strcpy(reply->sharedInfo.hostModels[0], "X86");
    std::strcpy(reply->sharedInfo.hostArchs[0], "x86_64");
    reply->sharedInfo.cpuFactor[0] = 2.5f;
    seedRecord(t, 7, xdr_limitInfoReply, reply.get());
    auto replyGB = std::make_unique<limitInfoReplyGB>();
    replyGB->value = 6;
    replyGB->reference = table;
    replyGB->usage = global;
    replyGB->groups2 = reply->groups1;
    std::memcpy(&replyGB->sharedInfo, &reply->sharedInfo, sizeof reply->sharedInfo);
    seedRecord(t, 8, xdr_limitInfoReplyGB, replyGB.get());
    limitInfoReplyGB *infos[2] = {replyGB.get(), replyGB.get()};
    limitInfoGBList gbList{2, names, infos};
    seedRecord(t, 9, xdr_limitInfoGBList, &gbList);
    Limit_RL_RsrcUsage lists[2] = {usage, {0, nullptr, 3}};
    Limit_RL_RefUsages refUsages{table, usage, 2, names, lists};
    seedRecord(t, 10, xdr_Limit_RL_RefUsages, &refUsages);
    replyPeerHeader = savedPeer;
}

// What a remote-execution daemon sends, as the message layer's tests have
// it: an acknowledgement of code 9, a two-int reply to the waiter of code 5,
// task data for task 7 (flag in reserved1, or in reserved0), its end of
// data, a task message for a task without a queue, and a body above the cap.
void vxdReplySeeds() {
    const Bytes ack = unhex("00 00 00 09  22 00 00 00  00 00 00 00  00 00 00 00");
    const Bytes pair = unhex(
        "00 00 00 05  22 00 00 00  00 00 00 08  00 00 00 00"
        "00 00 00 01  00 00 10 92");
    const Bytes data = unhex("00 0b 00 07  22 00 00 00  00 00 00 03  00 00 00 00  6f 75 74 00");
    const Bytes flagged = unhex("00 0b 00 07  22 00 00 00  00 00 00 02  40 00 00 00  6f 6b");
    const Bytes eof = unhex("00 0b 00 07  22 00 ff ff  00 00 00 00  00 00 00 00");
    const Bytes plain = unhex("00 0b 00 08  22 00 00 00  00 00 00 04  00 00 00 00  61 62 63 64");
    const Bytes huge = unhex("00 00 00 05  22 00 00 00  20 00 00 01  00 00 00 00");
    for (int reader = 0; reader < 3; ++reader) {
        seed("vxd_reply", bytes({reader, 255, 255}), ack);
        seed("vxd_reply", bytes({reader, 3, 5}), pair + data + ack);
        seed("vxd_reply", bytes({reader, 255, 255}), data + flagged + eof + ack);
        seed("vxd_reply", bytes({reader, 0, 1}), plain + pair + eof + ack);
        seed("vxd_reply", bytes({reader, 255, 255}), huge);
    }
}

}  // namespace

namespace {

// ---- Remote-execution records ----

// The request bodies and records of the remote-execution tests, behind the
// version byte and the record's choice byte (the order of the target's
// table); the usage reply at versions 33 and 34, with and without its
// key/value part.
void vxdRecordSeeds() {
    const std::string t = "vxd_records";
    char check[] = "ok";
    vxdConnectReq conn{};
    conn.eexec = countedBytes{2, check};
    conn.options = 6;
    seedRecord(t, 0, xdr_vxdConnectReq, &conn);
    char *argv[] = {txt("ls"), txt("-l"), nullptr};
    vxdTaskReq task{};
    task.port = 0x3412;
    task.rtaskId = 7;
    task.umask = 022;
    task.options = 0x10;
    std::strcpy(task.cwd, "/tmp");
    task.argc = 2;
    task.argv = argv;
    vxdAllUnlimited(&task);
    task.rlimits[0] = vxdRlimit64{0x100000002ull, 5};
    seedRecord(t, 1, xdr_vxdTaskReq, &task);
    char *entries[] = {txt("PATH=/bin"), txt("DISPLAY=far:1")};
    vxdEnv env{2, entries};
    seedRecord(t, 2, xdr_vxdEnv, &env);
    // The terminal record as a daemon reads it: the mode part, then the sizes.
    auto be32 = [](std::uint32_t v) {
        return bytes({static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xff),
                      static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)});
    };
    Bytes term;
    for (std::uint32_t w : {0x101u, 0x8u, 0x1u, 0xAu, 1u}) term += be32(w);
    for (int i = 1; i <= 18; ++i) term += be32(static_cast<std::uint32_t>(i));
    for (std::uint32_t w : {50u, 132u, 0u, 0u}) term += be32(w);
    seed(t, versionByte(34) + bytes({3}), term);
    vxdSigReq sig{42, 1, 9};
    seedRecord(t, 4, xdr_vxdSigReq, &sig);
    vxdDir dir{txt("/home/u")};
    seedRecord(t, 5, xdr_vxdDir, &dir);
    vxdIntPair pair{5, -1};
    seedRecord(t, 6, xdr_vxdIntPair, &pair);
    vxdUsageReq usageReq{8, 2, 3};
    seedRecord(t, 7, xdr_vxdUsageReq, &usageReq);
    char *text = txt("hello");
    seedRecord(
        t, 8, +[](XDR *x, char **s, ZQVHeader *h) { return xdr_vxdString(x, s, h); }, &text);
    pidInfoEnt pids[1] = {{10, 1, 10, 0}};
    std::int32_t pgids[1] = {10};
    keyVal kv[1] = {{txt("key"), txt("val")}};
    jRusage ru{};
    ru.mem = 100;
    ru.swap = 200;
    ru.npids = 1;
    ru.pidInfo = pids;
    ru.npgids = 1;
    ru.pgid = pgids;
    ru.numKVP = 1;
    ru.kvps = kv;
    for (int v : {33, 34}) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        seed(t, versionByte(v) + bytes({9}), encoded([&](XDR *x) {
                 return xdr_jRusage2(x, &ru, &hdr) && (v < 34 || xdr_jruKVP(x, &ru, &hdr));
             }));
    }
    vxdTriple triples[2] = {{{1, 2, 3}}, {{4, 5, 6}}};
    vxdTripleList tl{2, triples};
    seedRecord(t, 10, xdr_vxdTripleList, &tl);
    std::int32_t first[2] = {1, 2}, second[2] = {11, 12};
    vxdNamedIdLists named{txt("grp"), 5, txt("txt"), 2, first, second, 1000, {7, 8, 9}};
    seedRecord(t, 11, xdr_vxdNamedIdLists, &named);
    vxdUsageEnt ent{3, 1, ru};
    vxdUsageList ul{1, &ent};
    setVxdUsageKVPHook_(xdr_jruKVP);
    seedRecord(t, 12, xdr_vxdUsageList, &ul);
    vxdPair pairs[2] = {{{7, 8}}, {{9, 10}}};
    vxdPairList pl{2, pairs};
    seedRecord(t, 13, xdr_vxdPairList, &pl);
    vxdTimedRec timed{{10, 11, 12, 13, 14, 15}, 77, txt("a"), txt("bc")};
    seedRecord(t, 14, xdr_vxdTimedRec, &timed);
    vxdFamilyRec fam{{1, 2, 3}};
    seedRecord(t, 15, xdr_vxdFamilyRec, &fam);
    vxdKeyVal kvs[2] = {{txt("abc"), txt("defgh")}, {txt("k"), nullptr}};
    vxdKeyValRec kvRec{{1, 2, 3}, 2, kvs};
    seedRecord(t, 16, xdr_vxdKeyValRec, &kvRec);
    vxdKeyValList kvList{2, kvs};
    seedRecord(t, 17, xdr_vxdKeyValList, &kvList);
    vxdRusageRec usage{};
    usage.kind = 1;
    usage.value = 9;
    usage.ru.ru_utime.tv_sec = 3;
    usage.ru.ru_maxrss = 1000;
    seedRecord(t, 18, xdr_vxdRusageRec, &usage);
}

}  // namespace

// ---- Configuration check values ----

// The string literals of the configuration-check tests seed the parsers of
// their file: the first byte picks the parser, the second its caller kind,
// mode, value or load index; the compute-unit parser gets an EXCLUSIVE
// value, the path checks an ENV_VARS value, behind a NUL byte.
void confCheckSeeds() {
    const std::string t = "conf_checks";
    const std::regex any(".{1,}");
    const struct {
        const char *file;
        int parser;
        std::initializer_list<int> args;
    } files[] = {
        {"tests/batchlib/conf/exit_values_test.cpp", 0, {0, 2 | 8}},
        {"tests/batchlib/conf/exit_values_test.cpp", 1, {1}},
        {"tests/batchlib/conf/exit_ranges_test.cpp", 2, {55}},
        {"tests/batchlib/conf/compute_units_test.cpp", 3, {0}},
        {"tests/batchlib/conf/load_thresholds_test.cpp", 4, {3, 10}},
        {"tests/batchlib/conf/host_patterns_test.cpp", 5, {1}},
        {"tests/batchlib/conf/path_checks_test.cpp", 6, {0}},
    };
    for (const auto &f : files)
        for (const std::string &lit : literals(src / f.file, any))
            for (int arg : f.args) {
                const std::string text = unescape(lit);
                const std::string behind = f.parser == 3   ? "CU[rack]"
                                           : f.parser == 6 ? "\"A='x',TEMP='t'\""
                                                           : "";
                seed(t, bytes({f.parser, arg}),
                     behind.empty() ? text : text + std::string(1, '\0') + behind);
            }
}

// The word lists, member lists and option texts of the reader's table
// tests: the first byte picks the operation, the second the host flag or
// hooks; word and group operations get a second text behind a NUL byte.
void confWordSeeds() {
    const std::string t = "conf_words";
    const std::regex any(".{1,}");
    for (const std::string &lit : literals(src / "tests/batchlib/conf/reader_tables_test.cpp", any))
        seed(t, bytes({0, 0}), unescape(lit) + std::string(1, '\0') + "~b");
    const std::string groups = "A h1 B\nB h2 allremote\nC h3\nloop1 h4 loop2\nloop2 loop1 h5";
    for (const std::string &lit : literals(src / "tests/batchlib/conf/member_words_test.cpp", any))
        seed(t, bytes({1, 0}), groups + std::string(1, '\0') + unescape(lit));
    for (const std::string &lit :
         literals(src / "tests/batchlib/conf/hosts_accessors_test.cpp", any))
        seed(t, bytes({2, 0}), unescape(lit));
    for (const char *pattern : {"n[1,3]x", "h*", "host[01-10]", "a[1-3,7]b.c"})
        seed(t, bytes({3, 3}), std::string(pattern) + std::string(1, '\0') + "n3x");
}

// The member values of the compute-unit tests over a few host groups and
// units: the first byte the unit's level, the second the pattern hooks.
void cuMemberSeeds() {
    const std::string t = "cu_members";
    const std::string groups =
        "hg1 host1 host2\nhgAll all\nhgRemote h8 allremote\n@enc1 host3\n@enc2 h9\n"
        "cycA host2 cycB\ncycB host3 cycA";
    for (const char *value : {"host[1-4] ~host3", "host[2-4] ~host3 hg1", "host[4-5] all", "~*",
                              "*", "host[a-b]", "enc[1-9]", "host[2-5] ~host[4-5]", "hg1 ~host2",
                              "cycA ~host3", "enc* ~enc2", "hgRemote all@c1"})
        for (int level = 0; level < 3; level++)
            seed(t, bytes({level, 1}), groups + std::string(1, '\0') + value);
}

// ---- Parameters keyword values ----

// The value parsers' seeds are the short string literals of their tests,
// each with the choice byte of the parser its test suite exercises; the
// keyword seeds are the "KEY = value" lines of the keyword tests, with the
// keyword's index in the two choice bytes after the handlers' choice.
void paramValueSeeds() {
    const std::string t = "param_values";
    const std::map<std::string, int> suites = {
        {"ParsePlanValue", 0},
        {"ParseTimeLimit", 1},
        {"ParseKillJobsOverRunlimit", 2},
        {"ParseRemoveHungJobsFor", 3},
        {"SetRelaxJobDispatchOrder", 4},
        {"CheckPerClusSlotFactor", 5},
        {"CheckEventTypes", 6},
        {"UnitSuffixes", 7},
        {"ParsePreCmdExclExitValues", 8},
        {"CheckRequeueSetupQhxApiError", 9},
    };
    const std::string parsers = readText(src / "tests/batchlib/conf/param_parsers_test.cpp");
    static const std::regex lit("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
    static const std::regex suite("\nTEST\\((\\w+), ");
    std::vector<std::pair<std::size_t, int>> starts;
    for (auto it = std::sregex_iterator(parsers.begin(), parsers.end(), suite);
         it != std::sregex_iterator(); ++it) {
        const auto found = suites.find((*it)[1]);
        starts.emplace_back(it->position(), found == suites.end() ? -1 : found->second);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i].second < 0)
            continue;
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1].first : parsers.size();
        const std::string body = parsers.substr(starts[i].first, end - starts[i].first);
        for (auto it = std::sregex_iterator(body.begin(), body.end(), lit);
             it != std::sregex_iterator(); ++it) {
            const std::string text = unescape((*it)[1]);
            if (text.size() > 100 || text.find("File ") != std::string::npos)
                continue;
            seed(t, bytes({starts[i].second, 1}), text);
        }
    }
    const std::regex line("([A-Z_0-9]+) = (.+)");
    for (const std::string &lit :
         literals(src / "tests/batchlib/conf/param_texts_lists_test.cpp", line)) {
        const std::string text = unescape(lit);
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        for (int index = 0; index < PK_COUNT; ++index) {
            if (m[1] != kParamKeyNames[index])
                continue;
            seed(t, bytes({10, index & 0xff, (index >> 8) | 0x80}), m[2].str());
            break;
        }
    }
}

// The value texts of the value-text tests, each given to every parser.
void confValueSeeds() {
    const std::regex any(".{1,}");
    for (const std::string &lit : literals(src / "tests/batchlib/conf/value_texts_test.cpp", any))
        for (int parser : {0, 1, 2}) seed("conf_values", bytes({parser}), unescape(lit));
}

// ---- Batch configuration files ----

// The file texts of the configuration readers' tests, each read by every
// reader, with and without options, name indexes and the compile hook.
void batchConfFileSeeds() {
    const std::regex file(".*(Begin|begin|BEGIN).*");
    for (const std::string &lit : literals(src / "tests/batchlib/conf/file_readers_test.cpp", file))
        for (int what : {0, 1, 2, 3, 3 | 0x4 | 0x10 | 0x20, 2 | 0x4 | 0x8, 3 | 0x10 | 0x40})
            seed("batch_conf_files", bytes({what, 0}), unescape(lit));
    // The section bodies of the User and Host section tests, in their
    // sections, read with and without options and the group options.
    const std::regex body(".*(USER_NAME|HOST_NAME).*");
    const std::pair<const char *, const char *> sectionTests[] = {
        {"user_section_test.cpp", "User"}, {"host_section_test.cpp", "Host"}};
    for (const auto &[test, section] : sectionTests)
        for (const std::string &lit : literals(src / "tests/batchlib/conf" / test, body))
            for (int what : {1, 2, 1 | 0x4, 2 | 0x4, 1 | 0x4 | 0x80, 2 | 0x4 | 0x10})
                seed("batch_conf_files", bytes({what, 0}),
                     std::string("Begin ") + section + "\n" + unescape(lit) + "End " + section +
                         "\n");
}

// The included files of the include tests, each behind an #include of a
// shared file.
void sharedIncludeSeeds() {
    for (const std::string &lit :
         literals(src / "tests/baselib/conf/shared_include_test.cpp", std::regex(".*Begin .*")))
        seed("conf_files", bytes({2}), std::string("#include \"@INC@\"\n") + '\0' + unescape(lit));
}

// The four files in a daemon's order, each reader left what the one before
// it read: the test cluster's users, hosts and queues files (the hosts also
// under the fuzz cluster's host names, so that the checked reads keep
// them) after a parameters file of the whole-file tests; the conditional
// users file with its condition false and true.
void daemonOrderSeeds() {
    const fs::path dir = src / "tests/fixtures/liveconf";
    const std::string params =
        "Begin Parameters\nCOMPUTE_UNIT_TYPES = enclosure rack\nEnd Parameters\n";
    std::string hosts = readText(dir / "zjq.hosts");
    std::string renamed = hosts;
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"hosta", "host1"},
                                   {"hostb", "host2"},
                                   {"hostc", "host2"}})
        for (std::size_t at; (at = renamed.find(from)) != std::string::npos;)
            renamed.replace(at, from.size(), to);
    const std::string queues = readText(dir / "zjq.queues");
    for (const char *users : {"zjq.users", "zjq.users.cond"})
        for (const std::string &h : {hosts, renamed})
            for (int what : {3, 3 | 0x4, 3 | 0x4 | 0x10})
                for (int mask : {0, 0xff})
                    seed("batch_conf_files", bytes({what, mask}),
                         params + '\0' + readText(dir / users) + '\0' + h + '\0' + queues);
}

// ---- Parameters keywords with a handling of their own ----

// Sections of the keyword handlers' tests: the switch byte, the memory hooks'
// answer, then each keyword's position in the target's list and its value
// behind it, ended by a NUL byte.
void paramOwnSeeds() {
    const struct {
        int switches;
        int hookAnswer;
        std::vector<std::pair<int, std::string>> values;
    } sections[] = {
        {0,
         0,
         {{1, "5s"},
          {3, "GROUP_MAX busy mini_job OPTIMAL_MINI_JOB"},
          {4, "2 r15s ut mem"},
          {11, "5 30"},
          {12, "50%"},
          {14, "7:5"}}},
        {0,
         0,
         {{6, "10/60"},
          {9, "100"},
          {13, "100%"},
          {16, "1,2;3 4"},
          {18, "100"},
          {24, "JOBEXIT_NONZQV JOBEXIT"},
          {31, "HIGH_QUEUE_PRIORITY"},
          {11, "500ms"}}},
        {0xC0 | 4 | 8 | 16,
         -4,
         {{33, "256"}, {34, "3000"}, {42, "1 2 2"}, {41, "'a' \"b\""}, {32, "\"FULL\""}}},
        {0x8, -7, {{34, "3000"}, {42, "1 x"}}},
        {3,
         0,
         {{9, "5000000"},
          {25, "/g"},
          {29, "y"},
          {35, "2"},
          {36, "queue cluster"},
          {38, "30"},
          {28, "10"}}},
        {32, 0, {{17, "/tmp/stream"}, {5, "/var/spool"}, {7, "/tmp"}, {27, "/tmp/none"}}},
        {0,
         0,
         {{8, "y"},
          {10, "n"},
          {37, "n"},
          {19, "maybe"},
          {20, "sla1"},
          {22, "yes"},
          {21, "719"},
          {23, "1.5"},
          {30, "0.5"},
          {40, "2"},
          {26, "-5"},
          {0, "proj"},
          {2, "2.5"},
          {15, "high 1"},
          {39, "0,3"}}},
        {0, 0, {{1, "5"}, {14, "25:00"}, {18, "100"}}},
        {0, 0, {{20, "a/b"}, {22, "y"}}},
    };
    for (const auto &section : sections) {
        std::string payload;
        for (const auto &[key, value] : section.values) {
            payload += static_cast<char>(key);
            payload += value;
            payload += '\0';
        }
        seed("param_own", bytes({section.switches, section.hookAnswer}), payload);
    }
}

// The option strings of the external scheduler check tests: those of the
// front end's tests for the front end and the quote and bracket calls
// (choice bytes 0 and 7), each integration's for its checker (1-5); the
// section lookup with each integration's name (6); the script option merge
// over a few argument vectors (8).
void extschedSeeds() {
    const std::string t = "extsched";
    const std::regex option(".*[\\[=].*");
    const struct {
        const char *file;
        std::initializer_list<int> calls;
    } files[] = {
        {"check", {0, 7}}, {"cpuset", {1}}, {"rms", {2}}, {"pset", {3, 5}}, {"slurm", {4}},
    };
    for (const auto &f : files) {
        const fs::path test =
            src / "tests/batchlib/conf" / ("extsched_" + std::string(f.file) + "_test.cpp");
        for (const std::string &lit : literals(test, option))
            for (int what : f.calls) seed(t, bytes({what, 0}), unescape(lit));
    }
    for (const char *name : {"CPUSET", "RMS", "PSET", "SLURM", "X1", "CRAYLINUX"})
        seed(t, bytes({6, 0}),
             "SLURM[nodes=2];" + std::string(name) + "[a=1]" + std::string(1, '\0') + name);
    const std::string nul(1, '\0');
    for (const std::string &args :
         {"-extschedFOO" + nul + "file", "-ext" + nul + "SLURM[nodes=2]" + nul + "file",
          "-ext" + nul + "-x" + nul + "file"})
        for (int arg : {0, 1}) seed(t, bytes({8, arg}), args);
}

// ---- Reservations, live reconfiguration and affinity allocation ----

// The records of the reservation, live-reconfiguration and affinity tests at
// each peer version; the choice byte also sets both flag bits, which the
// version-34 encodes announce.
void rsvRecordSeeds() {
    const std::string t = "rsv_records";
    const int flags = 0x30;
    char *hosts[] = {txt("hA"), txt("node[1-4]")};
    PKVP pair{0, txt("queues"), txt("q1 q2"), nullptr};
    PKVPs params{1, txt("Mon Dec 14 10:00:00 2026\n"), &pair};
    rsvAddReq add{
        0x80004,        nullptr, {4, 4},      2,         hosts,       txt("select[mem>1]"),
        txt("1:0-2:0"), nullptr, txt("desc"), txt("r1"), txt("slot"), &params};
    seedRecord(t, flags | 0, xdr_rsvAddReq, &add);
    rsvDelOptions opts{1};
    rsvDelReq del{txt("alice#3"), &opts};
    seedRecord(t, flags | 1, xdr_rsvDelReq, &del);
    rsvModReq mod{txt("alice#3"), add, txt("")};
    seedRecord(t, flags | 2, xdr_rsvModReq, &mod);
    int shift = 30;
    rsvExecEvent events[] = {{1, 1, &shift}, {2, 0, nullptr}};
    rsvExecCmd cmd{txt("/bin/cmd"), 2, events};
    rsvExecCmd *cmdPtr = &cmd;
    seedRecord(t, 3, xdr_rsvExecCmd, &cmdPtr);
    rsvAllocEnt alloc[] = {{txt("hA"), 8, 4, 2, 1, 1}, {txt("lost_and_found"), 0, 0, 1, 0, 0}};
    seedRecord(t, 4, xdr_rsvAllocEnt, &alloc[0]);
    std::int64_t ids[] = {(std::int64_t{3} << 32) | 101, 102};
    int status[] = {4, 1};
    char *disabled[] = {txt("2026:12:24-2026:12:26"), nullptr};
    rsvInfoEnt ent{0x9,
                   txt("alice#3"),
                   txt("alice:bob"),
                   2,
                   alloc,
                   txt("1:0-2:0"),
                   2,
                   ids,
                   status,
                   disabled,
                   txt("desc"),
                   4,
                   txt("ni"),
                   txt("rn"),
                   txt("Slot"),
                   &params};
    seedRecord(t, flags | 5, xdr_rsvInfoEnt, &ent);
    rsvInfoEnt ents[] = {ent, ent};
    rsvInfoReply reply{2, ents};
    seedRecord(t, flags | 6, xdr_rsvInfoReply, &reply);
    rsvPolicyInfoEnt policies[] = {{{txt("p1"), txt("a"), txt("bc"), txt("")}},
                                   {{txt("p2"), txt(""), txt("d"), txt("ef")}}};
    seedRecord(t, 7, xdr_rsvPolicyInfoEnt, &policies[0]);
    rsvNameInfoReply named{1, 2, policies};
    seedRecord(t, 8, xdr_rsvNameInfoReply, &named);
    intTimePair pairs[] = {{1, 1700000000}, {2, 1700000600}};
    seedRecord(t, 9, xdr_intTimePair, &pairs[0]);
    namedTimelineEnt tl{txt("hA"), {1, 2, 3, 4, 5, 6, 7, 8}, 2, pairs, 9};
    seedRecord(t, 10, xdr_namedTimelineEnt, &tl);
    timelineRsvReply timeline{1700000000, 1, &tl, 1, &ent};
    seedRecord(t, flags | 11, xdr_timelineRsvReply, &timeline);
    liveConfReq changes[] = {{1, 5, txt("normal"), txt("PRIORITY=3"), nullptr, 7},
                             {2, 1, txt("alice"), txt("MAX_JOBS=2;"), txt("why"), 8}};
    seedRecord(t, 12, xdr_liveConfReq, &changes[0]);
    liveConfReqList list{2, changes};
    seedRecord(t, 13, xdr_liveConfReqList, &list);
    std::uint16_t puIds[] = {3, 4};
    affinityAlloc4PU pu{2, puIds};
    affinityAlloc4SubtaskData sub{4, 1, &pu, 1, 0};
    affinityAlloc4TaskData task{0, 0, nullptr, 1, &sub};
    affinityAlloc4HostData affHosts[] = {{txt("hA"), 0, 512.0f, 1, &task},
                                         {txt("hB"), 0, 0, 0, nullptr}};
    affinityAlloc4ResreqData affinity{3, 1, 2, affHosts};
    seedRecord(t, 14, xdr_affinityAlloc4ResreqData, &affinity);
}

// ---- Queues file ----

// The queues files of the queue reader's tests: whole files where a test
// writes one, and each keyword setting in a queue section of its own, read
// with each options byte.
void queuesFileSeeds() {
    const std::regex file(".*(Begin|End) Queue.*");
    const std::regex setting("[A-Z_0-9]+ = .*");
    const char *tests[] = {"queues_file_test.cpp", "queue_keywords_first_test.cpp",
                           "queue_limits_test.cpp", "queue_cluster_read_test.cpp"};
    for (const char *t : tests) {
        const fs::path path = src / "tests/batchlib/conf" / t;
        for (const std::string &lit : literals(path, file))
            for (int what : {0, 1, 2, 1 | 0x8}) seed("queues_file", bytes({what}), unescape(lit));
        for (const std::string &lit : literals(path, setting)) {
            std::string text = unescape(lit);
            if (text.back() != '\n')
                text += '\n';
            for (int what : {0, 1 | 0x4, 2})
                seed("queues_file", bytes({what}),
                     "Begin Queue\nQUEUE_NAME = q\n" + text + "End Queue\n");
        }
    }
}

// ---- Queue and partition member lists, HostPartition sections ----

// The lists of the member-list tests, each checked as every kind with the
// checks on (partition lists after an earlier partition).
void groupListSeeds() {
    const std::regex list("[-~+!a-zA-Z0-9 ]{1,100}");
    for (const std::string &lit : literals(src / "tests/batchlib/conf/group_lists_test.cpp", list))
        for (int kind : {0, 1, 2})
            seed("group_lists", bytes({kind, 1, kind == 2 ? 1 : 0}), unescape(lit));
}

// The settings of the HostPartition tests, each as a section of a hosts
// file, read with and without options and name indexes.
void hostPartitionFileSeeds() {
    const std::regex settings(".*HPART_NAME.*");
    for (const std::string &lit :
         literals(src / "tests/batchlib/conf/host_partition_test.cpp", settings))
        for (int what : {2, 2 | 0x4 | 0x10})
            seed("batch_conf_files", bytes({what, 0}),
                 "Begin HostPartition\n" + unescape(lit) + "End HostPartition\n");
}

// ---- Queue section values ----

// The short string literals of the queue value tests (messages left out),
// each once to every routine of queue_values its test file exercises, with
// the option byte 1 (file name given, the send flag set).
void queueValueSeeds() {
    const std::regex shortText("[^%]{1,80}");
    const struct {
        const char *file;
        std::vector<int> routines;
    } files[] = {
        {"tests/batchlib/conf/queue_job_controls_test.cpp", {0, 1, 2, 3}},
        {"tests/batchlib/conf/queue_lists_test.cpp", {4, 5}},
        {"tests/batchlib/conf/queue_preemption_test.cpp", {6}},
    };
    for (const auto &f : files) {
        std::set<std::string> seen;
        for (const std::string &lit : literals(src / f.file, shortText)) {
            if (lit.find("File ") != std::string::npos || lit.find(": ") != std::string::npos ||
                !seen.insert(lit).second)
                continue;
            for (int routine : f.routines) seed("queue_values", bytes({routine, 1}), unescape(lit));
        }
    }
}

// ---- Group sections ----

// Users and hosts files with group sections: the group sections tests' file
// texts and a few files of every kind of row, each read by the users and
// hosts readers with and without options and name indexes.
void groupSectionSeeds() {
    std::vector<std::string> files;
    const std::regex file(".*(Begin|begin).*");
    for (const std::string &lit :
         literals(src / "tests/batchlib/conf/group_sections_test.cpp", file))
        files.push_back(unescape(lit));
    files.push_back(
        "Begin UserGroup\n"
        "GROUP_NAME GROUP_MEMBER USER_SHARES FS_POLICY CONDENSE GROUP_ADMIN PRIORITY\n"
        "g1 (alice bob) ([alice,1] [bob,2]) (fs2 fs1) Y (alice[full, usershares]) 7\n"
        "g2 (g1 staff/ carol) - - n (bob g1) -\n"
        "g3 (all) ([default,3]) - - - -1\n"
        "all (alice) - - x - -\n"
        "g4 ! - - - - -\n"
        "End UserGroup\n");
    files.push_back(
        "Begin HostGroup\n"
        "GROUP_NAME GROUP_MEMBER GROUP_ADMIN CONDENSE\n"
        "hg1 (host1 host2 host1) (alice) Y\n"
        "hg2 (all allremote) (alice) -\n"
        "hg3 (host[1-2] hg1) - n\n"
        "hg4 (all ~host1) - -\n"
        "hg5 (~host1 ~host2) - -\n"
        "hg6 (* ~host1) (bob) -\n"
        "End HostGroup\n"
        "Begin ComputeUnit\n"
        "NAME MEMBER TYPE USER_SHARES\n"
        "enc1 (host1) enclosure -\n"
        "enc2 (host1 host2) enclosure ([alice,1])\n"
        "rack1 (enc1 enc2) rack -\n"
        "End ComputeUnit\n");
    for (const std::string &text : files)
        for (int what : {1, 2, 1 | 0x4, 2 | 0x4 | 0x10, 3 | 0x10 | 0x20})
            seed("batch_conf_files", bytes({what, 0}), text);
}

// ---- Queue keyword parsers ----

// The short texts of the queue parser tests (not their messages), each with
// the row byte of the parsers its test file exercises (rows of
// queue_parsers_fuzz.cpp); APS_PRIORITY values also on a fairshare queue.
void queueParserSeeds() {
    const std::regex any(".{1,60}");
    const struct {
        const char *test;
        std::vector<int> rows;
    } files[] = {{"queue_resrsv_limit_test.cpp", {0}},
                 {"aps_priority_test.cpp", {1, 2}},
                 {"queue_attributes_test.cpp", {3, 4, 5}},
                 {"queue_requirements_test.cpp", {6, 7, 8}}};
    for (const auto &f : files)
        for (const std::string &lit : literals(src / "tests/batchlib/conf" / f.test, any))
            for (int row : f.rows)
                for (int switches = 0; switches <= (row == 1 ? 1 : 0); switches++)
                    seed("queue_parsers", bytes({row, switches}), unescape(lit));
}

// Every line of the job-record event fixtures, through the line reader and
// the text entry point, and each whole file through the file readers.
void jobRecordLineSeeds() {
    const fs::path file = src / "tests/fixtures/events/job_records.events";
    const std::string text = readText(file);
    for (int reader : {1, 3}) seed("event_lines", bytes({reader}), text);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        seed("event_lines", bytes({0}), line);
        if (line.rfind("\"JOB_NEW\"", 0) == 0)
            seed("event_lines", bytes({4}), line);
    }
}

// ---- Event line core ----

// The head fixtures line by line and whole, the window and current event
// files whole, through the event line readers; the host lists and
// job-control sub-record texts of the codec tests through their codecs.
void eventCoreSeeds() {
    const fs::path dir = src / "tests/fixtures/events";
    const std::string heads = readText(dir / "heads.events");
    std::istringstream lines(heads);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            for (int routine : {0, 2, 5, 6}) seed("event_lines", bytes({routine}), line);
    for (const fs::path &file : {dir / "heads.events", dir / "window/zjq.events.1",
                                 dir / "window/zjq.events.3", dir / "current/zjq.events"})
        for (int routine : {1, 2, 3, 7}) seed("event_lines", bytes({routine}), readText(file));
    // Host lists, one name a line: first byte the version (bits 1-3) and
    // the short-list writer option (bit 4).
    for (const char *list : {"a\na\nb", "a\nb\na", "a\nb\nc", "h\"q\nh\"q",
                             "2*a\nb\n0*a\n*a\n3*\nx*a\n(null)\nc", "3*h*x\n4294967298*z"})
        for (int what : {0x00, 0x02, 0x04, 0x10, 0x12})
            seed("event_host_lists", bytes({what}), list);
    const fs::path codecs = src / "tests/batchlib/events/event_codecs_test.cpp";
    for (const std::string &lit : literals(codecs, std::regex(" \\\\\"c.*")))
        seed("event_host_lists", bytes({0x01}), unescape(lit));
}

// ---- Job start family ----

// The start family fixture lines seed the event line readers (one line, and
// the whole file through the file readers); every affinity text of the
// tests seeds its parser.
void startEventSeeds() {
    const std::string file = readText(src / "tests/fixtures/events/start.events");
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            seed("event_lines", bytes({0}), line);
    seed("event_lines", bytes({1}), file);
    seed("event_lines", bytes({3}), file);
    for (const char *test : {"tests/batchlib/events/affinity_alloc_test.cpp",
                             "tests/batchlib/events/start_fixtures_test.cpp"})
        for (const std::string &lit : literals(src / test, std::regex(".*[{].*")))
            seed("affinity_alloc", "", unescape(lit));
}

// Every line of a golden event file through the line reader, and the whole
// file through the file readers.
void goldenEventFileSeeds(const char *name) {
    const std::string text = readText(src / "tests/fixtures/events" / name);
    for (int reader : {1, 3}) seed("event_lines", bytes({reader}), text);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            seed("event_lines", bytes({0}), line);
}

// The older lines of the job control record tests through the line reader.
void jobControlOldLineSeeds() {
    const std::regex old(
        "\\\\\"(CHKPNT|MIG|JOB_SIGNAL|JOB_SIGACT|JOB_FORCE|MIG_TIMEOUT|"
        "JOB_FANOUT_INFO)\\\\\" .*");
    for (const char *test : {"tests/batchlib/events/signal_records_test.cpp",
                             "tests/batchlib/events/chkpnt_records_test.cpp",
                             "tests/batchlib/events/force_record_test.cpp",
                             "tests/batchlib/events/fanout_records_test.cpp"})
        for (const std::string &lit : literals(src / test, old))
            seed("event_lines", bytes({0}), unescape(lit));
}

// Control-pipe request texts and usage block bodies (the block of two
// processes of the tests, and one of a single process).
void cntlPipeSeeds() {
    for (const char *text : {"1024 11 0", "1033 7 500 1234", "1033 16 0 1234", "1024 1026 0",
                             "1025 1031", "not numbers", "1024 7 3000"})
        seed("cntl_pipe", bytes({0}), std::string(text, std::strlen(text) + 1));
    auto block = [](std::initializer_list<std::int32_t> words, int size) {
        std::string b(static_cast<std::size_t>(size), '\0');
        std::size_t at = 0;
        for (std::int32_t w : words) {
            for (int k = 0; k < 4; ++k)
                b[at + k] = static_cast<char>(static_cast<std::uint32_t>(w) >> (8 * k));
            at += 4;
        }
        return b;
    };
    seed("cntl_pipe", bytes({1}), block({2048, 4096, 7, 3, 2, 100, 100, 101, 100, 1, 100, 5}, 188));
    seed("cntl_pipe", bytes({1}), block({10, 20, 0, 0, 1, 9, 9, 1, 9, 1}, 172));
}

// ---- Following jobs: the search service's pages, the job-ID index, the
// live-reconfiguration history ----

// An event directory as the event line target takes it: zjq.events and its
// back-ups 1 to 3, form feeds between them.
std::string eventDirText(const fs::path &dir) {
    std::string text = readText(dir / "zjq.events");
    for (const char *f : {"zjq.events.1", "zjq.events.2", "zjq.events.3"})
        if (fs::exists(dir / f))
            text += "\f" + readText(dir / f);
    return text;
}

// The golden event files through the copying and the older-layout readers;
// the window and walk directories through the time-window walk (windows
// from before the oldest back-up to after the newest) and the walk after
// given jobs (with and without the job-ID index and the clusters).
void eventWalkSeeds() {
    const fs::path dir = src / "tests/fixtures/events";
    for (const char *golden :
         {"family_records.events", "status_records.events", "resize_records.events",
          "job_control_records.events", "ext_occupy_chunk.events", "finish_records.events",
          "finish_versions.events", "start.events", "job_records.events", "heads.events"})
        for (int reader : {10, 11}) seed("event_lines", bytes({reader}), readText(dir / golden));
    const std::string window = eventDirText(dir / "window");
    const std::string current = eventDirText(dir / "current");
    const std::string walk = eventDirText(dir / "walk");
    for (int from : {0, 5, 10, 15})
        for (int span : {255, 5}) seed("event_lines", bytes({12, from, span}), window);
    seed("event_lines", bytes({12, 0, 255}), current);
    for (int from : {0, 50, 100, 150}) seed("event_lines", bytes({12, from, 255}), walk);
    for (int flags : {0, 1, 2, 3}) {
        seed("event_lines", bytes({13, 3, 5, 6, 7, 8, flags}), walk);
        seed("event_lines", bytes({13, 0, 10, 0, 0, 0, flags}), walk);
    }
}

void eventFollowSeeds() {
    eventWalkSeeds();
    const fs::path walk = src / "tests/fixtures/events/walk";
    std::string lines;
    for (const char *f : {"zjq.events.3", "zjq.events.2", "zjq.events.1", "zjq.events"})
        lines += readText(walk / f);
    const std::string pages[] = {
        httpOk("scroll_id=abc\nrecord_number=20\n\"E1\" \"10.108\" 1\n\"E2\" \"10.108\" 2\n") +
            httpOk("record_number=0\n"),
        httpOk("scroll_id=page1\nrecord_number=9\n" + lines) + httpOk("record_number=0\n"),
        httpOk("record_number=0 of 0\n\"E1\" \"10.108\" 1\n"),
    };
    for (const std::string &p : pages)
        for (int choice : {0, 1, 2, 3}) {
            seed("vtg_pages", bytes({choice, 255, 255, 255, 255}), p);
            seed("vtg_pages", bytes({choice, 15, 2, 40, 0}), p);
        }

    // An index over the walk fixture's back-ups, as the update writes it.
    const fs::path dir = fs::temp_directory_path() / "zqv-seed-jobid-index";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char *f : {"zjq.events.1", "zjq.events.2", "zjq.events.3"}) {
        fs::copy_file(walk / f, dir / f);
        seed("jobid_index", bytes({1}), readText(walk / f));
        seed("jobid_index", bytes({2}), readText(walk / f));
    }
    const std::string index = (dir / "index").string();
    if (updateJobIdIndexFile(index.c_str(), (dir / "zjq.events").string().c_str(), 3) == 0) {
        std::string text = readText(index);
        // The head's time changes from run to run: write a fixed one.
        char head[81];
        std::snprintf(head, sizeof head, "%-79s\n", "#ZQV_JOBID_INDEX_FILE 10.108 3 1700000000");
        text.replace(0, 80, head);
        seed("jobid_index", bytes({0, 5, 8, 10, 99}), text);
        seed("jobid_index", bytes({0, 99, 98, 97, 96}), text);
        seed("jobid_index", bytes({2}), text);
    } else {
        std::cerr << "fuzz_seed_gen: the job-ID index update failed\n";
    }
    fs::remove_all(dir);

    const std::string history = readText(src / "tests/fixtures/events/live_history.lines");
    seed("live_history", bytes({0}), history);
    std::istringstream in(history);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            seed("live_history", bytes({1}), line);
}

// The calendar expressions, day:hour:minute texts and time-of-day lists the
// calendar tests try.
void calendarSeeds() {
    const std::regex calText("[-0-9A-Za-z:*(),/!|&@ '\\\\\"]+");
    for (const char *test :
         {"tests/batchlib/rsv/cal_expr_test.cpp", "tests/batchlib/rsv/cal_eval_test.cpp"})
        for (const std::string &lit : literals(src / test, calText)) {
            seed("calendar", bytes({0}), unescape(lit));
            seed("calendar", bytes({2}), unescape(lit));
        }
    for (const std::string &lit :
         literals(src / "tests/batchlib/rsv/cal_dates_test.cpp", std::regex("[-0-9:a]*")))
        seed("calendar", bytes({1}), lit);
    // The calendar tests' calendars as c0 (mondays, holidays) and c1, each
    // expression that names them, and the cycle of two calendars.
    const std::string mondays("*:*:mon");
    for (const char *test :
         {"tests/batchlib/rsv/cal_expr_test.cpp", "tests/batchlib/rsv/cal_eval_test.cpp"})
        for (std::string lit : literals(src / test, std::regex(".*(mondays|holidays).*"))) {
            for (const char *name : {"mondays", "holidays"})
                for (std::size_t at; (at = lit.find(name)) != std::string::npos;)
                    lit.replace(at, std::strlen(name), "c0");
            seed("calendar", bytes({0}), mondays + '\0' + unescape(lit));
            seed("calendar", bytes({0}), mondays + '\0' + "c0 && wed" + '\0' + unescape(lit));
        }
    seed("calendar", bytes({0}), std::string("c1 || *:*:1") + '\0' + "c0" + '\0' + "c0");
    seed("calendar", bytes({0}),
         std::string("wed") + '\0' + "c0(-1)" + '\0' + "*:feb:c1" + '\0' + "c2 || !c0" + '\0' +
             "c3 && c2");
}

// The ZJQ_VQPOST_ERR_RETRY values of the retry tests.
void retrySettingSeeds() {
    for (const std::string &lit : literals(src / "tests/batchlib/submit/submit_retry_test.cpp",
                                           std::regex("(RETRY_CNT|ERR_TYPE)[\\[\\]A-Za-z_0-9 ]*")))
        seed("retry_setting", {}, lit);
}

// The task files of the task list tests.
void taskFileSeeds() {
    for (const std::string &lit :
         literals(src / "tests/batchlib/submit/task_lists_test.cpp", std::regex("[Bb]egin .*")))
        for (int keep : {0, 1}) seed("task_file", bytes({keep}), unescape(lit));
}

// The -env option texts of the environment option tests.
void envOptionSeeds() {
    for (const std::string &lit : literals(src / "tests/batchlib/submit/env_option_test.cpp",
                                           std::regex("[-A-Za-z_0-9,~=' ]+")))
        seed("env_option", {}, unescape(lit));
}

// The -exec option texts the reservation tests try.
void rsvExecSeeds() {
    const std::regex execText("[-0-9A-Za-z_/=,\\[\\] ]+");
    for (const std::string &lit :
         literals(src / "tests/batchlib/rsv/rsv_exec_cmd_test.cpp", execText)) {
        seed("rsv_exec", bytes({0}), lit);
        if (!lit.empty() && lit[0] == '[')
            seed("rsv_exec", bytes({3}), lit);
    }
    seed("rsv_exec", bytes({3}), "[ shift = -5 ] = cmd");
}

// ---- Live change requests: reply texts and key-value strings ----

void liveRequestSeeds() {
    // The reply texts of the compaction tests.
    const std::regex replyText(".*;.*");
    for (const std::string &lit :
         literals(src / "tests/batchlib/liveconf/reply_text_test.cpp", replyText))
        seed("live_requests", bytes({0}), unescape(lit));
    seed("live_requests", bytes({0}),
         "Unknown user <u1> cannot join the group; Unknown user <u2> cannot join the group");
    // The key-value strings of the key tests, under a few object types and
    // actions: user group update and create, queue update, limit update and
    // create, host add, user set, advance reservation update.
    const std::regex keyValues("[ ;]*[A-Za-z_/0-9]+ *=.*");
    const int kinds[][2] = {{1, 2}, {1, 3}, {5, 2}, {6, 2}, {6, 3}, {2, 3}, {0, 7}, {11, 2}};
    for (const char *test : {"tests/batchlib/liveconf/key_tables_test.cpp",
                             "tests/batchlib/liveconf/key_check_test.cpp",
                             "tests/batchlib/liveconf/live_requests_test.cpp"})
        for (const std::string &lit : literals(src / test, keyValues))
            for (const auto &k : kinds)
                seed("live_requests", bytes({1, k[0], k[1]}), unescape(lit));
    // The same strings split into each of the thirteen key tables (the five
    // no object type checks with among them), as an update of a user group
    // and as a creation of a host.
    for (const std::string &lit :
         literals(src / "tests/batchlib/liveconf/key_tables_test.cpp", keyValues))
        for (int table = 0; table < 13; table++)
            for (const auto &k : {std::pair<int, int>{1, 2}, std::pair<int, int>{2, 3}})
                seed("live_requests", bytes({2, table, k.first, k.second}), unescape(lit));
}

// The value checker: the values of its tests, each under the key whose
// kinds they were checked against (the rows of value_check_fuzz.cpp).
void valueCheckSeeds() {
    const std::pair<int, const char *> values[] = {
        {0, "[u1, 10] [u2, 20]"},
        {0, "[u1, 0]"},
        {0, "u1@ all"},
        {0, "[default, 1] [others, 3]"},
        {1, "a b a"},
        {1, "all"},
        {1, "~u1 !a* g1@"},
        {1, "a:b"},
        {1, "allremote others Others ALL user_shares allx full usershares *"},
        {1, "(a b)"},
        {1, "host[1-3,5,7 - 9] 1 - 5 others@ a-b 1a 007 grp/"},
        {2, "g1[full,usershares] u2"},
        {2, "g1[full]"},
        {3, "USER_SHARES[[u1, 1] [others, 2]]"},
        {3, "USER_SHARES[]"},
        {3, "USER_SHARES[[others@, 1] [u1, 2]]"},
        {4, "10"},
        {4, "!"},
        {4, ".5"},
        {5, "10%"},
        {5, "010%"},
        {6, "h1 h2 h1"},
        {7, "3.5/4.0"},
        {7, "+1/2 1.5/-2"},
        {7, "3.5 / 4.0"},
    };
    for (auto [row, value] : values) seed("value_check", bytes({row}), std::string(value));
}

// ---- External check delta files ----

// The modified-parameter lines of the tests in the three modes, and the
// environment files of the tests for both readers.
void xvetDeltaSeeds() {
    const std::string m = "xvet_modify";
    const char *files[] = {
        "ZJQ_SUB_QUEUE=\"night\"\n",
        "ZJQ_SUB_QUEUE=night\nZJQ_SUB_QUEUE=SUB_RESET\nZJQ_SUB_QUEUE=  \n",
        "ZJQ_SWITCH_QUEUE=\"q2\"\nZJQ_SUB_QUEUE=\"q3\"\n",
        "  ZJQ_SUB_EXCLUSIVE = Y # set\nZJQ_SUB_NOTIFY_BEGIN=y\nZJQ_SUB_NOSUCH=1\n",
        "ZJQ_SUB_NUM_PROCESSORS=8\nZJQ_SUB_MAX_NUM_TASKS=SUB_RESET\n",
        "ZJQ_SUB_RLIMIT_CPU=012\nZJQ_SUB_RLIMIT_CPU=-1\nZJQ_SUB_RLIMIT_CPU=4294967296\n"
        "ZJQ_SUB_RLIMIT_CPU=60\nZJQ_SUB_RLIMIT_RSS=4G!\nZJQ_SUB_RLIMIT_SWAP=3000G\n",
        "ZJQ_SUB3_RUNTIME_ESTIMATION_PERC=150\nZJQ_SUB3_RUNTIME_ESTIMATION_PERC=50\n",
        "ZJQ_SUB4_PEND_TIME_LIMIT=\"1:30\"\nZJQ_SUB4_COLLECT_ENERGY_USAGE=\"energy\"\n"
        "ZJQ_SUB4_STAGE=\"s\"\nZJQ_SUB4_STAGE=SUB_RESET\nZJQ_SUB_FREQUENCY=\"2.5\"\n"
        "ZJQ_SUB4_GPU_REQ=\"num=2:mode=shared\"\n",
        "ZJQ_SUB5_CORE_ISOLATION=7\nZJQ_SUB5_SMT=0\nZJQ_SUB5_CN_MEM=0\n"
        "ZJQ_SUB5_QXW=\"Y\"\nZJQ_SUB5_QXW=SUB_RESET\nZJQ_SUB5_ALLOC_FLAGS=\"a b\"\n",
        "ZJQ_SUB6_JOBAFF=\"same(\"x\")\"\nZJQ_SUB6_NOTIFY_EXIT=SUB_RESET\n"
        "ZJQ_SUB6_NOTIFY_EXIT=Y\nZJQ_SUB_NOTIFY_END=bad\nZJQ_SUB_RERUNNABLE=N\n",
        "ZJQ_SUB2_JOB_GROUP=\"/g\"\nZJQ_SUB_EXTSCHED_PARAM=a=b\n"
        "ZJQ_SUB_EXTSCHED_PARAM=\"x\"y\nZJQ_QLK_SUB_CLUSTERS=\"c1 c2\"\n"
        "ZQV_SUB4_SUB_ENV_VARS=\"all\"\nZJQ_SUB_HOSTS=\"hA hB\"\nZJQ_SUB_HOSTS=SUB_RESET\n"
        "ZJQ_SUB4_NETWORK=\"type=sn_all\"\n",
        "ZJQ_SUB_COMMAND_LINE=\"echo a\\\ndate\"\nZJQ_SUB_MODIFY=Y\n"
        "ZJQ_SUB_COMMAND_LINE=\"run \"x\"\"\nZJQ_SUB_RES_REQ=\"rusage[mem=1G]\"\n",
        "ZJQ_SUB_OTHER_FILES=4\nZJQ_SUB_OTHER_FILES_0=\"in.dat > /tmp/in.dat\"\n"
        "ZJQ_SUB_OTHER_FILES_1=\"out.dat << out.dat\"\nZJQ_SUB_OTHER_FILES_2=\"u @> /u\"\n"
        "ZJQ_SUB_OTHER_FILES_3=\"a >b\"\nZJQ_SUB_OTHER_FILES_4=\"x > y\"\n"
        "ZJQ_SUB_OTHER_FILES_x=\"x > y\"\nZJQ_SUB_OTHER_FILES=SUB_RESET\n",
    };
    for (const char *f : files)
        for (std::uint8_t mode : {0, 1, 2}) seed(m, bytes({mode}), f);
    const std::string e = "xvet_env";
    const char *envs[] = {
        "XVT_FOO=bar\nXVT_BAR = \"two words\" # comment\nXVT_EMPTY=\nno equal sign\n"
        "ZJQ_CONTAINER_IMAGE=img:1\nXVT_FOO=again\n",
        "JOB_GPU_VENDOR=nvidia\nZJQ_JOBAFF_REQ=\"a b\nZJQ_DOCKER_IMAGE_AFFINITY=y\n",
    };
    for (const char *f : envs)
        for (std::uint8_t reader : {0, 1}) seed(e, bytes({reader}), f);
    std::string many;
    for (int i = 0; i < 51; ++i) many += "V" + std::to_string(i) + "=x\n";
    seed(e, bytes({1}), many);
}

// ---- Submission option arguments ----

// The texts of the requirement merge, time specification, job-affinity,
// file-transfer, notification and embedded-option tests, each under its
// reader's choice byte; the -R values also in pairs, as the merge takes
// them.
void submitArgSeeds() {
    const std::string t = "submit_args";
    const fs::path dir = src / "tests/batchlib/submit";
    const std::string nul(1, '\0');
    const std::vector<std::string> reqs = literals(
        dir / "res_req_merge_test.cpp", std::regex("(?!Syntax|Compound|Multi).*[\\[>=-].*"));
    for (std::size_t i = 0; i < reqs.size(); i++) {
        seed(t, bytes({0, 0}), unescape(reqs[i]));
        if (i + 1 < reqs.size())
            seed(t, bytes({0, 0}), unescape(reqs[i]) + nul + unescape(reqs[i + 1]));
    }
    for (const std::string &lit : literals(src / "tests/batchlib/records/time_specs_test.cpp",
                                           std::regex("[-0-9a-z:]{1,16}")))
        seed(t, bytes({1, 0}), lit);
    for (const std::string &lit : literals(dir / "job_affinity_test.cpp",
                                           std::regex("(?!Error|Empty|Memory|untouched).{1,60}")))
        for (int flags : {0, 1}) seed(t, bytes({2, flags}), unescape(lit));
    const std::vector<std::string> specs =
        literals(dir / "xfer_notify_test.cpp", std::regex("(?!Invalid).*[<>].*"));
    std::string all;
    for (const std::string &lit : specs) {
        for (int flags : {0, 1, 2}) seed(t, bytes({3, flags}), unescape(lit));
        all += (all.empty() ? "" : nul) + unescape(lit);
    }
    seed(t, bytes({3, 1}), all);
    for (const std::string &lit :
         literals(dir / "xfer_notify_test.cpp",
                  std::regex("[A-Za-z ]*(start|exit|done|suspend|DONE)[A-Za-z ]*")))
        seed(t, bytes({4, 0}), lit);
    // The embedded lines, also with the queue, the job name, the resource
    // requirement and the exclusive mark set on the command line before.
    for (const std::string &lit : literals(dir / "opt_file_test.cpp", std::regex(".*VQPOST.*")))
        for (int flags : {0, 0xf}) seed(t, bytes({5, flags}), unescape(lit));
}

// ---- Submission options ----

void submitOptionSeeds() {
    const std::string t = "submit_options";
    const char *vectors[] = {
        "-R\nmem>1\n-R\nswp>2",
        "-R\norder[r15s]\n-R\norder[!ut]",
        "-R\nrusage[mem=100]\n-R\nrusage[mem=200||swp=1]",
        "-R\nspan[ptile=2]\n-R\nspan[ptile=4]",
        "-R\n-\n-R\n{select[a]}",
        "-c\n10:30/hostA\n-W\n5/hostB",
        "-We\n1:30\n-Wep\n12.5",
        "-Wep\n100.01",
        "-T\n2147483647",
        "-M\n2G!\n-C\n0\n-D\n0\n-F\n1M\n-S\n10x",
        "-G\n~g1 ~g2\n-G\n~g1 g2",
        "-I\n-K\n-Ip",
        "-J\na[1-3]\n-I",
        "-N\n-Ne\n-Nn",
        "-O\n0123456789012345678901234567890123456789xyz",
        "-P\nit's\n-Q\n1 2",
        "-X\na\n-X\n   b",
        "-Z\ncmd\n-Zs",
        "-a\nm2 m1(x, y)\n-a\nm1(x",
        "-b\n2100:1:1:0:0\n-b\nbad",
        "-core_isolation\n6\n-cn_mem\n12\n-cn_cu\nx\n-qhx\nq\n-clusters\nc1 c2",
        "-alloc_flags\nf\n-app\nprof\n-aps\n10\n-ar\n-cwd\n/tmp\n-U\nr1",
        "-XF\n-E\npre\n-Ep\npost\n-L\n/bin/sh\n-Lp\nlp\n-H\n-B",
    };
    for (const char *v : vectors) seed(t, bytes({0}), v);
    const char *modifyVectors[] = {
        "-Bn\n-B",
        "-C\n100\n-Cn",
        "-Ln\n-Lp\nx",
        "-We\n10\n-Wep\n5",
        "-Zsn\n-Zs",
        "-bn\n-b\n1:00",
        "-alloc_flagsn\n-alloc_flags\nf",
        "-Rn\n-R\nmem>1",
        "-Mn\n-Tn\n-Wen\n-cn\n-clustersn\n-core_isolationn",
    };
    for (const char *v : modifyVectors) seed(t, bytes({1}), v);
    seed(t, bytes({4}), "-a\nm3\n-I\n-V");
    seed(t, bytes({8}), "-Cn\n-D\n0");
    seed(t, bytes({0xf0}), "-R\nmem>1\n-G\ng\n-X\nx\n-P\np");
}

// ---- Resource requirement checks and check-method texts ----

// The requirement texts of the check tests: simple ones with the check bit
// clear and set (mode bit 0), compound and alternative ones also through
// the direct checks (mode bit 1).
void resReqCheckSeeds() {
    const char *simple[] = {
        "select[type==any] rusage[mem=100:swp=50]",
        "rusage[mem=(100 200 50):swap=10]",
        "rusage[mem=5:swp=3 || mem=6]",
        "rusage[mem=100|mem=300]",
        "a&b",
        "rusage[mem=2147483647]",
        "rusage[ut=0.5:mem=10:threshold=5]",
        "rusage[duration=10m:mem=5]",
        "rusage[duration=(10 20h)]",
        "\"rusage[mem=4]\"",
        "type==any order[ut] rusage[mem=1] span[hosts=1] same[type] cu[type=x] filter[f]",
        "rusage[mem=20] affinity[a|b]",
        "select[a] select[b] rusage[mem=7]",
        "rusage[mem=10] type==any",
        "rusage[mem=abc]",
        "rusage[mem=10",
        "affinity[a|b",
    };
    for (const char *t : simple) {
        seed("res_req_check", bytes({0}), t);
        seed("res_req_check", bytes({1}), t);
    }
    std::string many = "rusage[mem=1";
    for (int i = 1; i < 255; ++i) many += ",mem=1";
    seed("res_req_check", bytes({0}), many + "]");
    const char *compound[] = {
        "2*{rusage[mem=100]} + {rusage[mem=300:swp=10]}",
        "{2*{rusage[mem=5]} + {select[a]}} same[type]",
        "same[type] {2*{rusage[mem=5]} + {select[a]}}",
        "same[type] {2*{a}} same[model]",
        "2*{{a}}",
        "2147483647*{a} + 1*{b}",
        "{rusage[mem=10]} || {rusage[mem=20]}@10",
        "{a} || {b}@10 || {c}@5",
        "{2*{rusage[mem=5]} + {b}} || {rusage[mem=1]}",
        "{same[type] {{rusage[mem=4]}}} || {b}",
        "{same[type] {{a} + {b}}} || {c}",
        "{{2*{a} + {b}} same[type]} || {c}@30",
        "{a} || {b}@",
    };
    for (const char *t : compound) seed("res_req_check", bytes({2}), t);
}

// The method texts of the check-method tests.
void xvetMethodSeeds() {
    const char *texts[] = {
        "m1",        "m1(1, x y,) m2", "a(1) b a(2)", "m(a\\,b, c\\), d\\ )",
        "m(x\\\\ )", "m( , )",         "(a)",         "m(a",
        "m(a(b))",   "m1 m2(a) )",
    };
    for (const char *t : texts) seed("xvet_methods", "", t);
    std::string many = "m(a";
    for (int i = 1; i < 129; ++i) many += ",a";
    seed("xvet_methods", "", many + ")");
    seed("xvet_methods", "", "m(" + std::string(1025, 'x') + ")");
}

// The live-reconfiguration model: the configuration files of its tests.
void liveModelSeeds() {
    for (const char *fixture :
         {"zjq.users", "zjq.hosts", "zjq.queues", "zjq.limits", "zjq.users.cond"})
        seed("live_model", bytes({}), readText(src / "tests/fixtures/liveconf" / fixture));
}

// Vectors of the option groups d to x in each mode: plain, modify (1),
// restart (2), a pack file's line (4), without a message buffer (8) and with
// gates closed (0x10 to 0x80).
void submitOptionDxSeeds() {
    const std::string t = "submit_options_dx";
    const struct {
        int mode;
        const char *words;
    } vectors[] = {
        {0, "-f\ndata.in > /tmp/d\n-f\nlog << log\n-f\na @> b\n-f\na >> b"},
        {4, "-f\na > b\n-f\nc < d\n-pack\nx"},
        {2, "-f\nx"},
        {0, "-notify\nDONE Exit done\n-notifyn\n-nnodes\n2\n-nnodes\nx"},
        {1, "-notify\nexit\n-notifyn"},
        {0, "-jobaff\n# gpu\n-jobaff\nattribute(#gpu fast)"},
        {0, "-k\n/ckpt 10 init=5 method=m1"},
        {0, "-k\n/ckpt 10 20"},
        {0, "-k\n   "},
        {0, "-k\n/ckpt init= method= foo"},
        {1, "-kn\n-k\n/c"},
        {0, "-n\n2,8\n-n\n4"},
        {0, "-n\n,8"},
        {0, "-n\n8,2"},
        {1, "-n\n4\n-nn"},
        {0, "-hostfile\n/h\n-n\n2\n-m\nhostA"},
        {0, "-eptl\n35791394\n-ptl\n1:30"},
        {0, "-eptl\n35791395"},
        {0, "-env\nall\n-g\n/g1\n-sla\ns1\n-u\nuser1"},
        {0, "-stage\nx"},
        {0, "-ti"},
        {1, "-ti\n-tin\n-wn"},
        {0, "-w\n'done(12)'\n-w\n''"},
        {0, "-s\nKILL\n-s\nBOGUS"},
        {0, "-wa\nUSR1\n-wa\nCHKPNT\n-wt\n1:30\n-wt\n0"},
        {0, "-t\n2100:1:1:0:0"},
        {1, "-tn\n-t\n12:00"},
        {0, "-datagrp\n  grp1  \n-data\na\n-data\nb\n-datachk"},
        {0, "-vyq_tmpl\nnone t1\n-vyq_mtype\nvm\n-vyq_livemigvm\nmaybe"},
        {0, "-vyq_vmaction\nsavevm\n-vyq_chkpntvm\nc"},
        {0, "-o\nsame\n-e\nsame\n-eo\nsame\n-oo\nf\n-outdir\nd"},
        {0, "-i\nin\n-is\nin"},
        {0, "-ext\n[unbalanced\n-extsched\nSLURM[nodes=2]"},
        {0, "-gpu\nnum=2:mode=exclusive_process\n-gpu\n-"},
        {0, "-freq\n2.5\n-fid\nflow\n-k8s\nspec\n-ln_slots\n4\n-ln_mem\nx"},
        {0, "-qxw\ny\n-qxw\nx"},
        {1, "-qxwn\n-qxw\ny\n-jobaffn\n-jobaff\n#a"},
        {0, "-mig\n0\n-mig\n-1\n-m\nhostA hostB"},
        {0, "-p\n2147483647\n-q\nnight\n-rnc\ncmd\n-rcacct\nacct"},
        {0, "-r\n-rn\n-smt\n0\n-step_cgroup\nYES\n-sp\n0"},
        {0, "-tty\n-user\nu1\n-ul\n-v\n2G\n-x\n-xn\n-hln\n-uln"},
        {0, "-network\ntype=sn_all"},
        {0, "-jsdl\ndoc\n-jsdl_strict\ndoc"},
        {1, "-x\n-xn\n-gn\n-g\n/g\n-vn\n-v\n10\n-p\n4\n-pn"},
        {0, "-datagrpn\n-en\n-wn"},
        {8, "-sla\n0123456789012345678901234567890123456789012345678901234567890"},
        {0x10, "-e\ne\n-o\no\n-m\nh\n-w\nd"},
        {0x20, "-gpu\nnum=1\n-eptl\n10\n-hl"},
        {0x40, "-qxw\ny\n-jobaff\n#a\n-notify\nexit"},
        {0x80, "-g\n/g\n-sp\n4\n-mig\n1"},
    };
    for (const auto &v : vectors) seed(t, bytes({v.mode}), v.words);
}

// The reservation file lines, disabled durations and windows the
// reservation tests try.
void rsvLineSeeds() {
    const std::regex lineText("[-0-9A-Za-z_#@.:&+ \\\\\"]+");
    for (const char *test :
         {"tests/batchlib/rsv/rsv_ent_test.cpp", "tests/batchlib/rsv/rsv_time_table_test.cpp"})
        for (const std::string &lit : literals(src / test, lineText))
            if (lit.find(' ') != std::string::npos)
                seed("rsv_lines", bytes({0}), unescape(lit));
    seed("rsv_lines", bytes({0}),
         "10.108 1735689600 9 alice#3 alice 1:8:0-1:17:0 2 1001 hostA 4 hostB 2 alice \"lab "
         "\"\"night\"\" run\" 2 1 6 2 2025 3 1 2 2025 10 1 2 2025 12 3 2 2025 1735700000 "
         "\"host\" \"alice bob\" 1 queues \"normal night\"");
    for (const char *text : {"2025:3:1-2025:3:3", "3:10", "2025:3:1-3:5", "3:10-3:5", "15"})
        for (int pick : {1, 1 | 0x4}) seed("rsv_lines", bytes({pick}), text);
    for (const char *test :
         {"tests/batchlib/rsv/rsv_ids_test.cpp", "tests/batchlib/rsv/rsv_planner_test.cpp"})
        for (const std::string &lit : literals(src / test, std::regex("[-0-9:]+")))
            if (lit.find('-') != std::string::npos)
                seed("rsv_lines", bytes({2}), lit);
    for (const char *mod : {"+10&null", "null&-1", "1000&2000"})
        seed("rsv_lines", bytes({3}), std::string("1000-2000") + '\0' + mod);
}

// One store record: both fields NUL-filled.
std::string passwordStoreRecord(const std::string &user, const std::string &passwd) {
    std::string rec(128, '\0');
    rec.replace(0, user.size(), user);
    rec.replace(64, passwd.size(), passwd);
    return rec;
}

// The golden texts of the password text tests (under their test keys).
void passwordTextSeeds() {
    const std::string t = "password_texts";
    seed(t, bytes({0}), "0-).&)*!*(#)\"0''-!/.&0+#,$*$--!'");
    seed(t, bytes({0}), "'!%'/*&\"#+$'#&/(");
    seed(t, bytes({0}), "'!%'/*&\"#+$'#&/");
    seed(t, bytes({1}), "849;7<@5><126:@=3?::3?8@:5<@@:7=");
    seed(t, bytes({1}), "4>1>719=:85@85>>;8?5<686<5266>=7=7945=1>\?432\?6631<475;@@\?=3<\?\?\?=");
    seed(t, bytes({2}), std::string("short") + '\0' + ">846?188><<4827;849<8224=88<1852");
    seed(t, bytes({2}),
         std::string("\xc8"
                     "bcdefghijklmnop!") +
             '\0' + "98789918:<118564>96<@987;>>;=42:");
    seed(t, bytes({3}), std::string("short") + '\0' + ">846?188><<4827;849<8224=88<1852");
}

void passwordStoreSeeds() {
    const std::string t = "password_store";
    seed(t, bytes({}),
         passwordStoreRecord("Alice", "pw-alice") + passwordStoreRecord("bob", "pw-bob") +
             passwordStoreRecord("carol", "pw-carol").substr(0, 44));
    seed(t, bytes({}), passwordStoreRecord("Dup", "first") + passwordStoreRecord("dup", "second"));
    seed(t, bytes({}), passwordStoreRecord("alice", std::string(64, '0')));
    seed(t, bytes({}), passwordStoreRecord(std::string(63, 'U'), "secret"));
    seed(t, bytes({}), std::string(128, 'A'));
}

// Password service replies of the pipe client's tests, and the counted bytes
// of password fetch answers (the text, 64 and 65 bytes, and a count above).
void passwordReplySeeds() {
    const std::string t = "password_replies";
    const struct {
        int result;  // index into the target's result list
        const char *reply;
    } replies[] = {
        {1, "4 5"},   {2, "4 6 user locked"},        {2, "4 6 "},          {2, "4 16 x"},
        {3, "4 7"},   {0, "4 8 (\")\")','-%,!(%&("}, {0, "4 8   abc def"}, {8, "4 31"},
        {6, "3 8 x"},
    };
    for (const auto &r : replies) seed(t, bytes({0, r.result}), r.reply);
    auto counted = [](const std::string &text, std::uint32_t count) {
        std::string b =
            bytes({static_cast<int>(count >> 24), static_cast<int>((count >> 16) & 0xff),
                   static_cast<int>((count >> 8) & 0xff), static_cast<int>(count & 0xff)});
        b += text;
        b.append((4 - text.size() % 4) % 4, '\0');
        return b;
    };
    seed(t, bytes({1, 34}), counted("stored", 6));
    seed(t, bytes({1, 34}), counted(std::string(64, 'p'), 64));
    seed(t, bytes({1, 34}), counted(std::string(65, 'p'), 65));
    seed(t, bytes({1, 34}), counted(std::string(66, 'p'), 66));
}

// The spool file names of the spool file tests, alone and with a pattern.
void spoolNameSeeds() {
    for (const std::string &lit : literals(src / "tests/batchlib/submit/spool_files_test.cpp",
                                           std::regex(".*zqv_(in|cmd)dir.*|h\\.h.*"))) {
        seed("spool_name", {}, unescape(lit));
        seed("spool_name", {}, unescape(lit) + std::string(1, '\0') + ".");
    }
}

// The I/O program's replies of the control-message tests: the call count,
// the routine and argument bytes of each call, then the reply words in the
// host's byte order.
void qwioReplySeeds() {
    const std::string t = "qwio_reply";
    auto words = [](std::initializer_list<std::int32_t> ws) {
        std::string b;
        for (std::int32_t w : ws) b.append(reinterpret_cast<const char *>(&w), 4);
        return b;
    };
    // getstdin into three: the IDs fit, one too many, a partial last ID.
    seed(t, bytes({0, 2, 3}), words({5, 12, 11, 12, 13}));
    seed(t, bytes({0, 2, 3}), words({5, 16, 21, 22, 23, 24}));
    seed(t, bytes({0, 2, 2}), words({5, 6, 51}) + std::string(2, '\0'));
    // setstdin refused, ctl8, ctl9 and a stop, each answered as it expects.
    seed(t, bytes({3, 1, 0, 4, 0, 5, 20, 7, 0}), words({4, 0, 8, 0, 10, 0, 6, 0}));
    // on/off and ctl7 answered with the other's code.
    seed(t, bytes({1, 0, 1, 3, 0}), words({6, 0, 3, 0}));
}

// The fan-out record: the text bodies of its tests, the wire forms of its
// golden records at versions 27 and 26, and the GPU texts of the binding
// tests.
void fanoutRecordSeeds() {
    const std::string t = "fanout_record";
    const std::regex body(" -?[0-9]+[ \\t].*");
    for (const std::string &lit :
         literals(src / "tests/batchlib/rexec/fanout_record_test.cpp", body))
        seed(t, bytes({0}), unescape(lit));
    std::uint16_t ids[3] = {4, 5, 0x0102};
    taskAffSpec specs[2] = {{1, 0, 2, 1, 3, ids}, {0, 0, 1, 1, 0, nullptr}};
    char key[] = "KEY1", value[] = "v1";
    keyVal pairs[1] = {{key, value}};
    fanoutInfo info{2, specs, 9, 1, pairs};
    std::int64_t jobIds[2] = {(std::int64_t{3} << 32) | 42, -1};
    for (int v : {27, 26, 34}) {
        ZQVHeader hdr{};
        hdr.version = static_cast<std::uint8_t>(v);
        auto elem = [&](void *rec, const xdrVersionedElemDesc *desc) {
            return encoded([&](XDR *x) { return xdrVersionedElement(x, rec, &hdr, desc); });
        };
        seed(t, bytes({1}) + versionByte(v), elem(&info, &fanoutInfoVersionedElem));
        seed(t, bytes({2}) + versionByte(v), elem(&specs[0], &taskAffSpecVersionedElem));
        for (std::int64_t &id : jobIds)
            seed(t, bytes({3}) + versionByte(v), elem(&id, &jobIdVersionedElem));
    }
    const std::regex gpu("[^\"]*\\[.*");
    for (const std::string &lit : literals(src / "tests/batchlib/rexec/bind_env_test.cpp", gpu))
        for (int vendor : {0, 1}) seed(t, bytes({4, vendor}), unescape(lit));
    for (const char *map : {"1:MIG-a/1/0;2:MIG-b;", "1:MIG-a;2:MIG-b", "3:;"})
        seed(t, bytes({5}), map);
}

namespace {

// A reply of the remote file service as a server sends it.
Bytes rfReplyBytes(int status, void *body, ZQVBodyFunc fn, std::uint32_t length = 0) {
    ZQVHeader hdr;
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(status);
    hdr.length = length;
    return encoded([&](XDR *x) {
        return xdr_encodeMsg(x, body, &hdr, fn, body == nullptr ? ZQV_MSG_KEEP_LENGTH : 0,
                             nullptr) != 0;
    });
}

// The remote file client: the replies of an open, reads, a seek, the status
// of the open file and of a path, a path query and a close, also with a read
// reply longer than asked and a failed open; the request bodies of every code
// with a short path and one of 300 bytes; the copy specifications of the file
// copy tests.
void remoteFileSeeds() {
    const std::string t = "remote_file";
    ntStat st{1, 2, 0100644, 1, 100, 100, 0, 16, 1700000000, 1700000001, 1700000002};
    rfText text{};
    std::strcpy(text.text, "file");
    const auto statFn = xdr_rfStat;
    const auto textFn = xdr_rfText;
    const Bytes replies = rfReplyBytes(5, nullptr, nullptr) + rfReplyBytes(0, nullptr, nullptr, 4) +
                          "abcd" + rfReplyBytes(0, nullptr, nullptr, 0) +
                          rfReplyBytes(0, nullptr, nullptr, 7) + rfReplyBytes(0, &st, statFn) +
                          rfReplyBytes(0, &st, statFn) + rfReplyBytes(0, &text, textFn) +
                          rfReplyBytes(0, nullptr, nullptr);
    seed(t, bytes({0, 0, 0, 0, 0, 0x15}), replies);
    seed(t, bytes({0, 3, 17, 1, 200, 0x3f}), replies);
    // A read reply longer than asked, then a failed open (ENOENT).
    seed(t, bytes({0, 0, 0, 0, 0, 0}),
         rfReplyBytes(5, nullptr, nullptr) + rfReplyBytes(0, nullptr, nullptr, 30) +
             std::string(30, 'S') + rfReplyBytes(0, &st, statFn));
    seed(t, bytes({0, 0, 0, 0, 0, 0}), rfReplyBytes(-2, nullptr, nullptr));
    const std::string longPath = "/" + std::string(150, 'd') + "/" + std::string(149, 'f');
    for (int op = 0; op < 10; ++op) {
        ZQVBodyFunc fn = rfRequestCodec(op);
        if (fn == nullptr)
            continue;
        for (const std::string &path : {std::string("/spool/f"), longPath}) {
            rfRequest req{};
            req.path = const_cast<char *>(path.c_str());
            req.fd = 3;
            req.flags = 0x1 | 0x20 | 0x40;
            req.mode = 0600;
            req.whence = 2;
            req.offset = 6;
            ZQVHeader hdr{};
            seed(t, bytes({1, op}), encoded([&](XDR *x) { return fn(x, &req, &hdr) != 0; }));
            freeLongStrList(&req.longStrs);
        }
    }
    for (const std::string &lit :
         literals(src / "tests/baselib/rexec/file_copy_test.cpp", std::regex("[^ ]*[:@][^ ]*")))
        seed(t, bytes({2}), unescape(lit));
}

}  // namespace

// The counters key: its fourteen words whole, and cut inside the last; the
// short submission's element.
void jobFieldWordSeeds() {
    std::string words;
    for (int i = 0; i < NUM_JOB_COUNTERS; i++) words += bytes({0, 0, 0, 100 + i});
    seed("job_field_words", "", words);
    seed("job_field_words", "", words.substr(0, words.size() - 2));
    // A short submission's element (job name, queue, host, time) and the
    // word after it.
    const std::string element =
        bytes({0,   0,   0,   40,  0,   0,   0,    2,    'j',  '1', 0, 0, 0, 0,   0,
               6,   'n', 'o', 'r', 'm', 'a', 'l',  0,    0,    0,   0, 0, 5, 'h', 'o',
               's', 't', 'q', 0,   0,   0,   0x65, 0x53, 0xF1, 0,   0, 0, 0, 77});
    seed("job_field_words", "", element);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seed_gen <source dir>\n";
        return 2;
    }
    src = argv[1];
    // Earlier seeds go; the inputs of past findings (regress-*) stay.
    if (fs::exists(src / "fuzz" / "corpus"))
        for (const auto &e : fs::recursive_directory_iterator(src / "fuzz" / "corpus"))
            if (e.is_regular_file() && e.path().filename().string().rfind("seed-", 0) == 0)
                fs::remove(e.path());
    headerSeeds();
    baseBlockSeeds();
    hostRecordSeeds();
    infoRecordSeeds();
    jobQuerySeeds();
    batchParamSeeds();
    jobArgSeeds();
    confSeeds();
    formatSeeds();
    formatDictionary();
    jobPieceSeeds();
    gpuRecordSeeds();
    descriptorSeeds();
    listSeeds();
    submitReplySeeds();
    submitOnePassSeeds();
    jobRecordOnePassSeeds();
    batchStructSeeds();
    jobKeyedSeeds();
    jobFieldWordSeeds();
    analyticsReplySeeds();
    portalReplySeeds();
    perfMetricSeeds();
    loadReplySeeds();
    gpuTextSeeds();
    jobTextSeeds();
    progressTextSeeds();
    smallRecordSeeds();
    poolRecordSeeds();
    queueInfoSeeds();
    confCheckSeeds();
    confWordSeeds();
    cuMemberSeeds();
    paramValueSeeds();
    confValueSeeds();
    batchConfFileSeeds();
    daemonOrderSeeds();
    sharedIncludeSeeds();
    paramOwnSeeds();
    extschedSeeds();
    rsvRecordSeeds();
    limitRecordSeeds();
    vxdRecordSeeds();
    queuesFileSeeds();
    groupListSeeds();
    hostPartitionFileSeeds();
    queueValueSeeds();
    groupSectionSeeds();
    queueParserSeeds();
    eventCoreSeeds();
    jobRecordLineSeeds();
    startEventSeeds();
    for (const char *golden : {"family_records.events", "status_records.events",
                               "resize_records.events", "job_control_records.events"})
        goldenEventFileSeeds(golden);
    jobControlOldLineSeeds();
    for (const char *golden :
         {"ext_occupy_chunk.events", "finish_records.events", "finish_versions.events"})
        goldenEventFileSeeds(golden);
    cntlPipeSeeds();
    eventFollowSeeds();
    vxdReplySeeds();
    acctMapSeeds();
    armCorrelatorSeeds();
    xvetDeltaSeeds();
    calendarSeeds();
    liveRequestSeeds();
    valueCheckSeeds();
    rsvExecSeeds();
    retrySettingSeeds();
    taskFileSeeds();
    envOptionSeeds();
    resReqCheckSeeds();
    xvetMethodSeeds();
    submitArgSeeds();
    submitOptionSeeds();
    liveModelSeeds();
    submitOptionDxSeeds();
    rsvLineSeeds();
    passwordTextSeeds();
    passwordStoreSeeds();
    passwordReplySeeds();
    spoolNameSeeds();
    fanoutRecordSeeds();
    remoteFileSeeds();
    qwioReplySeeds();
    return 0;
}
