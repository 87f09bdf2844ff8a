// Reads the input as a ZJQ_VQPOST_ERR_RETRY value: the count stays within
// its bounds and the type list holds only valid qwzerrno values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/submit/submit_retry.h"
#include "batchlib/transport/batch_params.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    std::string text = in.text();
    batchParams[BT_ZJQ_VQPOST_ERR_RETRY].value = text.data();
    char *types = nullptr;
    const int count = getRetryTimesAndTypes(&types);
    batchParams[BT_ZJQ_VQPOST_ERR_RETRY].value = nullptr;
    if (count < 0 || count > RETRY_CNT_MAX || types == nullptr)
        __builtin_trap();
    if (std::strlen(types) > text.size())
        __builtin_trap();
    for (const char *p = types; *p != '\0';) {
        char *end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < 1 || v > RETRY_ERR_TYPE_ALL ||
            isRetryErrorType(types, static_cast<int>(v)) != 1)
            __builtin_trap();
        p = *end == ' ' ? end + 1 : end;
    }
    std::free(types);
    return 0;
}
