// The ARM agent glue: switched off, loading the test agent from a trusted
// or an untrusted place, the wrapped calls and their states, and the
// correlator text.
#include "batchlib/submit/arm_glue.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/test_paths.h"

namespace {

// A configuration folder naming the agent library, and copies of the test
// agent in folders of their own.
class ArmGlue : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/armglueXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const char *env = std::getenv("ZQV_ENVDIR");
        hadEnvDir = env != nullptr;
        if (hadEnvDir)
            savedEnvDir = env;
        setenv("ZQV_ENVDIR", dir.c_str(), 1);
        armState = armLibState{};
        armState.loadFailed = 1;
    }
    void TearDown() override {
        if (hadEnvDir)
            setenv("ZQV_ENVDIR", savedEnvDir.c_str(), 1);
        else
            unsetenv("ZQV_ENVDIR");
        std::filesystem::remove_all(dir);
    }

    void nameLibrary(const std::string &path) {
        std::ofstream(dir + "/zqv.conf") << "ZQV_ENABLE_ZAN=N\n"
                                         << ARM4_LIB_SETTING << "=" << path << "\n";
    }

    // A copy of the test agent in a new folder of the given mode; the file
    // has the given mode and owner.
    std::string placeAgent(const std::string &name, mode_t folderMode, mode_t fileMode,
                           uid_t owner = 0) {
        const std::string folder = dir + "/" + name;
        std::filesystem::create_directory(folder);
        const std::string lib = folder + "/libarm4.so";
        std::filesystem::copy_file(binaryPath("tests/libarm4.so"), lib);
        EXPECT_EQ(chmod(lib.c_str(), fileMode), 0);
        EXPECT_EQ(chown(lib.c_str(), owner, 0), 0);
        EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
        return lib;
    }

    std::string dir;
    std::string savedEnvDir;
    bool hadEnvDir = false;
};

bool loggedWarning(const char *part) {
    for (const auto &[level, text] : LogCapture::lines())
        if (level == LOG_WARNING && text.find(part) != std::string::npos)
            return true;
    return false;
}

bool loggedAnything(const char *part) {
    for (const auto &line : LogCapture::lines())
        if (line.second.find(part) != std::string::npos)
            return true;
    return false;
}

// Every wrapped operation on one application and one transaction.
std::vector<int> everyOperation(armAppRec &app, armTranRec &tran) {
    std::int16_t length = 0;
    return {armInitialize(&app, "app", "tran"), armStart(&app, &tran), armStop(&tran, 0),
            armGetCorrelatorLength(tran.currentCorrelator, &length), armDestroy(&app)};
}

TEST_F(ArmGlue, SwitchedOffAnswersOneAndLooksForNoLibrary) {
    nameLibrary(dir + "/nowhere/libarm4.so");
    LogCapture log;
    const std::uint32_t savedMask = logClassMask;
    logClassMask = LC_TRACE | LC_EXEC;
    armAppRec app{};
    armTranRec tran{};
    app.enabled = 0;
    EXPECT_EQ(everyOperation(app, tran), (std::vector<int>{1, 1, 1, 1, 1}));
    logClassMask = savedMask;
    EXPECT_EQ(armState.loadAttempted, 0);
    EXPECT_FALSE(loggedAnything("ARM4"));
    EXPECT_FALSE(loggedAnything("stat"));
}

TEST_F(ArmGlue, PathComesFromTheSettingOrItsDefault) {
    struct Case {
        const char *name;
        bool configured;
        std::string expected;
    };
    const std::string configured = dir + "/missing/libarm4.so";
    for (const Case &c : {Case{"setting", true, configured},
                          Case{"default", false, std::string(ARM4_LIB_DEFAULT)}}) {
        SCOPED_TRACE(c.name);
        if (c.configured)
            nameLibrary(configured);
        else
            std::ofstream(dir + "/zqv.conf") << "ZQV_ENABLE_ZAN=N\n";
        // The environment of the user does not choose the library.
        setenv("SYSTEMROOT", dir.c_str(), 1);
        setenv(ARM4_LIB_SETTING, (dir + "/elsewhere.so").c_str(), 1);
        armState = armLibState{};
        armState.loadFailed = 1;
        armState.enabled = 1;
        LogCapture log;
        const std::uint32_t savedMask = logClassMask;
        logClassMask = LC_EXEC;
        EXPECT_EQ(initARM4Lib(&armState), -1);
        logClassMask = savedMask;
        unsetenv(ARM4_LIB_SETTING);
        unsetenv("SYSTEMROOT");
        EXPECT_EQ(armState.loadAttempted, 1);
        EXPECT_TRUE(loggedAnything(("initARM4Lib: ARM4: lib path = " + c.expected).c_str()));
        if (!c.configured || access(ARM4_LIB_DEFAULT, F_OK) != 0) {
            EXPECT_TRUE(loggedAnything("initARM4Lib: stat() failed"));
        }
    }
}

TEST_F(ArmGlue, MissingLibraryMakesEveryLaterCallUnavailable) {
    nameLibrary(dir + "/missing/libarm4.so");
    armAppRec app{};
    armTranRec tran{};
    app.enabled = 1;
    EXPECT_EQ(everyOperation(app, tran), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(armState.loadAttempted, 1);
    EXPECT_EQ(armState.loadFailed, 1);
    EXPECT_EQ(armIsAvailable(&armState), 0);
}

TEST_F(ArmGlue, TrustedAgentLoadsAndTheCallsFollowTheirStates) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the trusted library must be owned by root";
    nameLibrary(placeAgent("trusted", 0755, 0755));
    armAppRec app{};
    armTranRec tran{};
    app.enabled = 1;
    ASSERT_EQ(armInitialize(&app, "app", "tran"), 0);
    EXPECT_EQ(armState.loadFailed, 0);
    EXPECT_EQ(app.registered, 1);
    EXPECT_EQ(app.appId.bytes[0], 0xA1);
    EXPECT_EQ(app.tranId.bytes[0], 0xB2);

    tran.parentCorrelator[0] = 41;
    EXPECT_EQ(armStart(&app, &tran), 0);
    EXPECT_EQ(tran.started, 1);
    EXPECT_EQ(tran.currentCorrelator[0], 42);
    EXPECT_EQ(armStart(&app, &tran), 2);
    std::int16_t length = 0;
    EXPECT_EQ(armGetCorrelatorLength(tran.currentCorrelator, &length), 0);
    EXPECT_EQ(length, 42);
    EXPECT_EQ(armStop(&tran, 0), 0);
    EXPECT_EQ(tran.started, 0);
    EXPECT_EQ(armStop(&tran, 0), 2);
    EXPECT_EQ(armDestroy(&app), 0);
    EXPECT_EQ(app.registered, 0);
    EXPECT_EQ(armStart(&app, &tran), 2);

    // Each agent failure has its own number; a failed registration clears
    // the registered flag, the others leave the records as they were.
    auto fail = reinterpret_cast<void (*)(const char *)>(dlsym(armState.handle, "fakeArm4Fail"));
    ASSERT_NE(fail, nullptr);
    struct Case {
        const char *entry;
        int expected;
    };
    for (const Case &c : {Case{"arm_register_application", 3}, Case{"arm_start_application", 4},
                          Case{"arm_register_transaction", 5}}) {
        SCOPED_TRACE(c.entry);
        armAppRec a{};
        a.enabled = 1;
        fail(c.entry);
        EXPECT_EQ(armInitialize(&a, "app", "tran"), c.expected);
        EXPECT_EQ(a.registered, c.expected == 3 ? 0 : 1);
    }
    fail("");
    armAppRec a{};
    a.enabled = 1;
    ASSERT_EQ(armInitialize(&a, "app", nullptr), 0);
    armTranRec t{};
    fail("arm_start_transaction");
    EXPECT_EQ(armStart(&a, &t), 6);
    EXPECT_EQ(t.started, 0);
    fail("");
    ASSERT_EQ(armStart(&a, &t), 0);
    fail("arm_stop_transaction");
    EXPECT_EQ(armStop(&t, 1), 7);
    EXPECT_EQ(t.started, 1);
    fail("arm_get_correlator_length");
    EXPECT_EQ(armGetCorrelatorLength(t.currentCorrelator, &length), 9);
    fail("arm_destroy_application");
    EXPECT_EQ(armDestroy(&a), 8);
    EXPECT_EQ(a.registered, 1);
    fail("");
}

TEST_F(ArmGlue, UntrustedAgentIsRefusedWithAWarning) {
    if (geteuid() != 0)
        GTEST_SKIP() << "placing libraries of other owners needs root";
    struct Case {
        const char *name;
        mode_t folderMode;
        mode_t fileMode;
        uid_t owner;
        const char *warning;
    };
    const Case cases[] = {
        {"group may write the file", 0755, 0775, 0, "not trusted"},
        {"others may write the file", 0755, 0757, 0, "not trusted"},
        {"group may write the folder", 0775, 0755, 0, "not trusted"},
        {"others may write the folder", 0757, 0755, 0, "not trusted"},
        {"owned by another account", 0755, 0755, 65534, "it must be owned by admin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lib =
            placeAgent("agent" + std::to_string(&c - cases), c.folderMode, c.fileMode, c.owner);
        nameLibrary(lib);
        armState = armLibState{};
        armState.loadFailed = 1;
        LogCapture log;
        armAppRec app{};
        armTranRec tran{};
        app.enabled = 1;
        EXPECT_EQ(everyOperation(app, tran), (std::vector<int>{1, 1, 1, 1, 1}));
        EXPECT_TRUE(loggedWarning(c.warning));
        EXPECT_EQ(armState.loadFailed, 1);
        EXPECT_EQ(armState.handle, nullptr);
        EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

TEST_F(ArmGlue, CorrelatorTextRoundTripsAndRefusesOversizedBlocks) {
    unsigned char correlator[ARM4_CORRELATOR_MAX];
    for (int i = 0; i < ARM4_CORRELATOR_MAX; ++i)
        correlator[i] = static_cast<unsigned char>(i * 7 + 3);
    char *text = nullptr;
    ASSERT_EQ(armBase64EncodeCorrelator(correlator, &text), 684);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 684u);
    unsigned char back[ARM4_CORRELATOR_MAX];
    std::memset(back, 0xEE, sizeof back);
    EXPECT_EQ(armBase64DecodeCorrelator(text, back), 512);
    EXPECT_EQ(std::memcmp(back, correlator, sizeof back), 0);
    std::free(text);

    // A shorter text fills the start and zeroes the rest.
    std::memset(back, 0xEE, sizeof back);
    EXPECT_EQ(armBase64DecodeCorrelator("AQID", back), 3);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(back[3], 0);
    EXPECT_EQ(back[511], 0);

    // 513 bytes (171 groups of three), a bad text and no text: -1 and the
    // block untouched.
    const std::string tooLong(684, 'A');
    const char *refused[] = {tooLong.c_str(), "*not base64*", ""};
    for (const char *t : refused) {
        SCOPED_TRACE(t);
        std::memset(back, 0xEE, sizeof back);
        EXPECT_EQ(armBase64DecodeCorrelator(t, back), -1);
        EXPECT_EQ(back[0], 0xEE);
        EXPECT_EQ(back[511], 0xEE);
    }
    EXPECT_EQ(armBase64DecodeCorrelator(nullptr, back), -1);
    EXPECT_EQ(armBase64DecodeCorrelator("AQID", nullptr), -1);
}

TEST_F(ArmGlue, ParentCorrelatorIsExportedOnlyWhenTheRequestCarriesOne) {
    submitJobReq req{};
    setenv("ZQV_ARM4_PARENT", "earlier", 1);
    exportArmParentCorrelator(&req);
    EXPECT_STREQ(std::getenv("ZQV_ARM4_PARENT"), "earlier");
    unsetenv("ZQV_ARM4_PARENT");
    exportArmParentCorrelator(&req);
    EXPECT_EQ(std::getenv("ZQV_ARM4_PARENT"), nullptr);

    char parent[ARM4_CORRELATOR_MAX] = {1, 2, 3};
    req.armCorrelator = parent;
    exportArmParentCorrelator(&req);
    const char *text = std::getenv("ZQV_ARM4_PARENT");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 684u);
    EXPECT_EQ(std::string(text, 4), "AQID");
    unsigned char back[ARM4_CORRELATOR_MAX];
    EXPECT_EQ(armBase64DecodeCorrelator(text, back), 512);
    EXPECT_EQ(std::memcmp(back, parent, sizeof back), 0);
    unsetenv("ZQV_ARM4_PARENT");
}

}  // namespace
