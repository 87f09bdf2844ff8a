// Test tool: the clusters the remote-queue lists name.  While the object
// lives, the reader's shared configuration lists the clusters c1, c2 and
// home, its cluster configuration names home the local cluster, and a test
// load-information daemon answers the cluster-name request with home (a
// private zqv.conf points the base library at it).  Header-only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "baselib/cluster/hxd_call.h"
#include "baselib/conf/params.h"
#include "baselib/conf/shared_file.h"
#include "batchlib/conf/reader_state.h"
#include "tests/fakes/fake_hxd.h"

class HomeCluster {
  public:
    HomeCluster() {
        char tmpl[] = "/tmp/homeclusterXXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            ADD_FAILURE() << "mkdtemp";
            return;
        }
        dir_ = tmpl;
        std::ofstream(dir_ + "/zqv.conf") << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n";
        for (const char *n : {"ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_MASTER_LIST", "ZQV_SERVER_HOSTS",
                              "ZQV_HXD_PORT", "ZAN_HXD_PORT", "ZQV_CALL_HXD_WITH_TCP"})
            unsetenv(n);
        setenv("ZQV_ENVDIR", dir_.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        EXPECT_EQ(initenv_(nullptr, nullptr), 0);
        hxd_ = std::make_unique<fakes::FakeHxd>();
        EXPECT_TRUE(hxd_->ok());
        hxd_->setClusterName("home");
        const std::string port = std::to_string(hxd_->port());
        setParam(BP_ZQV_HXD_PORT, port.c_str());
        setParam(BP_ZAN_HXD_PORT, port.c_str());
        setParam(BP_ZQV_API_RECVTIMEOUT, "1");
        setParam(BP_ZQV_API_CONNTIMEOUT, "1");
        resetHxdCallState_();
        savedShared_ = readerSharedConf;
        readerSharedConf.numClusters = 3;
        readerSharedConf.clusterNames = clusters_;
        savedCluster_ = readerClusterConf;
        std::strcpy(info.clusterName, "home");
        readerClusterConf.clinfo = &info;
    }
    ~HomeCluster() {
        readerSharedConf = savedShared_;
        readerClusterConf = savedCluster_;
        hxd_.reset();
        resetHxdCallState_();
        for (int row : {BP_ZQV_HXD_PORT, BP_ZAN_HXD_PORT}) setParam(row, nullptr);
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    HomeCluster(const HomeCluster &) = delete;
    HomeCluster &operator=(const HomeCluster &) = delete;

    clusterConfInfo info{};  // the cluster configuration's cluster information

  private:
    static void setParam(int row, const char *value) {
        std::free(baseParams[row].value);
        baseParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }

    std::string dir_;
    std::unique_ptr<fakes::FakeHxd> hxd_;
    char c1_[3] = "c1", c2_[3] = "c2", home_[5] = "home";
    char *clusters_[3] = {c1_, c2_, home_};
    sharedConf savedShared_{};
    clusterConf savedCluster_{};
};
