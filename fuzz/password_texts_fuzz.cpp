// Reads printable password texts: first byte 0 the DES form, 1 the AES form,
// 2 the keyed AES form under a key text (payload: key text, NUL, text), 3 the
// keyed pair through decryptPasswordText.  Under test keys from a key file
// made at start-up.  A text that decrypts must not be longer than half the
// input, and every result is freed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "winlib/password_cipher.h"
#include "winlib/user_map.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char tmpl[] = "/tmp/pwtextfuzzXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        std::abort();
    const std::string path = std::string(tmpl) + "/" + PASSWORD_KEY_FILE;
    std::ofstream(path) << "passwordDesKey=133457799BBCDFF1\n"
                           "passwordAesKey=2b7e151628aed2a6abf7158809cf4f3c\n"
                           "passwordAesIv=000102030405060708090a0b0c0d0e0f\n";
    if (chmod(path.c_str(), 0600) != 0)
        std::abort();
    ntSetPasswordKeyOwner(geteuid());
    ntSetIdentityParam("ZQV_SECUREDIR", tmpl);
    if (passwordDesKey() == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int what = in.take() % 4;
    const auto [first, second] = in.twoTexts();
    char *plain = nullptr;
    std::size_t textLen = first.size();
    switch (what) {
        case 0:
            plain = desDecryptPassword(first.c_str());
            break;
        case 1:
            plain = aesDecryptPassword(first.c_str());
            break;
        case 2:
            aesKeyFromText(first.c_str());
            plain = aesDecryptPasswordKeyed(second.c_str());
            textLen = second.size();
            break;
        default:
            plain = decryptPasswordText(first.c_str(), second.c_str());
            textLen = second.size();
            break;
    }
    if (plain != nullptr && std::strlen(plain) > textLen / 2)
        std::abort();
    std::free(plain);
    return 0;
}
