// Copies of the daemons' log lines in the event log, which is a file here.
#include "winlib/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include "winlib/accounts.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/posix.h"

namespace {
struct PriorityRow;
const PriorityRow *findPriority(int priority);
}  // namespace

namespace nt {

void openlog(const char *, int, int) {}

void closelog() {}

int setlogmask(int) {
    return 0;
}

void syslog(int priority, const char *message, ...) {
    // Settle the threshold before naming the process: most lines stop here.
    if (priority > getWinLogMask() || findPriority(priority) == nullptr)
        return;
    char baseName[NT_PROCESS_NAME_SIZE];
    if (!getProcessBaseName(static_cast<int>(::getpid()), baseName))
        return;
    copyToEventLog(baseName, priority, message);
}

}  // namespace nt

namespace {

const DaemonEventSource daemonSources[] = {
    {"hxd.exe", "TNW Lumora ZQV HXD"},
    {"vxd.exe", "TNW Lumora ZQV VXD"},
    {"qnoded.exe", "TNW Lumora ZQV QND"},
    {"qhubd.exe", "TNW Lumora ZQV QHB"},
    {"QdeskAide.exe", "Rizovaro Daduzuza Zoze Dadado"},
};
constexpr int kDaemonSourceCount = sizeof daemonSources / sizeof daemonSources[0];

struct PriorityRow {
    int priority;
    std::uint16_t type;
    std::uint32_t identifier;
    const char *typeName;
};

// The priorities that are copied, with their event type and message.
const PriorityRow priorityRows[] = {
    {LOG_ERR, EVENTLOG_ERROR_TYPE, EVENT_ID_ERROR, "ERROR"},
    {LOG_WARNING, EVENTLOG_WARNING_TYPE, EVENT_ID_WARNING, "WARNING"},
    {LOG_INFO, EVENTLOG_INFORMATION_TYPE, EVENT_ID_INFO, "INFORMATION"},
};

const PriorityRow *findPriority(int priority) {
    for (const PriorityRow &row : priorityRows)
        if (row.priority == priority)
            return &row;
    return nullptr;
}

const char *typeName(std::uint16_t type) {
    for (const PriorityRow &row : priorityRows)
        if (row.type == type)
            return row.typeName;
    return "UNKNOWN";
}

std::mutex dirLock;
std::string eventLogDir;

// The executables of the table carry the Windows ".exe"; the same program
// here has none, and either form names it.
bool exeMatches(const char *tableName, const char *baseName) {
    if (std::strcmp(tableName, baseName) == 0)
        return true;
    std::size_t len = std::strlen(tableName);
    return len > 4 && std::strcmp(tableName + len - 4, ".exe") == 0 &&
           std::strlen(baseName) == len - 4 && std::strncmp(tableName, baseName, len - 4) == 0;
}

}  // namespace

int daemonEventSourceCount() {
    return kDaemonSourceCount;
}

const DaemonEventSource *daemonEventSource(int index) {
    return index >= 0 && index < kDaemonSourceCount ? &daemonSources[index] : nullptr;
}

int setEventLogDir(const char *dir) {
    std::lock_guard<std::mutex> guard(dirLock);
    try {
        eventLogDir = dir != nullptr ? dir : "";
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

int getWinLogMask() {
    const char *mask = ntGetParam("ZQV_LOG_MASK_WIN");
    if (mask == nullptr)
        return LOG_ERR;
    if (std::strcmp(mask, "LOG_ERR") == 0)
        return LOG_ERR;
    if (std::strcmp(mask, "LOG_WARNING") == 0)
        return LOG_WARNING;
    if (std::strcmp(mask, "LOG_INFO") == 0)
        return LOG_INFO;
    return 0;
}

int copyToEventLog(const char *processBaseName, int priority, const char *message) {
    if (processBaseName == nullptr || message == nullptr)
        return 0;
    if (priority > getWinLogMask())
        return 0;
    const PriorityRow *row = findPriority(priority);
    if (row == nullptr)
        return 0;
    try {
        const char *cluster = ntClusterName();
        for (const DaemonEventSource &source : daemonSources) {
            std::string sourceName = source.sourceName;
            sourceName += ' ';
            if (cluster != nullptr)
                sourceName += cluster;
            if (exeMatches(source.exeName, processBaseName)) {
                // A daemon started as a job's task does not write events.
                if (std::getenv("QWZ_JOBPID") != nullptr || std::getenv("ZJQ_JOBID") != nullptr)
                    return 0;
                return reportToEventLog(message, row->identifier, row->type, sourceName.c_str());
            }
        }
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 0;
}

int reportToEventLog(const char *message, std::uint32_t identifier, std::uint16_t type,
                     const char *source) {
    if (message == nullptr || source == nullptr)
        return 0;
    try {
        // Registering the source opens the log file.
        std::string path;
        {
            std::lock_guard<std::mutex> guard(dirLock);
            path = eventLogDir;
        }
        if (path.empty()) {
            // Without a directory of its own the event log lives beside the log files.
            const char *logDir = ntGetParam("ZQV_LOGDIR");
            if (logDir == nullptr || *logDir == '\0')
                return 0;
            path = logDir;
        }
        path += "/Application.log";
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return 0;

        std::string user = "-";
        NtToken *token = nullptr;
        if (getMyToken(&token)) {
            win::SID sid;
            if (tokenUser(token, &sid))
                user = win::sidText(&sid);
            closeMyToken(token);
        }

        char stamp[32];
        std::time_t now = std::time(nullptr);
        struct tm utc;
        if (gmtime_r(&now, &utc) == nullptr ||
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc) == 0)
            std::strcpy(stamp, "-");
        char id[16];
        std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(identifier));

        std::string line = std::string(stamp) + '\t' + typeName(type) + '\t' + id + '\t' + source +
                           '\t' + user + '\t';
        std::size_t textStart = line.size();
        line += message;
        while (line.size() > textStart && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        for (std::size_t i = textStart; i < line.size(); ++i)
            if (line[i] == '\n' || line[i] == '\r')
                line[i] = ' ';
        line += '\n';

        bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);  // deregisters the source
        return written ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
