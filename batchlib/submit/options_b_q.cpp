// The submission options -B to -Q.
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/option_frame.h"
#include "batchlib/submit/res_req_merge.h"
#include "batchlib/submit/submit_errors.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xvet_methods.h"

namespace {

// The messages of this group.
const char kBqGroupExcludeEnforceMsg[] =
    "%s: Cannot exclude and enforce user groups for the same job";
const char kBqGroupTooLongMsg[] = "%s:  user group name too long";
const char kBqLibErrorMsg[] = "%s";
const char kBqDisplayMsg[] =
    "You cannot submit an interactive X-window job without setting the DISPLAY environment "
    "variable. \nDefine DISPLAY in your environment before submitting interactive X-window job";
const char kBqLicenseProjectTooLongMsg[] = "%s: licenseProject is too long";
const char kBqNnAndNeMsg[] = "Cannot specify -Nn and -Ne at the same time";
const char kBqNAndNeMsg[] = "Cannot specify -N and -Ne at the same time";
const char kBqProjectQuotesMsg[] =
    "%s: Project names cannot contain single quotes ('), or double quotes (\")";
const char kBqProjectTooLongMsg[] =
    "%s: The length of the project name cannot exceed 511 characters.";
const char kBqRequeueTooLongMsg[] = "%s: Requeue exit values are too long";

// The reset forms of the group.
const SubResetForm kBqResetB = {"Bn", SUB_MARK_DEL, 1, ZJQ_SUB_NOTIFY_BEGIN, 0, 1, 0, 0};
const SubResetForm kBqResetC = {"Cn", SUB_MARK_LIMIT, ZQV_RLIMIT_CORE, 0, 0, 0, 0, 0};
const SubResetForm kBqResetD = {"Dn", SUB_MARK_LIMIT, ZQV_RLIMIT_DATA, 0, 0, 0, 0, 0};
const SubResetForm kBqResetF = {"Fn", SUB_MARK_LIMIT, ZQV_RLIMIT_FSIZE, 0, 0, 0, 0, 0};
const SubResetForm kBqResetE = {"En", SUB_MARK_DEL, 1, ZJQ_SUB_PRE_EXEC, 0, 0, 0, 0};
const SubResetForm kBqResetEp = {"Epn", SUB_MARK_DEL, 3, ZJQ_SUB3_POST_EXEC, 0, 0, 0, 0};
const SubResetForm kBqResetG = {"Gn", SUB_MARK_DEL, 1, ZJQ_SUB_USER_GROUP, 0, 0, 0, 0};
const SubResetForm kBqResetH = {"Hn", SUB_MARK_DEL, 2, ZJQ_SUB_HOLD, 0, 1, 0, 0};
const SubResetForm kBqResetJ = {"Jn", SUB_MARK_DEL, 1, ZJQ_SUB_JOB_NAME, 0, 1, 0, 0};
const SubResetForm kBqResetJd = {"Jdn", SUB_MARK_DEL, 3, ZJQ_SUB_JOB_DESCRIPTION, 0, 1, 0, 0};
const SubResetForm kBqResetLp = {"Lpn", SUB_MARK_DEL, 2, ZJQ_SUB2_LICENSE_PROJECT, 0, 1, 0, 0};
const SubResetForm kBqResetL = {"Ln", SUB_MARK_DEL, 1, ZJQ_SUB_LOGIN_SHELL, 0, 1, 0, 0};
const SubResetForm kBqResetM = {"Mn", SUB_MARK_LIMIT, ZQV_RLIMIT_RSS, 0, 0, 0, 0, 0};
const SubResetForm kBqResetN = {"Nn", SUB_MARK_DEL, 1, ZJQ_SUB_NOTIFY_END, 0, 1, 0, 0};
const SubResetForm kBqResetP = {"Pn", SUB_MARK_DEL, 1, ZJQ_SUB_PROJECT_NAME, 0, 0, 0, 0};
const SubResetForm kBqResetQ = {"Qn", SUB_MARK_DEL, 3, ZJQ_SUB3_JOB_REQUEUE, 0, 0, 0, 0};

void optBqCategory(SubOptState &st, std::uint32_t bit) {
    st.req->options2 |= bit;
}

// Runs the reset rule; true when the option is done (*rc says how).
bool optBqResetDone(SubOptState &st, const SubResetForm &form, int *rc) {
    const int r = subOptResetRule(st, form);
    if (r == SUB_RESET_GO_ON)
        return false;
    *rc = r == SUB_RESET_DONE ? 0 : -1;
    return true;
}

int optBqSizeLimit(SubOptState &st, const SubResetForm &form, int index, const char *name, int unit,
                   int zeroOk) {
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, form, &rc))
        return rc;
    return subOptSizeLimit(st, index, name, unit, zeroOk);
}

int optBqB(SubOptState &st) {
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetB, &rc))
        return rc;
    st.req->options |= ZJQ_SUB_NOTIFY_BEGIN;
    return 0;
}

int optBqC(SubOptState &st) {
    return optBqSizeLimit(st, kBqResetC, ZQV_RLIMIT_CORE, "CORELIMIT", 0, 1);
}

int optBqD(SubOptState &st) {
    return optBqSizeLimit(st, kBqResetD, ZQV_RLIMIT_DATA, "DATALIMIT", 0, 0);
}

int optBqF(SubOptState &st) {
    return optBqSizeLimit(st, kBqResetF, ZQV_RLIMIT_FSIZE, "FILELIMIT", UNIT_KB, 0);
}

int optBqE(SubOptState &st) {
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetE, &rc))
        return rc;
    if (subOptGate(st.mask, ZJQ_SUB_PRE_EXEC)) {
        st.req->preExecCmd = st.arg;
        st.req->options |= ZJQ_SUB_PRE_EXEC;
    }
    return 0;
}

int optBqEp(SubOptState &st) {
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetEp, &rc))
        return rc;
    if (subOptGate(st.mask3, ZJQ_SUB3_POST_EXEC)) {
        st.req->postExecCmd = st.arg;
        st.req->options3 |= ZJQ_SUB3_POST_EXEC;
    }
    return 0;
}

int optBqG(SubOptState &st) {
    submitJobReq *req = st.req;
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetG, &rc))
        return rc;
    if (subOptModify(st) && (req->delOptions4 & ZJQ_SUB4_EXCLUDE_USER_GROUPS) != 0)
        return subOptResetConflict(st, 0);
    if (!subOptGate(st.mask, ZJQ_SUB_USER_GROUP))
        return 0;
    if (mbStrChr(st.arg, '~') != nullptr) {
        if (parseExclUserGroups(st.arg, &req->excludeUsrGroups, &req->numExcludeUsrGroups) != 0) {
            if (zjqerrno == ZJQE_SUB_EXCLUDE_AND_GROUP) {
                subOptReport(st, kBqGroupExcludeEnforceMsg, st.arg);
            } else {
                zjqerrno = ZJQE_QWZ_LIB;
                subOptReport(st, kBqLibErrorMsg, getLibErrMsg());
            }
            return -1;
        }
        if (req->numExcludeUsrGroups > 0) {
            req->options4 |= ZJQ_SUB4_EXCLUDE_USER_GROUPS;
            if (subOptModify(st))
                req->delOptions |= ZJQ_SUB_USER_GROUP;
        }
        return 0;
    }
    if (std::strlen(st.arg) >= 512) {
        subOptReport(st, kBqGroupTooLongMsg, st.arg);
        return -1;
    }
    req->userGroup = st.arg;
    req->options |= ZJQ_SUB_USER_GROUP;
    if (subOptModify(st))
        req->delOptions4 |= ZJQ_SUB4_EXCLUDE_USER_GROUPS;
    return 0;
}

int optBqH(SubOptState &st) {
    int rc = 0;
    if (optBqResetDone(st, kBqResetH, &rc))
        return rc;
    st.req->options2 |= ZJQ_SUB_HOLD;
    return 0;
}

// The interactive forms and the bits each sets.
struct OptBqIForm {
    const char *text;
    std::uint32_t options;
    std::uint32_t options3;
};
const OptBqIForm kBqIForms[] = {
    {"I", ZJQ_SUB_INTERACTIVE, 0},
    {"Ip", ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY, 0},
    {"Is", ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY | ZJQ_SUB_PTY_SHELL, 0},
    {"IS", ZJQ_SUB_INTERACTIVE, ZJQ_SUB3_INTERACTIVE_SSH},
    {"ISp", ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY, ZJQ_SUB3_INTERACTIVE_SSH},
    {"ISs", ZJQ_SUB_INTERACTIVE | ZJQ_SUB_PTY | ZJQ_SUB_PTY_SHELL, ZJQ_SUB3_INTERACTIVE_SSH},
    {"IX", ZJQ_SUB_INTERACTIVE, ZJQ_SUB3_INTERACTIVE_SSH | ZJQ_SUB3_XJOB_SSH},
};

int optBqI(SubOptState &st) {
    if (subOptPackFile())
        return subOptPackRefused(st);
    if (st.numIForms > 0 || st.numK > 0)
        return subOptRaise(st);
    const OptBqIForm *form = nullptr;
    for (const auto &row : kBqIForms)
        if (subOptIs(st, row.text))
            form = &row;
    if (form == nullptr)
        return subOptRaise(st);
    if ((form->options3 & ZJQ_SUB3_XJOB_SSH) != 0 && std::getenv("DISPLAY") == nullptr) {
        subOptReport(st, kBqDisplayMsg);
        return -1;
    }
    st.req->options |= form->options;
    st.req->options3 |= form->options3;
    st.numIForms++;
    return 0;
}

int optBqJ(SubOptState &st) {
    submitJobReq *req = st.req;
    const bool description = subOptBegins(st, "Jd");
    optBqCategory(st, description ? ZJQ_SUB2_CATEGORY_A : ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetJ, &rc) || optBqResetDone(st, kBqResetJd, &rc))
        return rc;
    if (subOptIs(st, "J") && subOptGate(st.mask, ZJQ_SUB_JOB_NAME)) {
        req->jobName = st.arg;
        req->options |= ZJQ_SUB_JOB_NAME;
        optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    } else if (subOptIs(st, "Jd") && subOptGate(st.mask3, ZJQ_SUB_JOB_DESCRIPTION)) {
        req->jobDescription = st.arg;
        req->options3 |= ZJQ_SUB_JOB_DESCRIPTION;
    }
    return 0;
}

int optBqK(SubOptState &st) {
    if (subOptPackFile())
        return subOptPackRefused(st);
    if (st.numIForms > 0 || st.numK > 0)
        return subOptRaise(st);
    st.req->options2 |= ZJQ_SUB2_BLOCK;
    st.numK++;
    return 0;
}

int optBqL(SubOptState &st) {
    submitJobReq *req = st.req;
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetLp, &rc) || optBqResetDone(st, kBqResetL, &rc))
        return rc;
    if (subOptIs(st, "Lp")) {
        if (std::strlen(st.arg) >= 2048) {
            subOptReport(st, kBqLicenseProjectTooLongMsg, st.arg);
            return -1;
        }
        req->licenseProject = st.arg;
        req->options2 |= ZJQ_SUB2_LICENSE_PROJECT;
    } else if (subOptIs(st, "L") && subOptGate(st.mask, ZJQ_SUB_LOGIN_SHELL)) {
        req->loginShell = st.arg;
        req->options |= ZJQ_SUB_LOGIN_SHELL;
    }
    return 0;
}

int optBqM(SubOptState &st) {
    submitJobReq *req = st.req;
    optBqCategory(st, ZJQ_SUB2_CATEGORY_A);
    const int r = subOptResetRule(st, kBqResetM);
    if (r == SUB_RESET_DONE) {
        clearHardMemLimit(&req->submitExt);
        return 0;
    }
    if (r != SUB_RESET_GO_ON)
        return -1;
    if (req->rLimits[ZQV_RLIMIT_RSS] != SUB_LIMIT_NOT_SET ||
        req->rLimits64[ZQV_RLIMIT_RSS] != SUB_LIMIT_NOT_SET)
        return 0;
    const std::size_t len = std::strlen(st.arg);
    if (len > 1 && st.arg[len - 1] == '!') {
        setHardMemLimit(&req->submitExt);
        st.arg[len - 1] = '\0';
    } else {
        clearHardMemLimit(&req->submitExt);
    }
    return subOptSizeLimit(st, ZQV_RLIMIT_RSS, "MEMLIMIT", 0, 0);
}

int optBqN(SubOptState &st) {
    submitJobReq *req = st.req;
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    if (subOptIs(st, "Ne")) {
        st.neGiven = 1;
        if (st.nnGiven || st.nGiven) {
            subOptReport(st, st.nnGiven ? kBqNnAndNeMsg : kBqNAndNeMsg);
            return -1;
        }
        if (subOptGate(st.ext2Mask, ZJQ_SUB6_NOTIFY_EXIT))
            setSubExtBits(&req->submitExt, ZJQ_SUB6_NOTIFY_EXIT, SUB_EXT_BITS_ID);
        req->options &= ~ZJQ_SUB_NOTIFY_END;
        return 0;
    }
    const bool reset = subOptIs(st, "Nn");
    if (reset)
        st.nnGiven = 1;
    else
        st.nGiven = 1;
    if (st.neGiven) {
        subOptReport(st, reset ? kBqNnAndNeMsg : kBqNAndNeMsg);
        return -1;
    }
    setSubExtBits(&req->submitExt, ZJQ_SUB6_NOTIFY_EXIT_RESET, SUB_EXT_BITS_ID);
    int rc = 0;
    if (optBqResetDone(st, kBqResetN, &rc))
        return rc;
    req->options |= ZJQ_SUB_NOTIFY_END;
    return 0;
}

int optBqO(SubOptState &st) {
    if (st.req->options != 0) {
        st.req->options |= ZJQ_SUB_MODIFY_ONCE;
        return 0;
    }
    subOptOFlag = 1;
    // The buffer keeps at most 39 characters of the text.
    std::snprintf(subOptOBuffer, sizeof subOptOBuffer, "%s", st.arg);
    return 0;
}

int optBqP(SubOptState &st) {
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetP, &rc))
        return rc;
    if (strHasAnyChar(st.arg, "'\"")) {
        subOptReport(st, kBqProjectQuotesMsg, st.arg);
        return -1;
    }
    if (!subOptGate(st.mask, ZJQ_SUB_PROJECT_NAME))
        return 0;
    if (std::strlen(st.arg) >= 512) {
        subOptReport(st, kBqProjectTooLongMsg, st.arg);
        return -1;
    }
    st.req->projectName = st.arg;
    st.req->options |= ZJQ_SUB_PROJECT_NAME;
    return 0;
}

int optBqQ(SubOptState &st) {
    optBqCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optBqResetDone(st, kBqResetQ, &rc))
        return rc;
    if (!subOptGate(st.mask3, ZJQ_SUB3_JOB_REQUEUE))
        return 0;
    st.req->options3 |= ZJQ_SUB3_JOB_REQUEUE;
    if (std::strlen(st.arg) >= 512) {
        subOptReport(st, kBqRequeueTooLongMsg, st.arg);
        return -1;
    }
    st.req->requeueEValues = st.arg;
    return 0;
}

const SubOptRow kBqRows[] = {
    {"B", 0, optBqB},  {"Bn", 0, optBqB},  {"C", 0, optBqC},  {"Cn", 0, optBqC},  {"D", 0, optBqD},
    {"Dn", 0, optBqD}, {"Ep", 1, optBqEp}, {"E", 1, optBqE},  {"F", 0, optBqF},   {"Fn", 0, optBqF},
    {"G", 0, optBqG},  {"Gn", 0, optBqG},  {"H", 0, optBqH},  {"Hn", 0, optBqH},  {"I", 1, optBqI},
    {"J", 0, optBqJ},  {"Jn", 0, optBqJ},  {"Jd", 0, optBqJ}, {"Jdn", 0, optBqJ}, {"K", 0, optBqK},
    {"L", 0, optBqL},  {"Ln", 0, optBqL},  {"Lp", 0, optBqL}, {"Lpn", 0, optBqL}, {"M", 0, optBqM},
    {"Mn", 0, optBqM}, {"N", 0, optBqN},   {"Nn", 0, optBqN}, {"Ne", 0, optBqN},  {"O", 0, optBqO},
    {"P", 0, optBqP},  {"Pn", 0, optBqP},  {"Q", 0, optBqQ},  {"Qn", 0, optBqQ},
};

}  // namespace

int subOptGroupBtoQ(SubOptState &st) {
    return subOptDispatch(st, kBqRows);
}
