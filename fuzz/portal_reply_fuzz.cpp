// Reads the input as the web portal's reply to a command: its message
// object, its "<code>~" output or plain text, printed to /dev/null.
#include <cstdint>
#include <cstdio>
#include <string>

#include "cmd/vqshow/portal.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static FILE *sink = std::fopen("/dev/null", "w");
    if (sink == nullptr)
        return 0;
    const std::string text = fuzz::Input(data, size).text();
    printPortalReply(text.c_str(), sink);
    return 0;
}
