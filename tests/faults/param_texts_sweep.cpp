// Allocation failures while the text and list keywords of the Parameters
// section are read: the read either ends as a failure (null with 97) or
// returns a record, and nothing leaks, whichever allocation fails.
#include <gtest/gtest.h>

#include <string>

#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/param_texts_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

TEST(ParamTextsSweep, EveryFailureEndsCleanly) {
    ConfText file(
        "Begin Parameters\n"
        "ENABLE_EVENT_STREAM = y\n"
        "PREEMPT_JOBTYPE = EXCLUSIVE foo\n"
        "COMPUTE_UNIT_TYPES = enclosure rack!\n"
        "PREEXEC_EXCLUDE_EXIT_VALUES = 3 7\n"
        "ALLOW_EVENT_TYPE = JOB_NEW JOB_NEW\n"
        "GROUP_PEND_JOBS_BY = user\n"
        "REMOVE_HUNG_JOBS_FOR = runlimit:host_unavail,wait_time=5\n"
        "QKW_RES_RATIO = 1.5 2/clusterA 3/clusterA\n"
        "DEFAULT_JOB_OUTDIR = \"/out\"\n"
        "DEFAULT_RESREQ_ORDER = r1m:pg\n"
        "POWER_SUSPEND_CMD = \"/bin/suspend\"\n"
        "POWER_RESUME_CMD = /bin/resume\n"
        "PERFORMANCE_THRESHOLD_FILE = /no/such/file\n"
        "ESTIMATED_RUNTIME = 1:30/hostA\n"
        "ATTR_TTL = 2\n"
        "ATTR_CREATE_USERS = u1 u2\n"
        "ROUNDUP_DIGITS = mem[2]\n"
        "RESCHED_UPON_QHX_SETUP_ERROR = 1-10 ~5\n"
        "End Parameters\n",
        "zjq.params");
    const paramsFileConf *result = nullptr;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            faults::clearErrors();
            result = zjq_readparam(file.conf());
        },
        [&](long n, bool injected) {
            if (!injected) {
                ASSERT_NE(result, nullptr);
                EXPECT_STREQ(result->param->ROUNDUP_DIGITS, "MEM[2] ");
                EXPECT_STREQ(result->param->RESCHED_UPON_QHX_SETUP_ERROR, "1-10 ~5 ");
                EXPECT_STREQ(result->param->HOSTSPEC_ESTIMATED_RUNTIME, "hostA");
                EXPECT_STREQ(defaultResReqOrder, "r1m:pg");
            } else if (result == nullptr) {
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
            }
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
