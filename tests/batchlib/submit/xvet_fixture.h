// Test set-up of the external submission check: one private temporary
// directory for the process (the library keeps the first one it sees), a
// server directory for test check programs, and the batch parameters the
// check reads.  Header-only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "baselib/conf/params.h"
#include "baselib/runtime/settings.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/xreroute_check.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/transport/batch_params.h"
#include "tests/baselib/auth/auth_test_util.h"

namespace xvettest {

// The process's temporary directory, made at first use and named to the
// library through TMPDIR.
inline const std::string &tmpDir() {
    static char made[] = "/tmp/xvettestXXXXXX";  // outlives the exit handlers
    static const std::string dir = [] {
        if (mkdtemp(made) == nullptr)
            std::abort();
        setenv("TMPDIR", made, 1);
        unsetenv("ZQV_TMPDIR");
        std::atexit([] { std::filesystem::remove_all(made); });
        return std::string(made);
    }();
    return dir;
}

// Made before any test runs, so that the library's first look at the
// temporary directory finds it.
inline const bool tmpDirReady = !tmpDir().empty();

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string &path, const std::string &text, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), mode);
}

inline void setBatchParam(int row, const char *value) {
    std::free(batchParams[row].value);
    batchParams[row].value = value != nullptr ? strdup(value) : nullptr;
}

// A fresh server directory per test, the check's parameters cleared and the
// variables of the exchange unset.
class XvetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(std::string(getTempDir()), tmpDir());
        // The programs run only for a caller with a scheduler user name.
        ASSERT_EQ(initNtLib_(), 0);
        idOps *ops = idOpsRecord();
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUser_ = authtest::fakeGetZQVUser;
        ops->getZQVUserByUid_ = authtest::fakeGetZQVUserByUid;
        ops->getOSUid_ = authtest::fakeGetOSUid;
        authtest::currentUser = "alice";
        server = tmpDir() + "/server-" + std::to_string(++serial());
        std::filesystem::create_directories(server);
        setBatchParam(BT_ZQV_SERVERDIR, server.c_str());
        setenv("ZQV_SERVERDIR", server.c_str(), 1);
        std::free(baseParams[BP_ZQV_SERVERDIR].value);
        baseParams[BP_ZQV_SERVERDIR].value = strdup(server.c_str());
        for (int row : {BT_ZJQ_XVET_METHOD, BT_ZJQ_XREROUTE_METHOD, BT_ZJQ_XVET_SINGLE_QUOTE,
                        BT_ZJQ_SUB_ADDITIONAL_REMOVAL_FROM_PARAMFILE})
            setBatchParam(row, nullptr);
        for (const char *v : {"ZJQ_SUB_ABORT_VALUE", "ZJQ_SUB_PARM_FILE", "ZJQ_SWITCH_ABORT_VALUE",
                              "ZJQ_SWITCH_PARM_FILE", "ZJQ_SWITCH", "ZJQ_SUB_MODIFY_FILE",
                              "ZJQ_SUB_MODIFY_ENVFILE", "ZJQ_SWITCH_MODIFY_FILE", "ZJQ_SUB_POST",
                              "ZJQ_XVET_METHOD", "ZJQ_SUB_ADDITIONAL", "ZJQ_SWITCH_ADDITIONAL"})
            unsetenv(v);
        resetXrerouteArgs();
        initSubmitJobReq(&req);
    }
    void TearDown() override {
        freeIdValueList(&req.submitExt);
        std::filesystem::remove_all(server);
        std::filesystem::remove(xvetDeltaFilePath(0));
        std::filesystem::remove(xvetDeltaFilePath(1));
    }

    // A test check program: a shell script in the server directory.
    void program(const std::string &name, const std::string &body) const {
        writeFile(server + "/" + name, "#!/bin/sh\n" + body + "\n", 0700);
    }
    // An empty file that only has to exist.
    void present(const std::string &name) const { writeFile(server + "/" + name, ""); }

    static int &serial() {
        static int n = 0;
        return n;
    }

    std::string server;
    submitJobReq req{};
};

}  // namespace xvettest
