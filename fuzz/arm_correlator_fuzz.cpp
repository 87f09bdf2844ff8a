// Decodes ARM correlator texts (the text of ZQV_ARM4_PARENT that programs
// started for a job read back).  A decoded block must encode to a text that
// decodes to the same bytes again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/submit/arm_glue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    unsigned char block[ARM4_CORRELATOR_MAX];
    std::memset(block, 0x5A, sizeof block);
    const int n = armBase64DecodeCorrelator(text.c_str(), block);
    if (n == -1) {
        for (unsigned char b : block)
            if (b != 0x5A)
                std::abort();
        return 0;
    }
    if (n < 1 || n > ARM4_CORRELATOR_MAX)
        std::abort();
    char *encoded = nullptr;
    if (armBase64EncodeCorrelator(block, &encoded) != 684)
        std::abort();
    unsigned char again[ARM4_CORRELATOR_MAX];
    if (armBase64DecodeCorrelator(encoded, again) != ARM4_CORRELATOR_MAX ||
        std::memcmp(again, block, sizeof block) != 0)
        std::abort();
    std::free(encoded);
    return 0;
}
