// Reads the input as the GPU texts a job record and the event log carry: the
// compact allocation text (whole and for one host), the allocation message
// read into its five strings and from them into an allocation, the GPU
// requirement with its normalised form, the merge of two GPU usage texts,
// one NVLink item and the segment splitter.  First byte: the reader; second:
// the merge's mode (bit 0: sums, else maxima) or the splitter's kind (1 +
// b % 3).  Readers of two texts take them split at the first NUL byte.  What a reader builds is
// released, so a leak on any path is a LeakSanitizer report.
#include <cstdlib>
#include <string>

#include "batchlib/gpu/gpu_alloc_compat.h"
#include "batchlib/gpu/gpu_alloc_str.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/gpu/gpu_usage.h"
#include "batchlib/records/gpu_alloc.h"
#include "fuzz/fuzz_input.h"

namespace {

void releaseAlloc(gpuAlloc *alloc) {
    if (alloc == nullptr)
        return;
    freeGpuAlloc(alloc);
    std::free(alloc);
}

// The allocation message through its strings into an allocation; the
// reader frees the allocation record when reading fails (-2), not when it
// refuses its arguments (-1: no allocation string).
void messageToAlloc(const std::string &message, const std::string &host) {
    char **slots = nullptr;
    if (decodeGPULogMessage(&slots, message.c_str()) != 0)
        return;
    auto *alloc = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    if (alloc != nullptr &&
        parseGPUPersistAllocString(slots, alloc, host.empty() ? nullptr : host.c_str()) != -2)
        releaseAlloc(alloc);
    freeGpuAllocStrings(&slots);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    const std::uint8_t arg = in.take();
    const auto [first, second] = in.twoTexts();
    switch (what % 7) {
        case 0:
            releaseAlloc(parseGpuAllocCompat(first.c_str()));
            break;
        case 1:
            releaseAlloc(getGpuAllocCompatForHost(first.c_str(), second.c_str()));
            break;
        case 2:
            messageToAlloc(first, second);
            break;
        case 3: {
            gpuReq req;
            initGpuReq(&req);
            if (parseGpuReq(first.c_str(), &req) == 0)
                std::free(gpuReqToStr(&req));
            break;
        }
        case 4: {
            char *current = strdup(first.c_str());
            mergeGPUUsage(&current, second.c_str(), arg & 0x1);
            std::free(current);
            break;
        }
        case 5: {
            int id = 0;
            char *nvinfo = nullptr;
            if (parseGPUNvlinkString(first.c_str(), &id, &nvinfo) == 0)
                std::free(nvinfo);
            break;
        }
        case 6: {
            std::string text = first;
            gpuAllocSegment *segs = nullptr;
            int count = 0;
            if (parseGPUAllocSegment(text.data(), 1 + arg % 3, &segs, &count) == 0)
                freeGPUAllocSegments(segs, count);
            break;
        }
    }
    return 0;
}
