// The parameters file reader: zjq_readparam over a file whose Parameters
// section sets every one of its 295 keywords, read again and again.  Beside
// it, the floor: the same file's lines pulled through getNextLineConf alone.
// Prints the median time per read and per keyword over five runs, the ratio
// to the floor, how many messages one read logs (values that a keyword's
// check refuses), and the resident size before and after the reads, which
// must stay flat: every read releases the record of the one before.
//
// Usage: bench_param_read [READS]   (default: 10000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "baselib/conf/conf_cond.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/param_section.h"
#include "bench/bench_timing.h"
#include "bench/process_memory.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

namespace {

// Values for the keywords that do not take a plain number.
const std::map<std::string, std::string> kValues = {
    {"ZJQ_MANAGER", "admin"},
    {"DEFAULT_QUEUE", "normal night"},
    {"DEFAULT_HOST_SPEC", "hostA"},
    {"DEFAULT_PROJECT", "default"},
    {"HIST_HOURS", "0"},
    {"RUN_TIME_FACTOR", "0.7"},
    {"PREEMPTION_WAIT_TIME", "600"},
    {"WAIT_TIME_FACTOR", "0.5"},
    {"RUN_JOB_FACTOR", "3"},
    {"CPU_TIME_FACTOR", "0.7"},
    {"PREEMPT_FOR", "GROUP_MAX"},
    {"DISABLE_UACCT_MAP", "y"},
    {"ENFORCE_FAIRSHARE_PROJ", "n"},
    {"DB_SELECT_LOAD", "r15s"},
    {"CHECK_PROJECT_UGRPMEMBERSHIP", "y"},
    {"JOB_SPOOL_DIR", "/tmp/spool"},
    {"JOB_PRIORITY_OVER_TIME", "1/10"},
    {"JOB_ATTA_DIR", "/tmp"},
    {"SCHE_RAW_LOAD", "y"},
    {"SYSTEM_MAPPING_ACCOUNT", "guest"},
    {"SLOT_RESOURCE_RESERVE", "y"},
    {"COMMITTED_RUN_TIME_FACTOR", "0.3"},
    {"ENABLE_HIST_RUN_TIME", "y"},
    {"PREEMPTABLE_RESOURCES", "mem swp"},
    {"ENABLE_USER_RESUME", "y"},
    {"ACCT_ARCHIVE_TIME", "02:30"},
    {"ABS_RUNLIMIT", "y"},
    {"CONDENSE_PENDING_REASONS", "all"},
    {"PARALLEL_SCHED_BY_SLOT", "y"},
    {"JOB_POSITION_CONTROL_BY_ADMIN", "y"},
    {"USE_SYMBOLIC_JOB_PRIORITY", "n"},
    {"JOB_PRIORITY_MAPPING_ROUNDING", "y"},
    {"JOB_PRIORITY_MAPPING", "low:10 high:100"},
    {"QHB_QUERY_CPUS", "1 2"},
    {"DEFAULT_APPLICATION", "app1"},
    {"ENABLE_EVENT_STREAM", "y"},
    {"EVENT_STREAM_FILE", "/tmp/stream"},
    {"ZJQ_SYNC_HOST_STAT_HXD", "y"},
    {"ENABLE_DEFAULT_ZAN_SLA", "sla1"},
    {"QHB_USE_ZAN_MXJ", "y"},
    {"QHB_ZAN_RECLAIM_BY_QUEUE", "y"},
    {"GLOBAL_EXIT_RATE", "5"},
    {"ENABLE_EXIT_RATE_PER_SLOT", "y"},
    {"EXIT_RATE_TYPE", "JOBEXIT"},
    {"SCHED_METRIC_ENABLE", "y"},
    {"DEFAULT_JOBGROUP", "/group"},
    {"SPRUN_ACCT_DIR", "/tmp"},
    {"SLOT_RESERVE_JLU_QLIMIT", "y"},
    {"USE_SUSP_SLOTS", "y"},
    {"PRIVILEGED_USER_FORCE_VQTERM", "y"},
    {"ENABLE_HOST_INTERSECTION", "y"},
    {"ENFORCE_ONE_UG_LIMITS", "y"},
    {"LOG_RUNTIME_EST_EXCEEDED", "y"},
    {"COMPUTE_UNIT_TYPES", "enclosure rack cabinet"},
    {"FAIRSHARE_ADJUSTMENT_FACTOR", "0.5"},
    {"QLK_PLUGIN_SCHEDULE_ENHANCE", "RESOURCE_ONLY"},
    {"PREEXEC_EXCLUDE_EXIT_VALUES", "1 2 3"},
    {"RUN_TIME_DECAY", "y"},
    {"STRICT_UG_CONTROL", "y"},
    {"DEFAULT_USER_GROUP", "ugroup"},
    {"ENFORCE_UG_TREE", "y"},
    {"PREEXEC_EXCLUDE_HOST_EXIT_VALUES", "4 5"},
    {"ALLOW_EVENT_TYPE", "JOB_NEW JOB_START"},
    {"GROUP_PEND_JOBS_BY", "user"},
    {"PENDING_REASONS_EXCLUDE", "1 2"},
    {"PENDING_TIME_RANKING", "short[1,10] long[11,]"},
    {"PENDING_REASONS_TMP_DIR", "/tmp"},
    {"REMOVE_HUNG_JOBS_FOR", "runlimit"},
    {"QKW_RES_RATIO", "1.5"},
    {"FWD_PEND_JOB_FACTOR", "0.2"},
    {"VQSHOW_RES_REQ_DISPLAY", "brief"},
    {"ENABLE_DIAGNOSE", "query"},
    {"DIAGNOSE_LOGDIR", "/tmp"},
    {"QLK_RESOURCE_MATCHING_CRITERIA", "r15s"},
    {"DEFAULT_JOB_CWD", "/tmp/cwd"},
    {"VYQ_PERMIT_ALTERNATIVE_RESREQ", "y"},
    {"DEFAULT_JOB_OUTDIR", "/tmp/out"},
    {"RESIZABLE_JOBS", "y"},
    {"DEFAULT_RESREQ_ORDER", "r1m:pg"},
    {"POWER_SUSPEND_CMD", "/bin/suspend"},
    {"POWER_RESUME_CMD", "/bin/resume"},
    {"POWER_RESET_CMD", "/bin/reset"},
    {"ENABLE_JOB_INFO_BY_ADMIN_ROLE", "cluster"},
    {"PERFORMANCE_THRESHOLD_FILE", "/etc/passwd"},
    {"IGNORE_HOSTNAME_CHECK", "y"},
    {"RESOURCE_RESERVE_PER_TASK", "y"},
    {"VYQ_HOST_DEFRAG_ACCT_DISABLE", "y"},
    {"CU_INTERACTION_WITH_HOST_PREF", "y"},
    {"ADAPTIVE_CHUNKING", "y"},
    {"TRACK_ELIGIBLE_PENDINFO", "y"},
    {"ESTIMATOR_CPUS", "1 2"},
    {"RELAX_JOB_DISPATCH_ORDER", "y"},
    {"QLK_SORT_BY_SUBMIT_TIME", "y"},
    {"JOB_ARRAY_EVENTS_COMBINE", "y"},
    {"VQLIVE_DUPLICATE_UNIX_UG", "y"},
    {"FWD_JOB_FACTOR", "0.4"},
    {"ENFORCE_SECURE_PATH", "y"},
    {"AR_RUNLIMIT_CHECK", "y"},
    {"AR_AVAILABLE_STATUS", "ok"},
    {"AR_ACCESS_CHECK", "y"},
    {"GPU_RUN_TIME_FACTOR", "0.1"},
    {"ENABLE_GPU_HIST_RUN_TIME", "y"},
    {"QHX_VALID_SMT", "1 2 4"},
    {"GPU_REQ_MERGE", "y"},
    {"SHARE_HOSTS_FOR_COMPOUND_RESREQ", "y"},
    {"RSV_PREFER_GPU_HOSTS", "y"},
    {"ATTR_CREATE_USERS", "user1 user2"},
    {"ROUNDUP_DIGITS", "2"},
    {"RESCHED_UPON_QHX_SETUP_ERROR", "1"},
    {"MAX_JOBID", "9999999"},
    {"DB_LOAD_INTVAL", "900"},
    {"SCHED_METRIC_SAMPLE_PERIOD", "60"},
    {"NEWJOB_REFRESH", "y"},
    {"JOB_INCLUDE_POSTPROC", "y"},
    {"JOB_GROUP_CLEAN", "y"},
    {"SIM_CPU_FACTOR", "y"},
    {"EXTEND_JOB_EXCEPTION_NOTIFY", "y"},
    {"INCLUDE_DETAIL_REASONS", "y"},
    {"SCHED_PER_JOB_SORT", "y"},
    {"VQMOVE_MODIFY_RUSAGE", "y"},
    {"ZAN_SLOTBASED_VELOCITY_SLA", "y"},
    {"RELEASE_MEM_FOR_SUSP_JOBS", "y"},
    {"STRIPING_WITH_MINIMUM_NETWORK", "y"},
    {"JOB_DISTRIBUTE_ON_HOST", "any"},
    {"SECURE_JOB_INFO_LEVEL", "2"},
    {"MAX_JOB_PREEMPT_RESET", "y"},
    {"LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL", "y"},
    {"DISABLE_STREAM_METRIC_LOG", "y"},
    {"PERSIST_LIVE_CONFIG", "y"},
    {"DOCKER_IMAGE_AFFINITY", "y"},
    {"SIMPLIFIED_GUARANTEE", "y"},
    {"SAME_JOB_AFFINITY", "y"},
    {"GLOBAL_LIMITS", "y"},
    {"DEFAULT_RC_ACCOUNT_PER_PROJECT", "y"},
    {"ENABLE_RC_ACCOUNT_REQUEST_BY_USER", "y"},
};

std::string fileText() {
    std::string text = "Begin Parameters\n";
    for (int i = 0; i < PK_COUNT; ++i) {
        const auto v = kValues.find(kParamKeyNames[i]);
        text +=
            std::string(kParamKeyNames[i]) + " = " + (v != kValues.end() ? v->second : "10") + "\n";
    }
    return text + "End Parameters\n";
}

}  // namespace

int main(int argc, char **argv) {
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    ConfText file(fileText(), "zjq.params");
    if (file.conf() == nullptr) {
        std::fprintf(stderr, "bench_param_read: cannot read the file\n");
        return 1;
    }
    // The messages go to a capture that is emptied after every read.
    LogCapture capture;
    if (zjq_readparam(file.conf()) == nullptr) {
        std::fprintf(stderr, "bench_param_read: the file did not read\n");
        return 1;
    }
    const std::size_t messages = LogCapture::lines().size();
    for (const auto &line : LogCapture::lines())
        std::fprintf(stderr, "  %s\n", line.second.c_str());
    for (int i = 0; i < 100; ++i) {
        zjq_readparam(file.conf());
        LogCapture::lines().clear();
    }
    const long rssBefore = selfRssKb();
    std::vector<double> reader, floor;
    for (int run = 0; run < 5; ++run) {
        floor.push_back(bench::seconds([&] {
            for (int i = 0; i < reads; ++i) {
                file.conf()->confhandle->curNode = file.conf()->confhandle->rootNode;
                file.conf()->confhandle->lineCount = 0;
                int lineNum = 0;
                while (getNextLineConf(file.conf(), &lineNum, 1) != nullptr) {
                }
            }
        }));
        reader.push_back(bench::seconds([&] {
            for (int i = 0; i < reads; ++i) {
                zjq_readparam(file.conf());
                LogCapture::lines().clear();
            }
        }));
    }
    const long rssAfter = selfRssKb();
    const double perRead = bench::median(reader) * 1e6 / reads;
    const double floorRead = bench::median(floor) * 1e6 / reads;
    std::printf("reads %d, keywords %d, messages per read %zu\n", reads, PK_COUNT, messages);
    std::printf("%16s %16s %14s %8s\n", "reader us/read", "ns/keyword", "floor us/read", "ratio");
    std::printf("%16.1f %16.0f %14.1f %8.2f\n", perRead,
                perRead * 1e3 / static_cast<double>(PK_COUNT), floorRead, perRead / floorRead);
    std::printf("resident kB before %ld, after %d reads %ld\n", rssBefore, 5 * reads, rssAfter);
    return 0;
}
