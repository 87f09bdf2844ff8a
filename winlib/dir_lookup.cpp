// Directory-service lookups.
#include "winlib/dir_lookup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool linuxGroupLookup(const char *name, unsigned *gid, std::vector<std::string> *members) {
    std::vector<char> buf(1024);
    for (;;) {
        struct group gr {};
        struct group *found = nullptr;
        const int rc = getgrnam_r(name, &gr, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr)
            return false;
        *gid = static_cast<unsigned>(gr.gr_gid);
        for (char **m = gr.gr_mem; m != nullptr && *m != nullptr; m++) members->emplace_back(*m);
        return true;
    }
}

GroupLookupSource groupSource = linuxGroupLookup;

// The record nt::getgrnam returns and what it owns.
struct group lastGroup {};

void releaseLastGroup() {
    std::free(lastGroup.gr_name);
    for (char **m = lastGroup.gr_mem; m != nullptr && *m != nullptr; m++) std::free(*m);
    std::free(lastGroup.gr_mem);
    lastGroup = {};
}

}  // namespace

GroupLookupSource setGroupLookupSource(GroupLookupSource source) {
    GroupLookupSource old = groupSource;
    groupSource = source != nullptr ? source : linuxGroupLookup;
    return old;
}

namespace nt {

struct group *getgrnam(const char *name) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    unsigned gid = 0;
    std::vector<std::string> members;
    if (!groupSource(name, &gid, &members))
        return nullptr;
    releaseLastGroup();
    lastGroup.gr_name = strdup(name);
    lastGroup.gr_mem = static_cast<char **>(std::calloc(members.size() + 1, sizeof(char *)));
    bool ok = lastGroup.gr_name != nullptr && lastGroup.gr_mem != nullptr;
    for (std::size_t i = 0; ok && i < members.size(); i++) {
        lastGroup.gr_mem[i] = strdup(members[i].c_str());
        ok = lastGroup.gr_mem[i] != nullptr;
    }
    if (!ok) {
        releaseLastGroup();
        return nullptr;
    }
    lastGroup.gr_gid = static_cast<gid_t>(gid);
    return &lastGroup;
}

}  // namespace nt

struct group *getgrnamRetry(const char *name) {
    struct group *found = nt::getgrnam(name);
    return found != nullptr ? found : nt::getgrnam(name);
}
