// Test tool: a live-reconfiguration model in a temporary working directory
// with the users, hosts, queues and limits files registered, fed line by
// line from the fixtures and written back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/conf_files.h"
#include "batchlib/liveconf/conf_model.h"
#include "batchlib/liveconf/persist_state.h"
#include "batchlib/liveconf/result_sets.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/test_paths.h"

namespace liveconf_test {

enum { USERS = 1, HOSTS = 2, QUEUES = 3, LIMITS = 4 };

inline std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeAll(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string &confDir() {
    static std::string dir;
    return dir;
}

inline const char *confPathOf(const char *name) {
    static std::string path;
    if (name == nullptr)
        return nullptr;
    path = confDir() + "/" + name;
    return path.c_str();
}

struct ModelFixture : ::testing::Test {
    std::string root;
    std::string work;

    void SetUp() override {
        char tmpl[] = "/tmp/liveconfXXXXXX";
        root = mkdtemp(tmpl);
        work = root + "/work";
        confDir() = root + "/conf";
        mkdir(confDir().c_str(), 0755);
        // Official names from a hosts file only.
        writeAll(root + "/hosts", "10.0.0.1 hosta.site hosta\n10.0.0.3 hostc.site hostc\n");
        fake::install();
        hostCacheSettings s = fake::settings(root.c_str(), false);
        ns_configure_(&s);
        LiC_enablePersist();
        LiC_setDisableCode(0, nullptr);
        LiC_setPersistCheckMode(0);
        LiC_setConfPathFunc(confPathOf);
        ASSERT_EQ(LiC_confMappingInit(work.c_str(), 0, "qhb"), 0);
        addConf(0, "User", USERS, "zjq.users");
        addConf(1, "UserGroup", USERS, "zjq.users");
        addConf(2, "Host", HOSTS, "zjq.hosts");
        addConf(3, "HostGroup", HOSTS, "zjq.hosts");
        addConf(5, "Queue", QUEUES, "zjq.queues");
        addConf(6, "Limit", LIMITS, "zjq.limits");
        for (int id : {USERS, HOSTS, QUEUES, LIMITS})
            ASSERT_EQ(LiC_registerLineList(id, listCreate("lines")), 0);
        ASSERT_EQ(LiC_initResultSet("LiC_Psis_ResultSet"), 0);
    }

    void TearDown() override {
        LiC_initResultSet("LiC_Psis_ResultSet");
        LiC_enablePersist();
        LiC_confMappingFree();
        // The host layer goes back to the system's resolver and no hosts file.
        fake::install();
        setResolverOps(nullptr);
        ns_configure_(nullptr);
        std::string cmd = "rm -rf " + root;
        (void)!std::system(cmd.c_str());
    }

    static void addConf(int type, const char *section, int id, const char *file) {
        auto *c = static_cast<LiC_objectConf *>(std::calloc(1, sizeof(LiC_objectConf)));
        c->objectType = type;
        c->sectionName = putstr_(section);
        c->fileIdentity = id;
        c->fileName = putstr_(file);
        LiC_registerObjectConf(c);
    }

    // Feeds a text line by line (without line ends).
    static void feedText(int id, const std::string &text) {
        std::stringstream in(text);
        std::string line;
        while (std::getline(in, line)) ASSERT_EQ(LiC_lineListenerFunc(id, line.c_str(), 1), 0);
    }

    // Feeds a fixture and copies it into the configuration directory.
    std::string feedFixture(int id, const char *fixture, const char *confName) {
        const std::string text = readAll(fixturePath(std::string("liveconf/") + fixture));
        writeAll(confDir() + "/" + confName, text);
        feedText(id, text);
        return text;
    }

    std::string written(int id) {
        const std::string path = root + "/written";
        EXPECT_EQ(LiC_writeLineList(path.c_str(), LiC_getLineList(id)), 0);
        return readAll(path);
    }
};

}  // namespace liveconf_test
