// A small account database for tests, installed in place of the Linux one.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "winlib/accounts.h"

namespace fake_accounts {

struct Row {
    const char *name;
    std::uint32_t id;
};

// uid 0 bears a localised name, as the Administrators group may.
inline std::vector<Row> users = {
    {"Administrateur", 0}, {"alice", 1001}, {"bob", 1002}, {"Alice", 1003}};
inline std::vector<Row> groups = {{"wheel", 0}, {"staff", 50}};
// Lookups of each user name, to count how often the database is asked.
inline std::vector<std::string> userLookups;

inline bool find(const std::vector<Row> &rows, const char *name, win::AccountEntry *out) {
    for (const Row &r : rows)
        if (std::strcmp(r.name, name) == 0) {
            *out = {r.name, r.id};
            return true;
        }
    return false;
}

inline bool find(const std::vector<Row> &rows, std::uint32_t id, win::AccountEntry *out) {
    for (const Row &r : rows)
        if (r.id == id) {
            *out = {r.name, r.id};
            return true;
        }
    return false;
}

inline const win::AccountSource source = {
    [](const char *name, win::AccountEntry *out) {
        userLookups.push_back(name);
        return find(users, name, out);
    },
    [](std::uint32_t id, win::AccountEntry *out) { return find(users, id, out); },
    [](const char *name, win::AccountEntry *out) { return find(groups, name, out); },
    [](std::uint32_t id, win::AccountEntry *out) { return find(groups, id, out); },
};

inline int lookupsOf(const std::string &name) {
    int n = 0;
    for (const auto &s : userLookups) n += s == name;
    return n;
}

// Installs the fake for the life of the object, with the process token's
// user set to uid (when given).
struct Installed {
    explicit Installed(long uid = -1) {
        win::setAccountSource(&source);
        userLookups.clear();
        if (uid >= 0) {
            win::SID sid;
            win::userSid(static_cast<std::uint32_t>(uid), &sid);
            win::setProcessTokenUser(&sid);
        }
    }
    ~Installed() {
        win::setAccountSource(nullptr);
        win::setProcessTokenUser(nullptr);
        win::setThreadTokenUser(nullptr);
    }
};

inline std::string computer() {
    char buf[32];
    win::DWORD len = sizeof buf;
    win::GetComputerName(buf, &len);
    return buf;
}

}  // namespace fake_accounts
