// Reads the input as Parameters keywords with a handling of their own and
// their values, walked as the section reader walks them.  First byte: the
// switches (bit 0 and 1 the extra-large cluster modes, bits 2 to 4 the
// memory round-up, default-memory and file-name hooks, bit 5 the current user
// as the primary administrator, bits 6 and 7 the members TRACK_ELIGIBLE_PENDINFO
// and ENABLE_HIST_RUN_TIME); second byte: what the memory hooks answer (as a
// signed number).  Then pairs of a keyword choice byte and a value ended by a
// NUL byte.  The SMT list parser also reads each value.  Every line is
// formatted and logged to a sink that drops it, and the record is released,
// so a leak on any path is a LeakSanitizer report.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/param_own_values.h"
#include "batchlib/conf/param_vm_memory.h"
#include "batchlib/conf/path_checks.h"
#include "batchlib/records/process_switches.h"
#include "fuzz/fuzz_input.h"
#include "tests/fakes/param_walk.h"
#include "winlib/identity.h"

namespace {

const ParamKeyIndex kOwnKeys[] = {
    PK_DEFAULT_PROJECT,
    PK_JOB_ACCEPT_INTERVAL,
    PK_HIST_HOURS,
    PK_PREEMPT_FOR,
    PK_DB_SELECT_LOAD,
    PK_JOB_SPOOL_DIR,
    PK_JOB_PRIORITY_OVER_TIME,
    PK_JOB_ATTA_DIR,
    PK_SLOT_RESOURCE_RESERVE,
    PK_MAX_JOBID,
    PK_RESOURCE_RESERVE_PER_SLOT,
    PK_JOB_SCHEDULING_INTERVAL,
    PK_NO_PREEMPT_RUN_TIME,
    PK_NO_PREEMPT_FINISH_TIME,
    PK_ACCT_ARCHIVE_TIME,
    PK_JOB_PRIORITY_MAPPING,
    PK_QHB_QUERY_CPUS,
    PK_EVENT_STREAM_FILE,
    PK_MAX_EVENT_STREAM_SIZE,
    PK_ZJQ_SYNC_HOST_STAT_HXD,
    PK_ENABLE_DEFAULT_ZAN_SLA,
    PK_ZJQ_CLEAN_PDONE_TIMEOUT,
    PK_QHB_USE_ZAN_MXJ,
    PK_GLOBAL_EXIT_RATE,
    PK_EXIT_RATE_TYPE,
    PK_DEFAULT_JOBGROUP,
    PK_SPRUN_MAX_RUNTIME,
    PK_SPRUN_ACCT_DIR,
    PK_EXPIRED_TIME,
    PK_ENABLE_HOST_INTERSECTION,
    PK_FAIRSHARE_ADJUSTMENT_FACTOR,
    PK_QLK_PLUGIN_SCHEDULE_ENHANCE,
    PK_VQSHOW_RES_REQ_DISPLAY,
    PK_VYQ_VM_MEMSIZE_STEP,
    PK_VYQ_VMJOB_MEM_REQ,
    PK_SECURE_JOB_INFO_LEVEL,
    PK_ENABLE_JOB_INFO_BY_ADMIN_ROLE,
    PK_RESOURCE_RESERVE_PER_TASK,
    PK_ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL,
    PK_ESTIMATOR_CPUS,
    PK_FWD_JOB_FACTOR,
    PK_AR_AVAILABLE_STATUS,
    PK_QHX_VALID_SMT,
};
constexpr int kOwnKeyCount = sizeof kOwnKeys / sizeof kOwnKeys[0];

void dropLine(int, const char *) {}

int hookAnswer = 0;
int fuzzMemHook(const char *, int *member) {
    *member = 1024;
    return hookAnswer;
}
const char *fuzzConfName() {
    return "dc.xml";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    logMask = 0xffffffffu;
    logState = 0;
    mainLogPath[0] = '\0';
    setSysLogSink(dropLine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t switches = in.take();
    hookAnswer = static_cast<std::int8_t>(in.take());
    setLargeClusterMode(switches & 1);
    setLargeClusterMode2(switches >> 1 & 1);
    setVmMemsizeRoundupHook(switches & 4 ? fuzzMemHook : nullptr);
    setVmDefaultMemsizeHook(switches & 8 ? fuzzMemHook : nullptr);
    setVyqConfNameHook(switches & 16 ? fuzzConfName : nullptr);
    int uid = nt::getuid();
    uidListRec admins{1, &uid};
    setParamUidList(switches & 32 ? &admins : nullptr);
    {
        fakes::ParamWalk walk;
        walk.rec.TRACK_ELIGIBLE_PENDINFO = switches >> 6 & 1;
        walk.rec.ENABLE_HIST_RUN_TIME = switches >> 7 & 1;
        const std::string rest = in.text();
        std::size_t at = 0;
        while (at < rest.size()) {
            const ParamKeyIndex key = kOwnKeys[static_cast<std::uint8_t>(rest[at]) % kOwnKeyCount];
            std::size_t end = rest.find('\0', at + 1);
            if (end == std::string::npos)
                end = rest.size();
            const std::string value = rest.substr(at + 1, end - at - 1);
            walk.set(key, value);
            int count = 0;
            int *values = nullptr;
            if (checkQhxValidSmt(value.c_str(), &count, &values) >= 0)
                std::free(values);
            at = end + 1;
        }
        walk.run(doParamOwnHandling);
    }
    setParamUidList(nullptr);
    setLargeClusterMode(0);
    setLargeClusterMode2(0);
    return 0;
}
