// The entry points of the batch configuration readers and the records they
// return.  Each reader owns one result record for the life of the process:
// it empties and refills it on every call and returns the same pointer; the
// caller reads it and never frees it.  None of the readers is thread-safe.
#pragma once

struct batchParamRec;
struct clusterConf;
struct groupInfoRec;
struct hostInfoEnt;
struct hostPartitionRec;
struct parsedConf;
struct qwzInfo;
struct sharedConf;
struct userInfoEnt;

// One user mapping of a UserMap section.
struct userMapEnt {
    char *local;      // accepted LOCAL words, each followed by one blank
    char *remote;     // accepted user@cluster words, each followed by a blank
    char *direction;  // "import" or "export"
};

struct paramsFileConf {
    batchParamRec *param;
};

struct usersFileConf {
    int numUgroups;
    groupInfoRec *ugroups;
    int numUsers;
    userInfoEnt *users;
    int numSpareNames;  // never filled (always 0)
    char **spareNames;  // always null after a read
    int numUserMapping;
    userMapEnt *userMapping;
};

struct hostsFileConf {
    int numHosts;
    hostInfoEnt *hosts;
    int numHparts;
    hostPartitionRec *hparts;
    int numHgroups;  // host groups and compute units
    groupInfoRec *hgroups;
};

paramsFileConf *zjq_readparam(parsedConf *conf);
usersFileConf *zjq_readuser(parsedConf *conf, int options, clusterConf *cluster);
usersFileConf *zjq_readuser_ex(parsedConf *conf, int options, clusterConf *cluster,
                               sharedConf *shared);
hostsFileConf *zjq_readhost(parsedConf *conf, qwzInfo *info, int options, clusterConf *cluster);

// The file that holds the line last read from conf: the line's own file
// (an included file's name for its lines), else the configuration's name.
const char *getConfFileName(parsedConf *conf);
