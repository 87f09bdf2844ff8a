// The submission options of the letter groups d to m, with the vyq_ options
// (in the group of d) and -qxw (in the group of j).  Each group picks the
// branch of its option text from a table of rows walked in order.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/cluster/host_list.h"
#include "baselib/conf/conf_line.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/cmd_help.h"
#include "batchlib/conf/extsched_check.h"
#include "batchlib/conf/value_texts.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/job_affinity.h"
#include "batchlib/submit/option_frame.h"
#include "batchlib/submit/options_d_x.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/res_req_merge.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/usage_handler.h"
#include "batchlib/submit/xfer_notify.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"

const char subOptMsgHostFileWithHosts[] =
    "Cannot specify a candidate host list (-m option) or number of tasks for a job (-n option) "
    "with a user-specified host file (-hostfile option)";
const char subOptMsgFileNameTooLong[] = "%s: File name too long";
const char subOptMsgNotPositiveValue[] = "the value should be a positive integer";

namespace {

// ---- Messages ----

const char kDmDataGrpMissing[] = "Data group must be specified";
const char kDmDataGrpBad[] = "Data group <%s> is not valid. Specify an existing group";
const char kDmDataMissing[] = "Data specification file must be specified";
const char kDmMtypeBad[] = "%s: Incorrect machine type. Specify vm or pm or any";
const char kDmLiveMigBad[] = "vyq_livemigvm %s is not valid. Valid values are y|yes|n|no.";
const SubPendLimitMsgs kDmEptlMsgs = {
    "%s: Invalid specified value for EligiblePendTimeLimit",
    "%s: The specified value for EligiblePendTimeLimit must be a positive integer",
    "%s: The specified value for EligiblePendTimeLimit is too large. EligiblePendTimeLimit cannot "
    "be greater than %d minutes"};
const char kDmEnvBad[] = "Invalid syntax for option -env";
const char kDmExtWithHostFile[] =
    "Cannot specify external scheduling options (-ext[sched]) with a user-specified host file "
    "(-hostfile option)";
const char kDmExtSyntax[] = "Extsched option syntax error";
const char kDmFreqBad[] =
    "CPU frequency <%s> is not valid. CPU frequency must be between 1KHz and 1000GHz and include "
    "a supported unit (KHz, MHz or GHz - unit is GHz if not specified)";
const char kDmJobGroupTooLong[] = "%s:  job group name too long";
const char kDmHostFileTooLong[] =
    "User-specified host file path too long. Limited to %d characters";
const char kDmHostFileWithHosts[] =
    "You cannot specify a candidate host list (-m option) or number of tasks for a job (-n "
    "option) with a user-specified host file (-hostfile option)";
const char kDmSpoolDisabled[] = "The SPOOL_DIR Feature is disabled";
const char kDmInputExclusive[] = "%s options are exclusive";
const char kDmQxwBad[] = "value must be y, Y, n, N, d, or D";
const char kDmKBadPeriod[] = "%s: Bad checkpoint period value";
const char kDmKBadMethod[] =
    "%s: Syntax error. Correct syntax is method=name of your checkpoint method";
const char kDmKBadInit[] =
    "%s: Incorrect initial checkpoint period value. Specify a positive integer";
const char kDmKEmptyInit[] =
    "%s: Syntax error. Specify a positive integer for initial checkpoint period: init=<minutes>";
const char kDmKSyntax[] =
    "%s: Syntax error. Correct syntax is vqpost -k \"chkpnt_dir "
    "[init=<initial_checkpoint_period>] [<checkpoint_period>] [method=<checkpoint_method>]\"";
const char kDmMigBad[] =
    "%s: Incorrect migration threshold value. Specify a number greater than or equal to zero (0)";

// ---- Limits and extension ids ----

constexpr std::size_t kDmPathMax = 4095;     // file and host-file paths
constexpr std::size_t kDmEnvMax = 256;       // -env: this many characters refused
constexpr std::size_t kDmJobGroupMax = 512;  // -g: this many characters refused
constexpr int kDmMaxPendMinutes = 35791394;  // the largest minutes that fit in seconds

constexpr unsigned kDmIdVyqChkpntVm = 1010;
constexpr unsigned kDmIdCpuFreq = 1012;
constexpr unsigned kDmIdEligiblePendLimit = 1031;
constexpr unsigned kDmIdQxw = 1049;
constexpr unsigned kDmIdLnSlots = 1055;
constexpr unsigned kDmIdLnMem = 1056;
constexpr unsigned kDmIdDataChk = 1093;
constexpr unsigned kDmIdK8s = 1097;
constexpr unsigned kDmIdJobAff = 1104;

constexpr std::uint32_t kDmCategoryA = ZJQ_SUB2_CATEGORY_A;  // 0x800
constexpr std::uint32_t kDmCategoryB = ZJQ_SUB2_CATEGORY_B;  // 0x1000

// The empty text that an error file equal to the output file becomes.
char dmEmptyErrFile[1] = "";

const char *dmArg(const SubOptState &st) {
    return st.arg != nullptr ? st.arg : "";
}

// Runs the reset rule of a form: true when the option is finished, with
// *rc its result (0 after the reset mark was set, -1 after a refusal).
bool dmResetDone(SubOptState &st, const SubResetForm &form, int *rc) {
    const int r = subOptResetRule(st, form);
    if (r == SUB_RESET_GO_ON)
        return false;
    *rc = r == SUB_RESET_DONE ? 0 : -1;
    return true;
}

// The reset forms of these groups.
constexpr SubResetForm dmDelForm(const char *form, int word, std::uint32_t bits,
                                 int keepsMeaning = 0) {
    return SubResetForm{form, SUB_MARK_DEL, word, bits, 0, keepsMeaning, 0, SUB_STEP2_PREFIX};
}
const SubResetForm kDmResetDataGrp = dmDelForm("datagrpn", 4, ZJQ_SUB4_DATA_USER_GROUP);
const SubResetForm kDmResetData = dmDelForm("datan", 4, ZJQ_SUB4_DATA_REQ);
const SubResetForm kDmResetVyqTmpl = dmDelForm("vyq_tmpln", 4, ZJQ_SUB4_VYQ_TEMPLATE);
const SubResetForm kDmResetVmAction = dmDelForm("vyq_vmactionn", 4, ZJQ_SUB4_VYQ_PREEMPTACTION_VM);
const SubResetForm kDmResetLiveMig =
    dmDelForm("vyq_livemigvmn", 4, ZJQ_SUB4_VYQ_MIGRATABLE | ZJQ_SUB4_VYQ_NOT_MIGRATABLE);
const SubResetForm kDmResetErrFile = dmDelForm("en", 1, ZJQ_SUB_ERR_FILE);
const SubResetForm kDmResetFreq = dmDelForm("freqn", 4, ZJQ_SUB_FREQUENCY);
const SubResetForm kDmResetXf = dmDelForm("fn", 1, ZJQ_SUB_OTHER_FILES);
const SubResetForm kDmResetGpu = dmDelForm("gpun", 4, ZJQ_SUB4_GPU_REQ);
const SubResetForm kDmResetJobGroup = dmDelForm("gn", 2, ZJQ_SUB2_JOB_GROUP);
const SubResetForm kDmResetHostFile = dmDelForm("hostfilen", 4, ZJQ_SUB4_HOST_FILE);
const SubResetForm kDmResetHl = dmDelForm("hln", 4, ZJQ_SUB_MEM_SWAP_HOST_LIMIT, 1);
const SubResetForm kDmResetInSpool = dmDelForm("isn", 2, ZJQ_SUB2_IN_FILE_SPOOL);
const SubResetForm kDmResetIn = dmDelForm("in", 1, ZJQ_SUB_IN_FILE);
const SubResetForm kDmResetQxw = {"qxwn", SUB_MARK_EXT,      0, ZJQ_SUB5_QXW_RESET, ZJQ_SUB5_QXW, 0,
                                  0,      SUB_STEP2_ANY_TEXT};
const SubResetForm kDmResetJobAff = {
    "jobaffn", SUB_MARK_EXT2, 0, ZJQ_SUB6_JOBAFF_RESET, ZJQ_SUB6_JOBAFF, 0, 0, SUB_STEP2_ANY_TEXT};
const SubResetForm kDmResetK = {
    "kn", SUB_MARK_DEL, 1, ZJQ_SUB_CHKPNT_PERIOD | ZJQ_SUB_CHKPNT_DIR, 0, 0, 0, SUB_STEP2_PREFIX};
const SubResetForm kDmResetHosts = dmDelForm("mn", 1, ZJQ_SUB_HOSTS);
const SubResetForm kDmResetMig = dmDelForm("mign", 3, ZJQ_SUB3_MIG);

// ---- Group of d ----

int dmDataChk(SubOptState &st) {
    addIdValuePair(&st.req->submitExt, kDmIdDataChk, "Y");
    return 0;
}

int dmDataGrp(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetDataGrp, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB4_DATA_USER_GROUP))
        return 0;
    if (st.arg == nullptr || st.arg[0] == '\0') {
        subOptReport(st, kDmDataGrpMissing);
        return -1;
    }
    std::free(req->dataGrp);
    req->dataGrp = dupTrimWs(st.arg);
    if (req->dataGrp == nullptr) {
        subOptReport(st, kDmDataGrpBad, st.arg);
        return -1;
    }
    req->options4 |= ZJQ_SUB4_DATA_USER_GROUP;
    return 0;
}

int dmData(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetData, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB4_DATA_REQ))
        return 0;
    if (st.arg == nullptr || st.arg[0] == '\0') {
        subOptReport(st, kDmDataMissing);
        return -1;
    }
    char *joined = catWithBlank(req->dataReq, st.arg);
    if (joined == req->dataReq && joined == nullptr)
        return subOptNoMemory(st);
    req->dataReq = joined;
    req->options4 |= ZJQ_SUB4_DATA_REQ;
    return 0;
}

int dmVyqTmpl(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetVyqTmpl, &rc))
        return rc;
    if (subOptGate(st.mask4, ZJQ_SUB4_VYQ_TEMPLATE_NONE)) {
        int nones = 0, others = 0;
        char *cursor = st.arg;
        for (char *word; (word = getNextWordBracket(&cursor)) != nullptr;)
            ++(strcasecmp(word, "none") == 0 ? nones : others);
        if (nones > 0 && others == 0)
            req->options4 |= ZJQ_SUB4_VYQ_TEMPLATE_NONE;
    }
    if ((req->options4 & ZJQ_SUB4_VYQ_TEMPLATE_NONE) == 0 &&
        subOptGate(st.mask4, ZJQ_SUB4_VYQ_TEMPLATE)) {
        req->options4 |= ZJQ_SUB4_VYQ_TEMPLATE;
        req->vyqTmpls = st.arg;
    }
    return 0;
}

// The machine types of -vyq_mtype with their options4 bits.
struct DmMachineType {
    const char *name;
    std::uint32_t bit;
};
const DmMachineType kDmMachineTypes[] = {
    {"vm", ZJQ_SUB4_VYQ_MTYPE_VM}, {"pm", ZJQ_SUB4_VYQ_MTYPE_PM}, {"any", ZJQ_SUB4_VYQ_MTYPE_ANY}};

int dmVyqMtype(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    for (const auto &type : kDmMachineTypes) {
        if (strcasecmp(dmArg(st), type.name) == 0) {
            st.req->options4 |= type.bit;
            return 0;
        }
    }
    subOptPrint(kDmMtypeBad, dmArg(st));
    return -1;
}

int dmVyqVmAction(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetVmAction, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB4_VYQ_PREEMPTACTION_VM))
        return 0;
    st.req->options4 |= ZJQ_SUB4_VYQ_PREEMPTACTION_VM;
    st.req->vyqVmActions = st.arg;
    return 0;
}

int dmVyqChkpntVm(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    if (!subOptGate(st.mask4, ZJQ_SUB4_VYQ_CHKPNT))
        return 0;
    st.req->options4 |= ZJQ_SUB4_VYQ_CHKPNT;
    addIdValuePair(&st.req->submitExt, kDmIdVyqChkpntVm, st.arg);
    return 0;
}

// The answers of -vyq_livemigvm with the options4 bit each sets.
struct DmLiveMigAnswer {
    const char *text;
    std::uint32_t bit;
};
const DmLiveMigAnswer kDmLiveMigAnswers[] = {{"y", ZJQ_SUB4_VYQ_MIGRATABLE},
                                             {"yes", ZJQ_SUB4_VYQ_MIGRATABLE},
                                             {"n", ZJQ_SUB4_VYQ_NOT_MIGRATABLE},
                                             {"no", ZJQ_SUB4_VYQ_NOT_MIGRATABLE}};

int dmVyqLiveMigVm(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetLiveMig, &rc))
        return rc;
    if ((st.mask4 & (ZJQ_SUB4_VYQ_MIGRATABLE | ZJQ_SUB4_VYQ_NOT_MIGRATABLE)) == 0)
        return 0;
    for (const auto &answer : kDmLiveMigAnswers) {
        if (strcasecmp(dmArg(st), answer.text) == 0) {
            st.req->options4 |= answer.bit;
            return 0;
        }
    }
    subOptReport(st, kDmLiveMigBad, dmArg(st));
    return -1;
}

const SubOptRow kDmGroupD[] = {
    {"datachk", 0, dmDataChk},
    {"datagrp", 0, dmDataGrp},
    {"datagrpn", 0, dmDataGrp},
    {"data", 0, dmData},
    {"datan", 0, dmData},
    {"vyq_tmpl", 1, dmVyqTmpl},
    {"vyq_mtype", 1, dmVyqMtype},
    {"vyq_vmaction", 1, dmVyqVmAction},
    {"vyq_chkpntvm", 1, dmVyqChkpntVm},
    {"vyq_livemigvm", 1, dmVyqLiveMigVm},
};

// ---- Group of e ----

int dmEptl(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    return subOptPendTimeLimit(st, "eptln", ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT,
                               kDmIdEligiblePendLimit, kDmEptlMsgs);
}

int dmEnv(SubOptState &st) {
    if (!subOptGate(st.mask4, ZQV_SUB4_SUB_ENV_VARS))
        return 0;
    if (std::strlen(dmArg(st)) >= kDmEnvMax) {
        subOptReport(st, kDmEnvBad);
        return -1;
    }
    st.req->subEnvVars = st.arg;
    st.req->options4 |= ZQV_SUB4_SUB_ENV_VARS;
    return 0;
}

int dmExtSched(SubOptState &st) {
    submitJobReq *req = st.req;
    if (req->options4 & ZJQ_SUB4_HOST_FILE) {
        subOptReport(st, kDmExtWithHostFile);
        return -1;
    }
    if (req->extsched != nullptr)
        return 0;
    if (extSyntaxChk(st.arg) == 1) {
        req->extsched = st.arg;
        req->options2 |= ZJQ_SUB_EXTSCHED_PARAM;
        return 0;
    }
    subOptReport(st, "%s\n", getExtSyntaxErrMsg());
    subOptReport(st, "%s", kDmExtSyntax);
    return -1;
}

int dmErrFile(SubOptState &st) {
    submitJobReq *req = st.req;
    int rc = 0;
    if (dmResetDone(st, kDmResetErrFile, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_ERR_FILE))
        return 0;
    if (std::strlen(dmArg(st)) > kDmPathMax) {
        subOptReport(st, subOptMsgFileNameTooLong, dmArg(st));
        return -1;
    }
    req->errFile = st.arg;
    req->options |= ZJQ_SUB_ERR_FILE;
    req->options2 &= ~ZJQ_SUB2_OVERWRITE_ERR_FILE;
    st.errFileGiven = 1;
    subOptDropSameErrFile(st);
    if (strcasecmp(st.opt, "eo") == 0)
        req->options2 |= ZJQ_SUB2_OVERWRITE_ERR_FILE;
    return 0;
}

// Every text after -eptl and -env takes category bit 0x800 first.
int dmGroupECategoryA(SubOptState &st);
const SubOptRow kDmGroupECategoryA[] = {
    {"ext", 1, dmExtSched},
    {"", 1, dmErrFile},
};
int dmGroupECategoryA(SubOptState &st) {
    st.req->options2 |= kDmCategoryA;
    return subOptDispatch(st, kDmGroupECategoryA);
}

const SubOptRow kDmGroupE[] = {
    {"eptl", 0, dmEptl}, {"eptln", 0, dmEptl}, {"env", 0, dmEnv}, {"", 1, dmGroupECategoryA}};

// ---- Group of f ----

int dmFreq(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetFreq, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB_FREQUENCY))
        return 0;
    int khz = 0;
    if (parseCpuFrequency(st.arg, &khz) != 0) {
        subOptReport(st, kDmFreqBad, dmArg(st));
        return -1;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d", khz);
    addIdValuePair(&st.req->submitExt, kDmIdCpuFreq, text);
    st.req->options4 |= ZJQ_SUB_FREQUENCY;
    return 0;
}

int dmFlowId(SubOptState &st) {
    st.req->flow_id = st.arg;
    return 0;
}

int dmFileTransfer(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetXf, &rc))
        return rc;
    if (subOptRestart(st)) {
        // A restart takes -f as the forced restart, without an argument.
        req->options |= ZJQ_SUB_RESTART_FORCE;
        return 0;
    }
    if (!subOptGate(st.mask, ZJQ_SUB_OTHER_FILES))
        return 0;
    if (parseXF(req, dmArg(st), st.msgBuf) != 0)
        return -1;
    req->options |= ZJQ_SUB_OTHER_FILES;
    return 0;
}

const SubOptRow kDmGroupF[] = {
    {"freq", 0, dmFreq}, {"freqn", 0, dmFreq}, {"fid", 1, dmFlowId}, {"", 1, dmFileTransfer}};

// ---- Group of g ----

// The GPU record's fields and the extension ids they are stored under.
struct DmGpuField {
    unsigned id;
    std::int32_t gpuReq::*number;            // a number ("%d"), or
    char (gpuReq::*text)[GPU_REQ_TEXT_LEN];  // a text ("%s")
    int onlyAbove0;
};
const DmGpuField kDmGpuFields[] = {
    {1036, &gpuReq::num, nullptr, 0},     {1037, &gpuReq::mode, nullptr, 0},
    {1038, &gpuReq::mps, nullptr, 0},     {1040, &gpuReq::j_exclusive, nullptr, 0},
    {1070, nullptr, &gpuReq::gmodel, 0},  {1071, nullptr, &gpuReq::gmem, 0},
    {1072, nullptr, &gpuReq::gtile, 0},   {1073, &gpuReq::nvlink, nullptr, 1},
    {1085, &gpuReq::aff, nullptr, 0},     {1105, &gpuReq::block, nullptr, 0},
    {1106, &gpuReq::gpack, nullptr, 0},   {1111, &gpuReq::gvendor, nullptr, 0},
    {1103, &gpuReq::numUnit, nullptr, 0}, {1112, &gpuReq::migGI, nullptr, 0},
    {1113, &gpuReq::migCI, nullptr, 0},
};

// Whether the record uses an item that the new GPU syntax leaves out.
bool dmGpuOldSyntax(const gpuReq &g) {
    return g.gmodel[0] != '\0' || g.gtile[0] != '\0' || g.gmem[0] != '\0' || g.nvlink > 0 ||
           g.aff >= 0 || g.migGI > 0 || g.migCI > 0;
}

int dmGpu(SubOptState &st) {
    gpuReq gpu;
    initGpuReq(&gpu);
    st.req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetGpu, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB4_GPU_REQ))
        return 0;
    const int parsed = parseGpuReq(st.arg, &gpu);
    const char *newSyntax = batchParams[BT_ZJQ_GPU_NEW_SYNTAX].value;
    if (newSyntax != nullptr && strcasecmp(newSyntax, "y") == 0 && dmGpuOldSyntax(gpu)) {
        zjqerrno = ZJQE_BAD_GPU_REQ;
        zjq_printerrNoNewline(nullptr);
        return -1;
    }
    if (parsed != 0) {
        if (std::strcmp(dmArg(st), "-") != 0) {
            zjqerrno = parsed;
            zjq_printerrNoNewline(nullptr);
            return -1;
        }
        // "-" asks for the default GPU requirement.
        gpu.num = -1;
        gpu.mode = 4;
        gpu.mps = -1;
        gpu.j_exclusive = -1;
        gpu.aff = -1;
        gpu.migGI = -1;
        gpu.migCI = -1;
    }
    for (const auto &field : kDmGpuFields) {
        char text[512];
        if (field.text != nullptr) {
            std::snprintf(text, sizeof text, "%s", gpu.*field.text);
        } else {
            const std::int32_t value = gpu.*field.number;
            if (field.onlyAbove0 && value <= 0)
                continue;
            std::snprintf(text, sizeof text, "%d", value);
        }
        addIdValuePair(&st.req->submitExt, field.id, text);
    }
    st.req->options4 |= ZJQ_SUB4_GPU_REQ;
    return 0;
}

int dmJobGroup(SubOptState &st) {
    submitJobReq *req = st.req;
    int rc = 0;
    if (dmResetDone(st, kDmResetJobGroup, &rc))
        return rc;
    if (!subOptGate(st.mask2, ZJQ_SUB2_JOB_GROUP))
        return 0;
    if (std::strlen(dmArg(st)) >= kDmJobGroupMax) {
        subOptReport(st, kDmJobGroupTooLong, dmArg(st));
        return -1;
    }
    req->jobGroup = st.arg;
    req->options2 |= ZJQ_SUB2_JOB_GROUP;
    req->options3 &= ~ZJQ_SUB3_DEFAULT_JOBGROUP;
    return 0;
}

const SubOptRow kDmGroupG[] = {{"gpu", 0, dmGpu}, {"gpun", 0, dmGpu}, {"", 1, dmJobGroup}};

// ---- Group of h ----

// A task count that the request really holds (not unset or reset).
bool dmRealCount(std::int32_t n) {
    return n != 0 && n != SUB_PROC_RESET && n != SUB_PROC_RESET_XVET;
}

int dmHostFile(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetHostFile, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB4_HOST_FILE))
        return 0;
    if (std::strlen(dmArg(st)) > kDmPathMax) {
        subOptReport(st, kDmHostFileTooLong, static_cast<int>(kDmPathMax));
        return -1;
    }
    if (req->numAskedHosts != 0 ||
        (dmRealCount(req->numProcessors) && dmRealCount(req->maxNumProcessors))) {
        subOptReport(st, kDmHostFileWithHosts);
        return -1;
    }
    if (req->options2 & ZJQ_SUB_EXTSCHED_PARAM) {
        subOptReport(st, kDmExtWithHostFile);
        return -1;
    }
    req->hostFile = st.arg;
    req->options4 |= ZJQ_SUB4_HOST_FILE;
    return 0;
}

int dmHelp(SubOptState &st) {
    if (subOptPackFile())
        return subOptPackRefused(st);
    const char *topic = st.argc > 2 ? st.argv[2] : nullptr;
    if (prtCmdHelp(st.argv[0], topic, vqpostHelpTable) == 0)
        subOptRaise(st);
    // The process ends here, without the exit handlers.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

int dmHostLimits(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetHl, &rc))
        return rc;
    if (subOptGate(st.mask4, ZJQ_SUB_MEM_SWAP_HOST_LIMIT))
        st.req->options4 |= ZJQ_SUB_MEM_SWAP_HOST_LIMIT;
    return 0;
}

const SubOptRow kDmGroupH[] = {
    {"hostfile", 1, dmHostFile}, {"help", 1, dmHelp}, {"hl", 1, dmHostLimits}};

// ---- Group of i ----

int dmInSpool(SubOptState &st) {
    submitJobReq *req = st.req;
    if (subSpoolDisabled == 1) {
        subOptReport(st, kDmSpoolDisabled);
        return -1;
    }
    if ((req->options & ZJQ_SUB_IN_FILE) || (req->delOptions & ZJQ_SUB_IN_FILE)) {
        subOptReport(st, kDmInputExclusive, "is|i");
        return -1;
    }
    int rc = 0;
    if (dmResetDone(st, kDmResetInSpool, &rc))
        return rc;
    if (!subOptGate(st.mask2, ZJQ_SUB2_IN_FILE_SPOOL))
        return 0;
    if (std::strlen(dmArg(st)) > kDmPathMax) {
        subOptReport(st, subOptMsgFileNameTooLong, dmArg(st));
        return -1;
    }
    req->inFile = st.arg;
    req->options2 |= ZJQ_SUB2_IN_FILE_SPOOL;
    return 0;
}

int dmIn(SubOptState &st) {
    submitJobReq *req = st.req;
    if ((req->options2 & ZJQ_SUB2_IN_FILE_SPOOL) || (req->delOptions2 & ZJQ_SUB2_IN_FILE_SPOOL)) {
        subOptReport(st, kDmInputExclusive, "is|i");
        return -1;
    }
    int rc = 0;
    if (dmResetDone(st, kDmResetIn, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_IN_FILE))
        return 0;
    if (std::strlen(dmArg(st)) > kDmPathMax) {
        subOptReport(st, subOptMsgFileNameTooLong, dmArg(st));
        return -1;
    }
    req->inFile = st.arg;
    req->options |= ZJQ_SUB_IN_FILE;
    return 0;
}

const SubOptRow kDmGroupI[] = {{"is", 1, dmInSpool}, {"", 1, dmIn}};

// ---- Group of j ----

int dmQxw(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetQxw, &rc))
        return rc;
    if (!subOptGate(st.extMask, ZJQ_SUB5_QXW))
        return 0;
    const char *v = dmArg(st);
    if (v[0] == '\0' || v[1] != '\0' || std::strchr("NnYyDd", v[0]) == nullptr) {
        subOptReport(st, "%s: %s", "-qxw", kDmQxwBad);
        return -1;
    }
    addIdValuePair(&st.req->submitExt, kDmIdQxw, v);
    setSubExtOptions(&st.req->submitExt, ZJQ_SUB5_QXW);
    return 0;
}

int dmJobAff(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetJobAff, &rc))
        return rc;
    if (subOptGate(st.ext2Mask, ZJQ_SUB6_JOBAFF)) {
        addIdValuePair(&req->submitExt, kDmIdJobAff, st.arg);
        setSubExtBits(&req->submitExt, ZJQ_SUB6_JOBAFF, SUB_EXT_BITS_ID);
    }
    // Only checked: the request carries the text.
    if (subOptIs(st, "jobaff") && parseJobAffReq(dmArg(st), nullptr, JOBAFF_STRICT) != 0) {
        subOptPrint("%s", jobAffErrorText());
        return -1;
    }
    return 0;
}

int dmJsdl(SubOptState &st) {
    if (st.jsdlSeen)
        return subOptRaise(st);
    st.jsdlSeen = 1;
    if (subOptPackFile())
        return subOptPackRefused(st);
    if (subOptBegins(st, "jsdl_strict")) {
        st.req->jsdlFlag = 0;
        st.req->jsdlDoc = st.arg;
    } else if (subOptBegins(st, "jsdl")) {
        st.req->jsdlFlag = 1;
        st.req->jsdlDoc = st.arg;
    }
    return 0;
}

const SubOptRow kDmGroupJ[] = {
    {"qxw", 0, dmQxw}, {"qxwn", 0, dmQxw}, {"jobaff", 1, dmJobAff}, {"", 1, dmJsdl}};

// ---- Group of k ----

int dmK8s(SubOptState &st) {
    addIdValuePair(&st.req->submitExt, kDmIdK8s, st.arg);
    return 0;
}

bool dmIsBlank(char c) {
    return c == ' ';
}

// A checkpoint period in minutes as seconds, when the word is a whole
// number whose seconds are above 0 and fit in *seconds' type.
bool dmPeriodSeconds(const char *word, std::int64_t max, std::int64_t *seconds) {
    if (!isIntStr(word))
        return false;
    const std::int64_t value = static_cast<std::int64_t>(std::atoi(word)) * 60;
    if (value <= 0 || value > max)
        return false;
    *seconds = value;
    return true;
}

// The words after the checkpoint directory: the period, init= and method=.
int dmChkpntWord(SubOptState &st, char *word, int *seen) {
    submitJobReq *req = st.req;
    enum { kPeriod, kMethod, kInit };
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        std::int64_t seconds = 0;
        if (seen[kPeriod]++ || !dmPeriodSeconds(word, INT64_MAX, &seconds)) {
            subOptReport(st, kDmKBadPeriod, word);
            return -1;
        }
        req->chkpntPeriod = seconds;
        req->options |= ZJQ_SUB_CHKPNT_PERIOD;
        return 0;
    }
    if (std::strncmp(word, "method=", 7) == 0) {
        const char *name = word + 7;
        if (seen[kMethod]++) {
            subOptReport(st, kDmKBadMethod, word);
            return -1;
        }
        if (name[0] == '\0') {
            subOptReport(st, kDmKBadMethod, name);
            return -1;
        }
        putEnvVar("ZJQ_XSNAP_METHOD", name);
        return 0;
    }
    if (std::strncmp(word, "init=", 5) == 0) {
        const char *value = word + 5;
        std::int64_t seconds = 0;
        if (seen[kInit]++) {
            subOptReport(st, kDmKBadInit, word);
            return -1;
        }
        if (value[0] == '\0') {
            subOptReport(st, kDmKEmptyInit, value);
            return -1;
        }
        if (!dmPeriodSeconds(value, INT32_MAX, &seconds)) {
            subOptReport(st, kDmKBadInit, value);
            return -1;
        }
        req->initChkpntPeriod = static_cast<std::int32_t>(seconds);
        req->options3 |= ZJQ_SUB3_INIT_CHKPNT_PERIOD;
        return 0;
    }
    subOptReport(st, kDmKSyntax, word);
    return -1;
}

int dmChkpnt(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kDmCategoryB;
    int rc = 0;
    if (dmResetDone(st, kDmResetK, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_CHKPNT_DIR))
        return 0;
    char *arg = st.arg;
    char *p = arg;
    while (p != nullptr && dmIsBlank(*p)) ++p;
    if (p == nullptr || *p == '\0') {
        // Nothing but blanks: no directory to take.
        subOptReport(st, kDmKSyntax, dmArg(st));
        return -1;
    }
    char *blank = mbStrChr(p, ' ');
    req->chkpntDir = arg;
    if (blank == nullptr) {
        req->options |= ZJQ_SUB_CHKPNT_DIR;
        return 0;
    }
    *blank = '\0';
    p = blank + 1;
    int seen[3] = {0, 0, 0};
    for (;;) {
        while (dmIsBlank(*p)) ++p;
        if (*p == '\0')
            break;
        char *word = p;
        char *end = mbStrChr(word, ' ');
        if (end != nullptr) {
            *end = '\0';
            p = end + 1;
        } else {
            p = word + std::strlen(word);
        }
        if (dmChkpntWord(st, word, seen) != 0)
            return -1;
    }
    req->options |= ZJQ_SUB_CHKPNT_DIR;
    return 0;
}

const SubOptRow kDmGroupK[] = {{"k8s", 0, dmK8s}, {"", 1, dmChkpnt}};

// ---- Group of l ----

// -ln_slots and -ln_mem: the first whole number given is kept as typed.
int dmLaunchNodeValue(SubOptState &st, unsigned id) {
    if (findIdValue(st.req->submitExt, id) != nullptr)
        return 0;
    if (!isIntStr(dmArg(st))) {
        subOptReport(st, "%s: %s", id == kDmIdLnSlots ? "-ln_slots" : "-ln_mem",
                     subOptMsgNotPositiveValue);
        return -1;
    }
    addIdValuePair(&st.req->submitExt, id, st.arg);
    return 0;
}
int dmLnSlots(SubOptState &st) {
    return dmLaunchNodeValue(st, kDmIdLnSlots);
}
int dmLnMem(SubOptState &st) {
    return dmLaunchNodeValue(st, kDmIdLnMem);
}
int dmIgnored(SubOptState &) {
    return 0;
}

const SubOptRow kDmGroupL[] = {
    {"ln_slots", 0, dmLnSlots}, {"ln_mem", 0, dmLnMem}, {"", 1, dmIgnored}};

// ---- Group of m ----

int dmMig(SubOptState &st) {
    submitJobReq *req = st.req;
    int rc = 0;
    if (dmResetDone(st, kDmResetMig, &rc))
        return rc;
    if (!subOptGate(st.mask3, ZJQ_SUB3_MIG))
        return 0;
    if (!isIntStr(dmArg(st))) {
        subOptReport(st, kDmMigBad, dmArg(st));
        return -1;
    }
    const std::int64_t seconds = static_cast<std::int64_t>(std::atoi(st.arg)) * 60;
    req->migThreshold = static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
    if (seconds < 0 || seconds > INT32_MAX) {
        subOptReport(st, kDmMigBad, st.arg);
        return -1;
    }
    req->options3 |= ZJQ_SUB3_MIG;
    return 0;
}

int dmHosts(SubOptState &st) {
    submitJobReq *req = st.req;
    int rc = 0;
    if (dmResetDone(st, kDmResetHosts, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_HOSTS))
        return 0;
    req->options |= ZJQ_SUB_HOSTS;
    int firstUnresolved = 0;
    if (splitHostList(dmArg(st), &req->askedHosts, &req->numAskedHosts, &firstUnresolved, 0) != 0 &&
        qwzerrno != QWZE_BAD_HOST) {
        zjqerrno = ZJQE_QWZ_LIB;
        subOptReport(st, "%s", getLibErrMsg());
        return -1;
    }
    if (req->numAskedHosts == 0)
        return subOptRaise(st);
    if (req->options4 & ZJQ_SUB4_HOST_FILE) {
        subOptReport(st, subOptMsgHostFileWithHosts);
        return -1;
    }
    return 0;
}

int dmGroupM(SubOptState &st);
const SubOptRow kDmGroupMRows[] = {{"mig", 1, dmMig}, {"", 1, dmHosts}};
int dmGroupM(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    return subOptDispatch(st, kDmGroupMRows);
}

// ---- The groups by the option's beginning ----

// A letter group: its rows walked in order.
template <const auto &Rows>
int dmGroup(SubOptState &st) {
    return subOptDispatch(st, Rows);
}

// The group of i sets category bit 0x1000 for every text first.
int dmGroupI(SubOptState &st) {
    st.req->options2 |= kDmCategoryB;
    return subOptDispatch(st, kDmGroupI);
}

const SubOptRow kDmGroups[] = {
    {"qxw", 1, dmGroup<kDmGroupJ>}, {"vyq_", 1, dmGroup<kDmGroupD>},
    {"d", 1, dmGroup<kDmGroupD>},   {"e", 1, dmGroup<kDmGroupE>},
    {"f", 1, dmGroup<kDmGroupF>},   {"g", 1, dmGroup<kDmGroupG>},
    {"h", 1, dmGroup<kDmGroupH>},   {"i", 1, dmGroupI},
    {"j", 1, dmGroup<kDmGroupJ>},   {"k", 1, dmGroup<kDmGroupK>},
    {"l", 1, dmGroup<kDmGroupL>},   {"m", 1, dmGroupM},
};

}  // namespace

int subOptPendTimeLimit(SubOptState &st, const char *resetForm, std::uint32_t bit, unsigned id,
                        const SubPendLimitMsgs &msgs) {
    const SubResetForm form = dmDelForm(resetForm, 4, bit);
    int rc = 0;
    if (dmResetDone(st, form, &rc))
        return rc;
    if (!subOptGate(st.mask4, bit))
        return 0;
    const char *arg = dmArg(st);
    const int minutes = parseHourMinute(arg);
    switch (minutes) {
        case -1:
            subOptReport(st, msgs.bad, arg);
            return -1;
        case -2:
            subOptReport(st, msgs.notPositive, arg);
            return -1;
        case -3:
            subOptReport(st, msgs.tooLarge, arg, kDmMaxPendMinutes);
            return -1;
        default:
            break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d", minutes * 60);
    addIdValuePair(&st.req->submitExt, id, text);
    st.req->options4 |= bit;
    return 0;
}

void subOptDropSameErrFile(SubOptState &st) {
    submitJobReq *req = st.req;
    if (st.errFileGiven && st.outFileGiven && req->outFile != nullptr && req->errFile != nullptr &&
        std::strcmp(req->outFile, req->errFile) == 0) {
        req->options &= ~ZJQ_SUB_ERR_FILE;
        req->errFile = dmEmptyErrFile;
    }
}

int subOptGroupDtoM(SubOptState &st) {
    return subOptDispatch(st, kDmGroups);
}
