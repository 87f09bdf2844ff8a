// The end-to-end harness: the two test daemons serving the sample cluster
// with a configuration folder pointing at them, and a runner of the built
// vqshow with a cleared environment.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_qhb.h"

namespace e2e {

std::string readFile(const std::filesystem::path &p);
// The non-empty lines of a file.
std::vector<std::string> readLines(const std::filesystem::path &p);

// The jobs the end-to-end cases see: the common sample cluster and a few
// jobs the displays are checked on.
std::vector<fakes::SampleJob> e2eJobs();

// The two test daemons with the sample cluster and a configuration folder
// that points vqshow at them.
class SampleCluster {
  public:
    explicit SampleCluster(const std::string &dir, int lifetimeMs = 60000);

    bool ok() const { return hxd_.ok() && qhb_.ok(); }

    // zqv.conf of the cluster, with extra lines.
    void writeConf(const std::string &extra = "") const;

    const fakes::FakeQhb &master() const { return qhb_; }

  private:
    std::string dir_;
    fakes::FakeHxd hxd_;
    fakes::FakeQhb qhb_;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs vqshow with a cleared environment pointing at the folder; bounded to
// 30 seconds.

// Runs vqshow with a cleared environment pointing at the folder and the
// KEY=VALUE settings; bounded to 30 seconds.
RunResult runVqshow(const std::string &dir, const std::vector<std::string> &args,
                    const std::vector<std::string> &env);

}  // namespace e2e
