// Test set-up of the load-information client: a private configuration (no
// registry, a minimal zqv.conf), the base settings the call layer reads, and
// a fake daemon whose port is the daemon port.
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

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_chan.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/params.h"
#include "tests/fakes/closed_port.h"
#include "tests/fakes/fake_hxd.h"
#include "winlib/qwz_errno.h"

class HxdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hxdtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ + "/zqv.conf") << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n";
        for (const char *n : {"ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_MASTER_LIST", "ZQV_ISV_MODE",
                              "ZQV_SERVER_HOSTS", "ZQV_HXD_PORT", "ZAN_HXD_PORT",
                              "ZQV_CALL_HXD_WITH_TCP", "ZQV_LOG_MASK", "ZQV_GET_CONF"})
            unsetenv(n);
        setenv("ZQV_ENVDIR", dir_.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir_.c_str(), 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
        hxd = std::make_unique<fakes::FakeHxd>();
        ASSERT_TRUE(hxd->ok());
        setPort(hxd->port());
        setParam(BP_ZQV_API_RECVTIMEOUT, "1");
        setParam(BP_ZQV_API_CONNTIMEOUT, "1");
    }

    void TearDown() override {
        hxd.reset();
        setHxdSecondMs_(1000);
        resetHxdCallState_();
        for (int row : {BP_ZQV_HXD_API_NTRIES, BP_ZQV_CALL_HXD_WITH_TCP, BP_ZQV_SERVER_HOSTS,
                        BP_ZQV_MASTER_LIST, BP_ZAN_MASTER_LIST})
            setParam(row, nullptr);
        unsetenv("ZQV_ISV_MODE");
        std::filesystem::remove_all(dir_);
    }

    static void setParam(int row, const char *value) {
        std::free(baseParams[row].value);
        baseParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }

    static void setPort(int port) {
        std::string p = std::to_string(port);
        setParam(BP_ZQV_HXD_PORT, p.c_str());
        setParam(BP_ZAN_HXD_PORT, p.c_str());
    }

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort() { return fakes::closedPort(); }

    std::string dir_;
    std::unique_ptr<fakes::FakeHxd> hxd;
};
