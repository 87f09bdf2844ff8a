// Tests of the registry store, its Win32 calls and the product's registry
// helpers, against a fixture store copied into a private directory.
#include "winlib/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/fakes/test_paths.h"
#include "winlib/event_log.h"
#include "winlib/event_source.h"
#include "winlib/nt_params.h"
#include "winlib/win_error.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> regParams;

const char *regReadParam(const char *name) {
    auto it = regParams.find(name);
    return it == regParams.end() ? nullptr : it->second.c_str();
}

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/regtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setRegistryDir(dir_.c_str());
        regParams.clear();
        ntSetParamReader(regReadParam);
    }
    void TearDown() override {
        ntSetParamReader(nullptr);
        setRegistryDir(nullptr);
        fs::remove_all(dir_);
    }
    void useFixture() { fs::copy_file(fixturePath("winlib/registry"), dir_ + "/registry"); }
    void writeStore(const std::string &text) { std::ofstream(dir_ + "/registry") << text; }
    std::string storeText() {
        std::ifstream in(dir_ + "/registry");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
};

struct QueryCase {
    const char *key;
    const char *value;
    win::LONG rc;
    win::DWORD type;
    std::string data;
};

TEST_F(RegistryTest, QueriesReadTheStore) {
    useFixture();
    const std::uint32_t sixteen = 16;
    const QueryCase cases[] = {
        {"SOFTWARE\\Halverd\\ZQV", "ZQV_USE_LOCAL_NT", 0, win::REG_SZ, std::string("no", 3)},
        {"software\\HALVERD\\zqv\\", "zqv_use_local_nt", 0, win::REG_SZ, std::string("no", 3)},
        {"SOFTWARE\\Halverd\\ZQV", "ZQV_SERVERDIR", 0, win::REG_EXPAND_SZ,
         std::string("%ZQV_TOP%\\bin with\ttab", 23)},
        {"SOFTWARE\\Halverd\\ZQV", "Retries", 0, win::REG_DWORD,
         std::string(reinterpret_cast<const char *>(&sixteen), 4)},
        {"SOFTWARE\\Halverd\\ZQV", "Blob", 0, win::REG_BINARY, std::string("\x00\xff\x10", 3)},
        // Keys exist when declared, holding values, or holding subkeys.
        {"SOFTWARE\\Empty", nullptr, 0, 0, ""},
        {"SOFTWARE\\Tarnwell", nullptr, 0, 0, ""},
        {"SOFTWARE\\Tarn", nullptr, 2, 0, ""},
        {"SOFTWARE\\Halverd\\ZQV", "Missing", 2, 0, ""},
        // A line with bad data is skipped.
        {"SOFTWARE\\Bad", nullptr, 2, 0, ""},
    };
    for (const auto &c : cases) {
        unsigned char data[64];
        std::memset(data, 0xAA, sizeof(data));
        win::DWORD type = 0, size = sizeof(data);
        EXPECT_EQ(queryRegKeyValue(win::HKEY_LOCAL_MACHINE, c.key, c.value, &type, data, &size),
                  c.rc)
            << c.key << " " << (c.value ? c.value : "");
        if (c.rc != 0 || c.value == nullptr)
            continue;
        EXPECT_EQ(type, c.type) << c.value;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size), c.data) << c.value;
    }
}

TEST_F(RegistryTest, SmallBufferGetsMoreDataAndIsNotOverrun) {
    useFixture();
    char data[8];
    std::memset(data, 'z', sizeof(data));
    win::DWORD type = 0, size = 4;
    EXPECT_EQ(queryRegKeyValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halverd\\ZQV", "ZQV_SERVERDIR",
                               &type, data, &size),
              win::ERROR_MORE_DATA);
    EXPECT_EQ(size, 23u);
    EXPECT_EQ(std::string(data, 8), "zzzzzzzz");
}

TEST_F(RegistryTest, AbsentStoreHoldsNoKeys) {
    win::HKEY key = nullptr;
    EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE", 0, win::KEY_READ, &key),
              static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(isUseLocalNt(), 0);
}

TEST_F(RegistryTest, EnumeratesValuesInFileOrder) {
    useFixture();
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halverd\\ZQV", 0, win::KEY_READ,
                                &key),
              0);
    std::string names;
    for (win::DWORD i = 0;; ++i) {
        char name[64];
        unsigned char data[64];
        win::DWORD nameSize = sizeof(name), type = 0, dataSize = sizeof(data);
        win::LONG rc = win::RegEnumValue(key, i, name, &nameSize, &type, data, &dataSize);
        if (rc == static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS))
            break;
        ASSERT_EQ(rc, 0);
        names += std::string(name, nameSize) + ";";
    }
    EXPECT_EQ(names, "ZQV_USE_LOCAL_NT;ZQV_SERVERDIR;Retries;Blob;");
    char small[4];
    win::DWORD smallSize = sizeof(small);
    EXPECT_EQ(win::RegEnumValue(key, 0, small, &smallSize, nullptr, nullptr, nullptr),
              win::ERROR_MORE_DATA);
    win::RegCloseKey(key);
}

TEST_F(RegistryTest, SetAndDeleteValuesPersist) {
    useFixture();
    const char *key = "SOFTWARE\\Halverd\\ZQV\\c2";
    const char text[] = "C:\\ZQV\\conf";
    ASSERT_EQ(zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, key, "ZQV_CONFDIR", 1, win::REG_SZ, text,
                             sizeof(text)),
              0);
    const std::uint32_t n = 42;
    ASSERT_EQ(zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, key, "Count", 1, win::REG_DWORD, &n, 4), 0);
    ASSERT_EQ(zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, key, "Count", 1, win::REG_DWORD, &n, 4), 0);
    EXPECT_NE(
        storeText().find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\\c2\tCount\tREG_DWORD\t42\n"),
        std::string::npos);
    // Other entries of the store survive the rewrite.
    EXPECT_NE(storeText().find("Blob\tREG_BINARY\t00ff10"), std::string::npos);

    char data[64];
    win::DWORD type = 0, size = sizeof(data);
    ASSERT_EQ(queryRegKeyValue(win::HKEY_LOCAL_MACHINE, key, "ZQV_CONFDIR", &type, data, &size), 0);
    EXPECT_STREQ(data, text);

    EXPECT_EQ(zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, key, "ZQV_CONFDIR", 0, 0, nullptr, 0), 0);
    EXPECT_EQ(zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, key, "ZQV_CONFDIR", 0, 0, nullptr, 0),
              static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, key, "Count", 0, 0, nullptr, 0), 0);
    // The key stays when its last value goes.
    EXPECT_EQ(queryRegKeyValue(win::HKEY_LOCAL_MACHINE, key, nullptr, nullptr, nullptr, nullptr),
              0);

    const char broken[] = "two\nlines";
    EXPECT_EQ(
        zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, key, "Bad", 1, win::REG_SZ, broken, sizeof(broken)),
        win::ERROR_INVALID_DATA);
}

TEST_F(RegistryTest, KeysWithSubkeysAreNotDeleted) {
    useFixture();
    EXPECT_EQ(win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\ZQV"),
              static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
    EXPECT_EQ(win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\ZQV\\c1"), 0);
    EXPECT_EQ(win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\ZQV\\c1"),
              static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\ZQV"), 0);
}

struct LocalNtCase {
    const char *store;
    const char *cluster;
    int expected;
};

TEST_F(RegistryTest, UseLocalNtPrefersTheCurrentKey) {
    const char *cur = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV";
    const char *old = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwell\\ZQV";
    auto line = [](const char *key, const char *value) {
        return std::string(key) + "\tZQV_USE_LOCAL_NT\tREG_SZ\t" + value + "\n";
    };
    const std::string cases[][3] = {
        {line(old, "yes"), "", "1"},
        {line(cur, "no") + line(old, "yes"), "", "0"},
        {line(cur, "Y"), "", "1"},
        {line(cur, "") + line(old, "yes"), "", "0"},
        {std::string(cur) + "\n" + line(old, "yes"), "", "1"},
        {line(cur, "yes"), "c1", "0"},
        {line((std::string(cur) + "\\c1").c_str(), "yes"), "c1", "1"},
        {"", "", "0"},
    };
    for (const auto &c : cases) {
        writeStore(c[0]);
        regParams.clear();
        if (!c[1].empty())
            regParams["ZAN_CLUSTER_ID"] = c[1];
        EXPECT_EQ(isUseLocalNt(), std::stoi(c[2])) << c[0] << " cluster " << c[1];
    }
}

TEST_F(RegistryTest, DisableUncCheckIsSetOnlyWhenMissing) {
    const char *key = "Software\\Microsoft\\Command Processor";
    auto read = [&](win::DWORD *type, std::uint32_t *value) {
        win::DWORD size = sizeof(*value);
        return queryRegKeyValue(win::HKEY_CURRENT_USER, key, "DisableUNCCheck", type, value, &size);
    };
    setDisableUNCCheck();
    win::DWORD type = 0;
    std::uint32_t value = 0;
    ASSERT_EQ(read(&type, &value), 0);
    EXPECT_EQ(type, win::REG_DWORD);
    EXPECT_EQ(value, 1u);
    // The machine store is not touched.
    EXPECT_FALSE(fs::exists(dir_ + "/registry"));

    const std::uint32_t zero = 0;
    ASSERT_EQ(
        zqvSetKeyValue(win::HKEY_CURRENT_USER, key, "DisableUNCCheck", 1, win::REG_DWORD, &zero, 4),
        0);
    setDisableUNCCheck();
    ASSERT_EQ(read(&type, &value), 0);
    EXPECT_EQ(value, 0u);
}

TEST_F(RegistryTest, EventSourcesAreRegisteredAndRemoved) {
    for (const char *cluster : {"c1", ""}) {
        ASSERT_EQ(setupEventSource(win::HKEY_LOCAL_MACHINE, cluster, 1, "C:\\ZQV\\msgs.dll"), 1);
        for (int i = 0; i < daemonEventSourceCount(); ++i) {
            std::string name = std::string("ZQV ") + (*cluster ? std::string(cluster) + " " : "") +
                               daemonEventSource(i)->sourceName;
            std::string path = std::string(EVENT_SOURCE_BASE_KEY) + "\\" + name;
            char file[64];
            win::DWORD type = 0, size = sizeof(file);
            ASSERT_EQ(queryRegKeyValue(win::HKEY_LOCAL_MACHINE, path.c_str(), "EventMessageFile",
                                       &type, file, &size),
                      0)
                << path;
            EXPECT_EQ(type, win::REG_EXPAND_SZ);
            EXPECT_STREQ(file, "C:\\ZQV\\msgs.dll");
            std::uint32_t types = 0;
            size = sizeof(types);
            ASSERT_EQ(queryRegKeyValue(win::HKEY_LOCAL_MACHINE, path.c_str(), "TypesSupported",
                                       &type, &types, &size),
                      0);
            EXPECT_EQ(types, 7u);
        }
        ASSERT_EQ(setupEventSource(win::HKEY_LOCAL_MACHINE, cluster, 0, nullptr), 1);
        // Removing what is gone is logged, and the walk still completes.
        EXPECT_EQ(setupEventSource(win::HKEY_LOCAL_MACHINE, cluster, 0, nullptr), 1);
    }
    EXPECT_EQ(queryRegKeyValue(win::HKEY_LOCAL_MACHINE, EVENT_SOURCE_BASE_KEY, nullptr, nullptr,
                               nullptr, nullptr),
              static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, RegistrationFailsWhenTheStoreCannotBeWritten) {
    setRegistryDir("/dev/null/registry");
    EXPECT_EQ(setupEventSource(win::HKEY_LOCAL_MACHINE, "c1", 1, "msgs.dll"), 0);
    EXPECT_NE(zqvSetKeyValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "v", 1, win::REG_SZ, "a", 2),
              0);
}

}  // namespace

// Inside a read scope the store is read once: a change made to the file by
// someone else is seen only after the scope; a change through the registry
// calls is seen at once.
TEST_F(RegistryTest, ReadScopeReadsTheStoreOnce) {
    const char *key = "SOFTWARE\\Halverd\\ZQV";
    auto opens = [&] {
        win::HKEY k = nullptr;
        const bool ok = win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_READ, &k) == 0;
        if (ok)
            win::RegCloseKey(k);
        return ok;
    };
    auto valueOf = [&](const char *name) {
        win::HKEY k = nullptr;
        if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_READ, &k) != 0)
            return std::string("(no key)");
        char buf[64] = {};
        win::DWORD size = sizeof buf - 1;
        const win::LONG rc =
            win::RegQueryValueEx(k, name, nullptr, reinterpret_cast<unsigned char *>(buf), &size);
        win::RegCloseKey(k);
        return rc == 0 ? std::string(buf) : std::string("(none)");
    };
    {
        win::RegistryReadScope scope;
        EXPECT_FALSE(opens()) << "no store yet";
        writeStore("HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\tA\tREG_SZ\tone\n");
        EXPECT_FALSE(opens()) << "the absent store was kept";
        {
            win::RegistryReadScope inner;
            EXPECT_FALSE(opens()) << "an inner scope shares the outer one's reads";
        }
        EXPECT_FALSE(opens()) << "only the outermost scope's end drops the reads";
    }
    EXPECT_TRUE(opens()) << "read again after the scope";
    EXPECT_EQ(valueOf("A"), "one");
    {
        win::RegistryReadScope scope;
        EXPECT_EQ(valueOf("A"), "one");
        writeStore("HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\tA\tREG_SZ\ttwo\n");
        EXPECT_EQ(valueOf("A"), "one");
        win::HKEY k = nullptr;
        ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_ALL_ACCESS, &k), 0);
        const char three[] = "three";
        ASSERT_EQ(win::RegSetValueEx(k, "B", win::REG_SZ,
                                     reinterpret_cast<const unsigned char *>(three), sizeof three),
                  0);
        win::RegCloseKey(k);
        EXPECT_EQ(valueOf("B"), "three") << "a change through the calls is seen at once";
        EXPECT_EQ(valueOf("A"), "two") << "and the change read the file afresh";
    }
    EXPECT_EQ(valueOf("A"), "two");
}
