// Key=value texts of job information, container images and string builders.
#include "batchlib/client/job_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fakes/log_capture.h"

namespace {

// A heap string freed at the end of the scope.
struct Owned {
    char *p;
    explicit Owned(char *text) : p(text) {}
    ~Owned() { std::free(p); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
};

TEST(ForwardInfo, WriteAndRead) {
    Owned text(convert_fwdInfo2str(99, "c1"));
    EXPECT_STREQ(text.p, "GB[time=99:cluster=c1]");
    EXPECT_EQ(convert_fwdInfo2str(1, nullptr), nullptr);

    std::int64_t time = -1;
    char *cluster = nullptr;
    convert_str2fwdInfo("time=5:cluster=c2", &time, &cluster);
    EXPECT_EQ(time, 5);
    EXPECT_STREQ(cluster, "c2");
    std::free(cluster);

    // Unknown keys are ignored, absent keys leave the outputs alone, a token
    // without '=' is reported and skipped.
    LogCapture capture;
    time = 7;
    cluster = nullptr;
    convert_str2fwdInfo("color=red:junk", &time, &cluster);
    EXPECT_EQ(time, 7);
    EXPECT_EQ(cluster, nullptr);
    EXPECT_TRUE(LogCapture::saw(
        "convert_str2fwdInfo: unexpected format for forwarded job information string"));

    // A repeated key keeps its last value and loses no copy.
    convert_str2fwdInfo("cluster=a:cluster=b:time=x", &time, &cluster);
    EXPECT_STREQ(cluster, "b");
    EXPECT_EQ(time, 0);
    std::free(cluster);

    cluster = reinterpret_cast<char *>(&time);
    convert_str2fwdInfo("", &time, &cluster);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(cluster, nullptr);
}

TEST(ForceRunInfo, Read) {
    std::int64_t time = 0;
    char *user = nullptr;
    convert_str2runJobInfo("user=alice:time=1700000000", &time, &user);
    EXPECT_EQ(time, 1700000000);
    EXPECT_STREQ(user, "alice");
    std::free(user);
    LogCapture capture;
    convert_str2runJobInfo("bad", &time, &user);
    EXPECT_TRUE(LogCapture::saw(
        "convert_str2runJobInfo: unexpected format for vqforce job job information string"));
}

TEST(AdaptiveClusterInfo, WriteAndRead) {
    char h1[] = "h1", h2[] = "h2";
    char *hosts[] = {h1, h2};
    char req[] = "r7";
    acJobInfo info{3, 100, 200, req, 2, hosts};
    Owned text(convert_acjobinfo2str(&info));
    EXPECT_STREQ(
        text.p,
        "AC[flag=3:provStartTime=100:provEndTime=200:reqId=r7:numVmHosts=2:vmHosts=h1 h2 ]");

    acJobInfo none{1, 0, 0, nullptr, 0, nullptr};
    EXPECT_EQ(convert_acjobinfo2str(&none), nullptr);
    EXPECT_EQ(convert_acjobinfo2str(nullptr), nullptr);

    // Read back without the frame.
    std::string body(text.p + 3, std::strlen(text.p) - 4);
    acJobInfo *read = convert_str2acjobinfo(body.data());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->flag, 3);
    EXPECT_EQ(read->provStartTime, 100);
    EXPECT_EQ(read->provEndTime, 200);
    EXPECT_STREQ(read->reqId, "r7");
    ASSERT_EQ(read->numVmHosts, 2);
    EXPECT_STREQ(read->vmHosts[0], "h1");
    EXPECT_STREQ(read->vmHosts[1], "h2");
    freeAcJobInfo(read);
}

TEST(AdaptiveClusterInfo, HostsNeedTheirCountFirst) {
    std::string text = "vmHosts=a b:numVmHosts=2:reqId=x";
    acJobInfo *read = convert_str2acjobinfo(text.data());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->vmHosts, nullptr);
    EXPECT_EQ(read->numVmHosts, 2);
    // A record that names hosts it does not hold still writes safely.
    Owned written(convert_acjobinfo2str(read));
    EXPECT_NE(std::strstr(written.p, "vmHosts=]"), nullptr);
    freeAcJobInfo(read);

    // Fewer words than slots leave the rest empty; more words are dropped.
    std::string few = "numVmHosts=3:vmHosts=a";
    read = convert_str2acjobinfo(few.data());
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->vmHosts[0], "a");
    EXPECT_EQ(read->vmHosts[1], nullptr);
    freeAcJobInfo(read);

    // A count given after the hosts does not outgrow their array.
    std::string later = "numVmHosts=1:vmHosts=a b:numVmHosts=50";
    read = convert_str2acjobinfo(later.data());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->numVmHosts, 1);
    EXPECT_STREQ(read->vmHosts[0], "a");
    freeAcJobInfo(read);

    // A count far beyond the words its hosts can hold sizes no array.
    std::string huge = "numVmHosts=289000000:vmHosts=h2 h b:reqId=y";
    read = convert_str2acjobinfo(huge.data());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->vmHosts, nullptr);
    EXPECT_STREQ(read->reqId, "y");
    freeAcJobInfo(read);

    EXPECT_EQ(convert_str2acjobinfo(nullptr), nullptr);
    char empty[] = "";
    EXPECT_EQ(convert_str2acjobinfo(empty), nullptr);
    EXPECT_EQ(setAcJobInfoField(nullptr, "flag", "1"), -1);
}

TEST(NameIntList, ParseAndWrite) {
    int count = -1;
    nameIntEnt *array = nullptr;
    ASSERT_EQ(parseNameIntList("2:a,1:b,2", &count, &array), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(array[0].name, "a");
    EXPECT_EQ(array[0].number, 1);
    EXPECT_STREQ(array[1].name, "b");
    EXPECT_EQ(array[1].number, 2);
    EXPECT_STREQ(nameIntListToStr(count, array), "2:a,1:b,2");
    for (int i = 0; i < count; i++) {
        std::free(array[i].name);
    }
    std::free(array);

    for (const char *bad : {"2:a,1", "0:a,1", "x", "2:a", "1000000000:a,1", "3:a,1:b,2"}) {
        count = -1;
        array = reinterpret_cast<nameIntEnt *>(&count);
        EXPECT_EQ(parseNameIntList(bad, &count, &array), -1) << bad;
        EXPECT_EQ(count, 0) << bad;
        EXPECT_EQ(array, nullptr) << bad;
    }
    EXPECT_EQ(parseNameIntList("", &count, &array), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(parseNameIntList(nullptr, &count, &array), -1);

    EXPECT_STREQ(nameIntListToStr(0, nullptr), "");
    EXPECT_EQ(nameIntListToStr(1, nullptr), nullptr);
    // A long list grows the buffer.
    std::string longName(5000, 'n');
    nameIntEnt one{longName.data(), -7};
    EXPECT_EQ(std::string(nameIntListToStr(1, &one)), "1:" + longName + ",-7");
}

TEST(ContainerImage, NameAndTag) {
    const struct {
        const char *image;
        const char *value;
        const char *name;
        const char *tag;
    } cases[] = {
        {"reg:5000/img", nullptr, "reg:5000/img", nullptr},
        {"img:1.0", nullptr, "img", "1.0"},
        {"img:", nullptr, "img", nullptr},
        {"reg:5000/img:2", nullptr, "reg:5000/img", "2"},
        {"$ZJQ_CONTAINER_IMAGE", "ubuntu:22.04", "ubuntu", "22.04"},
        {"reg/${ZJQ_CONTAINER_IMAGE}:v1", "base", "reg/base", "v1"},
    };
    for (const auto &c : cases) {
        char *name = nullptr;
        char *tag = nullptr;
        splitContainerImage(c.image, c.value, &name, &tag);
        EXPECT_STREQ(name, c.name) << c.image;
        if (c.tag == nullptr) {
            EXPECT_EQ(tag, nullptr) << c.image;
        } else {
            EXPECT_STREQ(tag, c.tag) << c.image;
        }
        std::free(name);
        std::free(tag);
    }
    char *name = reinterpret_cast<char *>(1);
    char *tag = reinterpret_cast<char *>(1);
    splitContainerImage("", "x", &name, &tag);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(tag, nullptr);
}

TEST(StringBuilders, SubstituteVar) {
    const struct {
        const char *text;
        const char *out;
    } cases[] = {
        {"a $V b ${V} c", "a x b x c"},
        {"$VX ${VX}", nullptr},  // nothing matched: the text itself
        {"$V_X", "x_X"},
        {"end$V", "endx"},
        {"${V", nullptr},
    };
    for (const auto &c : cases) {
        char *r = substituteVar(c.text, "V", "x");
        if (c.out == nullptr) {
            EXPECT_EQ(r, c.text) << c.text;
        } else {
            EXPECT_NE(r, c.text);
            EXPECT_STREQ(r, c.out) << c.text;
            std::free(r);
        }
    }
    const char *t = "abc";
    EXPECT_EQ(substituteVar(t, nullptr, "x"), t);
}

TEST(StringBuilders, AppendFormatted) {
    char *s = nullptr;
    // The scratch buffer starts at 32769 bytes and doubles at most six times
    // in one call: a text that needs more is refused and the buffer released.
    std::string huge(32769 * 64, 'h');
    EXPECT_EQ(appendFmtStr(&s, "%s", huge.c_str()), -1);
    EXPECT_EQ(s, nullptr);
    huge.pop_back();
    EXPECT_EQ(appendFmtStr(&s, "%s", huge.c_str()), 0);
    EXPECT_EQ(std::strlen(s), huge.size());
    std::free(s);
    s = nullptr;

    EXPECT_EQ(appendFmtStr(&s, "%d-%s", 7, "x"), 0);
    EXPECT_EQ(appendFmtStr(&s, "%s", "!"), 0);
    EXPECT_STREQ(s, "7-x!");
    std::free(s);
    EXPECT_EQ(appendFmtStr(nullptr, "x"), -1);
    char *t = nullptr;
    EXPECT_EQ(appendFmtStr(&t, nullptr), -1);
}

TEST(StringBuilders, ReplaceRemoveAndCopy) {
    Owned r(replaceAll("aXXbXXXc", "XX", "-"));
    EXPECT_STREQ(r.p, "a-b-Xc");
    Owned same(replaceAll("abc", "z", "-"));
    EXPECT_STREQ(same.p, "abc");
    Owned grow(replaceAll("aa", "a", "bcd"));
    EXPECT_STREQ(grow.p, "bcdbcd");

    std::string text = "a--b---c";
    EXPECT_EQ(removeAll(text.data(), "--"), 1);
    EXPECT_STREQ(text.c_str(), "ab-c");
    EXPECT_EQ(removeAll(text.data(), ""), 0);
    EXPECT_EQ(removeAll(nullptr, "a"), 0);

    char *buf = reallocStrCopy(nullptr, "short");
    ASSERT_NE(buf, nullptr);
    EXPECT_STREQ(buf, "short");
    EXPECT_EQ(buf[255], '\0');  // 256 zero-filled bytes, readable to the end
    std::string longText(300, 'x');
    buf = reallocStrCopy(buf, longText.c_str());
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(std::strlen(buf), 300u);
    // The old string may be the text itself.
    buf = reallocStrCopy(buf, buf);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(std::strlen(buf), 300u);
    EXPECT_EQ(reallocStrCopy(buf, nullptr), nullptr);  // buf kept
    std::free(buf);
}

}  // namespace
