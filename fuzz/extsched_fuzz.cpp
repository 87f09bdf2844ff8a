// Reads the input as an external scheduler option string.  First byte: the
// call (the front end with its switch on, each integration's checker with
// its output record, the section lookup, quote removal and the bracket
// check, or the script option merge over an argument vector); second: the
// configured maxima for the checkers that read them.  The lookup takes the
// integration name after the first NUL byte; the merge splits the payload
// into arguments at NUL bytes.  Every message is formatted and every record
// released, so a leak on any path is a LeakSanitizer report.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/extsched_check.h"
#include "batchlib/conf/extsched_cpuset.h"
#include "batchlib/conf/extsched_pset.h"
#include "batchlib/conf/extsched_rms.h"
#include "batchlib/conf/extsched_slurm.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

// A parameter table whose maxima come from the choice byte: unset, small,
// large or not a number.
struct Maxima {
    explicit Maxima(std::uint8_t arg) {
        const char *const values[] = {nullptr, "2", "4096", "x"};
        for (int i = 0; i < 4; i++) {
            const char *v = values[(arg >> (2 * i)) & 3];
            texts[i] = v != nullptr ? v : "";
        }
        const char *names[] = {"ZJQ_RMS_MAXNUMRAILS", "ZJQ_RMS_MAXPTILE", "ZJQ_RMS_MAXNUMNODES",
                               "ZJQ_PSET_MAXPTILE"};
        for (int i = 0; i < 4; i++)
            rows[i] = {names[i], texts[i].empty() ? nullptr : texts[i].data()};
        rows[4] = {nullptr, nullptr};
    }
    std::string texts[4];
    confParamEnt rows[5];
};

void mergeOptions(const std::string &payload, std::uint8_t arg) {
    std::vector<std::string> words = {"cmd"};
    std::size_t from = 0;
    for (;;) {
        const std::size_t cut = payload.find('\0', from);
        words.push_back(payload.substr(from, cut - from));
        if (cut == std::string::npos)
            break;
        from = cut + 1;
    }
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    char cmdline[] = "X1[MSP]";
    char *value = arg & 1 ? cmdline : nullptr;
    extOptHandle(&argc, argv.data(), &value, nullptr);
    if (argv[static_cast<std::size_t>(argc)] != nullptr)
        std::abort();  // the vector must stay null-terminated
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropLine);
    logMask = 0xffffffffu;
    logState = 0;
    logClassMask = LC_TRACE | LC_HPC;
    char tmpl[] = "/tmp/extschedfuzzXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return 0;
    const std::string dir = tmpl;
    std::ofstream(dir + "/zqv.conf")
        << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_ENABLE_EXTSCHEDULER=y\n";
    setenv("ZQV_ENVDIR", dir.c_str(), 1);
    setenv("SYSTEMROOT", dir.c_str(), 1);
    setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    const std::uint8_t arg = in.take();
    std::string text = in.text();
    const std::string first = text.c_str();
    Maxima maxima(arg);
    switch (what % 9) {
        case 0: {
            std::string work = first;
            extSyntaxChk(work.data());
            getExtSyntaxErrMsg();
            break;
        }
        case 1: {
            cpusetExtSchedOpt *obj = createCpusetExtSchedOptObj();
            if (cpusetSyntaxCheck(first.c_str(), obj) == 0)
                dumpCpusetExtSchedOptObj(obj);
            getCpusetErrMsg();
            freeCpusetExtSchedOptObj(obj);
            break;
        }
        case 2: {
            rmsSyntaxCheck(first.c_str(), maxima.rows);
            rmsExtSchedOpt opts{};
            parseRmsOptions(first.c_str(), &opts, maxima.rows);
            break;
        }
        case 3: {
            psetExtSchedOpt record{};
            psetErrMsg(psetSyntaxCheck(first.c_str(), &record, maxima.rows));
            std::free(record.cellList);
            break;
        }
        case 4: {
            auto *record =
                static_cast<slurmExtSchedOpt *>(std::calloc(1, sizeof(slurmExtSchedOpt)));
            slurmErrMsg(slurmSyntaxCheck(first.c_str(), record));
            freeSlurmExtSchedOpt(record);
            break;
        }
        case 5: {
            int mode = 0;
            x1ErrMsg(x1SyntaxCheck(first.c_str(), &mode, nullptr));
            craylinuxExtSchedOpt record{};
            craylinuxErrMsg(craylinuxSyntaxCheck(first.c_str(), &record, nullptr));
            std::free(record.text);
            break;
        }
        case 6: {
            const auto [options, name] = in.twoTexts();
            getExtSchedOptions(options.c_str(), name.c_str());
            break;
        }
        case 7: {
            std::string work = first;
            chkBrackets(work.c_str(), '[', ']');
            removeQuotes(work.data());
            break;
        }
        default:
            mergeOptions(text, arg);
            break;
    }
    return 0;
}
