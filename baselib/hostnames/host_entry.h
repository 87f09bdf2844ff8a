// A host entry the readers hand out from their own storage: the name, the
// aliases and the IPv4 addresses, with the system-shaped view built over them.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

struct StaticEntry {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::array<char, 4>> addrs;
    std::vector<char *> aliasPtrs;
    std::vector<char *> addrPtrs;
    hostent ent{};

    hostent *publish() {
        aliasPtrs.clear();
        for (std::string &a : aliases) aliasPtrs.push_back(a.data());
        aliasPtrs.push_back(nullptr);
        addrPtrs.clear();
        for (auto &a : addrs) addrPtrs.push_back(a.data());
        addrPtrs.push_back(nullptr);
        ent.h_name = name.data();
        ent.h_aliases = aliasPtrs.data();
        ent.h_addrtype = AF_INET;
        ent.h_length = 4;
        ent.h_addr_list = addrPtrs.data();
        return &ent;
    }
};

inline std::array<char, 4> addrBytes(in_addr_t a) {
    std::array<char, 4> b{};
    std::memcpy(b.data(), &a, 4);
    return b;
}
