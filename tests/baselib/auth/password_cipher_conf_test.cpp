// The cipher choice of the password texts, read from zqv.conf and zan.conf.
#include "baselib/auth/password_cipher_conf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/baselib/conf/env_test_util.h"
#include "winlib/password_cipher.h"
#include "winlib/qwz_errno.h"

namespace {

using PasswordCipherConf = EnvTest;

TEST_F(PasswordCipherConf, TheDecidingSettingChoosesTheForm) {
    struct Case {
        const char *what;
        const char *zqvConf;  // lines after the mandatory directories
        const char *zanConf;  // null: no zan.conf
        int aes;
    };
    const Case cases[] = {
        {"ZQV setting", "ZQV_ENABLE_ZAN=n\nZQV_EXEC_PASSWORD_CIPHER=aes128\n", nullptr, 1},
        {"ZQV setting in capitals", "ZQV_ENABLE_ZAN=N\nZQV_EXEC_PASSWORD_CIPHER=AES128\n", nullptr,
         1},
        {"another cipher", "ZQV_ENABLE_ZAN=n\nZQV_EXEC_PASSWORD_CIPHER=des\n", nullptr, 0},
        {"no setting", "ZQV_ENABLE_ZAN=n\n", nullptr, 0},
        {"ZAN on, only the ZQV setting", "ZQV_ENABLE_ZAN=Y\nZQV_EXEC_PASSWORD_CIPHER=aes128\n", "",
         0},
        {"ZAN on, the ZAN setting", "ZQV_ENABLE_ZAN=Y\nZQV_EXEC_PASSWORD_CIPHER=des\n",
         "ZAN_EXEC_PASSWORD_CIPHER=Aes128\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("zqv.conf", std::string("ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\n") + c.zqvConf);
        std::remove((dir.path() + "/zan.conf").c_str());
        if (c.zanConf != nullptr)
            dir.write("zan.conf", c.zanConf);
        setenv("ZAN_ENVDIR", dir.path().c_str(), 1);
        // The choice lasts for the process: each case runs in a child.
        const std::string path = dir.path();
        int status = runInChild([&] {
            if (readPasswordCipher(path.c_str()) != 0)
                return 10 + qwzerrno % 100;
            return passwordCipherIsAes();
        });
        EXPECT_EQ(status, c.aes);
        // loadPasswordCipher reads the directory of ZQV_ENVDIR.
        status = runInChild([&] {
            setenv("ZQV_ENVDIR", path.c_str(), 1);
            return loadPasswordCipher() != 0 ? 10 : passwordCipherIsAes();
        });
        EXPECT_EQ(status, c.aes);
    }
}

TEST_F(PasswordCipherConf, UnreadableConfigurationFails) {
    int status = runInChild([] { return loadPasswordCipher() == -1 && qwzerrno == 25 ? 0 : 1; });
    EXPECT_EQ(status, 0) << "without ZQV_ENVDIR";
    // The mandatory directories are missing.
    dir.write("zqv.conf", "ZQV_EXEC_PASSWORD_CIPHER=aes128\n");
    const std::string path = dir.path();
    status = runInChild([&] {
        setenv("ZQV_ENVDIR", path.c_str(), 1);
        return readPasswordCipher(path.c_str()) == -1 && passwordCipherIsAes() == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
