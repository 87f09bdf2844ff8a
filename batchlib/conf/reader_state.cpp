// State that the batch configuration readers share across calls.
#include "batchlib/conf/reader_state.h"

#include <climits>
#include <cstdlib>

#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/record_defaults.h"

// Keeps the globals that outlive a single read: result pointers, shallow copies of the caller's
// configuration, the default host's limits and the name indexes. The limits sit in a private
// struct reached through the setters and getters, and a reset puts back the starting values.
// enableNameIndexes makes the index tables and turns the switch on; disableNameIndexes releases
// them, apart from the group limits, and turns it off. The lookups test that switch before they
// use a table.
paramsFileConf *readerParamsConf = nullptr;
usersFileConf *readerUsersConf = nullptr;
hostsFileConf *readerHostsConf = nullptr;

sharedConf readerSharedConf{};
clusterConf readerClusterConf{};

char *batchHostsPatternText = nullptr;
char *batchHostsPatternList = nullptr;

int condensedGroupsSeen = 0;

hTab *userGroupReadIndex = nullptr;

readerNameIndexes nameIndexes{};

namespace {

// Buckets of each name index when it is made.
constexpr int NAME_INDEX_BUCKETS = 43;

struct {
    int jluSet = 0;
    int jlu = INT_MAX;
    float exitRate = 2147483648.0f;
} defaultHostLimits;

void freeLimitsUser(void *data) {
    freeUserInfoEntPtr(static_cast<userInfoEnt *>(data));
}

}  // namespace

clusterConf *setReaderClusterConf(clusterConf *cluster) {
    // The hosts array behind the copy is still the caller's; isStaticServerHost walks it, so it
    // must outlive those lookups.
    readerClusterConf = cluster != nullptr ? *cluster : clusterConf{};
    return &readerClusterConf;
}

const char *getBatchHostsPatternList() {
    return batchHostsPatternList;
}

void resetDefaultHostLimits() {
    defaultHostLimits.jluSet = 0;
    defaultHostLimits.jlu = INT_MAX;
    defaultHostLimits.exitRate = 2147483648.0f;
}

void setDefaultHostJlu(int jlu) {
    defaultHostLimits.jlu = jlu;
    defaultHostLimits.jluSet = 1;
}

void setDefaultHostExitRate(float exitRate) {
    defaultHostLimits.exitRate = exitRate;
}

int getDefaultHostJlu() {
    // The flag decides, not the value: after a reset the stored INT_MAX is reported as -1, after
    // setDefaultHostJlu(4) the answer is 4.
    return defaultHostLimits.jluSet ? defaultHostLimits.jlu : -1;
}

float getDefaultHostExitRate() {
    return defaultHostLimits.exitRate;
}

int isDefaultHostJluSet() {
    return defaultHostLimits.jluSet ? 1 : 0;
}

void enableNameIndexes(int clearLimits) {
    // This return comes before clearLimits is looked at, so a second call while the indexes are on
    // leaves the group limits alone.
    if (nameIndexes.on)
        return;
    h_initTab(&nameIndexes.userNames, NAME_INDEX_BUCKETS);
    h_initTab(&nameIndexes.groupMembers, NAME_INDEX_BUCKETS);
    h_initTab(&nameIndexes.groupNames, NAME_INDEX_BUCKETS);
    h_initTab(&nameIndexes.hostNames, NAME_INDEX_BUCKETS);
    h_initTab(&nameIndexes.hostGroupNames, NAME_INDEX_BUCKETS);
    if (clearLimits && h_tabReady_(&nameIndexes.groupLimits))
        h_releaseTabWith_(&nameIndexes.groupLimits, freeLimitsUser);
    // A table made by an earlier call keeps its entries: making it again
    // would lose them.
    if (!h_tabReady_(&nameIndexes.groupLimits))
        h_initTab(&nameIndexes.groupLimits, NAME_INDEX_BUCKETS);
    h_initTab(&nameIndexes.expandedGroups, NAME_INDEX_BUCKETS);
    nameIndexes.on = 1;
}

void disableNameIndexes() {
    // The three name indexes of the tables hold slot numbers, not blocks.
    h_releaseTabKeepData_(&nameIndexes.userNames);
    h_releaseTabKeepData_(&nameIndexes.hostGroupNames);
    h_releaseTabKeepData_(&nameIndexes.hostNames);
    h_releaseTab_(&nameIndexes.groupMembers);
    h_releaseTab_(&nameIndexes.groupNames);
    h_releaseTab_(&nameIndexes.expandedGroups);
    // From here the lookups fall back to linear search.
    nameIndexes.on = 0;
}
