// The run state of vqshow and the visibility rule of its job records.
#include "cmd/vqshow/vqshow.h"

#include <cstring>
#include <string_view>

#include "cmd/vqshow/cmd_services.h"

// Holds the run state as plain globals, with two functions that read them. isJobVisible needs the
// secure-users parameter and the caller's name, so both must be set before it is asked.
// publishDisplayOptions gathers the display values into one struct for the printers, so a later
// change to a global doesn't reach them until it runs again.
int queryOptions = QO_INITIAL;
int queryOptions2 = 0;
int displayMode = DISP_SHORT;
int portalMode = 0;
int jsonMode = 0;
int ignoreBadIdMode = 0;

char *userName = nullptr;
char *queueName = nullptr;
char *hostList = nullptr;
char *jobName = nullptr;
char *projectName = nullptr;
char *jobGroup = nullptr;
char *serviceClass = nullptr;
char *licenseProject = nullptr;
char *appProfile = nullptr;
char *jobDescription = nullptr;
char *rusageFilter = nullptr;
char *advRsvName = nullptr;
char *cpuFactorText = nullptr;

float cpuFactorArg = -1;
char *outputFormat = nullptr;
int pendReasonLevel = 0;

int noHeaderFlag = 0;
int hmsFlag = 0;
int unformattedFlag = 0;
int clusterNameFlag = 0;
int debugVtgFlag = 0;
int wGivenFlag = 0;
int userGivenFlag = 0;
int lGivenFlag = 0;
int nGivenFlag = 0;
float eligibilitySplit = 0;
int affinityFlag = 0;
int hostFileFlag = 0;
int dataFlag = 0;
int gpuFlag = 0;
int priorityFlag = 0;
int estimatedTimeFlag = 0;
int oConflictFlag = 0;
int noFormatFlag = 0;
int limits64Flag = 0;
int jobQueryCmdFlag = 0;

int numJobArgs = 0;
int64_t *jobArgIds = nullptr;
char **jobArgClusters = nullptr;
int *jobArgMatches = nullptr;
int64_t singleJobId = 0;
localJobArg *localJobArgs = nullptr;
int numLocalJobArgs = 0;
remoteJobArg *remoteJobArgs = nullptr;
int numRemoteJobArgs = 0;
int64_t *noSprunJobs = nullptr;
int numNoSprunJobs = 0;
int sizeNoSprunJobs = 0;
int64_t *noMrJobs = nullptr;
int numNoMrJobs = 0;
int sizeNoMrJobs = 0;

int vtgFunctions = 0;
char *vtgUrl = nullptr;
char vtgHost[1025];
int vtgPort = 0;

char callerUserName[512];
const char *largeClusterName = nullptr;

// Rows stand in the order of the JQP_ enum, because isJobVisible picks its value by index; a new
// parameter needs an enum constant before JQP_COUNT and a row in the same place.
confParamEnt jobQueryCmdParams[JQP_COUNT + 1] = {
    {"ZJQ_SECURE_JOBINFO_USERS", nullptr},
    {"ZJQ_BLOCK_JOBINFO_TIMEOUT", nullptr},
    {nullptr, nullptr},
};
int jobInfoTimeout = 0;

int hvMaskedOptions = -1;
int useSelectiveQuery = 0;
int printGroupHeaders = 0;
int condensedHostGroups = 0;

// Answers 1 at the first rule that holds: no list, the caller's own job, then the caller found in
// the list word by word. A null jobUser skips the ownership test, so the list decides.
int isJobVisible(const char *jobUser) {
    const char *users = jobQueryCmdParams[JQP_SECURE_JOBINFO_USERS].value;
    if (users == nullptr || users[0] == '\0')
        return 1;
    if (jobUser != nullptr && std::strcmp(callerUserName, jobUser) == 0)
        return 1;
    // Whole names only: a caller whose name is part of a listed name is
    // not that user.
    std::string_view rest(users);
    const std::string_view caller(callerUserName);
    constexpr std::string_view seps = " \t,";
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(seps);
        // Only separators are left, as after the last name in "ann, "; a list of nothing but
        // separators also ends here and hides other users' jobs.
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        size_t end = rest.find_first_of(seps);
        // With no separator left, end is npos and substr takes the whole rest: "ann,bob" gives
        // ann, then bob.
        std::string_view word = rest.substr(0, end);
        if (word == caller)
            return 1;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return 0;
}

void publishDisplayOptions() {
    DisplayOptions d;
    d.displayMode = displayMode;
    d.portalMode = portalMode;
    d.jsonMode = jsonMode;
    d.pendReasonLevel = pendReasonLevel;
    d.noHeaderFlag = noHeaderFlag;
    d.hmsFlag = hmsFlag;
    d.unformattedFlag = unformattedFlag;
    d.clusterNameFlag = clusterNameFlag;
    d.debugVtgFlag = debugVtgFlag;
    d.wGivenFlag = wGivenFlag;
    d.eligibilitySplit = eligibilitySplit;
    d.affinityFlag = affinityFlag;
    d.hostFileFlag = hostFileFlag;
    d.dataFlag = dataFlag;
    d.gpuFlag = gpuFlag;
    d.estimatedTimeFlag = estimatedTimeFlag;
    d.oConflictFlag = oConflictFlag;
    d.noFormatFlag = noFormatFlag;
    d.limits64Flag = limits64Flag;
    d.cpuFactorArg = cpuFactorArg;
    // Stays 0 until fetchTrackEligiblePendInfo has run, whatever the master's setting.
    d.trackEligiblePendInfo = trackEligiblePendInfo;
    setDisplayOptions(d);
}
