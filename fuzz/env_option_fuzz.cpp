// Parses the input as a -env option text; a parse that passes leaves a
// valid parameter set, which is then released.
#include <cstdint>
#include <string>

#include "batchlib/submit/env_option.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string text = in.text();
    if (parseEnvParam(text.c_str()) == 0) {
        if (envParams.mode == (ENV_MODE_ALL | ENV_MODE_NONE))
            __builtin_trap();
        for (int i = 0; i < envParams.count; ++i) {
            const envParamItem &it = envParams.items[i];
            if (it.name == nullptr || (it.operation == ENV_OP_SET && it.value == nullptr))
                __builtin_trap();
        }
        freeEnvParamSet(&envParams);
    }
    if (envParams.text != nullptr || envParams.items != nullptr)
        __builtin_trap();
    return 0;
}
