// Test set-up of the batch daemon transport: a private configuration, the
// base settings of the load-information client, a test load-information
// daemon naming "localhost" the master, a test master daemon on the master
// port, short time-outs, and a pause function that records the pauses
// instead of sleeping.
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
#include <vector>

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/params.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/daemon_ports.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/master_call.h"
#include "tests/fakes/closed_port.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_qhb.h"
#include "winlib/qwz_errno.h"

namespace qhbtest {

// The pauses asked of the retry loops, in seconds.
inline std::vector<int> &pauses() {
    static std::vector<int> p;
    return p;
}
inline void recordPause(int seconds) {
    pauses().push_back(seconds);
}

inline bool_t intBody(XDR *xdrs, void *body, ZQVHeader *) {
    return xdr_int(xdrs, static_cast<int *>(body));
}

// An encoded request: header with the opcode, the authentication record
// (may be null) and one int as its body.
inline std::vector<char> encodeRequest(int opcode, zqvAuth *auth = nullptr, int value = 7) {
    std::vector<char> buf(ZQV_HDR_SIZE_ENHANCED + 4096);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const int ok = xdr_encodeMsg(&xdrs, &value, &hdr, intBody, 0, auth);
    buf.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return buf;
}

// A port on 127.0.0.1 where nothing listens.
inline int closedPort() {
    return fakes::closedPort();
}

}  // namespace qhbtest

class QhbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qhbtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ + "/zqv.conf")
            << "ZQV_CONFDIR=" << dir_ << "\nZQV_SERVERDIR=" << dir_ << "\nZQV_ENABLE_ZAN=N\n";
        for (const char *n :
             {"ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_MASTER_LIST", "ZQV_ISV_MODE", "ZQV_SERVER_HOSTS",
              "ZQV_HXD_PORT", "ZAN_HXD_PORT", "ZQV_CALL_HXD_WITH_TCP", "ZQV_LOG_MASK",
              "ZQV_GET_CONF", "ZJQ_NTRIES", "QDL_NTRIES", "ZQV_AUTH", "ZQV_QKW_CLUSTER",
              "ZJQ_SUB_CLUSTER", "ZQV_SUBMIT_TO_CLUSTER"})
            unsetenv(n);
        setenv("ZQV_ENVDIR", dir_.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir_.c_str(), 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
        // The configuration is read once per process: point it at this folder.
        setBase(BP_ZQV_SERVERDIR, dir_.c_str());
        setBase(BP_ZQV_AUTH, nullptr);
        hxd = std::make_unique<fakes::FakeHxd>();
        ASSERT_TRUE(hxd->ok());
        hxd->setMaster("localhost", hxd->port());
        setBase(BP_ZQV_HXD_PORT, std::to_string(hxd->port()).c_str());
        setBase(BP_ZAN_HXD_PORT, std::to_string(hxd->port()).c_str());
        setBase(BP_ZQV_API_RECVTIMEOUT, "1");
        setBase(BP_ZQV_API_CONNTIMEOUT, "1");
        qhb = std::make_unique<fakes::FakeQhb>();
        ASSERT_TRUE(qhb->ok());
        setBatch(BT_ZJQ_QHB_PORT, std::to_string(qhb->port()).c_str());
        connTimeout = 1;
        recvTimeout = 1;
        resetDaemonPorts_();
        qhbtest::pauses().clear();
        setRetrySleep_(qhbtest::recordPause);
    }

    void TearDown() override {
        setRetrySleep_(nullptr);
        qhb.reset();
        hxd.reset();
        resetDaemonPorts_();
        resetHxdCallState_();
        for (int row = 0; row < BT_COUNT; ++row) setBatch(row, nullptr);
        std::filesystem::remove_all(dir_);
    }

    static void setBase(int row, const char *value) {
        std::free(baseParams[row].value);
        baseParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }
    static void setBatch(int row, const char *value) {
        std::free(batchParams[row].value);
        batchParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }

    // callmaster with a fresh request of the opcode; the reply body is freed.
    int askMaster(int opcode, ZQVHeader *reply, int *conn = nullptr) {
        std::vector<char> req = qhbtest::encodeRequest(opcode);
        char *body = nullptr;
        *reply = ZQVHeader{};
        reply->opcode = static_cast<std::int16_t>(opcode);
        const int rc = callmaster(nullptr, req.data(), static_cast<int>(req.size()), &body, reply,
                                  conn, 0, nullptr);
        std::free(body);
        return rc;
    }

    std::string dir_;
    std::unique_ptr<fakes::FakeHxd> hxd;
    std::unique_ptr<fakes::FakeQhb> qhb;
};
