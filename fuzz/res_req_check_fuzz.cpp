// Checks resource requirement texts as the submission client does before
// its check programs run: first byte bit 0 sets the request's check bit
// (split only), bit 1 also runs the compound and alternative checks
// directly on a writable copy.  The caller's text must come back unchanged
// and the maxima must stay within [0, 2^31).
#include <cstdlib>
#include <string>

#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/compound_res_req.h"
#include "batchlib/submit/res_req_check.h"
#include "fuzz/fuzz_input.h"

namespace {

void resReqFuzzCheckMax(const float *maxVal) {
    for (int i = 0; i < 2; ++i) {
        if (!(maxVal[i] >= 0.0f && maxVal[i] < 2147483648.0f))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.take();
    const std::string text = in.text().c_str();
    submitJobReq req{};
    req.options3 = (mode & 1) != 0 ? ZJQ_SUB3_CHK_RESREQ : 0;
    float maxVal[2] = {0, 0};
    const std::string before = text;
    getMaxValFromRusage_r(text.c_str(), &req, maxVal);
    if (text != before)
        std::abort();
    resReqFuzzCheckMax(maxVal);
    if ((mode & 2) != 0) {
        std::string work = text;
        float more[2] = {0, 0};
        checkCompoundResReq_r(work.data(), more, 0x67);
        if (work != text)
            std::abort();
        checkAlternativeResReq_r(work.data(), more, 0x67);
        if (work != text)
            std::abort();
        resReqFuzzCheckMax(more);
    }
    return 0;
}
