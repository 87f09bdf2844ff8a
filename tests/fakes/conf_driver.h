// Test tool for the batch configuration readers: a fixture text read into a
// parsedConf through a private temporary file, a small shared information
// record and cluster configuration, and a fake account database.  The
// regular-expression hooks are in tests/fakes/regex_hooks.h.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "winlib/accounts.h"
#include "winlib/dir_lookup.h"

// A configuration text read with qwz_getconf; the file lives in a private
// directory removed with the object.
class ConfText {
  public:
    explicit ConfText(const std::string &text, const std::string &fileName = "zjq.test");
    ~ConfText();
    ConfText(const ConfText &) = delete;
    ConfText &operator=(const ConfText &) = delete;

    parsedConf *conf() const { return conf_; }
    const std::string &path() const { return path_; }
    // The next logical line (getNextLineConf with cleaning), null at the end.
    char *nextLine();
    // Skips to the line after the first Begin line; the first setting line.
    char *firstSectionLine();
    int lineNum = 0;

  private:
    std::string dir_;
    std::string path_;
    parsedConf *conf_ = nullptr;
};

// A shared information record with the eleven built-in load indices
// (r15s r1m r15m ut pg io ls it tmp swp mem; the last four decreasing) and
// host models with their CPU factors, and a cluster of hosts.
class FakeCluster {
  public:
    struct Host {
        std::string name;
        std::string model;
        std::vector<std::string> resources;
    };

    FakeCluster();
    ~FakeCluster();
    FakeCluster(const FakeCluster &) = delete;
    FakeCluster &operator=(const FakeCluster &) = delete;

    void addModel(const std::string &name, float factor);
    void addHost(const Host &host);

    qwzInfo *info() { return &info_; }
    clusterConf *cluster();
    // The index of a load-index name, -1 when unknown.
    int indexOf(const std::string &name) const;
    // A host type of the shared information; the type, the server mark and
    // the end flag word of a host added before.
    void addType(const std::string &name);
    void setHostType(const std::string &host, const std::string &type);
    void setServer(const std::string &host, bool server);
    void setNodeFlags(const std::string &host, int flags);

  private:
    qwzInfo info_{};
    std::vector<resourceEntry> resources_;
    std::vector<Host> hosts_;
    std::vector<clusterHostEntry> entries_;
    std::vector<std::vector<char *>> resLists_;
    std::map<std::string, std::string> types_;
    std::map<std::string, bool> servers_;
    std::map<std::string, int> nodeFlags_;
    clusterConfInfo clinfo_{};
    clusterConf cluster_{};
    void releaseEntries();
};

// A fake account database fed from a fixture text of lines "user NAME ID"
// and "group NAME ID [MEMBER ...]"; installed while the object lives, for
// the account lookups and the operating-system group lookup alike.
class FakeAccounts {
  public:
    explicit FakeAccounts(const std::string &text);
    ~FakeAccounts();
    FakeAccounts(const FakeAccounts &) = delete;
    FakeAccounts &operator=(const FakeAccounts &) = delete;

  private:
    const win::AccountSource *saved_ = nullptr;
    GroupLookupSource savedGroups_ = nullptr;
};
