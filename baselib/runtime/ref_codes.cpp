// Request reference codes and sequence stamps: two process-wide 16-bit
// counters that wrap below 32760.
#include "baselib/runtime/ref_codes.h"

#include <unistd.h>

namespace {

bool refCodeStarted = false;
std::uint16_t refCode = 0;
std::uint16_t seqStamp = 1;

constexpr int refCodeLimit = 32760;

}  // namespace

void restartRefCodes(int pid) {
    refCode = static_cast<std::uint16_t>((pid % 1638) * 20);
    refCodeStarted = true;
}

int getNextRefCode() {
    if (!refCodeStarted) {
        restartRefCodes(static_cast<int>(getpid()));
    }
    refCode++;
    if (refCode >= refCodeLimit) {
        refCode = 1;
    }
    return refCode;
}

int stampSeq_(std::uint32_t *word) {
    if (word != nullptr) {
        *word |= static_cast<std::uint32_t>(seqStamp) << 16;
    }
    seqStamp++;
    if (seqStamp >= refCodeLimit) {
        seqStamp = 1;
        return 1;
    }
    return refCodeLimit;
}
