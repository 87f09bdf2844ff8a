// Reads the input as a ComputeUnit row's member value and the host groups
// around it: first byte the unit's level (1 to 3), second the pattern hooks;
// the rest is "groups\0value", each line of groups "name members..." (a
// name beginning with '@' is a compute unit of level 1).  The member text
// as written is built, the patterns resolved and every remaining word
// checked and recorded, as the group reader does.  Names are not looked up:
// each is its own official name.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/cu_members.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "fuzz/fuzz_input.h"

namespace {

void cuFuzzDropLine(int, const char *) {}

char *cuFuzzCompile(const char *text) {
    return strdup(text);
}

// A cheap stand-in for a regular-expression match: the pattern's text
// after '^' up to its first special character is a prefix of the host.
int cuFuzzMatch(const char *compiled, const char *host) {
    const char *p = compiled[0] == '^' ? compiled + 1 : compiled;
    const std::size_t n = std::strcspn(p, "()[]|.*$");
    return std::strncmp(p, host, n) == 0 ? 1 : 0;
}

groupInfoRec *cuFuzzGroup(const std::string &name, const std::string &members, int level) {
    auto *g = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
    if (g == nullptr)
        return nullptr;
    g->groupName = strdup(name.c_str());
    g->memberList = strdup(members.c_str());
    if (level > 0) {
        g->options |= CU_GROUP_IS_CU;
        g->cuType = level;
    }
    readerTabs.hgroups[readerTabs.numHgroups] = g;
    indexGroupSlot(readerTabs.hgroups, readerTabs.numHgroups);
    readerTabs.numHgroups++;
    if (level > 0)
        addCU_name(g);
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static bool ready = [] {
        setSysLogSink(cuFuzzDropLine);
        logMask = 0;
        ns_setNoLookup_();
        return true;
    }();
    (void)ready;
    fuzz::Input in(data, size);
    const int level = 1 + in.take() % 3;
    const bool hooks = (in.take() & 1) != 0;
    setRegExpCompileHook(hooks ? cuFuzzCompile : nullptr);
    setRegExpMatchHook(hooks ? cuFuzzMatch : nullptr);
    const std::string all(reinterpret_cast<const char *>(in.data()), in.size());
    const std::size_t cut = all.find('\0');
    const std::string groups = all.substr(0, cut);
    const std::string value = cut == std::string::npos ? "" : all.substr(cut + 1);

    clearCU_tables();
    parseCU_types("enclosure rack room", nullptr);
    initCU_tables();
    for (const char *name : {"host1", "host2", "host3"}) {
        hostInfoEnt h;
        initHostInfoEnt(&h);
        h.host = const_cast<char *>(name);
        addHost(&h, nullptr, 0);
    }
    std::istringstream lines(groups);
    for (std::string line; std::getline(lines, line) && readerTabs.numHgroups < 64;) {
        const std::size_t blank = line.find(' ');
        std::string name = line.substr(0, blank);
        const std::string members = blank == std::string::npos ? "" : line.substr(blank + 1);
        const int cuLevel = !name.empty() && name[0] == '@' ? 1 : 0;
        if (cuLevel > 0)
            name.erase(0, 1);
        if (!name.empty())
            cuFuzzGroup(name, members, cuLevel);
    }
    groupInfoRec *unit = cuFuzzGroup("unitUnderTest", "", level);
    if (unit != nullptr) {
        char *members = strdup(value.c_str());
        buildCuMemberText(unit, members);
        int line = 1;
        const int rc =
            checkCU_memberRegExp(&members, unit, "f", &line, readerTabs.hosts, readerTabs.numHosts,
                                 readerTabs.hgroups, readerTabs.numHgroups);
        if (rc == 0 && members != nullptr) {
            std::istringstream words(members);
            for (std::string w; words >> w;) checkCU_member(unit, w.c_str(), "f", &line, 0, 1);
        }
        std::free(members);
        checkAddCuMember(unit, "host1");
        removeCuMember("host1");
    }
    freeHostTables(1);
    clearCU_tables();
    return 0;
}
