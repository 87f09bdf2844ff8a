// Network requirement of a job: parsing, text form, copies.
#include "batchlib/client/network_req.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(ParseNetworkReq, AcceptedTexts) {
    const struct {
        const char *text;
        int options;
        int instance;
        const char *protocols;
        int count;
    } cases[] = {
        {"protocol=mpi,abc(2)", 0x7, 1, "mpi,abc(2)", 3},
        {"protocol= mpi , abc ( 2 ) ", 0x7, 1, "mpi,abc(2)", 3},
        {"mode=IP", 0xC, 1, "mpi", 1},
        {"type=sn_single:mode=US:usage=dedicated:instance=4", 0x2, 4, "mpi", 1},
        {"\"type=sn_single:mode=US:usage=dedicated:instance=4\"", 0x2, 4, "mpi", 1},
        {"TYPE=SN_ALL:Mode=us:USAGE=Shared", 0x7, 1, "mpi", 1},
        {"type=sn_all:protocol=mpi,abc(2):mode=US:usage=dedicated:instance=2", 0x3, 2, "mpi,abc(2)",
         3},
        {"type=sn_single:mode=IP", 0x4, 1, "mpi", 1},
        {"::usage=shared::", 0x7, 1, "mpi", 1},
        {"", 0x7, 1, "mpi", 1},
        {"protocol=lapi(128)", 0x7, 1, "lapi(128)", 128},
    };
    for (const auto &c : cases) {
        networkReq req{};
        EXPECT_EQ(parseNetworkReq(c.text, &req), 0) << c.text;
        EXPECT_EQ(req.options, c.options) << c.text;
        EXPECT_EQ(req.instance, c.instance) << c.text;
        ASSERT_NE(req.protocols, nullptr) << c.text;
        EXPECT_STREQ(req.protocols, c.protocols) << c.text;
        EXPECT_EQ(req.protocolCount, c.count) << c.text;
        freeNetworkReq(&req);
        EXPECT_EQ(req.protocols, nullptr);
    }
}

TEST(ParseNetworkReq, RejectedTexts) {
    const struct {
        const char *text;
        int error;
    } cases[] = {
        {"protocol=abc(0)", 591},
        {"protocol=abc(129)", 591},
        {"protocol=abc(x)", 613},
        {"protocol=a b", 586},
        {"protocol=mpi,", 586},
        {"protocol=(2)", 586},
        {"mode=IP:instance=2", 587},
        {"instance=2:mode=IP", 587},
        {"usage=dedicated:mode=IP", 593},
        {"mode=IP:usage=dedicated", 593},
        {"mode=XX", 592},
        {"usage=some", 588},
        {"type=sn_many", 585},
        {"instance=0", 589},
        {"instance=2147483647", 589},
        {"instance=two", 589},
        {"color=red", 584},
        {"mode", 584},
        {"=US", 584},
        {"mode= ", 584},
    };
    for (const auto &c : cases) {
        networkReq req{};
        EXPECT_EQ(parseNetworkReq(c.text, &req), c.error) << c.text;
        EXPECT_EQ(req.protocols, nullptr) << c.text;
    }
    networkReq req{};
    EXPECT_EQ(parseNetworkReq(nullptr, &req), 35);
    EXPECT_EQ(parseNetworkReq("mode=US", nullptr), 35);
}

TEST(ParseNetworkReq, FailureKeepsEarlierItemsAndFreesTheProtocols) {
    networkReq req{};
    EXPECT_EQ(parseNetworkReq("protocol=mpi(4):usage=dedicated:mode=IP", &req), 593);
    EXPECT_EQ(req.protocols, nullptr);
    EXPECT_EQ(req.options & NET_OPT_SHARED, 0);
    EXPECT_EQ(req.instance, 1);
}

TEST(ParseNetworkProtocols, ListAndErrors) {
    char *list = nullptr;
    int count = 0;
    EXPECT_EQ(parseNetworkProtocols("a(3), b ,c (1)", &list, &count), 0);
    EXPECT_STREQ(list, "a(3),b,c(1)");
    EXPECT_EQ(count, 5);
    std::free(list);
    EXPECT_EQ(parseNetworkProtocols("", &list, &count), 586);
    EXPECT_EQ(parseNetworkProtocols(nullptr, &list, &count), 35);
    EXPECT_EQ(parseNetworkProtocols("a", nullptr, &count), 35);
}

TEST(NetworkReqToStr, Forms) {
    const struct {
        const char *text;
        const char *form;
    } cases[] = {
        {"type=sn_single:mode=US:usage=dedicated:instance=4",
         "type=sn_single:protocol=mpi:mode=US:usage=dedicated:instance=4"},
        {"mode=IP", "protocol=mpi:mode=IP:usage=shared"},
        {"type=sn_all:mode=IP:protocol=x(2)", "type=sn_all:protocol=x(2):mode=IP:usage=shared"},
    };
    for (const auto &c : cases) {
        networkReq req{};
        ASSERT_EQ(parseNetworkReq(c.text, &req), 0) << c.text;
        EXPECT_STREQ(networkReqToStr(&req), c.form) << c.text;
        // The text parses back to the same record.
        networkReq again{};
        ASSERT_EQ(parseNetworkReq(c.form, &again), 0) << c.form;
        EXPECT_EQ(again.options, req.options) << c.form;
        EXPECT_EQ(again.instance, req.instance) << c.form;
        EXPECT_STREQ(again.protocols, req.protocols) << c.form;
        freeNetworkReq(&again);
        freeNetworkReq(&req);
    }
    networkReq none{NET_OPT_MODE_US, -1, 0, nullptr};
    EXPECT_STREQ(networkReqToStr(&none), "");
    EXPECT_STREQ(networkReqToStr(nullptr), "");
    // A long protocol list is cut to the buffer.
    std::string longList(1000, 'p');
    networkReq big{NET_OPT_MODE_US, 1, 1, longList.data()};
    EXPECT_EQ(std::strlen(networkReqToStr(&big)),
              static_cast<std::size_t>(NETWORK_REQ_STR_LEN - 1));
}

TEST(NetworkCopies, RequirementAndAllocations) {
    networkReq src{NET_OPT_SHARED, 3, 2, nullptr};
    networkReq dst{};
    EXPECT_EQ(copyNetworkReq(&dst, &src), 0);
    EXPECT_STREQ(dst.protocols, "");
    EXPECT_EQ(dst.instance, 3);
    EXPECT_EQ(dst.protocolCount, 2);
    freeNetworkReq(&dst);
    EXPECT_EQ(copyNetworkReq(nullptr, &src), -1);

    networkAlloc elems[] = {{const_cast<char *>("w1"), 4}, {nullptr, 2}};
    networkAlloc *copy = copyNetworkAlloc(2, elems);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[0].name, "w1");
    EXPECT_NE(copy[0].name, elems[0].name);
    EXPECT_STREQ(copy[1].name, "");
    EXPECT_EQ(copy[1].num, 2);
    EXPECT_EQ(freeNetworkAllocNames(2, copy), 2);
    EXPECT_EQ(copy[0].name, nullptr);
    freeNetworkAlloc(2, copy);
    EXPECT_EQ(copyNetworkAlloc(0, elems), nullptr);
    EXPECT_EQ(copyNetworkAlloc(2, nullptr), nullptr);
    freeNetworkAlloc(0, nullptr);
}

}  // namespace
