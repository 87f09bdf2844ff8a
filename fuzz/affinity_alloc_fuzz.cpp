// Affinity allocation strings: parsed, printed, and the printed text parsed
// and printed again, which must give the same text; a copy prints the same
// and the job-information lines are built and released.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/events/affinity_alloc.h"
#include "fuzz/fuzz_input.h"

namespace {

void fuzzAffinityRelease(affinityJobData *alloc) {
    freeAffinityJobData(alloc);
    std::free(alloc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    std::string text = in.text().c_str();  // up to the first NUL
    // An exact heap copy, so a read past the text is caught.
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy)
        return 0;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    affinityJobData *alloc = parseAffinityAllocField(copy);
    if (std::strcmp(copy, text.c_str()) != 0)
        std::abort();  // the parser must put every delimiter back
    std::free(copy);
    if (!alloc)
        return 0;
    char *printed = convertAffinityAlloc2Str(alloc);
    if (!printed)
        std::abort();
    affinityJobData *again = parseAffinityAllocField(printed);
    if (!again)
        std::abort();
    char *printed2 = convertAffinityAlloc2Str(again);
    if (!printed2 || std::strcmp(printed, printed2) != 0)
        std::abort();
    affinityJobData *dup = dupAffinityJobData(alloc);
    char *printed3 = convertAffinityAlloc2Str(dup);
    if (!printed3 || std::strcmp(printed3, printed) != 0)
        std::abort();
    jobInfoRec job{};
    appendAffinityAlloc2JobInfo(&job, alloc);
    appendAffinityAlloc2JobInfo(&job, dup);
    for (int i = 0; i < job.numAffinityHosts; ++i) {
        for (int k = 0; k < job.affinityAlloc[i].count; ++k)
            std::free(job.affinityAlloc[i].array[k].text);
        std::free(job.affinityAlloc[i].array);
        std::free(job.affinityAlloc[i].name);
    }
    std::free(job.affinityAlloc);
    std::free(printed);
    std::free(printed2);
    std::free(printed3);
    fuzzAffinityRelease(alloc);
    fuzzAffinityRelease(again);
    fuzzAffinityRelease(dup);
    return 0;
}
