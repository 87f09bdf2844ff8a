// The remote tasks: the task table, the message queues, task data both ways
// and the wait on tasks and sockets.
#include "baselib/rexec/vxd_tasks.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "baselib/comm/socket.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_message.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/select.h"
#include "winlib/win_error.h"

vxdTask *vxdTaskTable[VXD_TASK_BUCKETS] = {};

namespace {

int vxdTaskBucket(int taskId) {
    const int b = taskId % VXD_TASK_BUCKETS;
    return b < 0 ? b + VXD_TASK_BUCKETS : b;
}

vxdTask *vxdTaskLookup(int taskId) {
    for (vxdTask *t = vxdTaskTable[vxdTaskBucket(taskId)]; t != nullptr; t = t->next) {
        if (t->taskId == taskId)
            return t;
    }
    return nullptr;
}

void vxdTaskMsgFree(void *data) {
    auto *msg = static_cast<vxdTaskMsg *>(data);
    if (msg == nullptr)
        return;
    std::free(msg->data);
    std::free(msg);
}

void vxdTaskFree(vxdTask *task) {
    if (task->queue != nullptr)
        tsListDestroy(task->queue);
    std::free(task->host);
    std::free(task);
}

// Queues a message; on failure frees it.  0, or -1 with qwzerrno 23.
int vxdTaskPush(vxdTask *task, int kind, char *data, int length) {
    auto *msg = static_cast<vxdTaskMsg *>(std::malloc(sizeof(vxdTaskMsg)));
    if (msg == nullptr) {
        std::free(data);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    *msg = vxdTaskMsg{kind, data, length};
    if (tsListPushBack(msg, task->queue) < 0) {
        vxdTaskMsgFree(msg);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    return 0;
}

bool vxdTaskHasMsg(const vxdTask *task) {
    return task->queue != nullptr && task->queue->head->next != task->queue->head;
}

// Reads and drops n bytes of a message nobody takes, so that the next header
// is read where it starts.  0, or -1 with qwzerrno 2.
int vxdTaskDrain(int sock, std::uint32_t n) {
    char scratch[4096];
    while (n > 0) {
        const int part = static_cast<int>(std::min<std::uint32_t>(n, sizeof scratch));
        if (vxdReadExact_(sock, scratch, part) != part) {
            qwzerrno = QWZE_MSG_SYS;
            return -1;
        }
        n -= static_cast<std::uint32_t>(part);
    }
    return 0;
}

// The header of a task data message to a task, or of a raw message.
int vxdTaskSendMsg(int *sockp, int opcode, std::uint16_t reserved0, std::uint32_t reserved1,
                   const char *data, int length) {
    const int sock = *sockp;
    ZQVHeader hdr;
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    hdr.refcode = static_cast<std::uint16_t>(vxdNewRefCode(sock));
    hdr.length = static_cast<std::uint32_t>(length);
    hdr.reserved0 = reserved0;
    hdr.reserved1 = reserved1;
    char hbuf[ZQV_HDR_SIZE_ENHANCED];
    const int hsize = getHdrSize_();
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, static_cast<u_int>(hsize), XDR_ENCODE);
    const bool ok = xdr_ZQVHeader(&xdrs, &hdr);
    const int hlen = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    return vxdWriteExact_(sock, hbuf, hlen) == hlen &&
                   (length == 0 || vxdWriteExact_(sock, data, length) == length)
               ? 0
               : -1;
}

// After a failed write: on a broken pipe the socket is closed (its tasks
// marked lost when asked) and the host's connection dropped, qwzerrno 42;
// otherwise qwzerrno 2 unless the header could not be encoded.  True when
// the connection was lost.
bool vxdTaskSendFailed(int sock, bool markTasks) {
    if (errno != EPIPE) {
        if (qwzerrno != QWZE_BAD_XDR)
            qwzerrno = QWZE_MSG_SYS;
        return false;
    }
    char host[VXD_HOST_BUF];
    const bool known = vxdSockToHost(sock, host) == 0;
    ::close(sock);
    if (markTasks)
        vxdMarkSockLost(sock);
    if (known)
        vxdDropConnection(host);
    qwzerrno = QWZE_LOSTCON;
    return true;
}
}  // namespace

// ---- The task table ----

int vxdAddTask(int taskId, int sock, std::uint16_t port, const char *host, int flags) {
    auto *task = static_cast<vxdTask *>(std::calloc(1, sizeof(vxdTask)));
    if (task == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    task->taskId = taskId;
    task->sock = sock;
    task->port = port;
    task->host = strdup(host != nullptr ? host : "");
    if (task->host == nullptr) {
        std::free(task);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if ((flags & VXD_TASK_QUEUE) != 0) {
        if (tsListCreate(&task->queue, nullptr, vxdTaskMsgFree) < 0) {
            vxdTaskFree(task);
            return -1;
        }
        task->endFlag = 0;
        task->refCount = 2;
    } else {
        task->endFlag = 1;
        task->refCount = 1;
    }
    vxdTask *&head = vxdTaskTable[vxdTaskBucket(taskId)];
    task->next = head;
    head = task;
    return 0;
}

int vxdReleaseTask(int taskId) {
    vxdTask *task = vxdFindTask(taskId);
    if (task == nullptr)
        return -1;
    if (--task->refCount > 0)
        return 0;
    for (vxdTask **p = &vxdTaskTable[vxdTaskBucket(taskId)]; *p != nullptr; p = &(*p)->next) {
        if (*p == task) {
            *p = task->next;
            break;
        }
    }
    vxdTaskFree(task);
    return 0;
}

vxdTask *vxdFindTask(int taskId) {
    vxdTask *task = vxdTaskLookup(taskId);
    if (task == nullptr)
        qwzerrno = QWZE_RES_INVCHILD;
    return task;
}

vxdTask *vxdFindLiveTask(int taskId) {
    vxdTask *task = vxdFindTask(taskId);
    if (task != nullptr && task->sock == -1) {
        qwzerrno = QWZE_LOSTCON;
        return nullptr;
    }
    return task;
}

void vxdMarkSockLost(int sock) {
    if (sock < 0)
        return;
    for (vxdTask *bucket : vxdTaskTable) {
        for (vxdTask *t = bucket; t != nullptr; t = t->next) {
            if (t->sock == sock)
                t->sock = -1;
        }
    }
}

int vxdTasksOnSock(int sock, int *count, int **ids) {
    int n = 0;
    for (vxdTask *bucket : vxdTaskTable) {
        for (vxdTask *t = bucket; t != nullptr; t = t->next) n += t->sock == sock ? 1 : 0;
    }
    *count = 0;
    *ids = nullptr;
    if (n == 0)
        return 0;
    int *list = static_cast<int *>(std::malloc(sizeof(int) * static_cast<std::size_t>(n)));
    if (list == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    int k = 0;
    for (vxdTask *bucket : vxdTaskTable) {
        for (vxdTask *t = bucket; t != nullptr; t = t->next) {
            if (t->sock == sock)
                list[k++] = t->taskId;
        }
    }
    *count = n;
    *ids = list;
    return 0;
}

// ---- Messages for a task ----

int vxdQueueTaskMsg(int sock, int taskId, ZQVHeader *hdr) {
    if (sock == -1) {
        vxdTask *task = vxdFindTask(taskId);
        if (task == nullptr)
            return -1;
        return task->queue != nullptr ? vxdTaskPush(task, VXD_MSG_LOST, nullptr, 0) : 0;
    }
    const std::int32_t flag = hdr->reserved1 != 0 ? static_cast<std::int32_t>(hdr->reserved1)
                                                  : static_cast<std::int16_t>(hdr->reserved0);
    const bool endOfData = flag == -1 && hdr->length == 0;
    if (hdr->length > QWZ_MAX_MSG_BODY) {
        vxdDropSock_(sock);
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    vxdTask *task = vxdFindLiveTask(taskId);
    if (task == nullptr || task->queue == nullptr) {
        // Nobody takes the data: read past it to stay in step.
        const int saved = qwzerrno;
        if (vxdTaskDrain(sock, hdr->length) < 0)
            return -1;
        qwzerrno = saved;
        return task == nullptr ? -1 : 0;
    }
    if (endOfData)
        return vxdTaskPush(task, VXD_MSG_EOF, nullptr, 0);
    const int len = static_cast<int>(hdr->length);
    char *data = static_cast<char *>(std::malloc(len > 0 ? static_cast<std::size_t>(len) : 1));
    if (data == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if (len > 0 && vxdReadExact_(sock, data, len) != len) {
        std::free(data);
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    return vxdTaskPush(task, VXD_MSG_DATA, data, len);
}

int vxdWriteTask(int taskId, const char *data, int length) {
    vxdTask *task = vxdFindLiveTask(taskId);
    if (task == nullptr)
        return -1;
    int sock = task->sock;
    if (vxdTaskSendMsg(&sock, VXD_TASK_DATA, static_cast<std::uint16_t>(taskId),
                       static_cast<std::uint32_t>(taskId), data, length) < 0) {
        if (vxdTaskSendFailed(sock, false))
            task->sock = -1;
        return -1;
    }
    if (ackReturnCode_(sock) < 0)
        return -1;
    return length;
}

int vxdSendRaw(int *sock, int opcode, const char *data, int length) {
    if (sock == nullptr || *sock == -1)
        return -1;
    // reserved1 keeps bit 31 clear: in a 16 or 24-byte header bits 31 and 30
    // together announce the 72-byte form to the reader (the encoder sets bit
    // 31 itself when the header is that form, and bit 30 always).
    if (vxdTaskSendMsg(sock, opcode, 0xFFFFu, 0x7FFFFFFFu, data, length) < 0) {
        if (vxdTaskSendFailed(*sock, true))
            *sock = -1;
        return -1;
    }
    if (ackReturnCode_(*sock) < 0)
        return -1;
    return length;
}

int vxdReadTask(int taskId, char *buf, int bufLen) {
    vxdTask *task = vxdFindTask(taskId);
    if (task == nullptr)
        return -1;
    for (;;) {
        if (task->endFlag) {
            qwzerrno = QWZE_RES_INVCHILD;
            return -1;
        }
        void *data = nullptr;
        if (tsListPop(task->queue, &data) == 1) {
            auto *msg = static_cast<vxdTaskMsg *>(data);
            int result = -1;
            if (msg->kind == VXD_MSG_LOST) {
                qwzerrno = QWZE_LOSTCON;
            } else if (msg->kind == VXD_MSG_EOF) {
                task->endFlag = 1;
                result = 0;
            } else if (msg->length > bufLen) {
                qwzerrno = QWZE_MSG_SYS;
            } else {
                if (msg->length > 0)
                    std::memcpy(buf, msg->data, static_cast<std::size_t>(msg->length));
                result = msg->length;
            }
            vxdTaskMsgFree(msg);
            return result;
        }
        if (task->sock == -1) {
            qwzerrno = QWZE_LOSTCON;
            vxdReleaseTask(taskId);
            return -1;
        }
        int ready = 0;
        if (vxdSelectTasks(1, &taskId, &ready, 0, nullptr, nullptr, nullptr, nullptr) < 0)
            return -1;
        if (ready == 0)
            return -1;
        task = vxdFindTask(taskId);
        if (task == nullptr)
            return -1;
    }
}

// ---- Waiting on tasks and sockets ----

int vxdSelectTasks(int nTasks, const int *taskIds, int *readyTasks, int nSocks, const int *socks,
                   int *readySockCount, int *readySocks, timeval *timeout) {
    if (readyTasks == nullptr && readySockCount == nullptr)
        return 0;
    if (taskIds == nullptr && socks == nullptr)
        return 0;
    if (taskIds == nullptr)
        nTasks = 0;
    if (socks == nullptr)
        nSocks = 0;
    if (nTasks <= 0 && nSocks <= 0)
        return 0;
    if (readySocks != nullptr) {
        for (int i = 0; i < nSocks; ++i) readySocks[i] = -1;
    }
    const int width = static_cast<int>(std::min<long>(nt::sysconf(5), 1023));
    for (;;) {
        if (readyTasks != nullptr)
            *readyTasks = 0;
        if (readySockCount != nullptr)
            *readySockCount = 0;
        win::fd_set readSet;
        win::fdZero(&readSet);
        int added = 0;
        for (int i = 0; i < nSocks; ++i) {
            if (socks[i] == -1) {
                qwzerrno = QWZE_BAD_ARGS;
                return -1;
            }
            win::fdSet(static_cast<win::SOCKET>(socks[i]), &readSet);
            ++added;
        }
        int taskReady = 0;
        for (int i = 0; i < nTasks; ++i) {
            vxdTask *task = vxdTaskLookup(taskIds[i]);
            if (task != nullptr && vxdTaskHasMsg(task)) {
                ++taskReady;
                continue;
            }
            task = vxdFindLiveTask(taskIds[i]);
            if (task == nullptr)
                return -1;
            win::fdSet(static_cast<win::SOCKET>(task->sock), &readSet);
            ++added;
        }
        if (taskReady > 0) {
            if (readyTasks != nullptr)
                *readyTasks = taskReady;
            return 0;
        }
        if (added == 0)
            return 0;

        const int cc = ntSelect(width, &readSet, nullptr, nullptr, timeout);
        if (cc < 0) {
            if (errno == win::WSAEINTR || errno == EINTR)
                continue;
            qwzerrno = QWZE_SELECT_SYS;
            return -1;
        }
        if (cc == 0)
            return 0;
        int sockReady = 0;
        for (int i = 0; i < nSocks; ++i) {
            if (win::fdIsSet(static_cast<win::SOCKET>(socks[i]), &readSet)) {
                if (readySocks != nullptr)
                    readySocks[sockReady] = socks[i];
                ++sockReady;
            }
        }
        for (int i = 0; i < nTasks; ++i) {
            vxdTask *task = vxdTaskLookup(taskIds[i]);
            if (task == nullptr || task->sock < 0 ||
                !win::fdIsSet(static_cast<win::SOCKET>(task->sock), &readSet))
                continue;
            const int sock = task->sock;
            // One header per ready socket and round: a second read could
            // block on a socket that has nothing more.
            win::fdClr(static_cast<win::SOCKET>(sock), &readSet);
            ZQVHeader hdr;
            char hbuf[ZQV_HDR_SIZE_ENHANCED];
            XDR xdrs;
            xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
            const int rc = readDecodeHdrWith_(sock, hbuf, vxdReadExact_, &xdrs, &hdr);
            xdr_destroy(&xdrs);
            if (rc < 0) {
                int n = 0;
                int *ids = nullptr;
                if (vxdTasksOnSock(sock, &n, &ids) < 0)
                    return -1;
                for (int k = 0; k < n; ++k) {
                    if (vxdQueueTaskMsg(-1, ids[k], nullptr) == 0)
                        ++taskReady;
                }
                std::free(ids);
                vxdDropSock_(sock);
                continue;
            }
            if (hdr.opcode == VXD_TASK_DATA) {
                if (vxdQueueTaskMsg(sock, hdr.refcode, &hdr) < 0)
                    return -1;
                ++taskReady;
                continue;
            }
            if (vxdDispatchReply(sock, &hdr) < 0)
                return -1;
        }
        if (readyTasks != nullptr)
            *readyTasks = taskReady;
        if (readySockCount != nullptr)
            *readySockCount = sockReady;
        if (taskReady > 0 || sockReady > 0)
            return 0;
    }
}

void vxdTasksReset_() {
    for (vxdTask *&bucket : vxdTaskTable) {
        while (bucket != nullptr) {
            vxdTask *next = bucket->next;
            vxdTaskFree(bucket);
            bucket = next;
        }
    }
}
