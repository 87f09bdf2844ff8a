// Release routines of the host-attribute records: every owned part freed
// (a leak is a sanitizer report), pointers and counts cleared so that a
// second call is clean, heap records freed through their pointer.
#include "batchlib/codec/host_attr_free.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The array has no terminating null pointer, so the count stored beside it must equal the number
// of names: {"h1", "h2"} goes with hostNum = 2.
char **attrFreeNames(std::initializer_list<const char *> names) {
    auto **out = static_cast<char **>(std::calloc(names.size(), sizeof(char *)));
    int i = 0;
    for (const char *n : names) out[i++] = strdup(n);
    return out;
}

// Old pointers are overwritten without being freed, so the record must be empty on entry or its
// strings leak.
void fillUserHosts(uHostInfo *u, const char *creator) {
    u->creator = strdup(creator);
    u->desc = strdup("desc");
    u->hostNum = 2;
    u->hosts = attrFreeNames({"h1", "h2"});
}

// Builds three levels of ownership: the attribute owns an array of two uHostInfo, and each of
// those owns two strings and a host array. As in fillUserHosts, the record must not own anything
// yet.
void fillAttr(attrInfo *a, const char *name) {
    a->attrName = strdup(name);
    a->ttl = 3600;
    a->uNum = 2;
    a->uHostInfos = static_cast<uHostInfo *>(std::calloc(2, sizeof(uHostInfo)));
    fillUserHosts(&a->uHostInfos[0], "alice");
    fillUserHosts(&a->uHostInfos[1], "bob");
}

}  // namespace

// The records are local variables, so these routines may free only what a record points to, not
// the record itself. Each loop's first round frees the parts, and its second passes the cleared
// record again, where a pointer left in place would be freed twice.
TEST(HostAttrFree, ElementRoutinesClearWhatTheyFree) {
    uHostInfo u{};
    fillUserHosts(&u, "alice");
    for (int round = 0; round < 2; ++round) {
        freeUHostInfo(&u);
        EXPECT_EQ(u.creator, nullptr);
        EXPECT_EQ(u.desc, nullptr);
        EXPECT_EQ(u.hosts, nullptr);
        EXPECT_EQ(u.hostNum, 0);
    }

    attrInfo a{};
    fillAttr(&a, "gpu");
    for (int round = 0; round < 2; ++round) {
        freeAttrInfo(&a);
        EXPECT_EQ(a.attrName, nullptr);
        EXPECT_EQ(a.uHostInfos, nullptr);
        EXPECT_EQ(a.uNum, 0);
        EXPECT_EQ(a.ttl, 0);
    }

    // The reply is local but its array is on the heap, so one call has to release both attributes
    // with their nested hosts, and then the array.
    attrInfoReply r{2, static_cast<attrInfo *>(std::calloc(2, sizeof(attrInfo)))};
    fillAttr(&r.attrInfos[0], "gpu");
    fillAttr(&r.attrInfos[1], "ssd");
    for (int round = 0; round < 2; ++round) {
        freeAttrInfoReply(&r);
        EXPECT_EQ(r.attrInfos, nullptr);
        EXPECT_EQ(r.attrNum, 0);
    }

    attrInfoReq q{1,           2,          attrFreeNames({"a1", "a2"}), 1, attrFreeNames({"all"}),
                  strdup("u"), strdup("d")};
    for (int round = 0; round < 2; ++round) {
        freeAttrInfoReq(&q);
        EXPECT_EQ(q.action, 0);
        EXPECT_EQ(q.attrNum, 0);
        EXPECT_EQ(q.attrs, nullptr);
        EXPECT_EQ(q.hostNum, 0);
        EXPECT_EQ(q.hosts, nullptr);
        EXPECT_EQ(q.user, nullptr);
        EXPECT_EQ(q.desc, nullptr);
    }

    attrErrReply e{strdup("a1"), strdup("h1")};
    for (int round = 0; round < 2; ++round) {
        freeAttrErrReply(&e);
        EXPECT_EQ(e.attrName, nullptr);
        EXPECT_EQ(e.hostName, nullptr);
    }

    // Missing parts and null records are ignored.
    attrInfoReq partial{0, 3, nullptr, 0, nullptr, nullptr, nullptr};
    // The count says 3 while attrs is null, so the routine must check the pointer before walking
    // the array, and must still reset the count to 0.
    freeAttrInfoReq(&partial);
    EXPECT_EQ(partial.attrNum, 0);
    freeUHostInfo(nullptr);
    freeAttrInfo(nullptr);
    freeAttrInfoReply(nullptr);
    freeAttrInfoReq(nullptr);
    freeAttrErrReply(nullptr);
}

// These variants take the address of the caller's pointer, free the parts and the record, and set
// the pointer to null. The records therefore have to come from the heap, unlike the local ones in
// the test above.
TEST(HostAttrFree, HeapRecordsAreFreedThroughTheirPointer) {
    auto *u = static_cast<uHostInfo *>(std::calloc(1, sizeof(uHostInfo)));
    fillUserHosts(u, "alice");
    auto *a = static_cast<attrInfo *>(std::calloc(1, sizeof(attrInfo)));
    fillAttr(a, "gpu");
    auto *r = static_cast<attrInfoReply *>(std::calloc(1, sizeof(attrInfoReply)));
    r->attrNum = 1;
    r->attrInfos = static_cast<attrInfo *>(std::calloc(1, sizeof(attrInfo)));
    fillAttr(&r->attrInfos[0], "ssd");
    // Only the hosts and desc are filled in; calloc leaves attrs and user null, so the release
    // also meets a partly filled request. The error reply below likewise has no hostName.
    auto *q = static_cast<attrInfoReq *>(std::calloc(1, sizeof(attrInfoReq)));
    q->hostNum = 1;
    q->hosts = attrFreeNames({"h1"});
    q->desc = strdup("d");
    auto *e = static_cast<attrErrReply *>(std::calloc(1, sizeof(attrErrReply)));
    e->attrName = strdup("a1");
    // In the second round each argument is a valid address that holds a null pointer, a different
    // case from the null addresses passed after the loop.
    for (int round = 0; round < 2; ++round) {
        freeUHostInfoRec_(&u);
        freeAttrInfoRec_(&a);
        freeAttrInfoReplyRec_(&r);
        freeAttrInfoReqRec_(&q);
        freeAttrErrReplyRec_(&e);
        EXPECT_EQ(u, nullptr);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(q, nullptr);
        EXPECT_EQ(e, nullptr);
    }
    freeUHostInfoRec_(nullptr);
    freeAttrInfoRec_(nullptr);
    freeAttrInfoReplyRec_(nullptr);
    freeAttrInfoReqRec_(nullptr);
    freeAttrErrReplyRec_(nullptr);
}
