// The parameter file of the external submission check.
#include "batchlib/submit/xvet_param_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/settings.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/res_req_check.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xreroute_check.h"
#include "batchlib/submit/xvet_methods.h"
#include "winlib/identity.h"

namespace {

using ParmWord = std::uint32_t submitJobReq::*;

enum class ParmForm { Quoted, QuotedSq, Number, Number64, Flag, RerunN };

// One row written by the standard rule: the value line when the bit is set
// in the option word (and a string member is present), else the reset line
// when it is set in the reset word.
struct ParmRow {
    const char *name;
    ParmWord word;
    ParmWord del;
    std::uint32_t bit;
    ParmForm form;
    char *submitJobReq::*text;
    std::int32_t submitJobReq::*number;
};

constexpr ParmWord kParmO1 = &submitJobReq::options, kParmD1 = &submitJobReq::delOptions;
constexpr ParmWord kParmO2 = &submitJobReq::options2, kParmD2 = &submitJobReq::delOptions2;
constexpr ParmWord kParmO3 = &submitJobReq::options3, kParmD3 = &submitJobReq::delOptions3;
constexpr ParmWord kParmO4 = &submitJobReq::options4, kParmD4 = &submitJobReq::delOptions4;

using ParmReq = submitJobReq;
constexpr ParmForm kParmQ = ParmForm::Quoted, kParmF = ParmForm::Flag, kParmN = ParmForm::Number;

const ParmRow kParmRows[] = {
    {"ZJQ_SUB_JOB_NAME", kParmO1, kParmD1, 0x1, kParmQ, &ParmReq::jobName, nullptr},
    {"ZJQ_SUB_QUEUE", kParmO1, kParmD1, 0x2, kParmQ, &ParmReq::queue, nullptr},
    {"ZJQ_SUB_IN_FILE", kParmO1, kParmD1, 0x8, kParmQ, &ParmReq::inFile, nullptr},
    {"ZJQ_SUB_OUT_FILE", kParmO1, kParmD1, 0x10, kParmQ, &ParmReq::outFile, nullptr},
    {"ZJQ_SUB_ERR_FILE", kParmO1, kParmD1, 0x20, kParmQ, &ParmReq::errFile, nullptr},
    {"ZJQ_SUB_EXCLUSIVE", kParmO1, kParmD1, 0x40, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_NOTIFY_END", kParmO1, kParmD1, 0x80, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_NOTIFY_BEGIN", kParmO1, kParmD1, 0x100, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_USER_GROUP", kParmO1, kParmD1, 0x200, kParmQ, &ParmReq::userGroup, nullptr},
    {"ZJQ_SUB_CHKPNT_PERIOD", kParmO1, kParmD1, 0x400, ParmForm::Number64, nullptr, nullptr},
    {"ZJQ_SUB_CHKPNT_DIR", kParmO1, kParmD1, 0x800, kParmQ, &ParmReq::chkpntDir, nullptr},
    {"ZJQ_SUB_RESTART_FORCE", kParmO1, kParmD1, 0x1000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_RESTART", kParmO1, kParmD1, 0x2000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_RERUNNABLE", kParmO1, kParmD1, 0x4000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_RERUNNABLE", kParmO3, nullptr, 0x100, ParmForm::RerunN, nullptr, nullptr},
    {"ZJQ_SUB_WINDOW_SIG", kParmO1, kParmD1, 0x8000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_HOST_SPEC", kParmO1, kParmD1, 0x10000, kParmQ, &ParmReq::hostSpec, nullptr},
    {"ZJQ_SUB_DEPEND_COND", kParmO1, kParmD1, 0x20000, kParmQ, &ParmReq::dependCond, nullptr},
    {"ZJQ_SUB_RES_REQ", kParmO1, kParmD1, 0x40000, kParmQ, &ParmReq::resReq, nullptr},
    {"ZJQ_SUB_PRE_EXEC", kParmO1, kParmD1, 0x100000, kParmQ, &ParmReq::preExecCmd, nullptr},
    {"ZJQ_SUB_LOGIN_SHELL", kParmO1, kParmD1, 0x200000, kParmQ, &ParmReq::loginShell, nullptr},
    {"ZJQ_SUB_MAIL_USER", kParmO1, kParmD1, 0x400000, kParmQ, &ParmReq::mailUser, nullptr},
    {"ZJQ_SUB_MODIFY", kParmO1, kParmD1, 0x800000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_MODIFY_ONCE", kParmO1, kParmD1, 0x1000000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_PROJECT_NAME", kParmO1, kParmD1, 0x2000000, ParmForm::QuotedSq, &ParmReq::projectName,
     nullptr},
    {"ZJQ_SUB_INTERACTIVE", kParmO1, kParmD1, 0x4000000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_PTY", kParmO1, kParmD1, 0x8000000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_PTY_SHELL", kParmO1, kParmD1, 0x10000000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_TIME_EVENT", kParmO1, kParmD1, 0x40000000, kParmQ, &ParmReq::timeEvent, nullptr},
    {"ZJQ_SUB_EXCEPTION", kParmO1, kParmD1, 0x20000000, kParmQ, &ParmReq::exceptList, nullptr},
    {"ZJQ_SUB_HOLD", kParmO2, kParmD2, 0x1, kParmF, nullptr, nullptr},
    {"ZJQ_SUB2_JOB_PRIORITY", kParmO2, kParmD2, 0x200, kParmN, nullptr, &ParmReq::userPriority},
    {"ZJQ_SUB2_IN_FILE_SPOOL", kParmO2, kParmD2, 0x80, kParmQ, &ParmReq::inFile, nullptr},
    {"ZJQ_SUB2_JOB_CMD_SPOOL", kParmO2, kParmD2, 0x100, kParmF, nullptr, nullptr},
    {"ZJQ_SUB2_USE_RSV", kParmO2, kParmD2, 0x8000, kParmQ, &ParmReq::rsvId, nullptr},
    {"ZJQ_SUB2_JOB_GROUP", kParmO2, kParmD2, 0x40000, kParmQ, &ParmReq::jobGroup, nullptr},
    {"ZJQ_SUB2_SLA", kParmO2, kParmD2, 0x80000, kParmQ, &ParmReq::sla, nullptr},
    {"ZJQ_SUB_JOB_WARNING_ACTION", kParmO2, kParmD2, 0x4000, kParmQ, &ParmReq::warningAction,
     nullptr},
    {"ZJQ_SUB_JOB_ACTION_WARNING_TIME", kParmO2, kParmD2, 0x2000, kParmN, nullptr,
     &ParmReq::warningTimePeriod},
    {"ZJQ_SUB2_LICENSE_PROJECT", kParmO2, kParmD2, 0x200000, kParmQ, &ParmReq::licenseProject,
     nullptr},
    {"ZJQ_SUB3_APP", kParmO3, kParmD3, 0x1, kParmQ, &ParmReq::app, nullptr},
    {"ZJQ_SUB3_ABSOLUTE_PRIORITY", kParmO3, kParmD3, 0x4, kParmQ, &ParmReq::spsString, nullptr},
    {"ZJQ_SUB3_POST_EXEC", kParmO3, kParmD3, 0x10, kParmQ, &ParmReq::postExecCmd, nullptr},
    {"ZJQ_SUB3_USER_SHELL_LIMITS", kParmO3, kParmD3, 0x20, kParmF, nullptr, nullptr},
    {"ZJQ_SUB3_CWD", kParmO3, kParmD3, 0x40, kParmQ, &ParmReq::cwd, nullptr},
    {"ZJQ_SUB3_RUNTIME_ESTIMATION", kParmO3, kParmD3, 0x80, kParmN, nullptr,
     &ParmReq::runtimeEstimation},
    {"ZJQ_SUB3_JOB_REQUEUE", kParmO3, kParmD3, 0x200, kParmQ, &ParmReq::requeueEValues, nullptr},
    {"ZJQ_SUB3_INIT_CHKPNT_PERIOD", kParmO3, kParmD3, 0x400, kParmN, nullptr,
     &ParmReq::initChkpntPeriod},
    {"ZJQ_SUB3_MIG", kParmO3, kParmD3, 0x800, kParmN, nullptr, &ParmReq::migThreshold},
    {"ZJQ_SUB3_RUNTIME_ESTIMATION_ACC", kParmO3, kParmD3, 0x4000, kParmN, nullptr,
     &ParmReq::runtimeEstimation},
    {"ZJQ_SUB3_RUNTIME_ESTIMATION_PERC", kParmO3, kParmD3, 0x8000, kParmN, nullptr,
     &ParmReq::runtimeEstimation},
    {"ZJQ_SUB3_INTERACTIVE_SSH", kParmO3, kParmD3, 0x10000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB3_XJOB_SSH", kParmO3, kParmD3, 0x20000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB3_AUTO_RESIZABLE", kParmO3, kParmD3, 0x40000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB3_RESIZE_NOTIFY_CMD", kParmO3, kParmD3, 0x80000, kParmQ, &ParmReq::notifyCmd, nullptr},
    {"ZJQ_SUB3_INTERACTIVE_TTY", kParmO3, kParmD3, 0x200000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB3_XFJOB", kParmO3, kParmD3, 0x800000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB3_XFJOB_EXCLUSIVE", kParmO3, kParmD3, 0x1000000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB_JOB_DESCRIPTION", kParmO3, kParmD3, 0x2000000, ParmForm::QuotedSq,
     &ParmReq::jobDescription, nullptr},
    {"ZJQ_SUB4_OUTDIR", kParmO4, kParmD4, 0x40, kParmQ, &ParmReq::outdir, nullptr},
    {"ZJQ_SUB4_VYQ_MTYPE_VM", kParmO4, kParmD4, 0x4, kParmF, nullptr, nullptr},
    {"ZJQ_SUB4_VYQ_MTYPE_PM", kParmO4, kParmD4, 0x8, kParmF, nullptr, nullptr},
    {"ZJQ_SUB4_VYQ_MTYPE_ANY", kParmO4, kParmD4, 0x20, kParmF, nullptr, nullptr},
    {"ZJQ_SUB4_VYQ_TEMPLATE", kParmO4, kParmD4, 0x2, kParmQ, &ParmReq::vyqTmpls, nullptr},
    {"ZJQ_SUB4_VYQ_PREEMPTACTION_VM", kParmO4, kParmD4, 0x10, kParmQ, &ParmReq::vyqVmActions,
     nullptr},
    {"ZJQ_SUB4_VYQ_MIGRATABLE", kParmO4, kParmD4, 0x80000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB4_VYQ_NOT_MIGRATABLE", kParmO4, kParmD4, 0x100000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB4_NETWORK", kParmO4, kParmD4, 0x200, kParmQ, &ParmReq::networkReq, nullptr},
    {"ZJQ_SUB4_ORPHAN_TERM_NO_WAIT", kParmO4, kParmD4, 0x8000, kParmF, nullptr, nullptr},
    {"ZJQ_SUB4_HOST_FILE", kParmO4, kParmD4, 0x10000, kParmQ, &ParmReq::hostFile, nullptr},
    {"ZJQ_SUB4_DATA_REQ", kParmO4, kParmD4, 0x200000, kParmQ, &ParmReq::dataReq, nullptr},
    {"ZJQ_SUB4_DATA_USER_GROUP", kParmO4, kParmD4, 0x800000, kParmQ, &ParmReq::dataGrp, nullptr},
    {"ZQV_SUB4_SUB_ENV_VARS", kParmO4, kParmD4, 0x40000, kParmQ, &ParmReq::subEnvVars, nullptr},
    {"ZJQ_SUB_MEM_SWAP_HOST_LIMIT", kParmO4, kParmD4, 0x20000, kParmF, nullptr, nullptr},
};

enum class ExtForm { YesNo, Bare, Quoted, Flag };

// The rows of the extension words: the set and the reset bit lie in the
// same word; the reset line is written only when the set bit is clear.
struct ParmExtRow {
    const char *name;
    unsigned word;  // 1045 or 1088
    std::uint32_t bit;
    unsigned valueId;  // 0: a flag without value
    ExtForm form;
    std::uint32_t resetBit;  // 0: none
};

const ParmExtRow kParmExtRows[] = {
    {"ZJQ_SUB5_QXW", 1045, 0x8, 1049, ExtForm::YesNo, 0x20000000},
    {"ZJQ_SUB5_STEP_CGROUP", 1045, 0x10, 1050, ExtForm::YesNo, 0x40000000},
    {"ZJQ_SUB5_CORE_ISOLATION", 1045, 0x2, 1047, ExtForm::Bare, 0x8000000},
    {"ZJQ_SUB5_CN_MEM", 1045, 0x4, 1048, ExtForm::Bare, 0x10000000},
    {"ZJQ_SUB5_ALLOC_FLAGS", 1045, 0x20, 1051, ExtForm::Quoted, 0x80000000},
    {"ZJQ_SUB5_NNODES", 1045, 0x40, 1054, ExtForm::Bare, 0},
    {"ZJQ_SUB5_SMT", 1045, 0x80, 1084, ExtForm::Bare, 0x4000000},
    {"ZJQ_SUB6_NOTIFY_EXIT", 1088, 0x1, 0, ExtForm::Flag, 0x2},
    {"ZJQ_SUB6_JOBAFF", 1088, 0x10, 1104, ExtForm::Quoted, 0x20},
    {"ZJQ_SUB6_RC_ACCOUNT", 1088, 0x40, 1110, ExtForm::Quoted, 0x80},
};

const char *const kParmLimitNames[ZQV_RLIM_NLIMITS] = {
    "ZJQ_SUB_RLIMIT_CPU",    "ZJQ_SUB_RLIMIT_FSIZE",    "ZJQ_SUB_RLIMIT_DATA",
    "ZJQ_SUB_RLIMIT_STACK",  "ZJQ_SUB_RLIMIT_CORE",     "ZJQ_SUB_RLIMIT_RSS",
    "ZJQ_SUB_RLIMIT_NOFILE", "ZJQ_SUB_RLIMIT_OPEN_MAX", "ZJQ_SUB_RLIMIT_SWAP",
    "ZJQ_SUB_RLIMIT_RUN",    "ZJQ_SUB_RLIMIT_PROCESS",  "ZJQ_SUB_RLIMIT_THREAD",
};

// The value between two quote characters, a backslash before each double
// quote inside; nothing else is escaped.
std::string parmQuote(const char *value, char quote) {
    std::string out(1, quote);
    for (const char *p = value; *p != '\0'; ++p) {
        if (*p == '"')
            out.push_back('\\');
        out.push_back(*p);
    }
    out.push_back(quote);
    return out;
}

// A backslash before every double quote, back quote, backslash and dollar.
std::string parmShellEscape(const char *text, std::size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) {
        if (std::strchr("\"`\\$", text[i]) != nullptr)
            out.push_back('\\');
        out.push_back(text[i]);
    }
    return out;
}

bool parmIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Writes whole lines; after the first failed write nothing more is written.
class ParmWriter {
  public:
    explicit ParmWriter(FILE *fp) : fp_(fp) {}
    void line(const std::string &text) {
        if (failed_)
            return;
        if (std::fwrite(text.data(), 1, text.size(), fp_) != text.size() ||
            std::fputc('\n', fp_) == EOF)
            failed_ = true;
    }
    void value(const char *name, const std::string &v) { line(std::string(name) + "=" + v); }
    void number(const char *name, long long v) { value(name, std::to_string(v)); }
    void reset(const char *name) { value(name, "SUB_RESET"); }
    void flag(const char *name) { value(name, "Y"); }
    bool failed() const { return failed_; }

  private:
    FILE *fp_;
    bool failed_ = false;
};

void parmStandardRows(ParmWriter &w, const submitJobReq *req, bool singleQuote) {
    for (const ParmRow &row : kParmRows) {
        const bool set = (req->*row.word & row.bit) != 0;
        if (row.form == ParmForm::RerunN) {
            if (set)
                w.line("ZJQ_SUB_RERUNNABLE=N");
            continue;
        }
        const char *text = row.text != nullptr ? req->*row.text : nullptr;
        if (set && (row.text == nullptr || text != nullptr)) {
            switch (row.form) {
                case ParmForm::Quoted:
                    w.value(row.name, parmQuote(text, '"'));
                    break;
                case ParmForm::QuotedSq:
                    w.value(row.name, parmQuote(text, singleQuote ? '\'' : '"'));
                    break;
                case ParmForm::Number:
                    w.number(row.name, req->*row.number);
                    break;
                case ParmForm::Number64:
                    w.number(row.name, static_cast<std::int32_t>(req->chkpntPeriod));
                    break;
                default:
                    w.flag(row.name);
                    break;
            }
        } else if ((req->*row.del & row.bit) != 0) {
            w.reset(row.name);
        }
    }
}

void parmExtRows(ParmWriter &w, const submitJobReq *req) {
    for (const ParmExtRow &row : kParmExtRows) {
        const std::uint32_t word = row.word == 1045 ? getSubExtOptions(req->submitExt)
                                                    : getSubExtBits(req->submitExt, row.word);
        if ((word & row.bit) == 0) {
            if (row.resetBit != 0 && (word & row.resetBit) != 0)
                w.reset(row.name);
            continue;
        }
        if (row.form == ExtForm::Flag) {
            w.flag(row.name);
            continue;
        }
        const char *value = findIdValue(req->submitExt, row.valueId);
        if (value == nullptr)
            continue;
        if (row.form == ExtForm::Quoted) {
            w.value(row.name, parmQuote(value, '"'));
            continue;
        }
        // The quoted form without its enclosing quotes: the backslashes
        // before inner double quotes stay.
        const std::string quoted = parmQuote(value, '"');
        const std::string bare = quoted.substr(1, quoted.size() - 2);
        if (row.form == ExtForm::Bare)
            w.value(row.name, bare);
        else if (strcasecmp(bare.c_str(), "Y") == 0)
            w.flag(row.name);
        else if (strcasecmp(bare.c_str(), "N") == 0)
            w.value(row.name, "N");
    }
}

int parmExtInt(const submitJobReq *req, unsigned id, int missing) {
    const char *v = findIdValue(req->submitExt, id);
    return v != nullptr ? std::atoi(v) : missing;
}

void parmExtText(const submitJobReq *req, unsigned id, char *field, std::size_t size) {
    // A longer value is cut to the field.
    const char *v = findIdValue(req->submitExt, id);
    std::snprintf(field, size, "%s", v != nullptr ? v : "");
}

void parmGpuRow(ParmWriter &w, const submitJobReq *req) {
    gpuReq g;
    initGpuReq(&g);
    g.num = parmExtInt(req, 1036, -1);
    g.numUnit = parmExtInt(req, 1103, 0);
    g.mode = parmExtInt(req, 1037, 4);
    g.mps = parmExtInt(req, 1038, -1);
    g.j_exclusive = parmExtInt(req, 1040, -1);
    parmExtText(req, 1070, g.gmodel, sizeof g.gmodel);
    parmExtText(req, 1071, g.gmem, sizeof g.gmem);
    parmExtText(req, 1072, g.gtile, sizeof g.gtile);
    g.aff = parmExtInt(req, 1085, 1);
    g.block = parmExtInt(req, 1105, -1);
    g.gpack = parmExtInt(req, 1106, -1);
    g.nvlink = parmExtInt(req, 1073, -1);
    g.gvendor = parmExtInt(req, 1111, -1);
    g.migGI = parmExtInt(req, 1112, -1);
    g.migCI = parmExtInt(req, 1113, -1);
    char *text = gpuReqToStr(&g);
    if (text == nullptr) {
        g.num = 1;
        g.mode = 0;
        g.mps = 0;
        g.j_exclusive = 0;
        g.aff = 1;
        text = gpuReqToStr(&g);
    }
    if (text != nullptr) {
        w.value("ZJQ_SUB4_GPU_REQ", parmQuote(text, '"'));
        std::free(text);
    }
}

bool parmCommandNameWanted() {
    confParamEnt list[] = {{"ZJQ_SUB_COMMANDNAME", nullptr}, {nullptr, nullptr}};
    qwz_readconfenv(list, std::getenv("ZQV_ENVDIR"));
    const bool wanted = list[0].value != nullptr;
    std::free(list[0].value);
    return wanted;
}

// The first word of the command; for the here-document form of a
// multi-line command the first word of the script behind its comments.
std::string parmCommandName(const char *command) {
    std::size_t start = 0;
    const std::size_t len = std::strlen(command);
    if (std::strstr(command, "_USER_\\SCRIPT_") != nullptr) {
        const char *nl = std::strchr(command, '\n');
        start = nl != nullptr ? static_cast<std::size_t>(nl - command) + 1 : len;
        for (bool changed = true; changed;) {
            changed = false;
            while (start < len && parmIsWhite(command[start])) {
                ++start;
                changed = true;
            }
            if (start < len && command[start] == '#') {
                while (start < len && command[start] != '\n') ++start;
                changed = true;
            }
        }
        if (std::strncmp(command + start, "_USER_SCRIPT_", 13) == 0)
            return "";
    }
    std::size_t end = start;
    while (end < len && !parmIsWhite(command[end])) ++end;
    return parmShellEscape(command + start, end - start);
}

void parmCommandRows(ParmWriter &w, const submitJobReq *req) {
    const char *command = req->command != nullptr ? req->command : "";
    w.value("ZJQ_SUB_COMMANDNAME", "\"" + parmCommandName(command) + "\"");
    const char *flat = flattenJobScript(command);
    const char *escaped = flat != nullptr ? addBackSlashs(flat) : nullptr;
    if (escaped == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "runBatchXvet", "addBackSlashs()");
        return;
    }
    w.value("ZJQ_SUB_COMMAND_LINE", std::string("\"") + escaped + "\"");
}

void parmNameList(ParmWriter &w, const char *name, bool set, bool reset, int count,
                  char *const *names) {
    if (set) {
        if (count <= 0 || names == nullptr || names[0] == nullptr || names[0][0] == '\0')
            return;
        std::string list;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                list.push_back(' ');
            list += names[i] != nullptr ? names[i] : "";
        }
        w.value(name, "\"" + list + "\"");
    } else if (reset) {
        w.reset(name);
    }
}

void parmLimitRows(ParmWriter &w, const submitJobReq *req) {
    const bool hard = isHardMemLimit(req->submitExt) != 0;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; ++i) {
        const char *name = kParmLimitNames[i];
        const char *mark = i == ZQV_RLIMIT_RSS && hard ? "!" : "";
        if (req->rLimits[i] == SUB_LIMIT_RESET)
            w.reset(name);
        else if (req->rLimits[i] != SUB_LIMIT_NOT_SET)
            w.value(name, std::to_string(req->rLimits[i]) + mark);
        if (req->rLimits64[i] == SUB_LIMIT_RESET)
            w.reset(name);
        else if (req->rLimits64[i] != SUB_LIMIT_NOT_SET)
            w.value(name, std::to_string(req->rLimits64[i]) + mark);
    }
}

void parmProcessorRow(ParmWriter &w, const char *name, std::int32_t value) {
    if (value == 0)
        value = SUB_PROC_RESET_XVET;
    if (value == SUB_PROC_RESET)
        w.reset(name);
    else if (value != SUB_PROC_RESET_XVET)
        w.number(name, value);
}

void parmTimeRow(ParmWriter &w, const char *name, std::int64_t value) {
    if (value == SUB_LIMIT_RESET)
        w.reset(name);
    else if (value != 0)
        w.number(name, static_cast<std::int32_t>(value));
}

void parmMemoryRows(ParmWriter &w, const submitJobReq *req) {
    if (req->resReq == nullptr)
        return;
    float maxVal[2] = {0.0f, 0.0f};
    if (getMaxValFromRusage_r(req->resReq, req, maxVal) != 0)
        return;
    if (const int mem = ceilPositive(maxVal[0]); mem > 0)
        w.number("ZJQ_SUB_MEM_USAGE", mem);
    if (const int swp = ceilPositive(maxVal[1]); swp > 0)
        w.number("ZJQ_SUB_SWP_USAGE", swp);
}

void parmTransferRows(ParmWriter &w, const submitJobReq *req) {
    if ((req->delOptions & ZJQ_SUB_OTHER_FILES) != 0) {
        w.line("ZJQ_SUB_OTHER_FILES=SUB_RESET");
        return;
    }
    if ((req->options & ZJQ_SUB_OTHER_FILES) == 0)
        return;
    w.number("ZJQ_SUB_OTHER_FILES", req->nxf);
    for (int n = 0; n < req->nxf && req->xf != nullptr; ++n) {
        const xfRequest &xf = req->xf[n];
        std::string text = std::string(xf.subFn != nullptr ? xf.subFn : "") + " ";
        if ((xf.options & XF_OP_URL) != 0)
            text += "@";
        if ((xf.options & XF_OP_SUB2EXEC) != 0)
            text += ">";
        else if ((xf.options & XF_OP_SUB2EXEC_APPEND) != 0)
            text += ">>";
        if ((xf.options & XF_OP_EXEC2SUB_APPEND) != 0)
            text += "<<";
        else if ((xf.options & XF_OP_EXEC2SUB) != 0)
            text += "<";
        text += std::string(" ") + (xf.execFn != nullptr ? xf.execFn : "");
        w.value(("ZJQ_SUB_OTHER_FILES_" + std::to_string(n)).c_str(), "\"" + text + "\"");
    }
}

void parmAdditionalRows(ParmWriter &w, const submitJobReq *req) {
    if (packMode) {
        if (const char *text = findIdValue(req->submitExt, 1004); text != nullptr) {
            w.value("ZJQ_SUB_ADDITIONAL", std::string("\"") + text + "\"");
            putEnvVar("ZJQ_SUB_ADDITIONAL", text);
        }
        return;
    }
    if (const char *text = xvetAdditionalMethod(); text != nullptr) {
        w.value("ZJQ_SUB_ADDITIONAL", std::string("\"") + text + "\"");
        putEnvVar("ZJQ_SUB_ADDITIONAL", text);
    }
    if (const char *text = xrerouteAdditionalText(); text != nullptr) {
        w.value("ZJQ_SWITCH_ADDITIONAL", std::string("\"") + text + "\"");
        putEnvVar("ZJQ_SWITCH_ADDITIONAL", text);
        putEnvVar("ZJQ_SUB_ADDITIONAL", text);
    }
}

// Storage of flattenJobScript and addBackSlashs, replaced by their next call.
char *gFlatScript = nullptr;
char *gEscapedText = nullptr;

}  // namespace

const char *xvetAdditionalMethod() {
    return subAdditionalMethods;
}

int ceilPositive(float value) {
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    const int whole = static_cast<int>(value);
    return static_cast<float>(whole) < value ? whole + 1 : whole;
}

char *addBackSlashs(const char *text) {
    if (text == nullptr)
        return nullptr;
    if (text[0] == '\0')
        return const_cast<char *>(text);
    std::free(gEscapedText);
    const std::size_t n = std::strlen(text);
    gEscapedText = static_cast<char *>(std::malloc(2 * n + 1));
    if (gEscapedText == nullptr)
        return nullptr;
    const std::string escaped = parmShellEscape(text, n);
    std::memcpy(gEscapedText, escaped.c_str(), escaped.size() + 1);
    return gEscapedText;
}

char *flattenJobScript(const char *command) {
    std::free(gFlatScript);
    gFlatScript = strdup(command != nullptr ? command : "");
    if (gFlatScript == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    static const char kMark[] = "SCRIPT_\n";
    char *first = std::strstr(gFlatScript, kMark);
    if (first == nullptr)
        return gFlatScript;
    char *text = first + sizeof kMark - 1;
    char *second = std::strstr(text, kMark);
    if (second == nullptr) {
        std::memmove(gFlatScript, text, std::strlen(text) + 1);
        return gFlatScript;
    }
    char *lineStart = second;
    while (lineStart > text && lineStart[-1] != '\n') --lineStart;
    *lineStart = '\0';
    std::memmove(gFlatScript, text, std::strlen(text) + 1);
    // Newlines become blanks; a newline that ends a line holding more than
    // white space becomes ";" once the next line has ended too.
    char *previous = nullptr;
    for (char *p = gFlatScript; *p != '\0'; ++p) {
        if (*p != '\n')
            continue;
        *p = ' ';
        if (previous != nullptr) {
            bool filled = false;
            for (char *q = previous + 1; q < p; ++q) filled = filled || !parmIsWhite(*q);
            if (filled)
                *previous = ';';
        }
        previous = p;
    }
    return gFlatScript;
}

int writeXvetParamRows(FILE *fp, const submitJobReq *req, int mode, bool singleQuote) {
    ParmWriter w(fp);
    parmStandardRows(w, req, singleQuote);
    parmExtRows(w, req);
    if ((req->options4 & ZJQ_SUB4_STAGE) != 0) {
        if (const char *stage = findIdValue(req->submitExt, 1063); stage != nullptr)
            w.value("ZJQ_SUB4_STAGE", parmQuote(stage, '"'));
    } else if ((req->delOptions4 & ZJQ_SUB4_STAGE) != 0) {
        w.reset("ZJQ_SUB4_STAGE");
    }
    if ((req->options4 & ZJQ_SUB4_GPU_REQ) != 0)
        parmGpuRow(w, req);
    if (mode == 2) {
        if (req->queue != nullptr)
            w.value("ZJQ_SWITCH_QUEUE", parmQuote(req->queue, '"'));
        w.flag("ZJQ_SWITCH");
        if (const char *job = findIdValue(req->submitExt, 1003); job != nullptr)
            w.value("ZJQ_SWITCH_JOB", parmQuote(job, '"'));
    } else if (parmCommandNameWanted()) {
        parmCommandRows(w, req);
    }
    parmNameList(w, "ZJQ_SUB_HOSTS", (req->options & ZJQ_SUB_HOSTS) != 0,
                 (req->delOptions & ZJQ_SUB_HOSTS) != 0, req->numAskedHosts, req->askedHosts);
    parmNameList(w, "ZJQ_QLK_SUB_CLUSTERS", (req->options4 & ZJQ_QLK_SUB_CLUSTERS) != 0,
                 (req->delOptions4 & ZJQ_QLK_SUB_CLUSTERS) != 0, req->numAskedClusters,
                 req->askedClusters);
    if (mode != 2)
        parmLimitRows(w, req);
    parmProcessorRow(w, "ZJQ_SUB_NUM_PROCESSORS", req->numProcessors);
    parmProcessorRow(w, "ZJQ_SUB_MAX_NUM_PROCESSORS", req->maxNumProcessors);
    parmProcessorRow(w, "ZJQ_SUB_NUM_TASKS", req->numProcessors);
    parmProcessorRow(w, "ZJQ_SUB_MAX_NUM_TASKS", req->maxNumProcessors);
    parmTimeRow(w, "ZJQ_SUB_BEGIN_TIME", req->beginTime);
    parmTimeRow(w, "ZJQ_SUB_TERM_TIME", req->termTime);
    parmMemoryRows(w, req);
    parmTransferRows(w, req);
    if ((req->options2 & ZJQ_SUB_EXTSCHED_PARAM) != 0 && req->extsched != nullptr)
        w.value("ZJQ_SUB_EXTSCHED_PARAM", std::string("\"") + req->extsched + "\"");
    parmAdditionalRows(w, req);
    return w.failed() ? -1 : 0;
}

FILE *createXvetParamFile(const char *path) {
    // The name is predictable and the folder shared: the file is made new
    // (an existing file or link is an error), for its owner only.
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    fchmod(fd, S_IRUSR | S_IWUSR);
    FILE *fp = fdopen(fd, "w");
    if (fp == nullptr) {
        const int saved = errno;
        close(fd);
        unlink(path);
        errno = saved;
    }
    return fp;
}

int writeXvetParamFile(const submitJobReq *req, int mode, bool singleQuote, std::string *path) {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::string name = std::string(getTempDir()) + "/.zjqsubparm." + std::to_string(getpid()) +
                       "." + std::to_string(static_cast<unsigned>(now.tv_sec)) + "." +
                       std::to_string(static_cast<unsigned>(now.tv_usec)) + "." +
                       std::to_string(static_cast<unsigned>(nt::getuid()));
    if (const char *host = qwz_getmyhostname2(); host != nullptr)
        name += std::string(".") + host;
    *path = name;
    FILE *fp = createXvetParamFile(name.c_str());
    if (fp == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "runBatchXvet", "fopen", name.c_str());
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    const bool wrote = writeXvetParamRows(fp, req, mode, singleQuote) == 0;
    const int saved = errno;
    const bool closed = std::fclose(fp) == 0;
    if (!wrote || !closed) {
        if (!wrote)
            errno = saved;
        logMessage(LOG_ERR,
                   "Writing to %s failed: %s. The job will be submitted, but no changes in xvet "
                   "will apply, if applicable.",
                   name.c_str(), std::strerror(errno));
    }
    return 0;
}
