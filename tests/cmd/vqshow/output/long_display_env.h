// The environment of the long display's tests: a configuration folder of
// the test's own (zqv.conf naming no daemons, time zone UTC) and a test
// load-information daemon that answers the cluster information and knows no
// host, with its port and one-second time-outs in the base parameters.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/comm/channel.h"
#include "baselib/conf/params.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/submit_job_req.h"
#include "tests/cmd/vqshow/output/cluster_info_reply.h"
#include "tests/fakes/fake_hxd.h"
#include "winlib/qwz_errno.h"

struct LongDisplayEnv {
    std::string dir;
    std::unique_ptr<fakes::FakeHxd> hxd;
    std::deque<std::string> texts;  // the texts the job record points at

    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }

    // The job both displays start from: job 1234 of alice from hostA, queue
    // normal, project default, "sleep 10", no runtime estimate and no limits,
    // ending a minute after its start.
    void baseJob(jobInfoRec &job, std::int32_t status, std::int64_t submitTime,
                 std::int64_t startTime) {
        initSubmitJobReq(&job.submit);
        job.jobId = 1234;
        job.user = text("alice");
        job.fromHost = text("hostA");
        job.status = status;
        job.exitInfo = -1;
        job.submitTime = submitTime;
        job.startTime = startTime;
        job.endTime = startTime + 60;
        job.submit.queue = text("normal");
        job.submit.projectName = text("default");
        job.submit.command = text("sleep 10");
        job.submit.runtimeEstimation = -1;
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
            job.submit.rLimits[i] = -1;
            job.submit.rLimits64[i] = -1;
        }
    }

    static void setBase(int row, const char *value) {
        std::free(baseParams[row].value);
        baseParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }

    // Call under ASSERT_NO_FATAL_FAILURE; dirPrefix names the folder.
    void start(const std::string &dirPrefix) {
        setenv("TZ", "UTC", 1);
        tzset();
        std::string tmpl = "/tmp/" + dirPrefix + "XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/zqv.conf") << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n";
        for (const char *n : {"ZAN_ENVDIR", "ZAN_CONFDIR", "ZQV_MASTER_LIST", "ZQV_SERVER_HOSTS",
                              "ZQV_HXD_PORT", "ZAN_HXD_PORT", "ZQV_CALL_HXD_WITH_TCP"})
            unsetenv(n);
        setenv("ZQV_ENVDIR", dir.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
        setenv("SYSTEMROOT", dir.c_str(), 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
        ASSERT_EQ(chanTableInit_(), 0);
        hxd = std::make_unique<fakes::FakeHxd>();
        ASSERT_TRUE(hxd->ok());
        hxd->setHandler(HXD_INFO_REQ, [](const fakes::HxdSeen &, std::string &body) {
            body = clusterInfoReply();
            return 1;
        });
        // Hosts are unknown to the daemon.
        fakes::HxdRule unknown;
        unknown.replyCode = 6;
        hxd->setRule(HXD_GET_HOSTINFO, unknown);
        const std::string port = std::to_string(hxd->port());
        setBase(BP_ZQV_HXD_PORT, port.c_str());
        setBase(BP_ZAN_HXD_PORT, port.c_str());
        setBase(BP_ZQV_API_RECVTIMEOUT, "1");
        setBase(BP_ZQV_API_CONNTIMEOUT, "1");
    }

    void stop() {
        hxd.reset();
        resetHxdCallState_();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
};
