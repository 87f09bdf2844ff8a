// The test I/O program's folders: the server folder that holds it, a private
// folder for its log and scripted answers, and bounded reads of its log.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/rexec/qwio_control.h"

// The folder the build puts the test qwio in.
inline std::string qwioServerDir() {
    return std::string(ZQV_BINARY_DIR) + "/tests/qwio_server";
}

class QwioFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qwiotestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("QWIO_TEST_DIR", dir.c_str(), 1);
        setServerDir(qwioServerDir());
        // The process layer that takes the started program, as the
        // library's start brings it up.
        if (startProcessLayer) {
            ASSERT_EQ(initNtLib_(), 0);
        }
    }
    void TearDown() override {
        if (qwioStarted())
            qwioStop();
        unsetenv("QWIO_TEST_DIR");
        // A stopped program may still be writing its last log line.
        std::error_code ec;
        for (int i = 0; i < 200; ++i) {
            std::filesystem::remove_all(dir, ec);
            if (!ec)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Standard input and output on /dev/null, so that neither is a terminal
    // during a call whatever started the test; restoreStdio puts them back.
    void redirectStdio() {
        std::fflush(stdout);
        savedIn = dup(0);
        savedOut = dup(1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        close(null);
    }
    void restoreStdio() {
        std::fflush(stdout);
        if (savedIn >= 0)
            dup2(savedIn, 0), close(savedIn);
        if (savedOut >= 0)
            dup2(savedOut, 1), close(savedOut);
        savedIn = savedOut = -1;
    }

    static void setServerDir(const std::string &server) {
        std::free(baseParams[BP_ZQV_SERVERDIR].value);
        baseParams[BP_ZQV_SERVERDIR].value = strdup(server.c_str());
    }

    // Scripted replies of the next start: "CODE REPLYCODE VALUE [WORD...]" lines.
    void answers(const std::string &lines) const { std::ofstream(dir + "/qwio.answers") << lines; }

    std::vector<std::string> log() const {
        std::ifstream in(dir + "/qwio.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The log once it holds a line equal to want (the program writes a
    // message's line before it replies, and never replies to message 0).
    std::vector<std::string> logWith(const std::string &want) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::vector<std::string> lines = log();
            for (const std::string &l : lines)
                if (l == want)
                    return lines;
            if (std::chrono::steady_clock::now() > end)
                return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The "msg" lines of the log.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const std::string &l : log())
            if (l.rfind("msg ", 0) == 0)
                out.push_back(l);
        return out;
    }

    std::string dir;
    int savedIn = -1, savedOut = -1;
    bool startProcessLayer = true;
};
