// Reads the input as a spool file name and takes its spool host from it;
// a host found is a part of the name's last directory that holds no
// separator.  The bytes after a NUL are the pattern of a replacement run
// over the name, whose result holds no single-character pattern any more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/submit/qwio_start.h"
#include "batchlib/submit/spool_files.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const auto [name, pattern] = in.twoTexts();
    if (const char *host = getSpoolHostBySpoolFile(name.c_str()); host != nullptr) {
        if (std::strpbrk(host, "/\\") != nullptr || name.find(host) == std::string::npos)
            __builtin_trap();
    }
    if (char *out = replaceAllPattern(name.c_str(), pattern.c_str(), "#"); out != nullptr) {
        if (pattern.size() == 1 && pattern != "#" && std::strstr(out, pattern.c_str()) != nullptr)
            __builtin_trap();
        std::free(out);
    }
    return 0;
}
