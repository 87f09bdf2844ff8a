// The job-switch check.
#include "batchlib/submit/xreroute_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/env_vars.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/submit/xvet_modify.h"
#include "batchlib/transport/batch_params.h"

namespace {

constexpr unsigned kXrJobTextId = 1003;
constexpr std::size_t kXrJobTextSize = 512;

char *gXrAdditional = nullptr;

// Frees what the lines of the modification file put into the minimal
// request; the caller's queue and the command wrapper's storage stay.
void xrFreeMinimal(submitJobReq *mini, const char *callerQueue) {
    for (const xvetParamEnt *row = xvetParamTable; row->name != nullptr; ++row) {
        const bool text = row->kind == 2 || row->kind == 6 || row->kind == 10 ||
                          (row->kind == 18 && row->bit != ZJQ_QLK_SUB_CLUSTERS);
        if (!text || row->target == static_cast<std::int32_t>(offsetof(submitJobReq, command)))
            continue;
        char **member = reinterpret_cast<char **>(reinterpret_cast<char *>(mini) + row->target);
        if (*member != callerQueue)
            std::free(*member);
        *member = nullptr;
    }
    for (int i = 0; mini->askedClusters != nullptr && i < mini->numAskedClusters; ++i)
        std::free(mini->askedClusters[i]);
    std::free(mini->askedClusters);
    for (int i = 0; mini->xf != nullptr && i < mini->nxf; ++i) {
        std::free(mini->xf[i].subFn);
        std::free(mini->xf[i].execFn);
    }
    std::free(mini->xf);
    std::free(mini->extsched);
    freeIdValueList(&mini->submitExt);
    std::free(mini);
}

}  // namespace

const char *xrerouteAdditionalText() {
    return gXrAdditional;
}

void resetXrerouteArgs() {
    std::free(gXrAdditional);
    gXrAdditional = nullptr;
}

int xrerouteProgramExists() {
    for (const char *name : {"xreroute.exe", "xreroute.bat", "xreroute.cmd"})
        if (xvetServerFileExists(name))
            return 1;
    return 0;
}

char *rangeJobIdToStr(const jobSwitchReq *req) {
    if (req == nullptr)
        return nullptr;
    std::string text = std::to_string(req->jobId == -1 ? -1 : jobIdNumber(req->jobId));
    const indexRangeList *r = req->ranges;
    if (r != nullptr && r->indexRangeCnt > 0) {
        text += "[";
        for (int i = 0; i < r->indexRangeCnt; ++i) {
            if (i > 0)
                text += ", ";
            text += std::to_string(r->indexRangeStart[i]);
            if (r->indexRangeStart[i] != r->indexRangeEnd[i])
                text += "-" + std::to_string(r->indexRangeEnd[i]) + ":" +
                        std::to_string(r->indexRangeStep[i]);
        }
        text += "]";
    }
    char *out = static_cast<char *>(std::calloc(text.size() + 1, 1));
    if (out == nullptr) {
        std::perror("calloc");
        return nullptr;
    }
    std::memcpy(out, text.c_str(), text.size());
    return out;
}

int setXrerouteArgs(const char *text, char **errMsg) {
    static const char *const kMessages[] = {
        nullptr,
        "%s: Parentheses specifying xreroute arguments do not match",
        "%s: Incorrect use of xreroute argument parentheses",
        "%s: The number of xreroute arguments exceeds %d",
        "%s: xreroute argument exceeds %d characters",
    };
    const int rc = parseXvetNameAndArgs(text, nullptr);
    if (rc >= 1 && rc <= 4) {
        const int bound = rc == 3 ? XVET_MAX_ARGS : XVET_MAX_ARG_LEN;
        const char *arg = text != nullptr ? text : "";
        const int n = std::snprintf(nullptr, 0, kMessages[rc], arg, bound);
        std::string msg(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
        std::snprintf(msg.data(), msg.size() + 1, kMessages[rc], arg, bound);
        if (errMsg != nullptr)
            *errMsg = strdup(msg.c_str());
        else
            std::fputs(msg.c_str(), stderr);
        return -1;
    }
    if (rc != 0)
        return -1;
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr)
        return -1;
    std::free(gXrAdditional);
    gXrAdditional = copy;
    putEnvVar("ZJQ_SWITCH_ADDITIONAL", gXrAdditional);
    return 0;
}

int runXrerouteCheck(const jobSwitchReq *req, char **queue) {
    const char *methods = batchParams[BT_ZJQ_XREROUTE_METHOD].value;
    if (!xrerouteProgramExists() && gXrAdditional == nullptr &&
        (methods == nullptr || methods[0] == '\0'))
        return 1;
    char jobText[kXrJobTextSize];
    if (req->ranges != nullptr) {
        char *ranged = rangeJobIdToStr(req);
        std::snprintf(jobText, sizeof jobText, "%s", ranged != nullptr ? ranged : "");
        std::free(ranged);
    } else {
        std::snprintf(jobText, sizeof jobText, "%s", jobIdToStr(req->jobId));
    }
    auto *mini = static_cast<submitJobReq *>(std::calloc(1, sizeof(submitJobReq)));
    if (mini == nullptr) {
        std::fputs("Unable to allocate memory for jobSubReq", stderr);
        return -1;
    }
    addIdValuePair(&mini->submitExt, kXrJobTextId, jobText);
    if (findIdValue(mini->submitExt, kXrJobTextId) == nullptr) {
        std::fputs("Unable to allocate memory for jobSubReq->submitExt", stderr);
        std::free(mini);
        return -1;
    }
    mini->queue = req->queue;
    const std::string path = xvetDeltaFilePath(0);
    putEnvVar("ZJQ_SWITCH_MODIFY_FILE", path.c_str());
    putEnvVar("ZJQ_SUB_MODIFY_FILE", path.c_str());
    putEnvVar("ZJQ_SWITCH", "Y");
    eData out{0, nullptr};
    if (runBatchXvet(&out, mini, 2) < 0) {
        std::free(out.text);
        xrFreeMinimal(mini, req->queue);
        return -1;
    }
    xvetModifyJobOption(mini, XVET_MODIFY_SWITCH);
    *queue = mini->queue != nullptr ? strdup(mini->queue) : nullptr;
    xrFreeMinimal(mini, req->queue);
    std::free(out.text);
    return 0;
}
