// Allocation failures in the Parameters keywords with a handling of their
// own: a failed work text or copy ends the read (null with 97), a failure
// inside the SMT list parser only costs the list, and nothing leaks,
// whichever allocation fails.
#include <gtest/gtest.h>

#include <string>

#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

TEST(ParamOwnSweep, FailedWorkTextsEndTheReadAndLeakNothing) {
    ConfText file(
        "Begin Parameters\nDEFAULT_PROJECT = proj\nJOB_ACCEPT_INTERVAL = 5s\n"
        "DB_SELECT_LOAD = 2 r15s ut\nACCT_ARCHIVE_TIME = 7:5\nQHB_QUERY_CPUS = 1,2\n"
        "EXIT_RATE_TYPE = JOBINIT\nVQSHOW_RES_REQ_DISPLAY = full\n"
        "AR_AVAILABLE_STATUS = 'a' \"b\"\nQHX_VALID_SMT = 1 2 4\nEnd Parameters\n",
        "zjq.params");
    const paramsFileConf *result = nullptr;
    bool archiveFailed = false;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            faults::clearErrors();
            result = zjq_readparam(file.conf());
            archiveFailed = archiveFailed || LogCapture::saw("do_Param: malloc(8) failed, ");
        },
        [&](long n, bool injected) {
            if (result == nullptr) {
                EXPECT_TRUE(injected) << "allocation " << n;
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
                return;
            }
            const batchParamRec *rec = result->param;
            EXPECT_STREQ(rec->DEFAULT_PROJECT, "proj") << "allocation " << n;
            EXPECT_EQ(rec->jobAcceptIntervalUnit, 1) << "allocation " << n;
            EXPECT_STREQ(rec->DB_SELECT_LOAD, "r15s ut ") << "allocation " << n;
            EXPECT_STREQ(rec->ACCT_ARCHIVE_TIME, "07:05") << "allocation " << n;
            EXPECT_STREQ(rec->QHB_QUERY_CPUS, "1,2") << "allocation " << n;
            EXPECT_STREQ(rec->EXIT_RATE_TYPE, "JOBINIT ") << "allocation " << n;
            EXPECT_STREQ(rec->VQSHOW_RES_REQ_DISPLAY, "full") << "allocation " << n;
            EXPECT_STREQ(rec->AR_AVAILABLE_STATUS, "a b ") << "allocation " << n;
            if (!injected) {
                ASSERT_EQ(rec->validSmtCount, 3);
                EXPECT_EQ(rec->validSmtList[2], 4);
                EXPECT_EQ(zjqerrno, 0);
            } else if (rec->validSmtList == nullptr) {
                // The list parser ran out of memory: an invalid value.
                EXPECT_EQ(rec->validSmtCount, 0) << "allocation " << n;
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << "allocation " << n;
            }
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(archiveFailed);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
