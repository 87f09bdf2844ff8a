// Feeds the input as a configuration file, line by line, through the
// live-reconfiguration line listener and writes the model back.  The model
// never changes a line it keeps: every written line is an input line, in
// the input's order (an "End" alone comes back as "End" and the open
// section's name); lines the model drops are only missing.  The user,
// group, host, queue and limit sections are registered, and unnamed limit
// rows get a name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/conf_model.h"
#include "batchlib/liveconf/persist_state.h"

namespace {

std::string &fuzzWorkDir() {
    static std::string dir;
    return dir;
}

void liveFuzzAddConf(int type, const char *section) {
    auto *c = static_cast<LiC_objectConf *>(std::calloc(1, sizeof(LiC_objectConf)));
    c->objectType = type;
    c->sectionName = putstr_(section);
    c->fileIdentity = 1;
    c->fileName = putstr_("zjq.conf");
    LiC_registerObjectConf(c);
}

int liveFuzzName(const char *, int, char *buf) {
    static unsigned n = 0;
    std::snprintf(buf, 64, "limit%u", ++n);
    return 0;
}

std::vector<std::string> liveFuzzLines(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char tmpl[] = "/dev/shm/livemodelfuzzXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return 0;
    fuzzWorkDir() = tmpl;
    // Names are taken as written: no name service is asked.
    ns_setNoLookup_();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (fuzzWorkDir().empty())
        return 0;
    LiC_enablePersist();
    LiC_setDisableCode(0, nullptr);
    // The working directory was checked once; the check mode skips the probe.
    LiC_setPersistCheckMode(1);
    LiC_confMappingInit(fuzzWorkDir().c_str(), 0, "qhb");
    const struct {
        int type;
        const char *section;
    } confs[] = {{0, "User"},      {1, "UserGroup"}, {2, "Host"},
                 {3, "HostGroup"}, {5, "Queue"},     {6, "Limit"}};
    for (const auto &c : confs) liveFuzzAddConf(c.type, c.section);
    LiC_registerGetName4LimitV(liveFuzzName);
    LiC_registerLineList(1, listCreate("lines"));
    // A line ends at its first NUL, as the listener reads C strings.
    std::vector<std::string> input;
    for (std::string &line :
         liveFuzzLines(std::string(reinterpret_cast<const char *>(data), size))) {
        line = line.c_str();
        input.push_back(line);
        LiC_lineListenerFunc(1, line.c_str(), (line.size() % 7) != 3);
    }
    const std::string out = fuzzWorkDir() + "/written";
    LiC_writeLineList(out.c_str(), LiC_getLineList(1));
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::size_t next = 0;
    for (const std::string &line : liveFuzzLines(text.str())) {
        while (next < input.size() && input[next] != line &&
               !(input[next] == "End" && line.rfind("End ", 0) == 0))
            ++next;
        if (next == input.size())
            __builtin_trap();
        ++next;
    }
    LiC_confMappingFree();
    return 0;
}
