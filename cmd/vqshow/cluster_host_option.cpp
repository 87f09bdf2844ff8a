// A cluster named in vqshow's -m host list: every job-ID argument takes
// that cluster.
#include "cmd/vqshow/cluster_host_option.h"

#include <cstdlib>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/host_range.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/records/zjq_errno.h"

// Raised by applyClusterHostOption and not lowered again here.
int clusterNamedInHostList = 0;

namespace {
constexpr int MAX_HOST_NAMES = 512;

// Frees the strings and the array. Null slots are fine, so a partly filled array can be passed.
void freeNames(char **names, int count) {
    if (names == nullptr)
        return;
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}
}  // namespace

void applyClusterHostOption(char ***clusters, int n, const char *hosts) {
    if (clusters == nullptr || *clusters == nullptr || n <= 0 || hosts == nullptr)
        return;
    char **names = nullptr;
    int count = 0;
    const std::string text(hosts);
    size_t pos = 0;
    // The last word has end at npos: substr then takes the rest, and the next search from npos
    // ends the loop.
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string::npos) {
        size_t end = text.find_first_of(" \t", pos);
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        // Remembers how many names were complete before this word, since count cannot be relied on
        // after a failed expansion.
        const int had = count;
        int error = 0;
        if (expandCondensedHostsMax_(word.c_str(), &count, MAX_HOST_NAMES, &error, &names) != 0) {
            zjqerrno = error;
            freeNames(names, names != nullptr ? had : 0);
            return;
        }
    }
    // The first known cluster wins. The pointer refers into names, which therefore must outlive
    // the copying below.
    const char *cluster = nullptr;
    for (int i = 0; i < count && cluster == nullptr; ++i)
        if (qwz_isknowncluster(names[i]) == 1)
            cluster = names[i];
    if (cluster != nullptr) {
        clusterNamedInHostList = 1;
        // Zeroed slots let a half-finished copy be freed, and the old array is replaced only once
        // every copy exists.
        char **fresh = static_cast<char **>(std::calloc(n + 1, sizeof(char *)));
        bool ok = fresh != nullptr;
        for (int i = 0; ok && i < n; ++i) ok = (fresh[i] = putstr_(cluster)) != nullptr;
        if (ok) {
            freeNames(*clusters, n);
            *clusters = fresh;
        } else if (fresh != nullptr) {
            freeNames(fresh, n);  // unset slots are null
        }
    }
    freeNames(names, count);
}
