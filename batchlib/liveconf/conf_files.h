// Live reconfiguration's configuration files and the texts it shows about
// them: copies and backups, the working directory, stat-based control sums
// that reveal changes made by hand, the disable and advice texts, the
// hand-over of finished result-set records and the support-matrix rows.
#pragma once

#include <sys/stat.h>

#include "baselib/runtime/hash_table.h"

struct LiC_resultSetRec;

// One control sum, keyed by the file's path.
struct LiC_confControlSum {
    char *fileName;
    struct stat status;
    int forced;
    int inWorkingDir;
    int backedUp;  // the file was backed up into the working directory
};

int LiC_copyFile(const char *source, const char *target);
int LiC_backupConfFile(const char *fileName);
int LiC_mkdirs(const char *path);
int LiC_mkdirRetry(const char *path);
int LiC_isFileWritable(const char *path);

// The control-sum table (23 buckets), made by initialisation.
int LiC_initControlSums();
hTab *LiC_getControlSumTable();
void LiC_clearControlSums();
void LiC_freeControlSum(void *sum);
LiC_confControlSum *LiC_CreateAConfControlSum(const char *path, const char *fileName, int forced);

// The texts of a disable code and of the advice for the daemon kind.
const char *LiC_getDisableReason(unsigned code);
const char *LiC_getDisableAdvice(unsigned code, int daemonKind);

int LiC_flushResultSet(int all);
void LiC_freeResultSetRec(LiC_resultSetRec *rec);
LiC_resultSetRec *LiC_markResultRec(LiC_resultSetRec *rec, int code);
void LiC_markRecorded(LiC_resultSetRec **recs, int count);
void LiC_setResultRecBits(LiC_resultSetRec *rec, int code);
int LiC_takeResultRecStatus(LiC_resultSetRec *rec);
void dumpLiCPsis_ResultSet(const char *caller);
int LiC_setKeyValues(char **holder, const char *key, const char *value);

// Appends the support-matrix row of the object type (0 to 14), beginning
// with prefix, to *text (made when null).  0, or -1 when memory runs out.
int LiC_supportMatrixRow(int objectType, const char *prefix, char **text);
