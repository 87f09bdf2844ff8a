// Test tool: runs the built vqshow with a private configuration folder and
// captures its standard error and exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cmd/vqshow/cmd_help.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/test_paths.h"

struct VqshowResult {
    std::string err;
    int status = -1;  // exit status, -1 when it did not exit normally
};

// A private ZQV_ENVDIR holding a minimal zqv.conf plus the given lines.
class VqshowEnv {
  public:
    explicit VqshowEnv(const std::string &confLines = "") {
        dir_.write("zqv.conf", "ZQV_CONFDIR=" + dir_.path() +
                                   "\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=/share\n" +
                                   confLines);
    }

    // Runs vqshow with args (argv[0] is "vqshow") and the extra environment
    // settings; bounded to 20 seconds.
    VqshowResult run(const std::vector<std::string> &args,
                     const std::vector<std::pair<std::string, std::string>> &env = {}) const {
        std::vector<std::string> vars{"PATH=/usr/bin:/bin", "ZQV_ENVDIR=" + dir_.path(),
                                      "ZQV_REGISTRY_DIR=" + dir_.path() + "/registry",
                                      "SYSTEMROOT=" + dir_.path(), "ZQV_SERVER_HOSTS=127.0.0.1"};
        for (const auto &[k, v] : env) vars.push_back(k + "=" + v);
        std::vector<std::string> argv{"vqshow"};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramRun run = runProgram(binaryPath("cmd/vqshow/vqshow"), argv, vars, 20);
        return VqshowResult{run.err, run.status};
    }

    const std::string &path() const { return dir_.path(); }

  private:
    TempDir dir_;
};

// What usageExit prints after a message.
inline std::string usageText() {
    return std::string("\nvqshow\n") + vqshowHelpTable[0].description;
}
