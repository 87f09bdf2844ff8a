// The job-group records: GRP_ADD and GRP_MOD (one body), GRP_CTRL and
// GRP_STATUS.
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct jgrpLog {
    std::int32_t userId;
    std::int64_t submitTime;  // 32 bits on the line
    char userName[60];        // 1 to 59 characters
    char *depCond;            // heap
    char *timeEvent;          // heap
    char *groupSpec;          // heap
    char *descSpec;           // heap
    std::int32_t delOptions;  // GRP_MOD: the bit of 4 announces a new owner
    std::int32_t delOptions2;
    std::int32_t fromTarnwell;
    char *sla;  // heap
    std::int32_t maxJLimit;
    std::int32_t jgrpFlag;
    std::int32_t new_owner_id;  // GRP_MOD only
    char new_owner_name[60];    // GRP_MOD only, 0 to 59 characters
};

struct jgrpCtrlLog {
    std::int32_t userId;
    char userName[60];  // 1 to 59 characters
    char *groupSpec;    // heap
    std::int32_t options;
    std::int32_t ctrlOp;
};

struct jgrpStatusLog {
    char *groupSpec;  // heap
    std::int32_t status;
    std::int32_t oldStatus;
};

// Readers of the bodies after the head into cleared records, by the gates of
// curEventVersion: 0, 46 or 55; strings read before a failure stay for the
// release.
int readJgrpAdd(char *cursor, jgrpLog *rec);
int readJgrpMod(char *cursor, jgrpLog *rec);
int readJgrpCtrl(char *cursor, jgrpCtrlLog *rec);
int readJgrpStatus(char *cursor, jgrpStatusLog *rec);

// Writers of the bodies and the line end: 0, or 54 for a failed output or a
// missing heap string.
int writeJgrpAdd(FILE *fp, const jgrpLog *rec);
int writeJgrpMod(FILE *fp, const jgrpLog *rec);
int writeJgrpCtrl(FILE *fp, const jgrpCtrlLog *rec);
int writeJgrpStatus(FILE *fp, const jgrpStatusLog *rec);

// Releases of the heap strings, pointers cleared.
void freeJgrpLog(jgrpLog *rec);
void freeJgrpLogRec(logRec *rec);        // GRP_ADD, GRP_MOD
void freeJgrpCtrlLogRec(logRec *rec);    // GRP_CTRL
void freeJgrpStatusLogRec(logRec *rec);  // GRP_STATUS
