// Reads the input as a JSON reply body of the analytics service: the energy
// reply or the storage-I/O reply.  First byte: the reader.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmd/vqshow/output/vtg_figures.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int what = in.take() % 2;
    const std::string text = in.text();
    if (what == 0) {
        std::free(readEnergyReply(text.c_str()));
    } else {
        jobIOInfo *info = readIOReply(text.c_str());
        // Every pool counted is a filled one.
        for (int i = 0; info != nullptr && i < info->numPools; ++i)
            if (info->pools[i].storage_pool == nullptr)
                __builtin_trap();
        freeJobIOInfo(info);
    }
    return 0;
}
