// The newer queue members as keyword/value pairs: the forms the builder
// writes, what the decoder stores (the job-size list above all), the unset
// values below version 24 and the size of the list.
#include "batchlib/codec/queue_params_pkvps.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/queue_samples.h"
#include "tests/fakes/log_capture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, const char *>>;  // null: the key alone

// A list as a peer sends it.
Bytes pairsWire(const Pairs &pairs) {
    Wire w;
    w.i(static_cast<int>(pairs.size())).str("Thu Jan  1 00:00:00 1970\n");
    for (const auto &[key, value] : pairs) {
        Wire one;
        one.i(value != nullptr ? 1 : 0).str(key);
        if (value != nullptr)
            one.str(value);
        w.w(static_cast<std::uint32_t>(one.get().size() + 4)).bytes(one);
    }
    return w;
}

bool decodePairs(queueInfoEnt *e, const Bytes &wire, int version = 24, unsigned reserved0 = 0) {
    return decodeRec(xdr_postZQV80_queueInfoEnt, e, wire, version, reserved0);
}

// The list an entry is written as, decoded back into pairs.
std::vector<std::pair<std::string, const char *>> writtenPairs(queueInfoEnt *e, PKVPs *list) {
    bool ok = false;
    const Bytes wire = encodeRec(xdr_postZQV80_queueInfoEnt, e, 24, &ok);
    EXPECT_TRUE(ok);
    *list = PKVPs{};
    EXPECT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_PKVPs(x, list, nullptr); }));
    std::vector<std::pair<std::string, const char *>> out;
    for (int i = 0; i < list->count; i++)
        out.push_back({list->entries[i].key, list->entries[i].value});
    return out;
}

struct JobSizeCase {
    const char *name;
    Pairs pairs;
    bool ok;
    int count;
    std::vector<int> sizes;  // empty: no array
};

TEST(QueueParams, JobSizeListFollowsItsCount) {
    const JobSizeCase cases[] = {
        {"three sizes",
         {{"KEY_NUM_JOB_SIZE_LIST", "3"}, {"KEY_JOB_SIZE_LIST", "1#2#4#"}},
         true,
         3,
         {1, 2, 4}},
        {"two terminated",
         {{"KEY_NUM_JOB_SIZE_LIST", "3"}, {"KEY_JOB_SIZE_LIST", "1#2#"}},
         true,
         3,
         {1, 2, 0}},
        {"unterminated tail",
         {{"KEY_NUM_JOB_SIZE_LIST", "2"}, {"KEY_JOB_SIZE_LIST", "8#9"}},
         true,
         2,
         {8, 0}},
        {"list before count",
         {{"KEY_JOB_SIZE_LIST", "1#2#"}, {"KEY_NUM_JOB_SIZE_LIST", "3"}},
         true,
         3,
         {}},
        {"count alone", {{"KEY_NUM_JOB_SIZE_LIST", "2"}}, true, 2, {}},
        {"zero count", {{"KEY_NUM_JOB_SIZE_LIST", "0"}, {"KEY_JOB_SIZE_LIST", ""}}, true, 0, {}},
        {"negative count",
         {{"KEY_NUM_JOB_SIZE_LIST", "-4"}, {"KEY_JOB_SIZE_LIST", "1#"}},
         true,
         -4,
         {}},
        {"list without value",
         {{"KEY_NUM_JOB_SIZE_LIST", "2"}, {"KEY_JOB_SIZE_LIST", nullptr}},
         true,
         2,
         {0, 0}},
        // A later count does not match the array read for the earlier one.
        {"count changed after the list",
         {{"KEY_NUM_JOB_SIZE_LIST", "3"},
          {"KEY_JOB_SIZE_LIST", "1#2#4#"},
          {"KEY_NUM_JOB_SIZE_LIST", "100000"}},
         true,
         100000,
         {}},
        {"count beyond the limit",
         {{"KEY_NUM_JOB_SIZE_LIST", "2147483647"}, {"KEY_JOB_SIZE_LIST", "1#"}},
         false,
         2147483647,
         {}},
    };
    for (const JobSizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        QueueSample s;
        EXPECT_EQ(decodePairs(&s.e, pairsWire(c.pairs)), c.ok);
        EXPECT_EQ(s.e.numJobSizeList, c.count);
        if (c.sizes.empty()) {
            EXPECT_EQ(s.e.jobSizeList, nullptr);
            continue;
        }
        ASSERT_NE(s.e.jobSizeList, nullptr);
        EXPECT_EQ(std::vector<int>(s.e.jobSizeList, s.e.jobSizeList + c.count), c.sizes);
    }
}

TEST(QueueParams, DecoderStoresEachKeywordAndIgnoresTheRest) {
    QueueSample s;
    const Bytes wire = pairsWire({{"PREEMPT_DELAY", "12"},
                                  {"FWD_JOB_FACTOR", "1.500000"},
                                  {"NETWORK_REQ", "first"},
                                  {"NETWORK_REQ", "second"},
                                  {"preempt_delay", "99"},
                                  {"UNKNOWN", "1"},
                                  {"QHX_REQ", nullptr},
                                  {"CPU_FREQUENCY", "abc"},
                                  {"FWD_PEND_JOB_FACTOR", "0.25"}});
    ASSERT_TRUE(decodePairs(&s.e, wire));
    EXPECT_EQ(s.e.preemptDelay, 12);
    EXPECT_EQ(s.e.fwdJobFactor, 1.5f);
    EXPECT_STREQ(s.e.networkReq, "second");
    EXPECT_STREQ(s.e.qhxReq, "");
    EXPECT_EQ(s.e.cpuFrequency, 0);
    EXPECT_EQ(s.e.fwdPendJobFactor, 0.25f);
    // Reset to their unset values: present in no pair.
    EXPECT_EQ(s.e.maxWaitTime, 0);
    EXPECT_EQ(s.e.localMaxPreexecRetryAction, -1);
    EXPECT_EQ(s.e.successExitValues, nullptr);
    EXPECT_EQ(s.e.hostPreExec, nullptr);
    // No unset value: kept.
    EXPECT_STREQ(s.e.fwdUsers, "fwdUsers");
    EXPECT_EQ(s.e.estimatedRuntime, 1034);
    EXPECT_EQ(s.e.maxHostLimit, 1033);
    // A list that does not decode fails and leaves the members.
    QueueSample t;
    Bytes cut = wire;
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(decodePairs(&t.e, cut));
    EXPECT_EQ(t.e.preemptDelay, 1031);
}

TEST(QueueParams, WrittenFormsOfTheMembers) {
    struct Case {
        const char *name;
        void (*shape)(queueInfoEnt &);
        const char *key;
        const char *written;  // null: the key alone
    };
    const Case cases[] = {
        {"no job sizes count",
         [](queueInfoEnt &e) {
             free(e.jobSizeList);
             e.jobSizeList = nullptr;
             e.numJobSizeList = 0;
         },
         "KEY_NUM_JOB_SIZE_LIST", "0"},
        {"no job sizes list",
         [](queueInfoEnt &e) {
             free(e.jobSizeList);
             e.jobSizeList = nullptr;
             e.numJobSizeList = 0;
         },
         "KEY_JOB_SIZE_LIST", ""},
        {"job sizes", [](queueInfoEnt &) {}, "KEY_JOB_SIZE_LIST", "1#2#4#"},
        {"factor", [](queueInfoEnt &e) { e.fwdJobFactor = 1.5f; }, "FWD_JOB_FACTOR", "1.500000"},
        {"negative int", [](queueInfoEnt &e) { e.preemptDelay = -7; }, "PREEMPT_DELAY", "-7"},
        {"empty exit values",
         [](queueInfoEnt &e) {
             free(e.successExitValues);
             e.successExitValues = strdup("");
         },
         "KEY_SUCCESS_EXIT_VALUES", ""},
        {"no exit values",
         [](queueInfoEnt &e) {
             free(e.successExitValues);
             e.successExitValues = nullptr;
         },
         "KEY_SUCCESS_EXIT_VALUES", nullptr},
        {"empty network", [](queueInfoEnt &e) { e.networkReq[0] = '\0'; }, "NETWORK_REQ", nullptr},
        {"no users",
         [](queueInfoEnt &e) {
             free(e.fwdUsers);
             e.fwdUsers = nullptr;
         },
         "FWD_USERS", nullptr},
        {"host pre-exec", [](queueInfoEnt &) {}, "HOST_PRE_PROC", "hostPreExec"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QueueSample s;
        c.shape(s.e);
        PKVPs list{};
        const auto pairs = writtenPairs(&s.e, &list);
        ASSERT_EQ(pairs.size(), 22u);
        bool found = false;
        for (const auto &[key, value] : pairs) {
            if (key != c.key)
                continue;
            found = true;
            EXPECT_EQ(value != nullptr, c.written != nullptr);
            if (value != nullptr && c.written != nullptr) {
                EXPECT_STREQ(value, c.written);
            }
        }
        EXPECT_TRUE(found);
        EXPECT_STREQ(list.entries[21].key, "ESTIMATED_RUNTIME");
        freePKVPs(&list);
    }
    // The widest float is written whole.
    QueueSample s;
    s.e.fwdPendJobFactor = FLT_MAX;
    PKVPs list{};
    const auto pairs = writtenPairs(&s.e, &list);
    ASSERT_EQ(pairs[1].first, "FWD_PEND_JOB_FACTOR");
    EXPECT_EQ(std::string(pairs[1].second), std::to_string(static_cast<double>(FLT_MAX)));
    EXPECT_EQ(std::string(pairs[1].second).size(), 46u);
    freePKVPs(&list);
}

TEST(QueueParams, RoundTripReadsBackWhatWasWritten) {
    for (const char *exitValues : {"", static_cast<const char *>(nullptr), "3 4"}) {
        QueueSample s;
        free(s.e.successExitValues);
        s.e.successExitValues = exitValues != nullptr ? strdup(exitValues) : nullptr;
        s.e.fwdJobFactor = 1.5f;
        bool ok = false;
        const Bytes wire = encodeRec(xdr_postZQV80_queueInfoEnt, &s.e, 24, &ok);
        ASSERT_TRUE(ok);
        QueueSample t;
        ASSERT_TRUE(decodePairs(&t.e, wire));
        EXPECT_STREQ(t.e.successExitValues, exitValues != nullptr ? exitValues : "");
        EXPECT_EQ(t.e.fwdJobFactor, 1.5f);
        EXPECT_EQ(t.e.numJobSizeList, 3);
        EXPECT_EQ(t.e.jobSizeList[1], 2);
        EXPECT_STREQ(t.e.hostPostExec, "hostPostExec");
        EXPECT_EQ(t.e.queueInfoEntAcp, 45);
    }
}

TEST(QueueParams, OlderPeersGetTheUnsetValues) {
    struct Case {
        int version;
        unsigned reserved0;
        bool reset;
    } cases[] = {{22, 0, true},  {23, 0, true}, {23, 1, true},     {23, 2, false},
                 {23, 9, false}, {22, 2, true}, {23, 0xfffe, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.reserved0));
        QueueSample s;
        unsigned pos = 1;
        ASSERT_TRUE(
            decodeRec(xdr_postZQV80_queueInfoEnt, &s.e, Bytes{}, c.version, c.reserved0, &pos));
        EXPECT_EQ(pos, 0u);
        EXPECT_EQ(s.e.preemptDelay, c.reset ? -1 : 1031);
        EXPECT_EQ(s.e.fwdPendJobFactor, c.reset ? -1.0f : 2.5f);
        EXPECT_EQ(s.e.imptTaskBklg, c.reset ? -1 : 44);
        EXPECT_EQ(s.e.maxWaitTime, c.reset ? 0 : 46);
        EXPECT_EQ(s.e.numJobSizeList, c.reset ? 0 : 3);
        EXPECT_EQ(s.e.jobSizeList == nullptr, c.reset);
        EXPECT_EQ(s.e.successExitValues == nullptr, c.reset);
        EXPECT_EQ(s.e.unsetValue1, c.reset ? -1 : 0);
        // Members without an unset value stay.
        EXPECT_EQ(s.e.maxHostLimit, 1033);
        EXPECT_EQ(s.e.fwdJobFactor, 1.5f);
        EXPECT_STREQ(s.e.qhxReq, "qhxReq");
        EXPECT_STREQ(s.e.fwdUsers, "fwdUsers");
        EXPECT_EQ(s.e.estimatedRuntime, 1034);
    }
    // Encoding for an older peer writes nothing.
    QueueSample s;
    bool ok = false;
    EXPECT_TRUE(encodeRec(xdr_postZQV80_queueInfoEnt, &s.e, 23, &ok, nullptr, 2).empty());
    EXPECT_TRUE(ok);
    initPost80_queueParams(nullptr);
}

TEST(QueueParams, SizeIsTheBuildersAndHoldsTheEncoding) {
    for (int sizes : {0, 3, 500}) {
        QueueSample s;
        free(s.e.jobSizeList);
        s.e.numJobSizeList = sizes;
        s.e.jobSizeList = sizes > 0 ? static_cast<int *>(calloc(sizes, sizeof(int))) : nullptr;
        for (int i = 0; i < sizes; i++) s.e.jobSizeList[i] = -2000000000;
        free(s.e.networkReq);
        s.e.networkReq = nullptr;
        int built = -1;
        PKVPs list{};
        ASSERT_EQ(translatePost80_queueParamsToPKVPs(&s.e, &list, &built), 1);
        EXPECT_EQ(xdrsize_postZQV80_queueInfoEnt(&s.e), built);
        EXPECT_EQ(list.count, 22);
        // 4 for the count, the text's size, and 16 plus the sizes of key and
        // value per pair; a size is strlen + 1 rounded down to 4, plus 8, and
        // an absent value counts 8.
        auto strSize = [](const char *t) {
            return t == nullptr ? 8 : static_cast<int>((strlen(t) + 1) / 4 * 4 + 8);
        };
        int want = 4 + strSize(list.text);
        for (int i = 0; i < list.count; i++)
            want += 16 + strSize(list.entries[i].key) + strSize(list.entries[i].value);
        EXPECT_EQ(built, want) << sizes;
        bool ok = false;
        const Bytes wire = encodeWith([&](XDR *x) { return xdr_PKVPs(x, &list, nullptr); }, &ok,
                                      static_cast<unsigned>(built));
        EXPECT_TRUE(ok) << sizes;
        EXPECT_GE(built, static_cast<int>(wire.size()));
        freePKVPs(&list);
    }
    zjqerrno = 0;
    int size = 5;
    EXPECT_EQ(translatePost80_queueParamsToPKVPs(nullptr, nullptr, &size), 0);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    LogCapture log;
    EXPECT_EQ(xdrsize_postZQV80_queueInfoEnt(nullptr), 0);
    EXPECT_TRUE(LogCapture::saw(
        "xdrsize_postZQV80_queueInfoEnt: translatePost80_queueParamsToPKVPs() failed."));
}

}  // namespace
