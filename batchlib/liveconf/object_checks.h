// Per-object checks of live change requests: after the keys and values of a
// request passed the split, the action check and the value grammar, the
// object type's own routine examines what makes sense only for that type
// (limits in range, host names and models not too long, load thresholds
// well formed, host group members free of patterns, share lists well
// formed, guaranteed-pool distributions within 100 percent).  Every refusal
// is a message appended to the reply text (*replyText, a buffer of
// LIVE_MSG_TEXT_SIZE bytes) with LiC_appendMsg.
#pragma once

#include "batchlib/conf/live_messages.h"

struct sectKey;
struct liveConfReq;

// The check routines of the object types: 0 when the values pass, -1 when
// the reply text holds any message.
int LiC_parseCheckKeyValues4User(liveConfReq *req, sectKey *keyTable, char **replyText,
                                 int clientFlag);
int LiC_parseCheckKeyValues4UserGrp(liveConfReq *req, sectKey *keyTable, char **replyText,
                                    int clientFlag);
int LiC_parseCheckKeyValues4Host(liveConfReq *req, sectKey *keyTable, char **replyText,
                                 int clientFlag);
int LiC_parseCheckKeyValues4HostGrp(liveConfReq *req, sectKey *keyTable, char **replyText,
                                    int clientFlag);
int LiC_parseCheckKeyValues4Queue(liveConfReq *req, sectKey *keyTable, char **replyText,
                                  int clientFlag);
int LiC_parseCheckKeyValues4Limit(liveConfReq *req, sectKey *keyTable, char **replyText,
                                  int clientFlag);
int LiC_parseCheckKeyValues4GuarPool(liveConfReq *req, sectKey *keyTable, char **replyText,
                                     int clientFlag);
// Service classes have no values of their own to check: always 0.
int LiC_parseCheckKeyValues4ServiceClass(liveConfReq *req, sectKey *keyTable, char **replyText,
                                         int clientFlag);

// MAX_JOBS, JL/P, MAX_PEND_JOBS, MAX_PEND_SLOTS and PRIORITY of a user or a
// user group: 0, or -1 when the reply text holds any message.
int LiC_checkULimits(sectKey *keyTable, char **replyText);
// UJOB_LIMIT, PJOB_LIMIT, QJOB_LIMIT and HJOB_LIMIT of a queue: 0 or -1 as above.
int LiC_checkQLimits(sectKey *keyTable, char **replyText);

// The host checks: the number of refusals each added.
int LiC_checkHostBaseParams(sectKey *keyTable, char **replyText);   // type and model
int LiC_checkHostBatchParams(sectKey *keyTable, char **replyText);  // EXIT_RATE, thresholds
int LiC_checkHLimits(sectKey *keyTable, char **replyText);          // MXJ and JL/U
// A load threshold "loadSched[/loadStop]" of keyTable[row], each number at
// least low and below high: the number of refusals (0 for an empty value).
int LiC_checkLoadThreshold(sectKey *keyTable, int row, double low, double high, char **replyText);

// GROUP_MEMBER of a host group, word by word: 0, or -1 when the reply text
// holds any message.
int LiC_checkHostGroupMember(liveConfReq *req, sectKey *keyTable, char **replyText);

// One share of a guaranteed pool's DISTRIBUTION.
struct LiC_guarPoolShare {
    char *poolName;  // owned
    int share;
    int shareKind;  // 1 absolute, 2 percentage
};
constexpr int LIC_SHARE_ABSOLUTE = 1;
constexpr int LIC_SHARE_PERCENTAGE = 2;

// Reads DISTRIBUTION "[pool, share] [pool, share%] ...": a new array of
// *count entries (freed with LiC_freeGuarPoolShares), or null with *count 0
// at the first refusal.
LiC_guarPoolShare *LiC_checkGuarPoolDistribution(sectKey *keyTable, char **replyText, int *count);
void LiC_freeGuarPoolShares(LiC_guarPoolShare *shares, int count);

// 1 when name may be the name of a new user group, else 0 (message added).
int LiC_checkUGnameValid(const char *name, char **replyText);
