// Checks the input as a time-window list and, cut at its first blank, as one
// window expression.
#include <cstdlib>
#include <string>

#include "baselib/conf/time_window.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    int lineNum = 1;
    std::free(validWindow(text.c_str(), "fuzz.conf", &lineNum, "Queue"));
    std::string one = text.substr(0, text.find(' '));
    checkWindowExpr(one.data(), "Queue");
    return 0;
}
