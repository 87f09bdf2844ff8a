// Test tool for the Parameters keyword handlers: a keyword table filled by
// the test, walked the way the section reader walks it (index order, keywords
// without a value or with the empty value skipped, the first group that does
// not answer "not mine" taking a keyword) over a record whose members start
// at the reader's defaults for the members these handlers read.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "baselib/conf/section.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/zjq_errno.h"

namespace fakes {

class ParamWalk {
  public:
    ParamWalk() : keys_(PK_COUNT + 1) {
        for (int i = 0; i < PK_COUNT; ++i) keys_[i] = {kParamKeyNames[i], nullptr, -1};
        keys_[PK_COUNT] = {nullptr, nullptr, -1};
        section_ = {&rec, keys_.data(), "zjq.params", 120};
        rec.JOB_ACCEPT_INTERVAL = INT_MAX;
        rec.HIST_HOURS = 2147483648.0f;
        rec.JOB_PRIORITY_OVER_TIME = -1;
        rec.JOB_PRIORITY_OVER_TIME2 = -1;
        rec.MAX_JOBID = INT_MAX;
        rec.JOB_SCHEDULING_INTERVAL = INT_MAX;
        rec.MAX_JOB_SCHEDULING_INTERVAL = 45;
        rec.NO_PREEMPT_RUN_TIME = -1;
        rec.NO_PREEMPT_RUN_TIME_PERCENT = -1;
        rec.NO_PREEMPT_FINISH_TIME = -1;
        rec.NO_PREEMPT_FINISH_TIME_PERCENT = -1;
        rec.ZJQ_SYNC_HOST_STAT_HXD = 1;
        rec.GLOBAL_EXIT_RATE = 2147483648.0f;
        rec.SPRUN_MAX_RUNTIME = INT_MAX;
        rec.EXPIRED_TIME = -1;
        rec.FAIRSHARE_ADJUSTMENT_FACTOR = 2147483648.0f;
        rec.FWD_JOB_FACTOR = 2147483648.0f;
        rec.VYQ_VM_MEMSIZE_STEP = 512;
        rec.VYQ_VMJOB_MEM_REQ = 1024;
        rec.ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL = 5;
    }
    ~ParamWalk() {
        for (sectKey &k : keys_) std::free(k.value);
        freeBatchParamRec(&rec);
    }
    ParamWalk(const ParamWalk &) = delete;
    ParamWalk &operator=(const ParamWalk &) = delete;

    // Gives a keyword its value as the section's line did ("" for "-").
    ParamWalk &set(ParamKeyIndex key, const std::string &value) {
        std::free(keys_[key].value);
        keys_[key].value = strdup(value.c_str());
        return *this;
    }
    ParamWalk &set(std::initializer_list<std::pair<ParamKeyIndex, std::string>> settings) {
        for (const auto &setting : settings) set(setting.first, setting.second);
        return *this;
    }

    // Walks the table with zjqerrno cleared first; false when a handler
    // ended the section.
    bool run(ParamStep (*group)(int, char *, ParamSection &)) {
        zjqerrno = 0;
        for (int i = 0; i < PK_COUNT; ++i) {
            char *value = keys_[i].value;
            if (value == nullptr || *value == '\0')
                continue;
            if (group(i, value, section_) == PARAM_STEP_FAIL)
                return false;
        }
        return true;
    }

    ParamSection &section() { return section_; }
    batchParamRec rec{};

  private:
    std::vector<sectKey> keys_;
    ParamSection section_{};
};

// The prefix of the keyword messages of the walk's section.
inline std::string paramLine(const std::string &tail) {
    return "do_Param: File zjq.params in section Parameters ending at line 120: " + tail;
}

}  // namespace fakes
