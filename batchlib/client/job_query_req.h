// The job-query command's condition record, its checks, and the helpers that
// turn it into the classic and field-selected query requests: extension
// ids, host normalisation, the condition text and the request size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/records/id_lists.h"

// Extension ids of the query requests' id/value lists.
constexpr unsigned JQ_EXT_JOB_NAME = 11;
constexpr unsigned JQ_EXT_JOB_DESCRIPTION = 24;
constexpr unsigned JQ_EXT_PROJECT = 25;
constexpr unsigned JQ_EXT_JOB_GROUP = 26;
constexpr unsigned JQ_EXT_SERVICE_CLASS = 27;
constexpr unsigned JQ_EXT_LICENSE_PROJECT = 28;
constexpr unsigned JQ_EXT_QUEUE = 29;
constexpr unsigned JQ_EXT_HOSTS = 30;
constexpr unsigned JQ_EXT_APP_PROFILE = 31;
constexpr unsigned JQ_EXT_RUSAGE_FILTER = 32;
constexpr unsigned JQ_EXT_RSV_NAME = 36;
// In a classic request: send job group, project, license project and
// service class empty.
constexpr unsigned JQ_EXT_NO_GROUP_FILTERS = 1003;
constexpr unsigned JQ_EXT_CLASSIC_RUSAGE_FILTER = 1029;
constexpr unsigned JQ_EXT_NONINTERACT = 1035;

// Option bit that marks a request made for a non-interactive caller.
constexpr int JQ_OPT_NONINTERACT = 0x40000000;
// Option bit cleared on a private copy while hosts are normalised.
constexpr int JQ_OPT_HOST_NORMALISE_CLEAR = 0x8000;

// Limits of the condition's texts (characters).
constexpr int JQ_CLUSTER_NAME_MAX = 39;
constexpr int JQ_USER_MAX = 511;
constexpr int JQ_JOB_NAME_MAX = 512;
constexpr int JQ_QUEUE_MAX = 60;
constexpr int JQ_APP_PROFILE_MAX = 60;
constexpr int JQ_GROUP_TEXT_MAX = 4096;

// What the job-query command wants to see.  Strings may be null (empty).
struct jobQueryCond {
    std::int32_t numJobIds;
    std::int64_t *jobIds;
    std::int32_t options;
    char *user;
    char *jobName;
    char *queue;
    char *hosts;
    char *appProfile;
    char *jobGroup;
    char *project;
    char *licenseProject;
    char *serviceClass;
    char *jobDescription;
    char **srcClusterNames;  // numJobIds entries; later entries may be null
    char *rusageFilter;
    std::int32_t options2;
    std::int32_t reasonLevel;
    char *rsvName;
};

// 0 when the condition may be sent, else the batch error number of the
// first text that is too long (35 for a null condition).
int checkJobQueryReq(const jobQueryCond *cond);

// Adds or replaces the pair (id, value) of *ext only when value is not null.
void addIdValuePairIfSet(idValueList **ext, unsigned id, const char *value);

// Expands the blank-separated host text and normalises the names.  When a
// name is a known cluster, *clusterName becomes a new copy of it and
// *hostText a new empty string; otherwise *hostText becomes a new text of
// every official name followed by a blank.  Nothing is done for a null text
// or when either result is already set; a failure leaves both unset with
// zjqerrno set.  The caller frees both results.
void normaliseQueryHosts(const char *hosts, char **clusterName, int *options, char **hostText);

// Most names a host filter may expand to.
constexpr int JQ_MAX_QUERY_HOSTS = 512;

// The words of the host text (blanks inside brackets kept) expanded into
// names, at most limit per word.  0, or -1 with zjqerrno set.
int expandQueryHosts(const char *hosts, int limit, std::vector<std::string> *names);

// The normalisation of expanded names: a known cluster among them goes to
// *cluster (and *text stays empty); otherwise *text is every name, official
// where the host cache and the host information know it, each followed by
// a blank, and option bit 0x8000 is cleared.  0, or -1 with zjqerrno 23 for
// an unknown name longer than 62 characters.  Names may be rewritten.
int normaliseHostNames(std::vector<std::string> *names, int *options, std::string *cluster,
                       std::string *text);

// A new string: the normalised host text, or a copy of hosts when the
// normalisation produced nothing; null for null hosts or no memory.
// *clusterName receives a new copy of a named cluster (caller frees).
char *buildQueryHostText(const char *hosts, char **clusterName, int options);

// Appends " key=(value) " to the heap text *text whose allocated size is
// *size and whose free space is *space (both updated).  1 on success and
// for a null key or value (nothing appended); 0 for a null text, negative
// free space, a value over 4900 characters or no memory.
int appendQueryCondText(char **text, const char *key, const char *value, int *size, int *space);

// Estimated encoded size of the classic request's body; every string of
// req must be non-null.
int jobQueryReqSize(const jobQueryReq *req);

// Empties a field-selected request: no fields, null text and extension.
void initJobInfoQueryReq(jobInfoQueryReq *req);

// Frees the text, the field array and the extension list of a
// field-selected request, leaving them null; 0.  Null is ignored.
int freeJobQueryReq(jobInfoQueryReq *req);
