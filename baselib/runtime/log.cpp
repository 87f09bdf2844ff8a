// The log call and the line writer of the base library.
#include "baselib/runtime/log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/log_files.h"
#include "baselib/runtime/log_thread.h"
#include "baselib/runtime/str_util.h"
#include "winlib/event_log.h"
#include "winlib/win_error.h"
#include "winlib/win_handles.h"

std::uint32_t logMask = 0;
int logState = 0;
char mainLogPath[LOG_PATH_MAX];
char perfLogPath[LOG_PATH_MAX];
char queryLogPath[LOG_PATH_MAX];
char logIdent[10];
const char *logVersion = "3.4.0";
char logTimeText[64];
time_t lastRotateCheck = 0;

namespace {

constexpr int LINE_MAX_LEN = 16384;
constexpr int MSG_MAX_LEN = 32768;

// The log lock, made once per process.
std::once_flag logLockOnce;
win::CRITICAL_SECTION logLockCs;

int logTimeMode = 0;

// Repeat state of the line writer, used under the log lock.
char prevLogMsg[LINE_MAX_LEN];
time_t lastWrittenTime = 0;
int repeatCount = 0;
time_t lastRepeatTime = 0;

// The system log and the repeat state of its copies.
SysLogSink sysLogSink = nullptr;
bool sysLogOpened = false;
std::mutex sysLogCopyLock;
char lastSysLogText[MSG_MAX_LEN];
int sysLogRepeats = 0;

bool levelEnabled(int level) {
    return level >= 0 && level < 32 && (logMask >> level & 1u) != 0;
}

// The caller's errno and Windows last error, restored on the way out.
struct SavedErrors {
    int err = errno;
    std::uint32_t winErr = win::GetLastError();
    void restore() const {
        win::SetLastError(winErr);
        errno = err;
    }
};

void formatMessage(char *buf, size_t size, const char *fmt, va_list ap) {
    static char expanded[EXPAND_FMT_MAX];
    static std::mutex expandLock;
    std::lock_guard guard(expandLock);
    const char *use = expandErrFormat(errno, win::GetLastError(), fmt, expanded);
    vsnprintf(buf, size, use, ap);
}

// Sends a text to the system log unless it repeats the last one; every
// eleventh repeat is sent.
void copyToSysLog(int level, const char *text) {
    std::lock_guard guard(sysLogCopyLock);
    if (strcmp(text, lastSysLogText) == 0) {
        if (++sysLogRepeats <= 10)
            return;
        sysLogRepeats = 0;
        sendSysLog(level, text);
        return;
    }
    snprintf(lastSysLogText, sizeof lastSysLogText, "%s", text);
    sysLogRepeats = 0;
    sendSysLog(level, text);
}

void sysLogPath(int level, const char *fmt, va_list ap, const SavedErrors &saved) {
    if (level > LOG_DEBUG)
        level = LOG_DEBUG;
    // The thread's buffer is made with its first message: 32 KB in every
    // thread's static block would be cleared at each thread's start, whether
    // it logs or not.  Without memory the message is cut to a small one.
    static thread_local std::unique_ptr<char[]> msg;
    if (!msg)
        msg.reset(new (std::nothrow) char[MSG_MAX_LEN]);
    char small[256];
    char *buf = msg ? msg.get() : small;
    saved.restore();
    formatMessage(buf, msg ? MSG_MAX_LEN : sizeof small, fmt, ap);
    copyToSysLog(level, buf);
    closeSysLog();
}

int threadId() {
    return static_cast<int>(syscall(SYS_gettid));
}

void writeToSysLogSink(int level, const char *text) {
    if (sysLogSink != nullptr)
        sysLogSink(level, text);
    else
        nt::syslog(level, "%s", text);
}

}  // namespace

void logLock() {
    std::call_once(logLockOnce, [] { win::InitializeCriticalSection(&logLockCs); });
    win::EnterCriticalSection(&logLockCs);
}

void logUnlock() {
    win::LeaveCriticalSection(&logLockCs);
}

SysLogSink setSysLogSink(SysLogSink sink) {
    SysLogSink old = sysLogSink;
    sysLogSink = sink;
    return old;
}

// The process-ID option and the daemon facility of the system log.
constexpr int SYSLOG_PID_OPTION = 0x01;
constexpr int SYSLOG_DAEMON_FACILITY = 3 << 3;

void openSysLog(const char *ident, std::uint32_t mask) {
    nt::openlog(ident, SYSLOG_PID_OPTION, SYSLOG_DAEMON_FACILITY);
    nt::setlogmask(static_cast<int>(mask));
    sysLogOpened = true;
}

void closeSysLog() {
    nt::closelog();
    sysLogOpened = false;
}

void setSysLogMask(std::uint32_t mask) {
    nt::setlogmask(static_cast<int>(mask));
}
void sendSysLog(int level, const char *text) {
    writeToSysLogSink(level, text);
}
int isSysLogOpen() {
    return sysLogOpened ? 1 : 0;
}

const char *expandErrFormat(int err, std::uint32_t winErr, const char *fmt, char *dst) {
    const char *token = strstr(fmt, "%M");
    const char *text = nullptr;
    char errBuf[64];
    if (token != nullptr) {
        text = getLibErrMsg();
    } else if ((token = strstr(fmt, "%N")) != nullptr || (token = strstr(fmt, "%k")) != nullptr) {
        text = getSysErrMsg(winErr);
    } else if ((token = strstr(fmt, "%m")) != nullptr) {
        if (err >= 100000) {
            text = getSysErrMsg(static_cast<std::uint32_t>(err - 100000));
        } else {
            text = strerrordesc_np(err);
            if (text == nullptr) {
                snprintf(errBuf, sizeof errBuf, "error %d", err);
                text = errBuf;
            }
        }
    } else {
        return fmt;
    }
    // Copy the head, the text (its '%' doubled so that it prints as it
    // stands) and the tail.
    size_t cap = EXPAND_FMT_MAX - 1, len = 0;
    auto put = [&](char c) {
        if (len < cap)
            dst[len++] = c;
    };
    for (const char *p = fmt; p < token; ++p) put(*p);
    for (const char *p = text; *p != '\0'; ++p) {
        put(*p);
        if (*p == '%')
            put('%');
    }
    for (const char *p = token + 2; *p != '\0'; ++p) put(*p);
    dst[len] = '\0';
    return dst;
}

time_t writeLogLine(int level, FILE *fp, const char *fmt, va_list ap) {
    static char msg[LINE_MAX_LEN];
    static char line[LINE_MAX_LEN];
    formatMessage(msg, sizeof msg, fmt, ap);
    time_t t = logNowSeconds();
    if (prevLogMsg[0] != '\0' && strcmp(prevLogMsg, msg) == 0 && t - lastWrittenTime < 600) {
        ++repeatCount;
        lastRepeatTime = t;
        return t - lastWrittenTime;
    }
    char tbuf[64];
    int pid = static_cast<int>(getpid());
    int tid = threadId();
    if (repeatCount > 0) {
        fprintf(fp, "%s %d:%d ", logStampText(lastRepeatTime, tbuf, sizeof tbuf), pid, tid);
        fprintf(fp, "Last message repeated %d time(s).\n", repeatCount);
    }
    int n = snprintf(line, sizeof line, "%s %d:%d ", logStampText(t, tbuf, sizeof tbuf), pid, tid);
    if (n > 0 && n < LINE_MAX_LEN) {
        if (level >= 0)
            cutf(line + n, sizeof line - n, "%d %s %s", level, logVersion, msg);
        else
            cutf(line + n, sizeof line - n, "%s %s", logVersion, msg);
    }
    fputs(line, fp);
    fputc('\n', fp);
    fflush(fp);
    memcpy(prevLogMsg, msg, sizeof prevLogMsg);
    repeatCount = 0;
    lastWrittenTime = t;
    return t;
}

time_t writeLogLinef(FILE *fp, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    time_t t = writeLogLine(-1, fp, fmt, ap);
    va_end(ap);
    return t;
}

void writeQueryLogLine(FILE *fp, const char *fmt, va_list ap) {
    static char msg[LINE_MAX_LEN];
    formatMessage(msg, sizeof msg, fmt, ap);
    char tbuf[64];
    fprintf(fp, "%s %s \n", logStampText(time(nullptr), tbuf, sizeof tbuf), msg);
    fflush(fp);
}

void resetLogRepeat() {
    prevLogMsg[0] = '\0';
    repeatCount = 0;
    lastWrittenTime = 0;
    lastRepeatTime = 0;
}

namespace {

bool logHeldBack = false;
std::uint64_t linesHeldBack = 0;

// True (and counted) when the line is held back.
bool heldBack() {
    if (!logHeldBack)
        return false;
    linesHeldBack++;
    return true;
}

}  // namespace

void setLogHeldBack(bool on) {
    logHeldBack = on;
}

std::uint64_t logLinesHeldBack() {
    return linesHeldBack;
}

void logToFile(const char *path, int level, const char *fmt, va_list ap, int kind) {
    if (heldBack())
        return;
    SavedErrors saved;
    if (logState == 2 && kind == 0) {
        if (!levelEnabled(level))
            return;
        logLock();
        saved.restore();
        writeLogLine(level, stderr, fmt, ap);
        logUnlock();
        saved.restore();
        return;
    }
    if (!levelEnabled(level))
        return;
    va_list ap2;
    va_copy(ap2, ap);
    if (path == nullptr || *path == '\0') {
        sysLogPath(level, fmt, ap2, saved);
        va_end(ap2);
        saved.restore();
        return;
    }
    logLock();
    if (kind == 0 && time(nullptr) - lastRotateCheck >= 1 && access(path, F_OK) == 0)
        checkLogRotation();
    bool created = false;
    FILE *fp = openLogAppend(path, &created);
    if (fp == nullptr) {
        if (logState == 1) {
            logState = 0;
            openSysLog(logIdent, logMask);
        }
        logUnlock();
        sysLogPath(level, fmt, ap2, saved);
        va_end(ap2);
        saved.restore();
        return;
    }
    if (logState == 0) {
        closeSysLog();
        logState = 1;
    }
    static char msg[MSG_MAX_LEN];
    saved.restore();
    formatMessage(msg, sizeof msg, fmt, ap2);
    va_end(ap2);
    copyToSysLog(level, msg);
    saved.restore();
    if (kind == 2)
        writeQueryLogLine(fp, fmt, ap);
    else
        writeLogLine(level, fp, fmt, ap);
    fclose(fp);
    logUnlock();
    saved.restore();
}

void vlogMessage(int level, const char *fmt, va_list ap) {
    if (heldBack())
        return;
    SavedErrors saved;
    if (isLogThreadOn()) {
        va_list ap2;
        va_copy(ap2, ap);
        int rc = logThreadEnqueue(level, fmt, ap2);
        va_end(ap2);
        if (rc == 0) {
            saved.restore();
            return;
        }
        saved.restore();
    }
    logToFile(mainLogPath, level, fmt, ap, 0);
    saved.restore();
}

void logMessage(int level, const char *fmt, ...) {
    if (!levelEnabled(level))
        return;
    va_list ap;
    va_start(ap, fmt);
    vlogMessage(level, fmt, ap);
    va_end(ap);
}

void logPerfMessage(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    logToFile(perfLogPath, level, fmt, ap, 1);
    va_end(ap);
}

void logQueryMessage(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    logToFile(queryLogPath, level, fmt, ap, 2);
    va_end(ap);
}

void setLogTimeMode(int flag) {
    if (flag == 0) {
        logTimeMode = 0;
        return;
    }
    logTimeMode = (logMask & (1u << LOG_DEBUG)) != 0 ? 2 : 1;
    if (logTimeMode == 2) {
        char tbuf[48];
        snprintf(logTimeText, sizeof logTimeText, "<%s>",
                 logStampText(time(nullptr), tbuf, sizeof tbuf));
    }
}

int getLogTimeMode() {
    return logTimeMode;
}

time_t logNowSeconds() {
    if (logTimeMode == 0)
        return time(nullptr);
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

const char *logStampText(time_t t, char *buf, size_t size) {
    struct tm tm;
    localtime_r(&t, &tm);
    if (strftime(buf, size, "%b %e %H:%M:%S %Y", &tm) == 0)
        buf[0] = '\0';
    return buf;
}
