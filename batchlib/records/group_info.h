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
};

struct groupInfoReply {
    int numGroups;
    groupInfoRec *groupEntries;  // owned array of numGroups
};
