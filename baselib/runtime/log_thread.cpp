// The asynchronous log thread: callers queue formatted lines, one thread
// writes them to the main log.
#include "baselib/runtime/log_thread.h"

#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_files.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/thread.h"
#include "winlib/win_error.h"

namespace {

constexpr int BUF_SIZE = 32768;
constexpr int BATCH_SIZE = 4096;
constexpr int DEFAULT_QUEUE_SIZE = 10000;
constexpr int PRIORITY_LIMIT = 10000;

std::atomic<int> modeOn{0};
std::atomic<int> modeDisabled{0};
std::atomic<int> threadState{0};
std::atomic<int> held{0};
// The clock of the quiet spell before a batch of low-level lines is written.
std::atomic<time_t (*)()> quietClock{nullptr};

time_t quietNow() {
    time_t (*now)() = quietClock.load();
    return now != nullptr ? now() : time(nullptr);
}

// The locks and conditions, made once per process.
onceRecord syncOnce;
int syncResult = -1;
critSec queueLock;
critSec settingsLock;
critSec formatLock;
condVar notEmpty;
condVar closedCond;

void makeSync(onceRecord *) {
    int rc = initLock_(&queueLock);
    if (rc == 0)
        rc = initLock_(&settingsLock);
    if (rc == 0)
        rc = initLock_(&formatLock);
    if (rc == 0)
        rc = condInit_(&notEmpty);
    if (rc == 0)
        rc = condInit_(&closedCond);
    syncResult = rc;
}

// 0 once the locks and conditions exist, else the failure's code.
int ensureSync() {
    runOnce(&syncOnce, makeSync);
    return syncResult;
}

// Holds a lock for a scope.
class Locked {
  public:
    explicit Locked(critSec &lock) : lock_(lock) { enterCritSec(&lock_); }
    ~Locked() { leaveCritSec(&lock_); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

  private:
    critSec &lock_;
};

// Guarded by queueLock.
logFifo *mainQueue = nullptr;
int mainCount = 0;
int mainLimit = DEFAULT_QUEUE_SIZE;
int configuredQueueSize = DEFAULT_QUEUE_SIZE;
logFifo *priorityQueue = nullptr;
int priorityCount = 0;
int priorityLimit = PRIORITY_LIMIT;
int discardFlag = 1;
char *batchBuf = nullptr;
int batchLen = 0;
int batchLines = 0;
time_t lastQueuedTime = 0;
struct DropStats {
    time_t first = 0;
    time_t last = 0;
    int total = 0;
    int perLevel[5] = {0, 0, 0, 0, 0};
};
DropStats drops;

// Guarded by settingsLock: the thread's copies of the main log settings.
std::string threadPath;
std::string threadIdent;
std::string threadDir;
int threadRotSize = 0;
int threadRotCount = 0;
time_t threadRotCheck = 0;

// Guarded by formatLock: the shared token expansion and the buffer registry.

struct ThreadBuffers {
    char msg[BUF_SIZE];
    char scratch[BUF_SIZE];
    char line[BUF_SIZE];
    char lastMsg[BUF_SIZE];
    time_t lastQueued = 0;
    time_t lastRepeat = 0;
    int repeats = 0;
};
std::vector<ThreadBuffers *> *bufferRegistry = nullptr;

// The calling thread's buffers, made on first use; they live until the
// process ends.
ThreadBuffers *allocThreadBuffer() {
    static thread_local ThreadBuffers *mine = nullptr;
    if (mine != nullptr)
        return mine;
    auto *bufs = static_cast<ThreadBuffers *>(calloc(1, sizeof(ThreadBuffers)));
    if (bufs == nullptr)
        return nullptr;
    Locked guard(formatLock);
    if (bufferRegistry == nullptr)
        bufferRegistry = new std::vector<ThreadBuffers *>;
    bufferRegistry->push_back(bufs);
    mine = bufs;
    return mine;
}

const char *expandErrFormatLocked(int err, std::uint32_t winErr, const char *fmt, char *dst) {
    Locked guard(formatLock);
    return expandErrFormat(err, winErr, fmt, dst);
}

unsigned long currentThreadId() {
    return static_cast<unsigned long>(syscall(SYS_gettid));
}

bool levelOn(std::uint32_t mask, int level) {
    return level >= 0 && level < 32 && (mask >> level & 1u) != 0;
}

void freeQueue(logFifo *&fifo) {
    if (fifo == nullptr)
        return;
    while (void *item = fifoPop(fifo)) free(item);
    fifoDestroy(fifo);
    fifo = nullptr;
}

void noteDrop(int lines, int level) {
    time_t now = time(nullptr);
    drops.last = now;
    if (drops.total == 0)
        drops.first = now;
    drops.total += lines;
    if (level >= 0 && level <= 4)
        drops.perLevel[level] += lines;
}

// Pushes an item on the main queue when the discard rule allows it.  While
// closing nothing is discarded: the thread drains everything before it ends.
bool pushMain(char *item) {
    if (discardFlag != 0 && mainCount >= mainLimit && threadState != 2)
        return false;
    if (mainQueue == nullptr && (mainQueue = fifoCreate()) == nullptr)
        return false;
    bool wasEmpty = fifoIsEmpty(mainQueue) == 1;
    if (fifoPush(mainQueue, item) != 0)
        return false;
    if (wasEmpty)
        condBroadcast_(&notEmpty);
    ++mainCount;
    return true;
}

// Queues the pending batch, then the text (may be null); under queueLock.
void queueLogText(char *text, int level) {
    if (batchLines == 0 && text == nullptr)
        return;
    if (batchLines > 0) {
        char *batch = batchBuf;
        int lines = batchLines;
        batchBuf = nullptr;
        batchLen = 0;
        batchLines = 0;
        if (!pushMain(batch)) {
            noteDrop(lines, -1);
            free(batch);
        }
    }
    if (text == nullptr)
        return;
    if (pushMain(text))
        return;
    if (level >= 0 && level <= 4 && priorityCount < priorityLimit) {
        if (priorityQueue == nullptr)
            priorityQueue = fifoCreate();
        if (priorityQueue != nullptr && fifoPush(priorityQueue, text) == 0) {
            ++priorityCount;
            return;
        }
    }
    noteDrop(1, level);
    free(text);
}

// Empties and resets the queues at each thread start; under queueLock.
void resetLogQueues() {
    freeQueue(mainQueue);
    freeQueue(priorityQueue);
    mainCount = 0;
    priorityLimit = PRIORITY_LIMIT;
    priorityCount = 0;
    mainLimit = configuredQueueSize;
    drops = DropStats{};
    lastQueuedTime = quietNow();
    free(batchBuf);
    batchBuf = nullptr;
    batchLen = 0;
    batchLines = 0;
}

// Sends each line of a text to the system log at the level the line holds.
void syslogLines(const char *text) {
    char tbuf[64];
    size_t timeLen = strlen(logStampText(time(nullptr), tbuf, sizeof tbuf));
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string line(rest.substr(0, nl));
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        int level = LOG_DEBUG;
        if (line.size() > timeLen + 1) {
            size_t blank = line.find(' ', timeLen + 1);
            if (blank != std::string::npos) {
                char *end = nullptr;
                const char *num = line.c_str() + blank + 1;
                long v = strtol(num, &end, 10);
                if (end != num && v >= 0 && v <= LOG_DEBUG)
                    level = static_cast<int>(v);
            }
        }
        sendSysLog(level, line.c_str());
    }
}

FILE *openLogForThread(const std::string &path) {
    if (path.empty())
        return nullptr;
    bool created;
    return openLogAppend(path.c_str(), &created);
}

void writeItem(FILE *fp, bool toFile, const char *text) {
    if (toFile) {
        fputs(text, fp);
        fflush(fp);
    } else {
        syslogLines(text);
    }
}

void writeQueue(FILE *fp, bool toFile, logFifo *fifo) {
    if (fifo == nullptr)
        return;
    while (void *item = fifoPop(fifo)) {
        writeItem(fp, toFile, static_cast<char *>(item));
        free(item);
    }
    fifoDestroy(fifo);
}

unsigned logThreadMain(void *) {
    char tbuf[64];
    std::string suffix;
    if (getLogTimeMode() == 2)
        suffix = std::string(" <") + logStampText(time(nullptr), tbuf, sizeof tbuf) + ">";
    std::string path;
    {
        Locked guard(settingsLock);
        path = threadPath;
    }
    int pid = static_cast<int>(getpid());
    unsigned long tid = currentThreadId();
    char line[BUF_SIZE];
    if (levelOn(logMask, LOG_NOTICE)) {
        snprintf(line, sizeof line, "%s %d:%lu %d %s%s The log thread is started.\n",
                 logStampText(time(nullptr), tbuf, sizeof tbuf), pid, tid, LOG_NOTICE, logVersion,
                 suffix.c_str());
        if (FILE *fp = openLogForThread(path)) {
            fputs(line, fp);
            fclose(fp);
        } else {
            sendSysLog(LOG_NOTICE, line);
        }
    }
    for (;;) {
        logFifo *takenMain = nullptr, *takenPriority = nullptr;
        int takenCount = 0, takenLimit = 0;
        DropStats takenDrops;
        time_t lastQueued = 0;
        char *takenBatch = nullptr;
        {
            Locked lock(queueLock);
            bool mainEmpty = mainQueue == nullptr || fifoIsEmpty(mainQueue) == 1;
            // Closing ends the thread only once both queues and the batch
            // are written.
            if (threadState == 2 && mainEmpty && priorityCount == 0 && batchLines == 0) {
                threadState = 3;
                condBroadcast_(&closedCond);
                return 0;
            }
            if ((threadState != 2 && mainEmpty) || held) {
                condTimedWait_(&notEmpty, &queueLock, 2);
                mainEmpty = mainQueue == nullptr || fifoIsEmpty(mainQueue) == 1;
            }
            if (held)
                continue;
            if (!mainEmpty) {
                takenMain = mainQueue;
                takenCount = mainCount;
                takenLimit = mainLimit;
                mainQueue = nullptr;
                mainCount = 0;
            }
            if (priorityCount > 0) {
                takenPriority = priorityQueue;
                priorityQueue = nullptr;
                priorityCount = 0;
            }
            if (drops.total > 0) {
                takenDrops = drops;
                drops = DropStats{};
            }
            lastQueued = lastQueuedTime;
            if (batchLines > 0 && (quietNow() - lastQueuedTime > 2 || threadState == 2)) {
                takenBatch = batchBuf;
                batchBuf = nullptr;
                batchLen = 0;
                batchLines = 0;
            }
        }
        if (takenMain == nullptr && takenPriority == nullptr && takenDrops.total == 0 &&
            takenBatch == nullptr)
            continue;
        std::uint32_t mask = logMask;
        int state = logState;
        std::string ident, dir;
        int rotSize, rotCount;
        {
            Locked guard(settingsLock);
            path = threadPath;
            ident = threadIdent;
            dir = threadDir;
            rotSize = threadRotSize;
            rotCount = threadRotCount;
        }
        time_t checked;
        rotateLogFile(path.c_str(), rotSize, rotCount, dir.c_str(), ident.c_str(), &checked);
        {
            Locked guard(settingsLock);
            threadRotCheck = checked;
        }
        FILE *fp = openLogForThread(path);
        if (fp == nullptr && state == 1) {
            openSysLog(ident.c_str(), mask);
            state = 0;
        } else if (fp != nullptr && state == 0) {
            closeSysLog();
            state = 1;
        }
        bool toFile = fp != nullptr && state == 1;
        writeQueue(fp, toFile, takenMain);
        writeQueue(fp, toFile, takenPriority);
        if (takenDrops.total > 0 && levelOn(mask, LOG_WARNING)) {
            char t1[64], t2[64];
            int n = snprintf(line, sizeof line,
                             "%s %d:%lu %d %s%s Total %d messages was dropt from [%s] to [%s] as "
                             "the queue is full",
                             logStampText(lastQueued, tbuf, sizeof tbuf), pid, tid, LOG_WARNING,
                             logVersion, suffix.c_str(), takenDrops.total,
                             logStampText(takenDrops.first, t1, sizeof t1),
                             logStampText(takenDrops.last, t2, sizeof t2));
            static const char *const levelTags[5] = {" LOG_EMERG:%d ", " LOG_ALERT:%d ",
                                                     " LOG_CRIT:%d ", " LOG_ERR:%d ",
                                                     " LOG_WARNING:%d "};
            bool any = false;
            for (int c : takenDrops.perLevel) any = any || c > 0;
            if (any && n > 0 && n < BUF_SIZE)
                n += snprintf(line + n, sizeof line - n, ", include");
            for (int lv = 0; any && lv < 5; ++lv)
                if (takenDrops.perLevel[lv] > 0 && n > 0 && n < BUF_SIZE)
                    n +=
                        snprintf(line + n, sizeof line - n, levelTags[lv], takenDrops.perLevel[lv]);
            if (n > 0 && n < BUF_SIZE)
                snprintf(line + n, sizeof line - n, ".\n");
            if (toFile)
                writeItem(fp, true, line);
            else
                sendSysLog(LOG_WARNING, line);
        }
        if (takenLimit > 0 && takenCount == takenLimit && takenDrops.total == 0 &&
            levelOn(mask, LOG_WARNING)) {
            snprintf(line, sizeof line, "%s %d:%lu %d %s%s The logging queue is full.\n",
                     logStampText(lastQueued, tbuf, sizeof tbuf), pid, tid, LOG_WARNING, logVersion,
                     suffix.c_str());
            if (toFile)
                writeItem(fp, true, line);
            else
                sendSysLog(LOG_WARNING, line);
        }
        if (takenBatch != nullptr) {
            writeItem(fp, toFile, takenBatch);
            free(takenBatch);
        }
        if (fp != nullptr)
            fclose(fp);
    }
}

// Starts the thread; under queueLock.  0, or -1.
int startLogThread() {
    resetLogQueues();
    threadHandle handle = nullptr;
    if (threadCreate_(&handle, logThreadMain, nullptr) != 0 || handle == nullptr)
        return -1;
    threadDetach_(handle);
    threadState = 1;
    return 0;
}

bool parseYesNo(const char *value, int *flag, const char *warning) {
    *flag = 1;
    if (value == nullptr)
        return true;
    if (strcasecmp(value, "n") == 0) {
        *flag = 0;
        return true;
    }
    if (strcasecmp(value, "y") == 0)
        return true;
    logMessage(LOG_WARNING, "%s", warning);
    return false;
}

}  // namespace

logFifo *fifoCreate() {
    auto *fifo = static_cast<logFifo *>(malloc(sizeof(logFifo)));
    auto *dummy = static_cast<logFifoNode *>(malloc(sizeof(logFifoNode)));
    if (fifo == nullptr || dummy == nullptr) {
        free(fifo);
        free(dummy);
        return nullptr;
    }
    dummy->data = nullptr;
    dummy->next = nullptr;
    fifo->head = fifo->tail = dummy;
    return fifo;
}

int fifoPush(logFifo *fifo, void *item) {
    if (fifo == nullptr || fifo->tail == nullptr)
        return -1;
    auto *node = static_cast<logFifoNode *>(malloc(sizeof(logFifoNode)));
    if (node == nullptr)
        return -1;
    node->data = item;
    node->next = nullptr;
    fifo->tail->next = node;
    fifo->tail = node;
    return 0;
}

void *fifoPop(logFifo *fifo) {
    if (fifo == nullptr || fifo->head == fifo->tail)
        return nullptr;
    logFifoNode *first = fifo->head->next;
    void *item = first->data;
    fifo->head->next = first->next;
    if (fifo->tail == first)
        fifo->tail = fifo->head;
    free(first);
    return item;
}

int fifoAppendAll(logFifo *to, logFifo *from) {
    if (to == nullptr || from == nullptr || to == from)
        return -1;
    if (from->head == from->tail)
        return 0;
    to->tail->next = from->head->next;
    to->tail = from->tail;
    from->head->next = nullptr;
    from->tail = from->head;
    return 1;
}

int fifoIsEmpty(const logFifo *fifo) {
    if (fifo == nullptr)
        return -1;
    return fifo->head == fifo->tail ? 1 : 0;
}

void fifoDestroy(logFifo *fifo) {
    if (fifo == nullptr)
        return;
    logFifoNode *node = fifo->head;
    while (node != nullptr) {
        logFifoNode *next = node->next;
        free(node);
        node = next;
    }
    free(fifo);
}

void parseLogThreadSettings(const char *threadValue, const char *queueSizeValue,
                            const char *discardValue, int *threadFlag, int *queueSize,
                            int *discardFlagOut) {
    parseYesNo(threadValue, threadFlag,
               "Invalid ZQV_LOG_THREAD value defined in the zqv.conf file, system will default "
               "to set the value as Y.");
    *queueSize = DEFAULT_QUEUE_SIZE;
    if (queueSizeValue != nullptr) {
        bool digits = *queueSizeValue != '\0' && strlen(queueSizeValue) <= 9;
        for (const char *p = queueSizeValue; digits && *p != '\0'; ++p)
            digits = *p >= '0' && *p <= '9';
        long v = digits ? strtol(queueSizeValue, nullptr, 10) : 0;
        if (digits && v >= 100 && v <= 500000)
            *queueSize = static_cast<int>(v);
        else
            logMessage(LOG_WARNING,
                       "Invalid ZQV_LOG_QUEUE_SIZE value defined in the zqv.conf file, system "
                       "will default to %d.",
                       DEFAULT_QUEUE_SIZE);
    }
    parseYesNo(discardValue, discardFlagOut,
               "Invalid ZQV_DISCARD_LOG value defined in the zqv.conf file, system will default "
               "to set the value as Y.");
}

int logThreadInit(int queueSize, int discard) {
    if (modeDisabled)
        return -1;
    if (int rc = ensureSync(); rc != 0)
        return rc;
    char path[LOG_PATH_MAX], ident[sizeof logIdent], dir[sizeof logDir];
    int size, count;
    getLogFileSettings(path, ident, dir, &size, &count);
    {
        Locked guard(settingsLock);
        threadPath = path;
        threadIdent = ident;
        threadDir = dir;
        threadRotSize = size;
        threadRotCount = count;
    }
    {
        Locked guard(queueLock);
        configuredQueueSize =
            queueSize >= 100 && queueSize <= 500000 ? queueSize : DEFAULT_QUEUE_SIZE;
        mainLimit = configuredQueueSize;
        discardFlag = discard != 0 ? 1 : 0;
        // A running thread stays; a closed one is started again by the
        // next message.
        if (threadState == 3)
            threadState = 0;
    }
    modeOn = 1;
    return 0;
}

void disableLogThread() {
    modeDisabled = 1;
    modeOn = 0;
}

int isLogThreadOn() {
    return modeOn.load();
}

int getLogThreadState() {
    return threadState.load();
}

void setLogQueueSize(int size) {
    if (!modeOn || size < 100 || size > 500000)
        return;
    Locked guard(queueLock);
    configuredQueueSize = size;
    mainLimit = size;
}

int logThreadEnqueue(int level, const char *fmt, va_list ap) {
    int savedErr = errno;
    std::uint32_t savedWin = win::GetLastError();
    if (!modeOn || logState == 2)
        return -1;
    if (!levelOn(logMask, level))
        return 0;
    if (threadState == 0) {
        Locked guard(queueLock);
        if (threadState == 0 && startLogThread() != 0)
            return -1;
    }
    ThreadBuffers *bufs = allocThreadBuffer();
    if (bufs == nullptr)
        return -1;
    {
        // The expansion and the formatting share the scratch buffer, so
        // both run under the format lock's protection of the expansion.
        const char *use = expandErrFormatLocked(savedErr, savedWin, fmt, bufs->scratch);
        errno = savedErr;
        vsnprintf(bufs->msg, BUF_SIZE, use, ap);
    }
    time_t t = logNowSeconds();
    if (bufs->lastMsg[0] != '\0' && strcmp(bufs->lastMsg, bufs->msg) == 0 &&
        t - bufs->lastQueued < 600) {
        ++bufs->repeats;
        bufs->lastRepeat = t;
        errno = savedErr;
        return 0;
    }
    char tbuf[64];
    int pid = static_cast<int>(getpid());
    unsigned long tid = currentThreadId();
    int n = 0;
    if (bufs->repeats > 0)
        n = snprintf(bufs->line, BUF_SIZE, "%s %d:%lu %d %s Last message repeated %d time(s).\n",
                     logStampText(bufs->lastRepeat, tbuf, sizeof tbuf), pid, tid, level, logVersion,
                     bufs->repeats);
    if (n >= 0 && n < BUF_SIZE)
        cutf(bufs->line + n, BUF_SIZE - n, "%s %d:%lu %d %s %s\n",
             logStampText(t, tbuf, sizeof tbuf), pid, tid, level, logVersion, bufs->msg);
    memcpy(bufs->lastMsg, bufs->msg, BUF_SIZE);
    bufs->repeats = 0;
    bufs->lastQueued = t;
    size_t len = strlen(bufs->line);

    Locked guard(queueLock);
    errno = savedErr;
    if (threadState == 3)
        return -1;
    lastQueuedTime = quietNow();
    if (level <= LOG_WARNING || threadState == 2 || len > BATCH_SIZE - 1) {
        char *copy = strdup(bufs->line);
        if (copy == nullptr)
            noteDrop(1, level);
        else
            queueLogText(copy, level);
        return 0;
    }
    if (BATCH_SIZE - 1 - batchLen < static_cast<int>(len))
        queueLogText(nullptr, -1);
    if (batchBuf == nullptr) {
        batchBuf = static_cast<char *>(malloc(BATCH_SIZE));
        if (batchBuf == nullptr) {
            noteDrop(1, level);
            return 0;
        }
        batchLen = 0;
        batchLines = 0;
    }
    memcpy(batchBuf + batchLen, bufs->line, len + 1);
    batchLen += static_cast<int>(len);
    ++batchLines;
    return 0;
}

void closeLogThread() {
    if (!modeOn)
        return;
    {
        Locked lock(queueLock);
        if (threadState != 1)
            return;
        held = 0;
        threadState = 2;
        queueLogText(nullptr, -1);
        condBroadcast_(&notEmpty);
        while (threadState != 3) condWait_(&closedCond, &queueLock);
    }
    logMessage(LOG_NOTICE, "%s: the log thread is closed.", "closeLogThread");
}

void setLogThreadPath(const char *path) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    threadPath = path != nullptr ? path : "";
}

void getLogThreadPath(char *path, int size) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    snprintf(path, size, "%s", threadPath.c_str());
}

void setLogThreadIdent(const char *ident) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    threadIdent = ident != nullptr ? ident : "";
}

void getLogThreadIdent(char *ident, int size) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    snprintf(ident, size, "%s", threadIdent.c_str());
}

void setLogThreadDir(const char *dir) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    threadDir = dir != nullptr ? dir : "";
}

void getLogThreadDir(char *dir, int size) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    snprintf(dir, size, "%s", threadDir.c_str());
}

void setLogThreadRotation(int sizeMB, int count) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    threadRotSize = sizeMB;
    threadRotCount = count;
}

void getLogThreadRotation(int *sizeMB, int *count) {
    if (ensureSync() != 0)
        return;
    Locked guard(settingsLock);
    if (sizeMB != nullptr)
        *sizeMB = threadRotSize;
    if (count != nullptr)
        *count = threadRotCount;
}

void getLogQueueCounts(int *main, int *priority, int *batch, int *dropped) {
    if (ensureSync() != 0)
        return;
    Locked guard(queueLock);
    if (main != nullptr)
        *main = mainCount;
    if (priority != nullptr)
        *priority = priorityCount;
    if (batch != nullptr)
        *batch = batchLines;
    if (dropped != nullptr)
        *dropped = drops.total;
}

void setLogThreadClock(time_t (*now)()) {
    quietClock = now;
}

void holdLogThread(int hold) {
    if (ensureSync() != 0)
        return;
    Locked guard(queueLock);
    held = hold != 0 ? 1 : 0;
    if (!held)
        condBroadcast_(&notEmpty);
}

void pollUntil(int (*fn)(void *arg), void *arg, int ms) {
    while (fn(arg) == 0) {
        if (ms <= 0)
            continue;
        timespec ts{ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
}

void repeatUntil(void (*action)(void *arg), void *actionArg, int (*test)(void *arg),
                 void *testArg) {
    do {
        action(actionArg);
    } while (test(testArg) == 0);
}
