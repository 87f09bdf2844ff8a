// Reads the input as the value texts of the configuration reader that the
// submission client shares: a CPU frequency, a text to trim of blanks and a
// signed decimal text.  First byte: the parser (0 frequency, 1 trim, 2
// decimal test); the payload up to its first NUL byte is the text.  Each
// answer is checked against what the text can give, and a contradiction
// traps; what a parser allocates is released.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/conf/value_texts.h"
#include "fuzz/fuzz_input.h"

namespace {

void check(bool holds) {
    if (!holds)
        __builtin_trap();
}

void frequency(const std::string &text) {
    int khz = -7;
    const int rc = parseCpuFrequency(text.c_str(), &khz);
    check(rc == 0 || rc == -1 || rc == -2);
    check(rc == 0 ? khz >= 1 && khz <= 1000000000 : khz == 0);
}

void trim(const std::string &text) {
    char *copy = dupTrimBlanks(text.c_str());
    check(copy != nullptr);
    const std::size_t n = std::strlen(copy);
    check(n <= text.size());
    check(n == 0 || (copy[0] != ' ' && copy[n - 1] != ' '));
    check(text.find(copy) != std::string::npos);
    std::free(copy);
}

void decimal(const std::string &text) {
    const int yes = isSignedDecimalText(text.c_str());
    check(yes == 0 || yes == 1);
    if (yes == 1)
        check(!text.empty() && text.find_first_not_of("0123456789+-.") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int parser = in.take() % 3;
    const std::string text = in.text().c_str();
    switch (parser) {
        case 0:
            frequency(text);
            break;
        case 1:
            trim(text);
            break;
        default:
            decimal(text);
            break;
    }
    return 0;
}
