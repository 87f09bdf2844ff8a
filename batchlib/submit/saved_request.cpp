#include "batchlib/submit/saved_request.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/env_option.h"
#include "batchlib/submit/res_req_merge.h"
#include "batchlib/submit/submit_driver.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/submit_retry.h"
#include "batchlib/submit/xvet_env.h"
#include "batchlib/transport/batch_params.h"
#include "winlib/console.h"
#include "winlib/posix.h"

namespace {

void clearCopiedMembers(submitJobReq *req) {
    for (const submitReqText &text : kSubmitReqTexts) req->*text.member = nullptr;
    req->askedHosts = nullptr;
    req->askedClusters = nullptr;
    req->xf = nullptr;
    req->submitExt = nullptr;
}

// A copy of n entries of a text array (null entries stay null); false when
// memory runs out (what was made is in *out, for the release).
bool copySavedTextArray(char **from, int n, char ***out) {
    *out = static_cast<char **>(std::calloc(static_cast<std::size_t>(n), sizeof(char *)));
    if (*out == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        if (from[i] != nullptr && ((*out)[i] = putstr_(from[i])) == nullptr)
            return false;
    return true;
}

void freeSavedTextArray(char ***array, int n) {
    if (*array == nullptr)
        return;
    for (int i = 0; i < n; ++i) std::free((*array)[i]);
    std::free(*array);
    *array = nullptr;
}

bool copySavedMembers(submitJobReq *req, const submitJobReq *saved) {
    for (const submitReqText &text : kSubmitReqTexts)
        if (saved->*text.member != nullptr &&
            (req->*text.member = putstr_(saved->*text.member)) == nullptr)
            return false;
    if (saved->askedHosts != nullptr && saved->numAskedHosts > 0 &&
        !copySavedTextArray(saved->askedHosts, saved->numAskedHosts, &req->askedHosts))
        return false;
    if (saved->askedClusters != nullptr && saved->numAskedClusters > 0 &&
        !copySavedTextArray(saved->askedClusters, saved->numAskedClusters, &req->askedClusters))
        return false;
    if (saved->xf != nullptr && saved->nxf > 0) {
        req->xf = static_cast<xfRequest *>(
            std::calloc(static_cast<std::size_t>(saved->nxf), sizeof(xfRequest)));
        if (req->xf == nullptr)
            return false;
        for (int i = 0; i < saved->nxf; ++i) {
            req->xf[i].options = saved->xf[i].options;
            if (saved->xf[i].subFn != nullptr &&
                (req->xf[i].subFn = putstr_(saved->xf[i].subFn)) == nullptr)
                return false;
            if (saved->xf[i].execFn != nullptr &&
                (req->xf[i].execFn = putstr_(saved->xf[i].execFn)) == nullptr)
                return false;
        }
    }
    if (saved->submitExt != nullptr &&
        (req->submitExt = copyIdValueList(saved->submitExt)) == nullptr)
        return false;
    return true;
}

// Step 4: the select section of the requirement must hold no comma.  0, or
// the split's result or -1 with zjqerrno 95.
int rejectSelectComma(const submitJobReq *req) {
    char *sections[RES_REQ_NSECTIONS] = {};
    int counts[RES_REQ_NSECTIONS] = {};
    const int rc = splitReqSections(req->resReq, sections, counts);
    if (rc != 0) {
        zjqerrno = ZJQE_BAD_RESREQ;
        return rc;
    }
    if (sections[RES_REQ_SELECT] != nullptr && mbStrChr(sections[RES_REQ_SELECT], ',') != nullptr) {
        zjqerrno = ZJQE_BAD_RESREQ;
        return -1;
    }
    return 0;
}

// Step 5: the user's supplementary groups under id 1044.  0, or -1 after
// the memory message.
int transferUserGroups(submitJobReq *req) {
    const int n = nt::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> ids;
        std::string text;
        try {
            ids.resize(static_cast<std::size_t>(n));
            text.reserve(static_cast<std::size_t>(n) * 33);
        } catch (...) {
            std::fputs("Unable to allocate memory for commands", stderr);
            return -1;
        }
        const int got = nt::getgroups(n, ids.data());
        for (int i = 0; i < got; ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(ids[i]));
            text += (i > 0 ? " " : "");
            text += number;
        }
        if (got > 0)
            addIdValuePair(&req->submitExt, SUB_EXT_USER_GROUPS, text.c_str());
    }
    req->options4 |= ZQV_SUB4_UGROUP_TRANSFER;
    return 0;
}

bool batchParamYes(int row) {
    const char *v = batchParams[row].value;
    return v != nullptr && strcasecmp(v, "y") == 0;
}

}  // namespace

int saveAndChangeJobSubReq(submitJobReq *req, submitJobReq *saved) {
    if (req == nullptr || saved == nullptr)
        return -1;
    *saved = *req;
    clearCopiedMembers(req);
    if (!copySavedMembers(req, saved)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "saveAndChangeJobSubReq", "malloc");
        releaseReqCopies(req);
        *req = *saved;
        return -1;
    }
    return 0;
}

void releaseReqCopies(submitJobReq *req) {
    if (req == nullptr)
        return;
    for (const submitReqText &text : kSubmitReqTexts) {
        std::free(req->*text.member);
        req->*text.member = nullptr;
    }
    freeSavedTextArray(&req->askedHosts, req->numAskedHosts);
    freeSavedTextArray(&req->askedClusters, req->numAskedClusters);
    if (req->xf != nullptr) {
        for (int i = 0; i < req->nxf; ++i) {
            std::free(req->xf[i].subFn);
            std::free(req->xf[i].execFn);
        }
        std::free(req->xf);
        req->xf = nullptr;
    }
    freeIdValueList(&req->submitExt);
}

void putBackSavedReq(submitJobReq *req, submitJobReq *saved) {
    if (req == nullptr || saved == nullptr)
        return;
    releaseReqCopies(req);
    *req = *saved;
}

std::int64_t zjq_submitSavedReq(submitJobReq *req, submitJobReply *reply) {
    addIdValuePair(&req->submitExt, SUB_EXT_SAVED_REQ, "Y");
    submitJobReq saved{};
    const bool copied = saveAndChangeJobSubReq(req, &saved) == 0;
    const int flags = copied ? ZJQ_SUBMIT_COPY : 0;
    auto restore = [&] {
        if (copied)
            putBackSavedReq(req, &saved);
    };
    const bool plain = (req->options & (ZJQ_SUB_RESTART | ZJQ_SUB_MODIFY)) == 0;
    hTab snapshot{};
    bool haveSnapshot = false;
    hTab *previous = nullptr;
    auto releaseSnapshot = [&] {
        if (haveSnapshot) {
            setEnvSnapshot(previous);
            h_releaseTab_(&snapshot);
            haveSnapshot = false;
        }
    };
    if (plain) {
        if (saveProcessEnvVars(&snapshot) < 0) {
            restore();
            return -1;
        }
        haveSnapshot = true;
        previous = setEnvSnapshot(&snapshot);
    }
    if (req->resReq != nullptr && batchParamYes(BT_ZJQ_VQPOST_REJECT_COMMA)) {
        if (const int rc = rejectSelectComma(req); rc != 0) {
            releaseSnapshot();
            restore();
            return rc;
        }
    }
    if (plain && batchParamYes(BT_ZQV_UGROUP_TRANSFER) && transferUserGroups(req) < 0) {
        releaseSnapshot();
        restore();
        return -1;
    }
    const std::int64_t result = zjq_submit_withretry(req, reply, flags);
    releaseSnapshot();
    restore();
    return result;
}

char *setSubAdditional(const char *text) {
    std::free(subAdditionalMethods);
    subAdditionalMethods = text != nullptr ? strdup(text) : nullptr;
    return subAdditionalMethods;
}

void setSubAdditionalExt(submitJobReq *req, const char *text) {
    if (req != nullptr)
        addIdValuePair(&req->submitExt, SUB_EXT_ADDITIONAL, text);
}

win::BOOL ignoreConsoleBreak(win::DWORD event) {
    return event == win::CTRL_C_EVENT || event == win::CTRL_BREAK_EVENT ? TRUE : FALSE;
}
