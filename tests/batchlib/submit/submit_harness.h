// Test set-up of the submission client's end-to-end cases: a test
// load-information daemon naming the local host the master, a test master
// daemon, a configuration folder pointing at them with a home directory
// inside it, and a runner of the subprobe program with a reduced
// environment.  Header-only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakes/child_process.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_qhb.h"
#include "tests/fakes/test_paths.h"

// The report's name=value lines (repeated names joined with ","); an absent
// name reads as "".
struct ProbeReport {
    std::map<std::string, std::string> values;
    std::string operator[](const std::string &name) const {
        const auto it = values.find(name);
        return it != values.end() ? it->second : "";
    }
    bool empty() const { return values.empty(); }
};

struct ProbeRun {
    std::string out;
    std::string err;
    int status = -1;
    ProbeReport report;
};

class SubmitE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/submite2eXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        home = dir + "/home";
        std::filesystem::create_directory(home);
        hxd = std::make_unique<fakes::FakeHxd>();
        qhb = std::make_unique<fakes::FakeQhb>();
        ASSERT_TRUE(hxd->ok() && qhb->ok());
        hxd->setMaster("localhost", hxd->port());
        writeConf("");
    }
    void TearDown() override {
        qhb.reset();
        hxd.reset();
        std::filesystem::remove_all(dir);
    }

    void writeConf(const std::string &extra) {
        std::ofstream(dir + "/zqv.conf")
            << "ZQV_CONFDIR=" << dir << "\nZQV_SERVERDIR=" << dir
            << "\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=" << dir << "\nZQV_HXD_PORT=" << hxd->port()
            << "\nZAN_HXD_PORT=" << hxd->port() << "\nZJQ_QHB_PORT=" << qhb->port()
            << "\nZQV_API_CONNTIMEOUT=5\nZQV_API_RECVTIMEOUT=10\n"
            << extra;
    }

    // The variables zjq_init needs.
    std::vector<std::string> baseEnv() const {
        return {"ZQV_ENVDIR=" + dir, "ZQV_REGISTRY_DIR=" + dir + "/registry", "SYSTEMROOT=" + dir,
                "HOME=" + home, "TZ=UTC"};
    }

    // Runs subprobe on the fixture text with the base variables and env.
    ProbeRun probe(const std::string &fixture, const std::vector<std::string> &env = {},
                   bool withBase = true) {
        const std::string fx = dir + "/request.txt";
        const std::string rep = dir + "/report.txt";
        std::ofstream(fx) << fixture;
        std::filesystem::remove(rep);
        std::vector<std::string> vars = withBase ? baseEnv() : std::vector<std::string>{};
        vars.insert(vars.end(), env.begin(), env.end());
        const ProgramRun run =
            runProgram(binaryPath("tests/subprobe"), {"subprobe", fx, rep}, vars, 60, home);
        ProbeRun r{run.out, run.err, run.status, {}};
        std::ifstream in(rep);
        for (std::string line; std::getline(in, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string &v = r.report.values[line.substr(0, eq)];
            v += (v.empty() ? "" : ",") + line.substr(eq + 1);
        }
        return r;
    }

    // The decoded submission requests the master received.
    std::vector<std::unique_ptr<fakes::SubmitSeen>> submissions() const {
        std::vector<std::unique_ptr<fakes::SubmitSeen>> out;
        for (const fakes::QhbSeen &s : qhb->requests())
            if (s.hdr.opcode == fakes::QHB_SUBMIT)
                out.push_back(std::make_unique<fakes::SubmitSeen>(s));
        return out;
    }

    // Answers every submission with code 0 and job 1234 in queue normal.
    void acceptAll(std::int64_t jobId = 1234) {
        qhb->scriptRepeat(fakes::QHB_SUBMIT,
                          fakes::replyWith(0, fakes::submitReplyBody(jobId, "normal", "", 0)), -1);
    }

    std::string dir;
    std::string home;
    std::unique_ptr<fakes::FakeHxd> hxd;
    std::unique_ptr<fakes::FakeQhb> qhb;
};
