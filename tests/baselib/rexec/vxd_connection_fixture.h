// Test set-up of the remote-execution client: a private configuration, a test
// remote-execution daemon whose port is the client's VXD port, and the client
// started against it.  Everything the client keeps is forgotten at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "baselib/conf/params.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_message.h"
#include "baselib/rexec/vxd_tasks.h"
#include "tests/fakes/fake_vxd.h"
#include "winlib/qwz_errno.h"

// A big-endian 32-bit word as it travels.
inline std::string vxdBe32(std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
    return std::string(b, 4);
}

// The host name the tests connect to: its addresses are the loopback's.
inline const char *vxdTestHost() {
    return "localhost";
}

class VxdClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The configuration's path is kept for the process: one folder
        // serves every test and goes at the end of the program.
        dir_ = configDir().path;
        ASSERT_FALSE(dir_.empty());
        std::filesystem::remove(dir_ + "/mxvet");
        for (const char *n : {"ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_VXD_PORT", "ZQV_VXD_DEBUG",
                              "ZQV_VXD_TIMEOUT", "ZQV_LOG_MASK", "ZQV_STRICT_CHECKING"})
            unsetenv(n);
        setenv("ZQV_ENVDIR", dir_.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir_.c_str(), 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
        setParam(BP_ZQV_SERVERDIR, dir_.c_str());
        // Connections from an ordinary port: no privileged port is needed.
        setParam(BP_ZQV_AUTH, "none");
        setParam(BP_ZQV_VXD_TIMEOUT, "5");
        vxd = std::make_unique<fakes::FakeVxd>();
        ASSERT_TRUE(vxd->start());
        setParam(BP_ZQV_VXD_PORT, std::to_string(vxd->port()).c_str());
        if (startClient()) {
            ASSERT_EQ(vxdClientInit(0, 0), 0) << qwzerrno;
        }
    }

    void TearDown() override {
        vxdConnInfo *list = nullptr;
        const int n = vxdListConnections(&list);
        for (int i = 0; i < n; ++i) {
            if (list[i].sock >= 0)
                ::close(list[i].sock);
        }
        vxdClientReset_();
        setVxdEuidSource_(nullptr);
        vxdSetRefCounter_(0);
        vxd.reset();
        for (int row : {BP_ZQV_VXD_PORT, BP_ZQV_VXD_DEBUG, BP_ZQV_VXD_TIMEOUT, BP_ZQV_AUTH})
            setParam(row, nullptr);
    }

    // Fixtures that test the start-up itself answer false.
    virtual bool startClient() { return true; }

    static void setParam(int row, const char *value) {
        std::free(baseParams[row].value);
        baseParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }

    // A connection to the test daemon with its acknowledgement read.
    int connectAcked() {
        const int sock = vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET);
        if (sock < 0)
            return -1;
        bitSetAdd(vxdAckedSocks, sock);
        return ackReturnCode_(sock) == 0 ? sock : -1;
    }

    struct ConfigDir {
        std::string path;
        ConfigDir() {
            char tmpl[] = "/tmp/vxdtestXXXXXX";
            if (mkdtemp(tmpl) == nullptr)
                return;
            path = tmpl;
            std::ofstream(path + "/zqv.conf")
                << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=" << path << "\nZQV_ENABLE_ZAN=N\n";
        }
        ~ConfigDir() {
            if (!path.empty())
                std::filesystem::remove_all(path);
        }
    };
    static ConfigDir &configDir() {
        static ConfigDir dir;
        return dir;
    }

    std::string dir_;
    std::unique_ptr<fakes::FakeVxd> vxd;
};
