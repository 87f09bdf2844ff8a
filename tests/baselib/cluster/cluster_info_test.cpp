// Cluster-level calls against the test load daemon: cluster and master
// names, the known-cluster list, cluster records with their name lists and
// administrators, the cluster definitions with their dynamic resources, and
// the builders of name lists from masks and bit arrays.
#include "baselib/cluster/cluster_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "tests/baselib/cluster/hxd_info_fixture.h"

namespace {

using infofix::InfoTest;

std::vector<std::string> names(char **list, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(list[i] ? list[i] : "(null)");
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST_F(InfoTest, ClusterMasterAndKnownClusterNames) {
    hxd->setClusterName("clusterA");
    for (int i = 0; i < 2; ++i) {
        const char *name = qwz_getclustername();
        ASSERT_NE(name, nullptr) << qwzerrno;
        EXPECT_STREQ(name, "clusterA");
    }
    EXPECT_EQ(hxd->count(HXD_GET_CLUSNAME), 1);

    // The master's name is asked for at every call.
    for (int i = 0; i < 2; ++i) {
        const char *master = qwz_getmastername();
        ASSERT_NE(master, nullptr) << qwzerrno;
        EXPECT_STREQ(master, "localhost");
    }
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 2);

    EXPECT_EQ(qwz_isknowncluster(nullptr), 0);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 0);  // no request for no name
    EXPECT_EQ(qwz_isknowncluster("clusterA"), 1);
    EXPECT_EQ(qwz_isknowncluster("clustera"), 0);  // letter case counts
    EXPECT_EQ(qwz_isknowncluster("other"), 0);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 1);  // fetched once, then kept
}

TEST_F(InfoTest, FailedClusterListFetchIsRetriedByTheNextCheck) {
    fakes::HxdRule once;
    once.replyCode = 7;  // protocol error
    once.times = 1;
    hxd->setRule(HXD_CLUSTER_NAMES, once);
    EXPECT_EQ(qwz_isknowncluster("clusterA"), -1);
    EXPECT_EQ(qwzerrno, QWZE_PROTOC_HXD);
    EXPECT_EQ(qwz_isknowncluster("clusterA"), 1);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 2);
}

TEST_F(InfoTest, ClusterRecordsFromMasks) {
    int count = -1;
    clusterInfoRec *recs = qwz_clusterinfo(nullptr, &count, nullptr, 0, 0x10);
    ASSERT_NE(recs, nullptr) << qwzerrno;
    ASSERT_EQ(count, 2);

    const clusterInfoRec &a = recs[0];
    EXPECT_STREQ(a.clusterName, "clusterA");
    EXPECT_STREQ(a.masterHost, "master1");
    EXPECT_STREQ(a.extName, "ext0");
    EXPECT_EQ(a.status, 1);
    // The carried integers come from int4, int2, int3 and the further one.
    EXPECT_EQ(a.extInt1, 4);
    EXPECT_EQ(a.extInt2, 2);
    EXPECT_EQ(a.extInt3, 3);
    EXPECT_EQ(a.extInt4, 11);
    EXPECT_STREQ(a.extText, "text");
    EXPECT_STREQ(a.extName2, "second");
    EXPECT_STREQ(a.extName3, "third");
    // Masks 0x5, 0x1 and 0x3 select bit 0 first.
    EXPECT_EQ(names(a.resList, a.resCount), (Names{"mem", "linux"}));
    EXPECT_EQ(names(a.typeList, a.typeCount), (Names{"LINUX64"}));
    EXPECT_EQ(names(a.modelList, a.modelCount), (Names{"X86", "Opteron"}));
    ASSERT_EQ(a.adminCount, 2);
    EXPECT_EQ(names(a.adminList, a.adminCount), (Names{"alice", "bob"}));
    EXPECT_EQ(a.adminIdList[1], 501);

    // A mask without a set bit gives no list.
    const clusterInfoRec &b = recs[1];
    EXPECT_EQ(b.resCount, 0);
    EXPECT_EQ(b.resList, nullptr);
    EXPECT_EQ(names(b.typeList, b.typeCount), (Names{"NTX64"}));
    EXPECT_EQ(b.modelList, nullptr);
    EXPECT_EQ(b.adminCount, 0);
    EXPECT_EQ(b.adminList, nullptr);

    // The request went by stream with "" for no requirement, all clusters.
    auto seen = hxd->requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().stream);
    clusterInfoReq req{};
    ASSERT_TRUE(infofix::decode(seen.back().body, &req, xdr_clusterInfoReq));
    EXPECT_STREQ(req.resReq, "");
    EXPECT_EQ(req.numClusters, 0);
    EXPECT_EQ(req.options, 0x10);
    infofix::release(&req, xdr_clusterInfoReq);
}

TEST_F(InfoTest, ClusterRecordsFromBitArrays) {
    // Two more resources so that the bit array reaches beyond the mask.
    info.res.push_back("fs");
    info.res.push_back("bigmem");
    std::vector<int> resBits = {0x1A};  // gpu, fs, bigmem
    std::vector<int> typeBits = {0x3};
    std::vector<int> modelBits = {0x2};
    clusterTweak = [&](clusterWireRec &r) {
        r.nResBits = 5;
        r.resBitArray = resBits.data();
        r.nTypeBits = 2;
        r.typeBitArray = typeBits.data();
        r.nModelBits = 2;
        r.modelBitArray = modelBits.data();
    };
    char *list[] = {const_cast<char *>("clusterA")};
    int count = 0;
    clusterInfoRec *recs = qwz_clusterinfo("select[mem>0]", &count, list, 1, 0);
    ASSERT_NE(recs, nullptr) << qwzerrno;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names(recs[0].resList, recs[0].resCount), (Names{"gpu", "fs", "bigmem"}));
    EXPECT_EQ(names(recs[0].typeList, recs[0].typeCount), (Names{"LINUX64", "NTX64"}));
    EXPECT_EQ(names(recs[0].modelList, recs[0].modelCount), (Names{"Opteron"}));

    clusterInfoReq req{};
    ASSERT_TRUE(infofix::decode(infofix::InfoTest::bodies(HXD_CLUSTER_INFO).back(), &req,
                                xdr_clusterInfoReq));
    EXPECT_STREQ(req.resReq, "select[mem>0]");
    ASSERT_EQ(req.numClusters, 1);
    EXPECT_STREQ(req.clusterNames[0], "clusterA");
    infofix::release(&req, xdr_clusterInfoReq);
}

TEST_F(InfoTest, BitCountsBeyondTheTablesSelectOnlyWhatTheTablesHold) {
    // A reply that claims thousands of type and model bits, all set, and a
    // resource bit array of one word under a table of forty resources.
    for (int i = 0; i < 40; ++i) info.res.push_back("r" + std::to_string(i));
    std::vector<int> many(5000 / 32 + 1, -1);
    std::vector<int> oneWord = {-1};
    clusterTweak = [&](clusterWireRec &r) {
        r.nResBits = 1;
        r.resBitArray = oneWord.data();
        r.nTypeBits = 5000;
        r.typeBitArray = many.data();
        r.nModelBits = 5000;
        r.modelBitArray = many.data();
    };
    int count = 0;
    clusterInfoRec *recs = qwz_clusterinfo(nullptr, &count, nullptr, 0, 0);
    ASSERT_NE(recs, nullptr) << qwzerrno;
    EXPECT_EQ(names(recs[0].typeList, recs[0].typeCount), (Names{"LINUX64", "NTX64"}));
    EXPECT_EQ(names(recs[0].modelList, recs[0].modelCount), (Names{"X86", "Opteron"}));
    // Only the 32 bits of the word that came: the first 32 resource names.
    ASSERT_EQ(recs[0].resCount, 32);
    EXPECT_STREQ(recs[0].resList[31], "r28");
}

TEST_F(InfoTest, ClusterInfoErrors) {
    // A successful call first: a failure before the reply keeps its records.
    int count = 0;
    clusterInfoRec *first = qwz_clusterinfo(nullptr, &count, nullptr, 0, 0);
    ASSERT_NE(first, nullptr) << qwzerrno;

    char *unknown[] = {const_cast<char *>("clusterA"), const_cast<char *>("nosuch")};
    constexpr int NOT_SENT = 0, SILENT = -1;
    struct Case {
        const char *what;
        char **list;
        int size;
        int answer;  // NOT_SENT, SILENT or the reply code of request 9
        int err;
    } cases[] = {
        {"size without list", nullptr, 2, NOT_SENT, QWZE_BAD_ARGS},
        {"negative size", nullptr, -1, NOT_SENT, QWZE_BAD_ARGS},
        {"unknown cluster", unknown, 2, NOT_SENT, QWZE_BAD_CLUSTER},
        {"bad resource requirement", nullptr, 0, 18, QWZE_UNKWN_RESVALUE},
        {"protocol error", nullptr, 0, 7, QWZE_PROTOC_HXD},
        {"silent daemon", nullptr, 0, SILENT, QWZE_MSG_SYS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.answer > 0) {
            streamAnswersWith(c.answer);
        } else if (c.answer == SILENT) {
            streamToDaemon();
            fakes::HxdRule rule;
            rule.silent = true;
            hxd->setRule(HXD_CLUSTER_INFO, rule);
        }
        int before = hxd->count(HXD_CLUSTER_INFO);
        qwzerrno = 0;
        EXPECT_EQ(qwz_clusterinfo(nullptr, &count, c.list, c.size, 0), nullptr);
        EXPECT_EQ(qwzerrno, c.err);
        if (c.answer == NOT_SENT) {
            EXPECT_EQ(hxd->count(HXD_CLUSTER_INFO), before);
        } else if (c.answer > 0) {
            EXPECT_GE(responder->served(), 1);
        }
    }
    EXPECT_STREQ(first[0].clusterName, "clusterA");
    EXPECT_EQ(names(first[0].adminList, first[0].adminCount), (Names{"alice", "bob"}));
}

TEST_F(InfoTest, ClusterListUnavailableFailsTheClusterCall) {
    fakes::HxdRule rule;
    rule.replyCode = 7;
    hxd->setRule(HXD_CLUSTER_NAMES, rule);
    char *list[] = {const_cast<char *>("clusterA")};
    EXPECT_EQ(qwz_clusterinfo(nullptr, nullptr, list, 1, 0), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_PROTOC_HXD);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_INFO), 0);
}

namespace {

// Cluster definitions with three resources: dynamic and global, dynamic
// only, and dynamic and global again.
std::string definitionsReply() {
    auto rec = std::make_unique<qwzInfo>();
    resourceEntry table[3] = {};
    const struct {
        const char *name;
        int flags;
    } rows[] = {{"ut", RESF_DYNAMIC | RESF_GLOBAL}, {"mem", RESF_DYNAMIC}, {"lic", 0x7}};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(table[i].name, sizeof table[i].name, "%s", rows[i].name);
        std::snprintf(table[i].description, sizeof table[i].description, "about %s", rows[i].name);
        table[i].flags = rows[i].flags;
        table[i].interval = 15;
    }
    rec->nRes = 3;
    rec->resTable = table;
    rec->nTypes = 1;
    std::snprintf(rec->hostTypes[0], sizeof rec->hostTypes[0], "LINUX64");
    rec->nModels = 2;
    std::snprintf(rec->hostModels[0], sizeof rec->hostModels[0], "X86");
    std::snprintf(rec->hostModels[1], sizeof rec->hostModels[1], "Opteron");
    rec->cpuFactor[0] = 2.5f;
    rec->cpuFactor[1] = 7.0f;
    rec->modelRefs[0] = rec->modelRefs[1] = 1;
    rec->numIndx = 11;
    rec->numUsrIndx = 1;
    return infofix::encode(rec.get(), xdr_qwzInfo);
}

}  // namespace

TEST_F(InfoTest, DefinitionsAndDynamicResources) {
    hxd->setHandler(HXD_INFO_REQ, [](const fakes::HxdSeen &, std::string &body) {
        body = definitionsReply();
        return 1;
    });
    // Twice: the second call replaces the first record's table.
    qwzInfo *info = nullptr;
    for (int i = 0; i < 2; ++i) {
        info = qwz_info();
        ASSERT_NE(info, nullptr) << qwzerrno;
    }
    EXPECT_EQ(hxd->count(HXD_INFO_REQ), 2);
    EXPECT_TRUE(hxd->requests().back().stream);
    ASSERT_EQ(info->nRes, 3);
    EXPECT_STREQ(info->resTable[1].description, "about mem");
    EXPECT_EQ(info->nModels, 2);
    EXPECT_STREQ(info->hostModels[1], "Opteron");
    EXPECT_FLOAT_EQ(info->cpuFactor[1], 7.0f);

    resourceEntry **dyn = qwz_getdynres(info);
    ASSERT_NE(dyn, nullptr);
    ASSERT_NE(dyn[0], nullptr);
    EXPECT_STREQ(dyn[0]->name, "ut");
    ASSERT_NE(dyn[1], nullptr);
    EXPECT_STREQ(dyn[1]->name, "lic");
    EXPECT_EQ(dyn[2], nullptr);

    // With no record it asks the daemon itself; none qualifying gives only
    // the terminator.
    dyn = qwz_getdynres(nullptr);
    ASSERT_NE(dyn, nullptr);
    EXPECT_EQ(hxd->count(HXD_INFO_REQ), 3);
    qwzInfo none{};
    dyn = qwz_getdynres(&none);
    ASSERT_NE(dyn, nullptr);
    EXPECT_EQ(dyn[0], nullptr);
}

TEST_F(InfoTest, DefinitionsErrors) {
    constexpr int CUT = 1, SILENT = -1;
    const struct {
        const char *what;
        int answer;  // CUT, SILENT or a failing reply code
        int err;
    } cases[] = {
        {"reply cut short", CUT, QWZE_BAD_XDR},
        {"silent daemon", SILENT, QWZE_MSG_SYS},
        {"protocol error", 7, QWZE_PROTOC_HXD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.answer == SILENT) {
            streamToDaemon();
            fakes::HxdRule rule;
            rule.silent = true;
            hxd->setRule(HXD_INFO_REQ, rule);
        } else if (c.answer == CUT) {
            // A reply that ends inside the resource table.
            streamAnswersWith(1, definitionsReply().substr(0, 40));
        } else {
            streamAnswersWith(c.answer);
        }
        qwzerrno = 0;
        EXPECT_EQ(qwz_info(), nullptr);
        EXPECT_EQ(qwzerrno, c.err);
        EXPECT_EQ(qwz_getdynres(nullptr), nullptr);
    }
}

TEST(NameListBuilders, MaskTakesSetBitsBelowTheNameCount) {
    char a[] = "a", b[] = "b", c[] = "c";
    char *table[] = {a, b, c};
    const struct {
        int mask;
        int count;
        Names want;
    } cases[] = {
        {0x5, 3, {"a", "c"}},
        {0x7, 2, {"a", "b"}},  // bit 2 is at the name count: skipped
        {static_cast<int>(0x80000002u), 3, {"b"}},
        {0, 3, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        char **out = reinterpret_cast<char **>(&table);  // must be replaced
        int n = maskToNameList(&out, c.mask, table, c.count);
        EXPECT_EQ(n, static_cast<int>(c.want.size()));
        if (c.want.empty())
            EXPECT_EQ(out, nullptr);
        else
            EXPECT_EQ(names(out, n), c.want);
        std::free(out);
    }
}

TEST(NameListBuilders, BitsTakeNamesInAscendingOrder) {
    std::vector<std::string> store;
    for (int i = 0; i < 40; ++i) store.push_back("n" + std::to_string(i));
    std::vector<char *> table;
    for (std::string &s : store) table.push_back(s.data());
    int bits[2] = {0x1 | (1 << 31), 0x81};  // names 0, 31, 32 and 39

    char **out = nullptr;
    EXPECT_EQ(bitsToNameList(&out, 40, bits, table.data()), 4);
    EXPECT_EQ(names(out, 4), (Names{"n0", "n31", "n32", "n39"}));
    std::free(out);

    // The count bounds the names taken.
    EXPECT_EQ(bitsToNameList(&out, 33, bits, table.data()), 3);
    std::free(out);

    // No set bit: null.  Count 0 or no bits: 0 and the array untouched.
    int zero[2] = {0, 0};
    out = table.data();
    EXPECT_EQ(bitsToNameList(&out, 40, zero, table.data()), 0);
    EXPECT_EQ(out, nullptr);
    out = table.data();
    EXPECT_EQ(bitsToNameList(&out, 0, bits, table.data()), 0);
    EXPECT_EQ(bitsToNameList(&out, 40, nullptr, table.data()), 0);
    EXPECT_EQ(out, table.data());
}
