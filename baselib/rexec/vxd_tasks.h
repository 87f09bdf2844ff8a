// The remote tasks of this client: the task table, each task's queue of
// messages that arrived through the connection, task data (opcode 11) both
// ways and the wait on several tasks and sockets at once.
//
// The task table is unguarded process state; each queue takes its own lock.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "baselib/runtime/ts_list.h"
#include "baselib/xdr/header.h"

// Buckets of the task table (bucket = task ID modulo this).
constexpr int VXD_TASK_BUCKETS = 23;
// The flag of vxdAddTask (qwz_rexecv's task-data option): the task's data
// comes through the connection and is queued.
constexpr int VXD_TASK_QUEUE = 0x10;

// Kinds of a queued message.
enum vxdTaskMsgKind { VXD_MSG_DATA = 0, VXD_MSG_LOST = 1, VXD_MSG_EOF = 2 };

struct vxdTaskMsg {
    std::int32_t kind;
    char *data;  // owned, may be empty
    std::int32_t length;
};

struct vxdTask {
    std::int32_t taskId;    // positive
    std::int32_t sock;      // -1 once the connection is lost
    char *host;             // owned copy
    tsList *queue;          // only for VXD_TASK_QUEUE tasks
    std::int32_t endFlag;   // 1 at once without a queue, else at end of data
    std::int32_t refCount;  // 2 with a queue, else 1
    std::uint16_t port;     // network order; the listening port the task reported, else 0
    vxdTask *next;          // bucket chain
};

// The task table.
extern vxdTask *vxdTaskTable[VXD_TASK_BUCKETS];

// Adds a task (flags: VXD_TASK_QUEUE or 0; port in network order).  0, or -1
// with qwzerrno 23.
int vxdAddTask(int taskId, int sock, std::uint16_t port, const char *host, int flags);
// Drops one reference; at 0 the task leaves the table and is freed.  0, or
// -1 with qwzerrno 43 for an unknown task.
int vxdReleaseTask(int taskId);
// The task; null with qwzerrno 43 (none) or 42 (its socket is -1, live form).
vxdTask *vxdFindLiveTask(int taskId);
vxdTask *vxdFindTask(int taskId);
// Every task on the socket gets socket -1.
void vxdMarkSockLost(int sock);
// 0 with *count the tasks on the socket and *ids their IDs (malloc'd, the
// caller frees; null for none); -1 with qwzerrno 23.
int vxdTasksOnSock(int sock, int *count, int **ids);

// Queues the message a header announced for the task, reading its data from
// the socket (sock -1: queues a connection-lost message, hdr unused).  0; -1
// with qwzerrno 42, 43, 23, or 2 for a short read or data above
// QWZ_MAX_MSG_BODY (the connection is then dropped).
int vxdQueueTaskMsg(int sock, int taskId, ZQVHeader *hdr);

// Sends data to the task (task ID in reserved0 and reserved1) and reads the
// acknowledgement; the bytes written, or -1 with qwzerrno (42, 43, 1, 2 or a
// mapped reply code).
int vxdWriteTask(int taskId, const char *data, int length);
// The same on *sock with the caller's opcode and no task (reserved0 -1,
// reserved1 -1 but for bit 31, which only the 72-byte header form carries);
// -1 at once for a socket of -1.
int vxdSendRaw(int *sock, int opcode, const char *data, int length);
// The next message of the task: its length, 0 at end of data, -1 with
// qwzerrno 43 (no task, no queue, or read after the end), 2 (message longer
// than the buffer, dropped) or 42 (connection lost).
int vxdReadTask(int taskId, char *buf, int bufLen);

// Waits until a task has a message or a socket is readable (time-out null:
// no limit).  *readyTasks counts the tasks with messages, readySocks (nSocks
// entries, -1 for not ready) holds the ready sockets and *readySockCount
// their number.  0; -1 with qwzerrno 3 (a socket of -1), 42, 43 or 71.
int vxdSelectTasks(int nTasks, const int *taskIds, int *readyTasks, int nSocks, const int *socks,
                   int *readySockCount, int *readySocks, timeval *timeout);

// Test seam: frees every task, as at process start.
void vxdTasksReset_();
