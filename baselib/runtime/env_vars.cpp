// The environment setter: every name=value string handed to the process
// environment stays owned by a table, so that a later value of the same name
// frees it.
#include "baselib/runtime/env_vars.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::size_t envSlots = 1024;
// The name=value strings handed to the environment, at most envSlots of
// them; it grows as names come, since a run sets only a few.
std::vector<char *> *envTable = nullptr;

// Hands s ("name=value", nameLen characters of name) to the environment and
// keeps it in the table, freeing the string it replaces.
int keepInEnv(char *s, std::size_t nameLen) {
    if (putenv(s) != 0) {
        int err = errno;
        std::free(s);
        return err;
    }
    try {
        if (envTable == nullptr)
            envTable = new std::vector<char *>;
        for (char *&slot : *envTable) {
            if (std::strncmp(slot, s, nameLen) == 0 && slot[nameLen] == '=') {
                std::free(slot);
                slot = s;
                return 0;
            }
        }
        if (envTable->size() < envSlots)
            envTable->push_back(s);
    } catch (const std::bad_alloc &) {
        // The string stays in the environment without a slot.
    }
    return 0;
}

}  // namespace

int putEnvVar(const char *name, const char *value) {
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    if (value == nullptr) {
        value = "";
    }
    std::size_t nameLen = std::strlen(name);
    std::size_t size = nameLen + std::strlen(value) + 2;
    char *s = static_cast<char *>(std::malloc(size));
    if (s == nullptr) {
        return -1;
    }
    std::snprintf(s, size, "%s=%s", name, value);
    return keepInEnv(s, nameLen);
}

int putEnvString(const char *text) {
    const char *eq = text ? std::strchr(text, '=') : nullptr;
    if (eq == nullptr || eq == text) {
        return -1;
    }
    char *s = strdup(text);
    if (s == nullptr) {
        return -1;
    }
    return keepInEnv(s, static_cast<std::size_t>(eq - text));
}
