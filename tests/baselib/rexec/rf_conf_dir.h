// One configuration folder with its zqv.conf for every test of the remote
// file client and file copy in a process: the library keeps the place of the
// configuration file it read first for the whole process.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

// The folder, made on first use and removed at the end of the process.
inline const std::string &rfConfDir() {
    struct Dir {
        std::string path;
        Dir() {
            char tmpl[] = "/tmp/rfconfXXXXXX";
            if (mkdtemp(tmpl) != nullptr)
                path = tmpl;
        }
        ~Dir() {
            if (!path.empty())
                std::filesystem::remove_all(path);
        }
    };
    static Dir d;
    return d.path;
}

// Writes the folder's zqv.conf and points the configuration loader at it.
inline void writeRfConf(const std::string &serverDir, int vxdPort) {
    const std::string &conf = rfConfDir();
    std::ofstream(conf + "/zqv.conf") << "ZQV_CONFDIR=" << conf << "\nZQV_SERVERDIR=" << serverDir
                                      << "\nZQV_ENABLE_ZAN=N\nZQV_VXD_PORT=" << vxdPort << "\n";
    setenv("ZQV_ENVDIR", conf.c_str(), 1);
    setenv("ZQV_REGISTRY_DIR", (conf + "/registry").c_str(), 1);
    setenv("SYSTEMROOT", conf.c_str(), 1);
}
