// Loads the payload as a password store file (in a private folder made at
// start-up), looks up two names and saves the table back.  The saved file
// holds whole records, no more than the loaded file held.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "winlib/password_store.h"
#include "winlib/user_map.h"

namespace {
std::string gStorePath;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char tmpl[] = "/tmp/pwstorefuzzXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        std::abort();
    ntSetIdentityParam("ZQV_PASSWD_DIR", tmpl);
    gStorePath = std::string(tmpl) + "/" + PASSWD_STORE_FILE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string bytes = in.text();
    std::ofstream(gStorePath, std::ios::binary | std::ios::trunc) << bytes;
    if (loadPassword() != 0)
        return 0;
    std::string first(bytes.substr(0, bytes.size() < 64 ? bytes.size() : 64).c_str());
    for (const char *name : {first.c_str(), "alice"}) std::free(getPassFromTab(name));
    if (savePassword() != 0)
        return 0;
    struct stat st;
    if (stat(gStorePath.c_str(), &st) != 0 || st.st_size % 128 != 0 ||
        static_cast<std::size_t>(st.st_size) > bytes.size() / 128 * 128)
        std::abort();
    return 0;
}
