// Reads user account maps: first byte 0 splits the payload as one line, 1
// reads it as the user's ".zqvhosts" file (in a private home directory made
// at start-up) into the map text.  Every text handed out is freed, so a
// leak on any path is a LeakSanitizer report.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "batchlib/submit/acct_map.h"
#include "fuzz/fuzz_input.h"
#include "winlib/identity.h"

namespace {
std::string gAcctFile;
char gAcctUser[512];
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char tmpl[] = "/tmp/acctfuzzXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        std::abort();
    setenv("HOME", tmpl, 1);
    gAcctFile = std::string(tmpl) + "/.zqvhosts";
    if (getZQVUser_(gAcctUser, sizeof gAcctUser) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    if (in.take() % 2 == 0) {
        const std::string line = in.text().c_str();
        char *host = nullptr, *user = nullptr, *dir = nullptr;
        if (parseAcctMapLine(line.c_str(), &host, &user, &dir) == 0 &&
            (host == nullptr || user == nullptr))
            std::abort();
        std::free(host);
        std::free(user);
        std::free(dir);
        return 0;
    }
    const int fd = open(gAcctFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    const std::string text = in.text();
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(fd);
        return 0;
    }
    close(fd);
    int error = 0;
    std::free(acctMapGet(&error, gAcctUser));
    return 0;
}
