// Printable password texts under test keys, and the key file's checks.
#include "winlib/password_cipher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "winlib/nt_log.h"
#include "winlib/user_map.h"

namespace {

// Test keys of this file only.
const char *const testKeyFile =
    "# test keys\n"
    "passwordDesKey=133457799BBCDFF1\n"
    "passwordAesKey = 2b7e151628aed2a6abf7158809cf4f3c\n"
    "passwordAesIv=000102030405060708090a0b0c0d0e0f\n";

// Computed outside the code with openssl enc (des-ecb with the legacy
// provider, aes-128-cbc) over the text filled with 0x1C bytes, then written
// two characters a byte, low four bits first.
const char *const plain = "Secret pw1";
const char *const desGolden = "0-).&)*!*(#)\"0''-!/.&0+#,$*$--!'";
const char *const desEmptyGolden = "'!%'/*&\"#+$'#&/(";
const char *const aesGolden = "849;7<@5><126:@=3?::3?8@:5<@@:7=";
const char *const aesTwoBlockPlain = "Sixteen chars!!!Two";
const char *const aesTwoBlockGolden =
    "4>1>719=:85@85>>;8\?5<686<5266>=7=7945=1>\?432\?6631<475;@@\?=3<\?\?\?=";
// Key "shortshortshorts", and key f5 'b'..'p' folded from a 17-character text.
const char *const keyedShortGolden = ">846?188><<4827;849<8224=88<1852";
const char *const keyedFoldGolden = "98789918:<118564>96<@987;>>;=42:";

std::vector<std::string> cipherLog;
void cipherLogWriter(int level, const char *fmt, va_list ap) {
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    cipherLog.push_back(std::to_string(level) + " " + buf);
}

std::string take(char *text) {
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
}

class PasswordCipherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pwcipher.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        keyPath = dir + "/" + PASSWORD_KEY_FILE;
        writeKeys(testKeyFile, 0600);
        savedOwner = ntSetPasswordKeyOwner(geteuid());
        ntSetIdentityParam("ZQV_SECUREDIR", dir.c_str());
        cipherLog.clear();
        savedWriter = ntSetLogWriter(cipherLogWriter);
    }
    void TearDown() override {
        ntSetLogWriter(savedWriter);
        ntSetIdentityParam("ZQV_SECUREDIR", nullptr);
        ntSetPasswordKeyOwner(savedOwner);
        std::filesystem::remove_all(dir);
    }
    void writeKeys(const std::string &text, mode_t mode) {
        std::filesystem::remove(keyPath);
        std::ofstream(keyPath) << text;
        ASSERT_EQ(chmod(keyPath.c_str(), mode), 0);
    }
    // Forgets the keys read so far, so that the next call reads the file.
    void rereadKeys(uid_t owner) { ntSetPasswordKeyOwner(owner); }

    std::string dir, keyPath;
    uid_t savedOwner = 0;
    NtLogWriter savedWriter = nullptr;
};

TEST_F(PasswordCipherTest, GoldenTextsUnderTheTestKeys) {
    EXPECT_EQ(take(desEncryptPassword(plain)), desGolden);
    EXPECT_EQ(take(desDecryptPassword(desGolden)), plain);
    EXPECT_EQ(take(desEncryptPassword("")), desEmptyGolden);
    EXPECT_EQ(take(desDecryptPassword(desEmptyGolden)), "");
    EXPECT_EQ(take(aesEncryptPassword(plain)), aesGolden);
    EXPECT_EQ(take(aesDecryptPassword(aesGolden)), plain);
    // The second block chains from the first.
    EXPECT_EQ(take(aesEncryptPassword(aesTwoBlockPlain)), aesTwoBlockGolden);
    EXPECT_EQ(take(aesDecryptPassword(aesTwoBlockGolden)), aesTwoBlockPlain);
    EXPECT_TRUE(cipherLog.empty());
}

TEST_F(PasswordCipherTest, LengthsOfBothForms) {
    struct Case {
        std::size_t plainLen, desLen, aesLen;
    };
    const Case cases[] = {{0, 16, 0},   {1, 16, 32},  {7, 16, 32},  {8, 32, 32},
                          {16, 48, 32}, {17, 48, 64}, {31, 64, 64}, {32, 80, 64}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plainLen);
        std::string text;
        for (std::size_t i = 0; i < c.plainLen; i++) text += static_cast<char>(' ' + i * 3 % 95);
        std::string des = take(desEncryptPassword(text.c_str()));
        EXPECT_EQ(des.size(), c.desLen);
        for (char ch : des) EXPECT_TRUE(ch >= '!' && ch <= '0') << des;
        EXPECT_EQ(take(desDecryptPassword(des.c_str())), text);
        std::string aes = take(aesEncryptPassword(text.c_str()));
        EXPECT_EQ(aes.size(), c.aesLen);
        for (char ch : aes) EXPECT_TRUE(ch >= '1' && ch <= '@') << aes;
        // The empty AES text is no text to decrypt.
        EXPECT_EQ(take(aesDecryptPassword(aes.c_str())), c.aesLen != 0 ? text : "<null>");
    }
}

TEST_F(PasswordCipherTest, CharacterCheckOfTheEncryptingRoutines) {
    for (const char *text : {"tab\there", "caf\xe9", "\x1f", "\x80x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(desEncryptPassword(text), nullptr);
        EXPECT_EQ(aesEncryptPassword(text), nullptr);
        std::string bytes = take(desEncryptBytes(text));
        EXPECT_EQ(bytes.size(), (std::strlen(text) / 8 + 1) * 16);
        EXPECT_EQ(take(desDecryptPassword(bytes.c_str())), text);
    }
    // 0x20 and 0x7F are the bounds of what may be encrypted.
    EXPECT_EQ(take(desDecryptPassword(take(desEncryptPassword(" \x7f")).c_str())), " \x7f");
    EXPECT_EQ(take(aesDecryptPassword(take(aesEncryptPassword(" \x7f")).c_str())), " \x7f");
}

TEST_F(PasswordCipherTest, BadLengthsDecryptToNull) {
    const std::string des(desGolden);
    for (const std::string &text : {std::string(), des.substr(0, 15), des + "!", des.substr(0, 31)})
        EXPECT_EQ(desDecryptPassword(text.c_str()), nullptr) << text;
    const std::string aes(aesGolden);
    for (const std::string &text :
         {std::string(), aes.substr(0, 16), aes + "1", aes + aes.substr(0, 16)})
        EXPECT_EQ(aesDecryptPassword(text.c_str()), nullptr) << text;
    EXPECT_EQ(desDecryptPassword(nullptr), nullptr);
    EXPECT_EQ(aesDecryptPassword(nullptr), nullptr);
    EXPECT_EQ(desEncryptPassword(nullptr), nullptr);
}

TEST_F(PasswordCipherTest, KeyedVariantAndTheCipherChoice) {
    // Until a key text is given the keyed pair uses the installation's key.
    EXPECT_EQ(take(aesEncryptPasswordKeyed(plain)), aesGolden);
    aesKeyFromText("short");
    EXPECT_EQ(take(aesEncryptPasswordKeyed(plain)), keyedShortGolden);
    EXPECT_EQ(take(aesDecryptPasswordKeyed(keyedShortGolden)), plain);
    aesKeyFromText(nullptr);  // changes nothing
    EXPECT_EQ(take(aesEncryptPasswordKeyed(plain)), keyedShortGolden);
    // Byte 0 is (-56 + 33) / 2, truncated toward zero: -11.
    aesKeyFromText(
        "\xc8"
        "bcdefghijklmnop!");
    EXPECT_EQ(take(aesEncryptPasswordKeyed(plain)), keyedFoldGolden);
    aesKeyFromText("");
    EXPECT_EQ(take(aesEncryptPasswordKeyed(plain)), aesGolden);

    ASSERT_EQ(passwordCipherIsAes(), 0);
    EXPECT_EQ(take(encryptPasswordText("short", plain)), keyedShortGolden);
    EXPECT_EQ(take(decryptPasswordText("short", keyedShortGolden)), plain);
    usePasswordCipherAes();
    EXPECT_EQ(passwordCipherIsAes(), 1);
    EXPECT_EQ(take(encryptPasswordText("short", plain)), aesGolden);
    EXPECT_EQ(take(decryptPasswordText("short", aesGolden)), plain);
}

TEST_F(PasswordCipherTest, WithoutTheKeyFileEveryRoutineGivesNull) {
    std::filesystem::remove(keyPath);
    rereadKeys(geteuid());
    EXPECT_EQ(desEncryptPassword(plain), nullptr);
    EXPECT_EQ(desEncryptBytes(plain), nullptr);
    EXPECT_EQ(desDecryptPassword(desGolden), nullptr);
    EXPECT_EQ(aesEncryptPassword(plain), nullptr);
    EXPECT_EQ(aesDecryptPassword(aesGolden), nullptr);
    EXPECT_EQ(aesEncryptPasswordKeyed(plain), nullptr);
    EXPECT_EQ(decryptPasswordText("k", aesGolden), nullptr);
    EXPECT_EQ(passwordDesKey(), nullptr);
    ASSERT_EQ(cipherLog.size(), 1u);
    EXPECT_NE(cipherLog[0].find("3 passwordKeys: No password keys from <" + keyPath + ">"),
              std::string::npos)
        << cipherLog[0];

    ntSetIdentityParam("ZQV_SECUREDIR", nullptr);
    EXPECT_EQ(desEncryptPassword(plain), nullptr);
    EXPECT_EQ(cipherLog.size(), 2u);
    EXPECT_EQ(desEncryptPassword(plain), nullptr);
    EXPECT_EQ(cipherLog.size(), 2u);

    // The file installed later is read on the next call.
    ntSetIdentityParam("ZQV_SECUREDIR", dir.c_str());
    writeKeys(testKeyFile, 0600);
    EXPECT_EQ(take(desEncryptPassword(plain)), desGolden);
}

TEST_F(PasswordCipherTest, KeyFilesThatAreRefused) {
    struct Case {
        const char *what;
        std::string text;
        mode_t mode;
    };
    const std::string good(testKeyFile);
    const Case cases[] = {
        {"readable by group", good, 0640},
        {"readable by others", good, 0604},
        {"writable by group", good, 0620},
        {"a key missing",
         "passwordDesKey=133457799BBCDFF1\npasswordAesKey=" + std::string(32, '0') + "\n", 0600},
        {"a short key", good + "passwordDesKey=133457799BBCDF\n", 0600},
        {"not hexadecimal", good + "passwordAesIv=" + std::string(32, 'g') + "\n", 0600},
        {"a line without a value", good + "passwordAesIv\n", 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeKeys(c.text, c.mode);
        rereadKeys(geteuid());
        EXPECT_EQ(desEncryptPassword(plain), nullptr);
        EXPECT_EQ(aesDecryptPassword(aesGolden), nullptr);
    }
    // A directory in the file's place.
    std::filesystem::remove(keyPath);
    std::filesystem::create_directory(keyPath);
    rereadKeys(geteuid());
    EXPECT_EQ(desEncryptPassword(plain), nullptr);
}

TEST_F(PasswordCipherTest, KeyFileOfAnotherOwnerIsRefused) {
    // The file must belong to the administrators (user ID 0).  Run as root,
    // the test gives it away; otherwise it is already the test user's.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(keyPath.c_str(), 65534, 65534), 0);
    }
    rereadKeys(0);
    EXPECT_EQ(desEncryptPassword(plain), nullptr);
    EXPECT_EQ(aesEncryptPassword(plain), nullptr);
    ASSERT_EQ(cipherLog.size(), 1u);
    EXPECT_NE(cipherLog[0].find("closed to group and others"), std::string::npos) << cipherLog[0];
    if (geteuid() == 0) {
        // Back to root and the keys are accepted.
        ASSERT_EQ(chown(keyPath.c_str(), 0, 0), 0);
        rereadKeys(0);
        EXPECT_EQ(take(desEncryptPassword(plain)), desGolden);
    }
}

}  // namespace
