// Test set-up of the external scheduler option checks: a private
// configuration folder named by ZQV_ENVDIR (also the system root, and an
// empty registry) whose zqv.conf each test writes, or removes.
//
// The loader remembers the path of zqv.conf for the rest of the process, so
// the tests of one program share one folder, created on first use and
// removed at exit; every test starts from a zqv.conf of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ExtSchedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name :
             {"ZQV_ENABLE_EXTSCHEDULER", "ZJQ_RMS_MAXNUMRAILS", "ZJQ_RMS_MAXPTILE",
              "ZJQ_RMS_MAXNUMNODES", "ZJQ_PSET_MAXPTILE", "ZAN_ENVDIR", "ZAN_CONFDIR",
              "ZQV_ENABLE_ZAN", "ZQV_GET_CONF", "ZQV_LOG_MASK"})
            unsetenv(name);
        setenv("ZQV_ENVDIR", folder().c_str(), 1);
        setenv("SYSTEMROOT", folder().c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (folder() + "/registry").c_str(), 1);
        writeConf("ZQV_ENABLE_EXTSCHEDULER=y\n");
    }

    void TearDown() override { removeConf(); }

    // Writes zqv.conf: the settings every load needs, then the lines.
    static void writeConf(const std::string &lines) {
        std::ofstream(folder() + "/zqv.conf")
            << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n"
            << lines;
    }

    static void removeConf() { std::filesystem::remove(folder() + "/zqv.conf"); }

    static const std::string &folder() {
        static const std::string dir = [] {
            char tmpl[] = "/tmp/extschedXXXXXX";
            const char *made = mkdtemp(tmpl);
            std::string path = made != nullptr ? made : "/tmp";
            static std::string removeAtExit;
            removeAtExit = path;
            std::atexit([] {
                if (removeAtExit != "/tmp")
                    std::filesystem::remove_all(removeAtExit);
            });
            return path;
        }();
        return dir;
    }
};
