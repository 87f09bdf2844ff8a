// The choice of the password text cipher, read from the configuration.
#include "baselib/auth/password_cipher_conf.h"

#include <strings.h>

#include <cstdlib>

#include "baselib/conf/params.h"
#include "winlib/password_cipher.h"
#include "winlib/qwz_errno.h"

int readPasswordCipher(const char *dir) {
    confParamEnt list[] = {{"ZQV_ENABLE_ZAN", nullptr},
                           {"ZQV_EXEC_PASSWORD_CIPHER", nullptr},
                           {"ZAN_EXEC_PASSWORD_CIPHER", nullptr},
                           {nullptr, nullptr}};
    const int rc = initenv_(list, dir);
    if (rc == 0) {
        const char *zan = list[0].value;
        const char *cipher =
            zan != nullptr && strcasecmp(zan, "y") == 0 ? list[2].value : list[1].value;
        if (cipher != nullptr && strcasecmp(cipher, "aes128") == 0)
            usePasswordCipherAes();
    }
    for (confParamEnt *row = list; row->name != nullptr; ++row) std::free(row->value);
    return rc < 0 ? -1 : 0;
}

int loadPasswordCipher() {
    const char *dir = std::getenv("ZQV_ENVDIR");
    if (dir == nullptr) {
        qwzerrno = QWZE_BAD_ENV;
        return -1;
    }
    return readPasswordCipher(dir);
}
