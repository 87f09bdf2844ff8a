// The -script and -env query of vqshow: the script or the environment of one job.
#include "cmd/vqshow/script_env_path.h"

#include <cstdio>
#include <cstdlib>

#include "baselib/runtime/profiler.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "cmd/vqshow/cmd_help.h"
#include "cmd/vqshow/exit_status.h"
#include "cmd/vqshow/not_found_reports.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/query_requests.h"
#include "cmd/vqshow/run_options.h"

namespace qpath {

int scriptEnvPath(const RunOptions &o, const char *cmdName) {
    const bool script = (o.queryOptions2 & QO2_SCRIPT) != 0;
    const char *opt = script ? "-script" : "-env";
    if (o.numJobArgs == 0) {
        std::fprintf(stderr, "%s: You must specify a job ID when the %s option is specified.\n",
                     cmdName, opt);
        usageExit(cmdName);
    }
    if (o.numJobArgs > 1) {
        std::fprintf(stderr, "%s: You can only specify a single job ID with the %s option.\n",
                     cmdName, opt);
        usageExit(cmdName);
    }
    jobQueryCond sel = makeSelection(o);
    // The library asks for the script or the environment by its own bits of
    // the second option word, which differ from the command's.
    sel.options2 =
        (sel.options2 & ~(QO2_ENV | QO2_SCRIPT)) | (script ? JOB_SCRIPT_OPT2 : JOB_ENV_OPT2);
    zjqerrno = 0;
    static std::uint32_t site;
    jobScriptEnvReply *reply =
        timedCall(0, &site, "zjq_jobscriptenv", [&] { return zjq_jobscriptenv(&sel); });
    auto release = [&] {
        if (reply != nullptr) {
            freeJobScriptEnvReply(reply);
            std::free(reply);
        }
    };
    if (zjqerrno == ZJQE_NO_JOB || reply == nullptr) {
        if (zjqerrno == 0)
            zjqerrno = ZJQE_NO_MEM;
        reportEvery(o, o.queryOptions, o.queryOptions2);
        release();
        finish(EXIT_FAIL);
    }
    if (zjqerrno != 0) {
        const char *what = script ? "script" : "environment";
        if (zjqerrno == 11)  // output not ready yet
            std::fprintf(stderr, "The job %s is currently not ready to be read.\n", what);
        else if (zjqerrno == ZJQE_PROTOCOL)
            std::fprintf(stderr,
                         "The master host is using an old version of ZQV that does not support "
                         "the requested fields: %s.\n",
                         opt);
        else
            zjq_printerr(nullptr);
        release();
        finish(EXIT_FAIL);
    }
    if (script) {
        if (reply->script != nullptr)
            outPrintf("%s\n", reply->script);
    } else {
        for (int i = 0; i < reply->numLines; ++i) {
            if (reply->lines != nullptr && reply->lines[i] != nullptr)
                outPrintf("%s\n", reply->lines[i]);
        }
    }
    release();
    return 0;
}

}  // namespace qpath
