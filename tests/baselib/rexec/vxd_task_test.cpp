// Remote tasks: the task table, task data both ways and the wait on tasks.
#include <chrono>
#include <string>

#include "baselib/comm/socket.h"
#include "tests/baselib/rexec/vxd_connection_fixture.h"

namespace {

// A connected client with task 7 taking its data through the connection.
class VxdTaskTest : public VxdClientTest {
  protected:
    void SetUp() override {
        VxdClientTest::SetUp();
        if (HasFatalFailure())
            return;
        sock = connectAcked();
        ASSERT_GE(sock, 0) << qwzerrno;
        ASSERT_EQ(vxdAddTask(TASK, sock, 0, vxdTestHost(), VXD_TASK_QUEUE), 0);
    }

    // Lets the daemon send what a test asked for before the client reads:
    // the next acknowledgement follows it on the connection.
    void roundTrip() {
        char buf[64];
        ASSERT_EQ(
            vxdSendRequest(sock, 8, nullptr, buf, sizeof buf, nullptr, nullptr, nullptr, nullptr),
            0);
        ASSERT_EQ(ackReturnCode_(sock), 0) << qwzerrno;
    }

    static constexpr int TASK = 7;
    int sock = -1;
};

TEST_F(VxdTaskTest, EndOfDataReadsAsZeroOnceThenNoSuchChild) {
    ASSERT_TRUE(vxd->sendTaskData(TASK, "out"));
    ASSERT_TRUE(vxd->sendEndOfData(TASK));
    char buf[16];
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "out");
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), -1);
        EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
    }
}

TEST_F(VxdTaskTest, TheTaskFlagComesFromReserved1ElseReserved0) {
    struct Case {
        std::uint16_t reserved0;
        std::uint32_t reserved1;
        std::string data;
        int want;  // the read's result
        bool end;  // the read ended the data
    };
    const Case cases[] = {
        {0, 0, "abc", 3, false},         {0xFFFF, 0, "", 0, true},  // end of data in reserved0
        {0xFFFF, 0, "xy", 2, false},                                // flag -1 with data is data
        {0xFFFF, 0x1234, "", 0, false},  // reserved1 set: its flag counts, an empty message
        {0, 0x7FFFFFFF, "zz", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reserved0 * 65536.0 + c.reserved1);
        vxdReleaseTask(TASK);
        vxdReleaseTask(TASK);
        ASSERT_EQ(vxdFindTask(TASK), nullptr);
        ASSERT_EQ(vxdAddTask(TASK, sock, 0, vxdTestHost(), VXD_TASK_QUEUE), 0);
        ASSERT_TRUE(vxd->sendRaw(
            fakes::FakeVxd::encodeHeader(11, TASK, static_cast<std::uint32_t>(c.data.size()), 34,
                                         c.reserved0, c.reserved1) +
            c.data));
        roundTrip();
        char buf[16];
        EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), c.want);
        vxdTask *t = vxdFindTask(TASK);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->endFlag, c.end ? 1 : 0);
    }
}

TEST_F(VxdTaskTest, MessagesDeliveredInSmallPiecesReadWhole) {
    vxd->setPieces(3);
    vxd->setReq9Reply(0, 515);
    ASSERT_TRUE(vxd->sendTaskData(TASK, "split across pieces"));
    char buf[64];
    ASSERT_EQ(vxdSendRequest(sock, 9, nullptr, buf, sizeof buf, nullptr, nullptr, nullptr, nullptr),
              0);
    int result = 0;
    vxdWaiter *w = vxdNewWaiter(
        TASK, vxdCurrentRefCode(), sock, &result,
        [](vxdWaiter *waiter) {
            if (waiter->bodyLen != 8)
                return -1;
            *static_cast<int *>(waiter->result) = static_cast<unsigned char>(waiter->body[7]) |
                                                  static_cast<unsigned char>(waiter->body[6]) << 8;
            return 0;
        },
        nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(vxdWaitWaiter(w), 0) << qwzerrno;
    EXPECT_EQ(result, 515);
    vxdFreeWaiter(w);
    ASSERT_TRUE(vxd->sendEndOfData(TASK));
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), 19);
    EXPECT_EQ(std::string(buf, 19), "split across pieces");
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), 0);
}

TEST_F(VxdTaskTest, TaskWithoutAQueueCannotBeRead) {
    ASSERT_EQ(vxdAddTask(8, sock, 0, vxdTestHost(), 0), 0);
    char buf[8];
    EXPECT_EQ(vxdReadTask(8, buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
    EXPECT_EQ(vxdReadTask(999, buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
    // Data that arrives for it is read past, so the connection stays in step.
    ASSERT_TRUE(vxd->sendTaskData(8, "ignored"));
    roundTrip();
}

TEST_F(VxdTaskTest, MessageLongerThanTheBufferIsLost) {
    ASSERT_TRUE(vxd->sendTaskData(TASK, "0123456789"));
    ASSERT_TRUE(vxd->sendTaskData(TASK, "ok"));
    char buf[4];
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
}

TEST_F(VxdTaskTest, SelectWithAQueuedMessageReturnsAtOnce) {
    ASSERT_TRUE(vxd->sendTaskData(TASK, "queued"));
    roundTrip();  // the message is queued while the ack is awaited
    int ready = -1, readySocks = -1, readySock[1] = {0};
    int other[1] = {sock};
    timeval tv{5, 0};
    const auto start = std::chrono::steady_clock::now();
    const int ids[1] = {TASK};
    EXPECT_EQ(vxdSelectTasks(1, ids, &ready, 1, other, &readySocks, readySock, &tv), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(readySocks, 0);
    EXPECT_EQ(readySock[0], -1);
}

TEST_F(VxdTaskTest, SelectArgumentsAndTimeOut) {
    int ready = -1, readySocks = -1;
    const int ids[1] = {TASK};
    // Nothing asked for: nothing done.
    EXPECT_EQ(vxdSelectTasks(1, ids, nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(vxdSelectTasks(0, nullptr, &ready, 0, nullptr, &readySocks, nullptr, nullptr), 0);
    const int bad[1] = {-1};
    EXPECT_EQ(vxdSelectTasks(0, nullptr, &ready, 1, bad, &readySocks, nullptr, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    const int unknown[1] = {31};
    EXPECT_EQ(vxdSelectTasks(1, unknown, &ready, 0, nullptr, &readySocks, nullptr, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
    timeval tv{0, 20000};
    EXPECT_EQ(vxdSelectTasks(1, ids, &ready, 0, nullptr, &readySocks, nullptr, &tv), 0);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(readySocks, 0);
}

TEST_F(VxdTaskTest, LostConnectionReachesEveryTaskOnIt) {
    ASSERT_EQ(vxdAddTask(30, sock, 0, vxdTestHost(), VXD_TASK_QUEUE), 0);
    vxd->closeConn();
    char buf[8];
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    EXPECT_EQ(vxdIsConnected(vxdTestHost()), 0);
    // The other task got its own connection-lost message.
    EXPECT_EQ(vxdReadTask(30, buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    // With the queue empty and the socket gone the read releases its
    // reference: the task ends with the last one.
    EXPECT_EQ(vxdReadTask(30, buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    ASSERT_NE(vxdFindTask(30), nullptr);
    EXPECT_EQ(vxdReleaseTask(30), 0);
    EXPECT_EQ(vxdFindTask(30), nullptr);
    ::close(sock);
}

TEST_F(VxdTaskTest, TaskDataAboveTheCapIsRefusedAndTheConnectionDropped) {
    ASSERT_TRUE(vxd->sendRaw(fakes::FakeVxd::encodeHeader(11, TASK, QWZ_MAX_MSG_BODY + 1) + "x"));
    char buf[64];
    ASSERT_EQ(vxdSendRequest(sock, 8, nullptr, buf, sizeof buf, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(ackReturnCode_(sock), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_EQ(vxdIsConnected(vxdTestHost()), 0);
    EXPECT_EQ(vxdFindLiveTask(TASK), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    EXPECT_EQ(vxdReadTask(TASK, buf, sizeof buf), -1);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    ::close(sock);
}

TEST_F(VxdTaskTest, WriteToATaskHasTheseBytes) {
    vxdSetRefCounter_(0x0102);
    EXPECT_EQ(vxdWriteTask(TASK, "hello", 5), 5) << qwzerrno;
    ASSERT_EQ(vxd->waitSeen(2), 2u);
    const fakes::VxdSeen req = vxd->seen()[1];
    // opcode 11 | refcode 0x0102; version 34 | pktnum 0 | reserved0 = task;
    // length 5; reserved1 = task with the current-codec bit 30; the data.
    const std::string golden =
        std::string("\x00\x0b\x01\x02", 4) + std::string("\x22\x00\x00\x07", 4) +
        std::string("\x00\x00\x00\x05", 4) + std::string("\x40\x00\x00\x07", 4) + "hello";
    EXPECT_EQ(req.raw, golden);
    EXPECT_EQ(vxdPendingRefCode(vxdTestHost()), 0x0102);

    vxd->setAckFor(11, 17, 34);
    EXPECT_EQ(vxdWriteTask(TASK, "x", 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_KILLED);
    EXPECT_EQ(vxdWriteTask(55, "x", 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
    vxdMarkSockLost(sock);
    EXPECT_EQ(vxdWriteTask(TASK, "x", 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
}

TEST_F(VxdTaskTest, RawMessageCarriesMinusOneInTheReservedFields) {
    int s = sock;
    EXPECT_EQ(vxdSendRaw(&s, 106, "ab", 2), 2) << qwzerrno;
    ASSERT_EQ(vxd->waitSeen(2), 2u);
    const fakes::VxdSeen req = vxd->seen()[1];
    EXPECT_EQ(req.opcode, 106);
    EXPECT_EQ(req.reserved0, 0xFFFFu);
    // All ones but bit 31, which would announce a 72-byte header.
    EXPECT_EQ(req.reserved1, 0x7FFFFFFFu);
    EXPECT_EQ(req.raw.size(), 16u + 2u);
    EXPECT_EQ(req.body, "ab");
    int none = -1;
    EXPECT_EQ(vxdSendRaw(&none, 106, "ab", 2), -1);
    EXPECT_EQ(vxd->seen().size(), 2u);
}

TEST_F(VxdTaskTest, TaskTableKeepsReferencesAndSockets) {
    ASSERT_EQ(vxdAddTask(TASK + VXD_TASK_BUCKETS, sock, htons(4000), "other", 0), 0);
    ASSERT_EQ(vxdAddTask(40, sock + 1000, 0, "elsewhere", 0), 0);
    int n = 0;
    int *ids = nullptr;
    ASSERT_EQ(vxdTasksOnSock(sock, &n, &ids), 0);
    ASSERT_EQ(n, 2);
    // Same bucket, newest first.
    EXPECT_EQ(ids[0], TASK + VXD_TASK_BUCKETS);
    EXPECT_EQ(ids[1], TASK);
    std::free(ids);
    vxdTask *t = vxdFindTask(TASK + VXD_TASK_BUCKETS);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->refCount, 1);
    EXPECT_EQ(t->endFlag, 1);
    EXPECT_EQ(t->port, htons(4000));
    EXPECT_STREQ(t->host, "other");
    EXPECT_EQ(vxdFindTask(TASK)->refCount, 2);

    vxdMarkSockLost(sock);
    EXPECT_EQ(vxdFindLiveTask(TASK), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    EXPECT_NE(vxdFindLiveTask(40), nullptr);
    ASSERT_EQ(vxdTasksOnSock(sock, &n, &ids), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ids, nullptr);

    EXPECT_EQ(vxdReleaseTask(TASK), 0);
    EXPECT_NE(vxdFindTask(TASK), nullptr);
    EXPECT_EQ(vxdReleaseTask(TASK), 0);
    EXPECT_EQ(vxdFindTask(TASK), nullptr);
    EXPECT_EQ(vxdReleaseTask(TASK), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
}

}  // namespace
