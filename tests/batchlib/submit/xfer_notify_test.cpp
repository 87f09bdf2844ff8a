// Tests of the -f file-transfer specifications and the -notify events.
#include "batchlib/submit/xfer_notify.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/submit_options.h"

namespace {

const char *badOp(const char *op, const char *spec, std::string *out) {
    *out =
        std::string("Invalid file operation \"") + op + "\" specification in -f \"" + spec + "\"";
    return out->c_str();
}

TEST(FileTransfer, Specifications) {
    std::string m[12];
    const struct {
        const char *spec;
        int rc;
        const char *subFn;
        const char *execFn;
        unsigned bits;
        const char *msg;  // for a failure
    } cases[] = {
        {"data.in > /tmp/d", 0, "data.in", "/tmp/d", 0x1, nullptr},
        {"data.in > data.in", 0, "data.in", "data.in", 0x1, nullptr},
        {"data.in >", 0, "data.in", "data.in", 0x1, nullptr},
        {"data.in >  ", 0, "data.in", "data.in", 0x1, nullptr},
        {"  out.txt\t<  res.txt ", 0, "out.txt", "res.txt", 0x2, nullptr},
        {"log << log", 0, "log", "log", 0xA, nullptr},
        {"a <> b", 0, "a", "b", 0x3, nullptr},
        {"a >< b", 0, "a", "b", 0x3, nullptr},
        {"a @> b", 0, "a", "b", 0x21, nullptr},
        {"a@ < b", 0, "a@", "b", 0x2, nullptr},
        {"a >> b", -1, nullptr, nullptr, 0, badOp(">>", "a >> b", &m[0])},
        {"a", -1, nullptr, nullptr, 0, badOp("", "a", &m[1])},
        {"a<b", -1, nullptr, nullptr, 0, badOp("<", "a<b", &m[2])},
        {"a >b", -1, nullptr, nullptr, 0, badOp(">", "a >b", &m[3])},
        {"a> b", -1, nullptr, nullptr, 0, badOp(">", "a> b", &m[4])},
        {"a > b > c", -1, nullptr, nullptr, 0, badOp(">", "a > b > c", &m[5])},
        {"a < b > c", -1, nullptr, nullptr, 0, badOp("<", "a < b > c", &m[6])},
        {"> b", -1, nullptr, nullptr, 0, "Invalid local file specification in -f \"> b\""},
        {"  > b", -1, nullptr, nullptr, 0, "Invalid local file specification in -f \"  > b\""},
        {"@> b", -1, nullptr, nullptr, 0, "Invalid local file specification in -f \"@> b\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spec);
        submitJobReq req;
        initSubmitJobReq(&req);
        std::vector<char> buf(SUB_OPT_MSG_SIZE, '\0');
        char *msg = buf.data();
        ASSERT_EQ(parseXF(&req, c.spec, &msg), c.rc);
        if (c.rc == 0) {
            ASSERT_EQ(req.nxf, 1);
            EXPECT_STREQ(req.xf[0].subFn, c.subFn);
            EXPECT_STREQ(req.xf[0].execFn, c.execFn);
            EXPECT_EQ(req.xf[0].options, c.bits);
            EXPECT_STREQ(msg, "");
        } else {
            EXPECT_EQ(req.nxf, 0);
            EXPECT_STREQ(msg, c.msg);
        }
    }
    // Without a buffer the message goes to standard error.
    submitJobReq req;
    initSubmitJobReq(&req);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseXF(&req, "a >> b", nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), badOp(">>", "a >> b", &m[7]));
}

TEST(FileTransfer, LongTextsAreTakenWhole) {
    // Longer than the fixed working buffers that such parsers used to have.
    const std::string local(6000, 'l');
    const std::string remote(9000, 'r');
    const std::string spec = local + " > " + remote;
    submitJobReq req;
    initSubmitJobReq(&req);
    ASSERT_EQ(parseXF(&req, spec.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(req.xf[0].subFn), local);
    EXPECT_EQ(std::string(req.xf[0].execFn), remote);

    // A message holding a long specification is cut to the buffer's size.
    const std::string bad = std::string(20000, 'x') + " >> y";
    std::vector<char> buf(SUB_OPT_MSG_SIZE + 64, '#');
    char *msg = buf.data();
    initSubmitJobReq(&req);
    ASSERT_EQ(parseXF(&req, bad.c_str(), &msg), -1);
    EXPECT_EQ(std::string(msg).size(), static_cast<std::size_t>(SUB_OPT_MSG_SIZE - 1));
    EXPECT_EQ(buf[SUB_OPT_MSG_SIZE], '#');
}

TEST(FileTransfer, ArrayGrowsAndPackRequestsGetTheirOwn) {
    submitJobReq req;
    initSubmitJobReq(&req);
    for (int i = 0; i < 11; i++) {
        const std::string spec = "f" + std::to_string(i) + " > r";
        ASSERT_EQ(parseXF(&req, spec.c_str(), nullptr), 0);
    }
    ASSERT_EQ(req.nxf, 11);
    for (int i = 0; i < 11; i++) EXPECT_EQ(std::string(req.xf[i].subFn), "f" + std::to_string(i));
    // The array grew to 20 zeroed entries (the reads stay inside it).
    for (int i = 11; i < 20; i++) {
        EXPECT_EQ(req.xf[i].subFn, nullptr);
        EXPECT_EQ(req.xf[i].options, 0u);
    }

    // Outside a pack file the next request reuses the array: its first slot
    // is replaced.
    submitJobReq next;
    initSubmitJobReq(&next);
    ASSERT_EQ(parseXF(&next, "g > s", nullptr), 0);
    EXPECT_EQ(next.xf, req.xf);
    EXPECT_STREQ(req.xf[0].subFn, "g");

    // In a pack file every request has an array of its own.
    packMode = 1;
    submitJobReq p1, p2;
    initSubmitJobReq(&p1);
    initSubmitJobReq(&p2);
    ASSERT_EQ(parseXF(&p1, "a > b", nullptr), 0);
    ASSERT_EQ(parseXF(&p1, "c > d", nullptr), 0);
    ASSERT_EQ(parseXF(&p2, "e > f", nullptr), 0);
    packMode = 0;
    EXPECT_NE(p1.xf, p2.xf);
    EXPECT_NE(p1.xf, req.xf);
    ASSERT_EQ(p1.nxf, 2);
    EXPECT_STREQ(p1.xf[0].subFn, "a");
    EXPECT_STREQ(p1.xf[1].subFn, "c");
    EXPECT_STREQ(p2.xf[0].subFn, "e");

    // The arrays left with their requests are theirs to free.
    auto release = [](xfRequest *xf, int capacity) {
        for (int i = 0; i < capacity; i++) {
            std::free(xf[i].subFn);
            std::free(xf[i].execFn);
        }
        std::free(xf);
    };
    release(req.xf, 20);
    release(p1.xf, XF_ARRAY_STEP);
}

TEST(Notification, Events) {
    const struct {
        const char *text;
        const char *list;  // null when refused
    } cases[] = {
        {"exit done", "exit done"},
        {"DONE Exit done", "done exit"},
        {"suspend start suspend", "suspend start"},
        {" start\texit done suspend ", "start exit done suspend"},
        {"exit finish", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        char *list = checkNotificationStatus(c.text);
        if (c.list == nullptr) {
            EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_STREQ(list, c.list);
        }
        std::free(list);
    }
    EXPECT_EQ(checkNotificationStatus(nullptr), nullptr);
}

}  // namespace
