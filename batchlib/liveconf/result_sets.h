// Applying an accepted live change request to the configuration model,
// the result-set records of the requests and their hand-over to the
// daemon's persist-result routine.
#pragma once

#include <cstdint>

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/events/live_conf_history.h"
#include "batchlib/liveconf/conf_model.h"

// One changed object of a request; the change-history record holds the
// same entries.
using LiC_resultEntry = liveConfResult;

// Flags of a result-set record.
constexpr unsigned LIC_RES_NO_CONF = 0x1;
constexpr unsigned LIC_RES_SUCCEEDED = 0x2;
constexpr unsigned LIC_RES_FAILED = 0x4;

struct LiC_resultSetRec {
    listEntry *forw;
    listEntry *back;
    std::int64_t stamp;
    liveConfReq *request;
    char *caller;
    void *extra;  // handed to the persist-result routine unchanged
    unsigned flags;
    int resultCount;
    LiC_resultEntry *results;
};

int LiC_confMappingReq(sectKey *keyTable, void *unused, liveConfReq *req, char format, int mode);
LiC_resultSetRec *LiC_recordReq(liveConfReq *req);
int LiC_initResultSet(const char *name);
linkedList *LiC_getResultSet();
void LiC_removeResultSetRec(LiC_resultSetRec *rec);
void LiC_dropLastResultSetRec();
int LiC_collectResults(LiC_resultSetRec *rec, liveConfReq *req, sectKey *keyTable,
                       std::int64_t stamp, const char *caller);
liveConfReq *copyLiveConfReq(const liveConfReq *req);
void LiC_freeLiveConfReq(liveConfReq *req);
void LiC_clearLiveConfReq(liveConfReq *req);
void LiC_clearResultEntry(LiC_resultEntry *entry);
char *LiC_queryItemAttrValue4Hist(int objectType, const char *name, const char *key);
char *LiC_getItemAttrValue(int objectType, const char *name, const char *key);
