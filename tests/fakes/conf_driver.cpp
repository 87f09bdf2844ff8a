// Test tool for the batch configuration readers.
#include "tests/fakes/conf_driver.h"

#include <strings.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

std::string makePrivateDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zqvconf.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

}  // namespace

ConfText::ConfText(const std::string &text, const std::string &fileName) {
    dir_ = makePrivateDir();
    path_ = dir_ + "/" + fileName;
    std::ofstream(path_, std::ios::binary) << text;
    conf_ = qwz_getconf(path_.c_str());
}

ConfText::~ConfText() {
    if (conf_ != nullptr)
        freeParsedConf(conf_);
    std::error_code ec;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

char *ConfText::nextLine() {
    return conf_ != nullptr ? getNextLineConf(conf_, &lineNum, 1) : nullptr;
}

char *ConfText::firstSectionLine() {
    for (char *line = nextLine(); line != nullptr; line = nextLine())
        if (strncasecmp(line, "begin", 5) == 0)
            return nextLine();
    return nullptr;
}

FakeCluster::FakeCluster() {
    static const struct {
        const char *name;
        int order;
    } indices[] = {{"r15s", 0}, {"r1m", 0}, {"r15m", 0}, {"ut", 0},  {"pg", 0}, {"io", 0},
                   {"ls", 0},   {"it", 1},  {"tmp", 1},  {"swp", 1}, {"mem", 1}};
    for (const auto &index : indices) {
        resourceEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s", index.name);
        e.valueType = RES_NUMERIC;
        e.orderType = index.order;
        e.flags = RESF_BUILTIN | RESF_DYNAMIC;
        resources_.push_back(e);
    }
    info_.nRes = static_cast<int>(resources_.size());
    info_.resTable = resources_.data();
    info_.numIndx = info_.nRes;
    std::snprintf(clinfo_.clusterName, sizeof clinfo_.clusterName, "%s", "testcluster");
}

FakeCluster::~FakeCluster() {
    releaseEntries();
}

void FakeCluster::releaseEntries() {
    for (auto &list : resLists_)
        for (char *r : list) std::free(r);
    resLists_.clear();
    entries_.clear();
}

void FakeCluster::addModel(const std::string &name, float factor) {
    if (info_.nModels >= MAX_HOST_MODELS)
        return;
    std::snprintf(info_.hostModels[info_.nModels], MAX_TYPE_NAME_LEN, "%s", name.c_str());
    info_.cpuFactor[info_.nModels] = factor;
    info_.nModels++;
}

void FakeCluster::addHost(const Host &host) {
    hosts_.push_back(host);
}

clusterConf *FakeCluster::cluster() {
    releaseEntries();
    for (const Host &h : hosts_) {
        clusterHostEntry e{};
        std::snprintf(e.hostName, sizeof e.hostName, "%s", h.name.c_str());
        e.hostModel = const_cast<char *>(h.model.c_str());
        std::vector<char *> list;
        for (const std::string &r : h.resources) list.push_back(strdup(r.c_str()));
        resLists_.push_back(std::move(list));
        e.nRes = static_cast<int>(h.resources.size());
        e.isServer = 1;
        if (const auto t = types_.find(h.name); t != types_.end())
            e.hostType = const_cast<char *>(t->second.c_str());
        if (const auto v = servers_.find(h.name); v != servers_.end())
            e.isServer = v->second ? 1 : 0;
        if (const auto f = nodeFlags_.find(h.name); f != nodeFlags_.end())
            e.nodeFlags = f->second;
        entries_.push_back(e);
    }
    for (std::size_t i = 0; i < entries_.size(); i++)
        entries_[i].resList = resLists_[i].empty() ? nullptr : resLists_[i].data();
    cluster_.clinfo = &clinfo_;
    cluster_.numHosts = static_cast<int>(entries_.size());
    cluster_.hosts = entries_.empty() ? nullptr : entries_.data();
    return &cluster_;
}

void FakeCluster::addType(const std::string &name) {
    if (info_.nTypes >= MAX_HOST_TYPES)
        return;
    std::snprintf(info_.hostTypes[info_.nTypes], MAX_TYPE_NAME_LEN, "%s", name.c_str());
    info_.nTypes++;
}

void FakeCluster::setHostType(const std::string &host, const std::string &type) {
    types_[host] = type;
}

void FakeCluster::setServer(const std::string &host, bool server) {
    servers_[host] = server;
}

void FakeCluster::setNodeFlags(const std::string &host, int flags) {
    nodeFlags_[host] = flags;
}

int FakeCluster::indexOf(const std::string &name) const {
    for (std::size_t i = 0; i < resources_.size(); i++)
        if (name == resources_[i].name)
            return static_cast<int>(i);
    return -1;
}

namespace {

std::map<std::string, std::uint32_t> &fakeUsers() {
    static std::map<std::string, std::uint32_t> users;
    return users;
}

std::map<std::string, std::uint32_t> &fakeGroups() {
    static std::map<std::string, std::uint32_t> groups;
    return groups;
}

bool byName(const std::map<std::string, std::uint32_t> &table, const char *name,
            win::AccountEntry *out) {
    const auto it = name != nullptr ? table.find(name) : table.end();
    if (it == table.end())
        return false;
    *out = win::AccountEntry{it->first, it->second};
    return true;
}

bool byId(const std::map<std::string, std::uint32_t> &table, std::uint32_t id,
          win::AccountEntry *out) {
    for (const auto &[name, value] : table)
        if (value == id) {
            *out = win::AccountEntry{name, value};
            return true;
        }
    return false;
}

std::map<std::string, std::vector<std::string>> &fakeGroupMembers() {
    static std::map<std::string, std::vector<std::string>> members;
    return members;
}

bool fakeGroupLookup(const char *name, unsigned *gid, std::vector<std::string> *members) {
    const auto it = fakeGroups().find(name);
    if (it == fakeGroups().end())
        return false;
    *gid = it->second;
    *members = fakeGroupMembers()[name];
    return true;
}

const win::AccountSource fakeAccountSource = {
    [](const char *name, win::AccountEntry *out) { return byName(fakeUsers(), name, out); },
    [](std::uint32_t id, win::AccountEntry *out) { return byId(fakeUsers(), id, out); },
    [](const char *name, win::AccountEntry *out) { return byName(fakeGroups(), name, out); },
    [](std::uint32_t id, win::AccountEntry *out) { return byId(fakeGroups(), id, out); },
};

}  // namespace

FakeAccounts::FakeAccounts(const std::string &text) {
    fakeUsers().clear();
    fakeGroups().clear();
    fakeGroupMembers().clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, name, member;
        std::uint32_t id = 0;
        if (!(words >> kind >> name >> id))
            continue;
        (kind == "group" ? fakeGroups() : fakeUsers())[name] = id;
        while (kind == "group" && words >> member) fakeGroupMembers()[name].push_back(member);
    }
    saved_ = win::setAccountSource(&fakeAccountSource);
    savedGroups_ = setGroupLookupSource(fakeGroupLookup);
}

FakeAccounts::~FakeAccounts() {
    win::setAccountSource(saved_);
    setGroupLookupSource(savedGroups_);
}
