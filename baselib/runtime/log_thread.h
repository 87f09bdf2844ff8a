// The asynchronous log thread: callers queue formatted lines, one thread
// writes them to the main log.
#pragma once

#include <cstdarg>
#include <ctime>

// A queue of items over singly linked nodes; the head is a dummy node.
struct logFifoNode {
    void *data;
    logFifoNode *next;
};
struct logFifo {
    logFifoNode *head;
    logFifoNode *tail;
};

// A new empty queue, or null when memory runs out.
logFifo *fifoCreate();
// 0, or -1 on a null queue or no memory.
int fifoPush(logFifo *fifo, void *item);
// The first item, or null when the queue is empty (or null).
void *fifoPop(logFifo *fifo);
// Moves every item of from behind those of to: 1 moved, 0 from was empty,
// -1 bad arguments.
int fifoAppendAll(logFifo *to, logFifo *from);
// 1 empty, 0 not, -1 null queue.
int fifoIsEmpty(const logFifo *fifo);
// Frees the nodes and the record; the items stay the caller's.
void fifoDestroy(logFifo *fifo);

// Reads ZQV_LOG_THREAD, ZQV_LOG_QUEUE_SIZE and ZQV_DISCARD_LOG values (each
// may be null); defaults 1, 10000, 1, with a warning for a bad value.
void parseLogThreadSettings(const char *threadValue, const char *queueSizeValue,
                            const char *discardValue, int *threadFlag, int *queueSize,
                            int *discardFlag);

// Switches log-thread mode on (the thread starts at the first message).
// 0, or -1 when the mode was disabled.
int logThreadInit(int queueSize, int discard);
// Disables log-thread mode for good.
void disableLogThread();
// 1 while log-thread mode is on.
int isLogThreadOn();
// 0 not started, 1 running, 2 closing, 3 closed.
int getLogThreadState();
// Accepted only while the mode is on and the size is 100 to 500000.
void setLogQueueSize(int size);

// Queues one message: 0 when taken or its level is off, -1 when the caller
// must write it directly.
int logThreadEnqueue(int level, const char *fmt, va_list ap);

// Drains both queues, ends the thread and waits for it.
void closeLogThread();

// The thread's copies of the main log settings.
void setLogThreadPath(const char *path);
void getLogThreadPath(char *path, int size);
void setLogThreadIdent(const char *ident);
void getLogThreadIdent(char *ident, int size);
void setLogThreadDir(const char *dir);
void getLogThreadDir(char *dir, int size);
void setLogThreadRotation(int sizeMB, int count);
void getLogThreadRotation(int *sizeMB, int *count);

// Counters of the queues, for status and tests: entries on the main and the
// priority queue, lines in the batch, lines dropped and not yet reported.
void getLogQueueCounts(int *mainCount, int *priorityCount, int *batchLines, int *dropped);
// The clock of the quiet spell (more than 2 seconds without a new line)
// after which the batch of low-level lines is written: time() unless a test
// puts its own in; null restores it.
void setLogThreadClock(time_t (*now)());
// While held, the thread takes nothing from the queues (tests use it to
// look at the queues as producers leave them).
void holdLogThread(int hold);

// Calls fn(arg) until it returns non-zero, sleeping ms milliseconds between
// the calls (none for 0 or less).
void pollUntil(int (*fn)(void *arg), void *arg, int ms);
// Calls action(actionArg) and then test(testArg), again until the test
// returns non-zero; the action runs at least once.
void repeatUntil(void (*action)(void *arg), void *actionArg, int (*test)(void *arg), void *testArg);
