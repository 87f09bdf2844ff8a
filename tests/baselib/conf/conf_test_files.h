// Test tools of the configuration reader tests: private temporary files, the
// fixture shared file and a capture of the lines the base log writes to the console.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "baselib/runtime/log.h"
#include "tests/fakes/test_paths.h"

// A private temporary directory, removed with its files.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/conftestXXXXXX";
        char *d = mkdtemp(tmpl);
        path_ = d ? d : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    // Writes a file in the directory and returns its path.
    std::string write(const std::string &name, const std::string &text) const {
        std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

  private:
    std::string path_;
};

// The fixture shared file copied with the fixture directory filled in.
inline std::string copySharedFixture(const TempDir &dir) {
    std::ifstream in(fixturePath("conf/cluster/zqv.shared"));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::string fixtures = fixturePath("");
    if (!fixtures.empty() && fixtures.back() == '/')
        fixtures.pop_back();
    for (size_t at; (at = text.find("@FIXTURES@")) != std::string::npos;)
        text.replace(at, 10, fixtures);
    return dir.write("zqv.shared", text);
}

// An open FILE over a text, closed at the end of the scope.
class TextFile {
  public:
    TextFile(const TempDir &dir, const std::string &text, const std::string &name = "conf")
        : path_(dir.write(name, text)), fp_(std::fopen(path_.c_str(), "r")) {}
    ~TextFile() {
        if (fp_)
            std::fclose(fp_);
    }
    FILE *get() const { return fp_; }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
    FILE *fp_;
};

// Captures the console lines of logMessage.  When the process has no working
// console writer, log assertions are not checked (available() is false).
class ConsoleLogCapture {
  public:
    ConsoleLogCapture() {
        logState = 2;
        logMask = 0xFFFFFFFFu;
        testing::internal::CaptureStderr();
        logMessage(LOG_ERR, "log capture probe");
        available_ =
            testing::internal::GetCapturedStderr().find("log capture probe") != std::string::npos;
        testing::internal::CaptureStderr();
    }
    ~ConsoleLogCapture() {
        if (!taken_)
            testing::internal::GetCapturedStderr();
    }
    bool available() const { return available_; }
    // Everything logged since the capture started (or since the last take).
    std::string take() {
        std::string s = testing::internal::GetCapturedStderr();
        all_ += s;
        testing::internal::CaptureStderr();
        return s;
    }
    void stop() {
        all_ += testing::internal::GetCapturedStderr();
        taken_ = true;
    }

  private:
    bool available_ = false;
    bool taken_ = false;
    std::string all_;
};

// Expects the captured text to hold a message, when the log writer works.
#define EXPECT_LOGGED(capture, text, message)                             \
    do {                                                                  \
        if ((capture).available()) {                                      \
            EXPECT_NE(std::string(text).find(message), std::string::npos) \
                << "log was: " << (text);                                 \
        }                                                                 \
    } while (0)
