// Tests of the user's account map file.
#include "batchlib/submit/acct_map.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "winlib/identity.h"

namespace {

TEST(AcctMapLine, FieldsAndInvalidLines) {
    const struct {
        const char *line;
        int rc;
        const char *host;
        const char *user;
        const char *dir;  // null when absent
    } cases[] = {
        {"hostA ann", 0, "hostA", "ann", nullptr},
        {"  hostA\tann send extra", 0, "hostA", "ann", "send"},
        {"hostA ann recv", 0, "hostA", "ann", "recv"},
        {"hostA \"  John Smith  \" send", 0, "hostA", "John Smith", "send"},
        {"hostA \"John\"", 0, "hostA", "John", nullptr},
        {"hostA \"John\"x", -1, nullptr, nullptr, nullptr},
        {"hostA \"John", -1, nullptr, nullptr, nullptr},
        {"hostA \"\"", -1, nullptr, nullptr, nullptr},
        {"hostA \"   \"", -1, nullptr, nullptr, nullptr},
        {"hostA ann both", -1, nullptr, nullptr, nullptr},
        {"host\"A ann", -1, nullptr, nullptr, nullptr},
        {"hostA an\"n", -1, nullptr, nullptr, nullptr},
        {"hostA", -1, nullptr, nullptr, nullptr},
        {"", -1, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        char *host = nullptr, *user = nullptr, *dir = nullptr;
        ASSERT_EQ(parseAcctMapLine(c.line, &host, &user, &dir), c.rc);
        if (c.rc == 0) {
            EXPECT_STREQ(host, c.host);
            EXPECT_STREQ(user, c.user);
            if (c.dir == nullptr) {
                EXPECT_EQ(dir, nullptr);
            } else {
                EXPECT_STREQ(dir, c.dir);
            }
        } else {
            EXPECT_EQ(host, nullptr);
        }
        std::free(host);
        std::free(user);
        std::free(dir);
    }
}

class AcctMap : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/acctmapXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        setenv("HOME", home_.c_str(), 1);
        ASSERT_GE(getZQVUser_(user_, sizeof user_), 0);
        path_ = home_ + "/.zqvhosts";
    }
    void TearDown() override { std::filesystem::remove_all(home_); }

    void write(const std::string &text, mode_t mode = 0600) {
        std::ofstream(path_) << text;
        chmod(path_.c_str(), mode);
    }
    // The map text, "(none)" when there is none.
    std::string get() {
        int error = 0;
        char *text = acctMapGet(&error, user_);
        EXPECT_EQ(error, 0);
        std::string out = text != nullptr ? text : "(none)";
        std::free(text);
        return out;
    }

    std::string home_, path_;
    char user_[512] = "";
};

TEST_F(AcctMap, SendLinesOfATrustedFileMakeTheMap) {
    const std::string h70(70, 'h');
    const struct {
        std::string file;
        std::string map;
    } cases[] = {
        {"hostA ann\nhostB bob\n", "hostA ann hostB bob "},
        {"hostA \"John Smith\" send\n", "hostA John,Smith "},
        {"hostA \"John\tSmith\"\n", "hostA John,Smith "},
        {"hostA ann recv\nhostB +\nhostC cy\n", "hostC cy "},
        {"hostA \"John\"x\nbad\n# comment\n\nhostD dee\n", "hostD dee "},
        {h70 + " ann\n", std::string(59, 'h') + " ann "},
        {"hostA " + std::string(80, 'u') + "\n", "hostA " + std::string(59, 'u') + " "},
        {"hostA \\\nann\n", "hostA ann "},
        {"hostA +\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        EXPECT_EQ(get(), c.map);
    }
}

TEST_F(AcctMap, UntrustedOrMissingFilesGiveNoMap) {
    EXPECT_EQ(get(), "(none)");
    for (mode_t mode : {0640, 0604, 0660, 0644}) {
        SCOPED_TRACE(mode);
        write("hostA ann\n", mode);
        EXPECT_EQ(get(), "(none)");
    }
    // A symbolic link is not followed, even to a file that would pass.
    const std::string real = home_ + "/real";
    std::ofstream(real) << "hostA ann\n";
    chmod(real.c_str(), 0600);
    std::filesystem::remove(path_);
    ASSERT_EQ(symlink(real.c_str(), path_.c_str()), 0);
    EXPECT_EQ(get(), "(none)");
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(get(), "(none)");
    int error = 0;
    EXPECT_EQ(acctMapGet(&error, "no-such-user-here"), nullptr);
    EXPECT_EQ(error, 0);
}

TEST_F(AcctMap, LongFilesGrowTheMapWhole) {
    std::string file, map;
    for (int i = 0; i < 5000; ++i) {
        file += "host" + std::to_string(i) + " user" + std::to_string(i) + "\n";
        map += "host" + std::to_string(i) + " user" + std::to_string(i) + " ";
    }
    write(file);
    EXPECT_EQ(get(), map);
}

}  // namespace
