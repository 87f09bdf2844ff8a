// Registration of the daemons' event sources in the registry.
#include "winlib/event_source.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "winlib/event_log.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/win_error.h"

namespace {

// Logs a message whose %N shows the registry result.
void logWithCode(int level, win::LONG code, const char *fmt, const char *arg) {
    win::SetLastError(static_cast<std::uint32_t>(code));
    if (arg)
        ntLog(level, fmt, "setupEventSource", arg);
    else
        ntLog(level, fmt, "setupEventSource");
}

bool registerSource(win::HKEY root, const std::string &path, const char *messageFile) {
    win::HKEY key = nullptr;
    win::LONG rc = win::RegCreateKeyEx(root, path.c_str(), win::REG_OPTION_NON_VOLATILE,
                                       win::KEY_ALL_ACCESS, &key, nullptr);
    if (rc != 0) {
        logWithCode(LOG_ERR, rc, "%s: Could not create the registry key(%s): %N", path.c_str());
        return false;
    }
    const char *file = messageFile ? messageFile : "";
    rc = win::RegSetValueEx(key, "EventMessageFile", win::REG_EXPAND_SZ,
                            reinterpret_cast<const unsigned char *>(file),
                            static_cast<win::DWORD>(std::strlen(file) + 1));
    if (rc != 0) {
        logWithCode(LOG_ERR, rc, ":%s: Could not set the event message file: %N", nullptr);
    } else {
        const std::uint32_t types = 7;  // error, warning and information
        rc = win::RegSetValueEx(key, "TypesSupported", win::REG_DWORD,
                                reinterpret_cast<const unsigned char *>(&types), sizeof(types));
        if (rc != 0)
            logWithCode(LOG_ERR, rc, "%s: Could not set the supported types: %N", nullptr);
    }
    win::RegCloseKey(key);
    if (rc != 0) {
        win::RegDeleteKey(root, path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int setupEventSource(win::HKEY root, const char *clusterName, int create, const char *messageFile) {
    try {
        const bool haveCluster = clusterName != nullptr && *clusterName != '\0';
        for (int i = 0; i < daemonEventSourceCount(); ++i) {
            const DaemonEventSource *row = daemonEventSource(i);
            std::string name = "ZQV ";
            if (haveCluster)
                name += std::string(clusterName) + ' ';
            name += row->sourceName;
            const std::string path = std::string(EVENT_SOURCE_BASE_KEY) + '\\' + name;
            if (create) {
                if (!registerSource(root, path, messageFile))
                    return 0;
                continue;
            }
            win::LONG rc = win::RegDeleteKey(root, path.c_str());
            if (rc != 0)
                logWithCode(LOG_ERR, rc, "%s: Could not delete the registry key(%s): %N",
                            path.c_str());
            else if (ntLogClassOn(NT_LC_TRACE))
                logWithCode(LOG_DEBUG, rc, "%s: the registry key(%s) deleted: %N", path.c_str());
        }
        return 1;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
