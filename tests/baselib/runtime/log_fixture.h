// Shared test tools of the log tests: a private directory, file reading and
// a recording system-log sink.
#pragma once

#include <gtest/gtest.h>
#include <regex.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "baselib/runtime/log.h"

// Lines sent to the system log during a test.
inline std::vector<std::pair<int, std::string>> &sysLogLines() {
    static std::vector<std::pair<int, std::string>> lines;
    return lines;
}

inline void recordSysLog(int level, const char *text) {
    sysLogLines().emplace_back(level, text);
}

// A private directory removed at the end, the host name fixed to "testhost"
// and the system log recorded.
class LogDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qwzlogXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("VIRTUAL_HOSTNAME", "testhost", 1);
        setenv("ZQV_TMPDIR", dir.c_str(), 1);
        sysLogLines().clear();
        setSysLogSink(recordSysLog);
    }
    void TearDown() override {
        setSysLogSink(nullptr);
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    static std::string readFile(const std::string &file) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static std::vector<std::string> readLines(const std::string &file) {
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string dir;
};

// The prefix every direct line starts with: time text, pid:tid.
inline std::string linePrefixPattern() {
    return "[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} " +
           std::to_string(getpid()) + ":[0-9]+ ";
}

// Extended regular expressions: the whole text matches, or some part does.
inline bool containsMatch(const std::string &text, const std::string &pattern) {
    regex_t re;
    if (regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    bool found = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return found;
}

inline bool matchesWhole(const std::string &text, const std::string &pattern) {
    return containsMatch(text, "^(" + pattern + ")$");
}
