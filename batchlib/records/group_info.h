// The group records of a group query reply: user groups, host groups and
// compute units with their members, shares, fair-share policies,
// administrators, compute-unit type and priority.  The job query reply head
// and the host information reply carry them too.
#pragma once

// One share entry of USER_SHARES.
struct groupShareEnt {
    char *shareUser;  // owned
    int shares;
};

// One group.
struct groupInfoRec {
    char *groupName;   // owned
    char *memberList;  // owned
    char *groupAdmin;  // owned; may be null
    int numUserShares;
    groupShareEnt *userShares;  // owned array of numUserShares
    int numFsPolicies;
    char **fsPolicies;  // owned array of numFsPolicies owned texts
    int options;
    int cuType;
    int priority;
    // Kept by the configuration reader; never sent.  Initialised here so
    // that a record listed member by member need not name them.
    char *memberText = nullptr;       // the member text as written, owned
    char *patternIncluded = nullptr;  // the included host-name patterns, owned
    char *patternExcluded = nullptr;  // the excluded host-name patterns, owned
};

struct groupInfoReply {
    int numGroups;
    groupInfoRec *groupEntries;  // owned array of numGroups
};
