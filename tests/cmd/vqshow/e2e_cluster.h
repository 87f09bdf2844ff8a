// The end-to-end harness: the two test daemons serving the sample cluster
// with a configuration folder pointing at them, the analytics service over
// HTTP and HTTPS, and a runner of the built vqshow with a cleared
// environment.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_qhb.h"
#include "tests/fakes/http_service.h"

namespace e2e {

std::string readFile(const std::filesystem::path &p);
// The non-empty lines of a file.
std::vector<std::string> readLines(const std::filesystem::path &p);

// The jobs the end-to-end cases without a jobs file see: the common sample
// cluster and a few jobs the displays are checked on.
std::vector<fakes::SampleJob> e2eJobs();

// Three running jobs on hostc numbered from `first` and named prefix1 to
// prefix3, submitted a minute apart from 1700000000, each started 30
// seconds after its submission; listed in this order.
std::vector<fakes::SampleJob> runningJobs(int first, const std::string &prefix);

// The two test daemons with the sample cluster (or the jobs given) and a
// configuration folder that points vqshow at them, and the analytics
// service.  The service
// answers the energy and storage-I/O requests of a job from the fixture
// files vtg/energy_<job id>.json and vtg/io_<job id>.json (200 with the
// file); with vtg/<kind>_<job id>.drop it closes the connection without
// answering, and with neither it answers 404.  Over plain HTTP it keeps
// each connection and sends every reply in three pieces.
class SampleCluster {
  public:
    explicit SampleCluster(const std::string &dir, int lifetimeMs = 300000);
    // The master serves these jobs only, and counts all of them in the slot
    // summary.
    SampleCluster(const std::string &dir, std::vector<fakes::SampleJob> jobs,
                  int lifetimeMs = 300000);

    bool ok() const { return hxd_.ok() && qhb_.ok() && vtg_.listening() && vtgs_.listening(); }

    // zqv.conf of the cluster, with extra lines.
    void writeConf(const std::string &extra = "") const;

    const fakes::FakeQhb &master() const { return qhb_; }
    // How the master writes its answers from now on (pieces, a stall or a
    // close part-way; the handshake's answer goes whole).
    void setDelivery(const fakes::Delivery &how) { qhb_.setDelivery(how); }
    // Where the master cuts or stalls its answers to the opcode from now on.
    void cutAnswers(int opcode, const fakes::QhbCut &cut) { qhb_.cutAnswers(opcode, cut); }

    // The analytics service over plain HTTP and over HTTPS.
    const fakes::HttpService &analytics() const { return vtg_; }
    const fakes::HttpService &analyticsTls() const { return vtgs_; }

    // The text with the placeholders of values known only at run time
    // replaced: <VTG_PORT> and <VTGS_PORT> by the ports of the two
    // analytics services, <TLS_CA> by the bundle that verifies the HTTPS one.
    std::string expand(std::string text) const;

  private:
    SampleCluster(const std::string &dir, int lifetimeMs, const std::vector<fakes::SampleJob> &jobs,
                  const std::vector<fakes::SampleJob> &summed);

    std::string dir_;
    fakes::FakeHxd hxd_;
    fakes::FakeQhb qhb_;
    fakes::HttpService vtg_;
    fakes::HttpService vtgs_;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Writes dir/zqv.conf pointing vqshow at a load-information daemon and a
// master on 127.0.0.1, followed by the extra lines.
void writeClusterConf(const std::string &dir, int hxdPort, int qhbPort,
                      const std::string &extra = "");

// The lines of a text, each without its line end.
std::vector<std::string> lines(const std::string &text);

// Runs vqshow with a cleared environment pointing at the folder and the
// KEY=VALUE settings; bounded to 30 seconds.
RunResult runVqshow(const std::string &dir, const std::vector<std::string> &args,
                    const std::vector<std::string> &env);

}  // namespace e2e
