// Test tool: records the lines the libraries log, through the system-log sink.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "baselib/runtime/log.h"

// Lines logged while a LogCapture is alive: (level, text).
class LogCapture {
  public:
    LogCapture() {
        lines().clear();
        savedMask_ = logMask;
        savedState_ = logState;
        savedPath_ = mainLogPath[0];
        logMask = 0xffffffffu;
        logState = 0;
        mainLogPath[0] = '\0';
        savedSink_ = setSysLogSink(record);
        // The system-log copy drops a line that repeats the one before it,
        // even across captures: a line of its own ends any such run.
        static unsigned captures = 0;
        logMessage(LOG_DEBUG, "LogCapture %u", ++captures);
        lines().clear();
    }
    ~LogCapture() {
        setSysLogSink(savedSink_);
        logMask = savedMask_;
        logState = savedState_;
        mainLogPath[0] = savedPath_;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    static std::vector<std::pair<int, std::string>> &lines() {
        static std::vector<std::pair<int, std::string>> recorded;
        return recorded;
    }
    // True when some line contains the text.
    static bool saw(const std::string &text) {
        for (const auto &line : lines()) {
            if (line.second.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

  private:
    static void record(int level, const char *text) { lines().emplace_back(level, text); }
    SysLogSink savedSink_ = nullptr;
    std::uint32_t savedMask_ = 0;
    int savedState_ = 0;
    char savedPath_ = '\0';
};
