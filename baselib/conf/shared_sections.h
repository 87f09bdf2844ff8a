// Section readers of the shared file: Cluster, HostType, HostModel, Resource
// and newindex, with the functions that store what they read.
//
// Every reader takes the open file positioned after the Begin line, the line
// counter, the file path and the included flag (1 in an included file), and
// returns nonzero when the section counts as present.  Refused lines and
// values are logged and skipped; reading goes on with the next line.
#pragma once

#include <cstdio>

struct sectKey;

// The characters refused in host-type, host-model, resource and index names.
extern const char *const SPECIAL_NAME_CHARS;

unsigned char do_Clusters(FILE *fp, int *lineNum, const char *fname, int included);
unsigned char do_HostTypes(FILE *fp, int *lineNum, const char *fname, int included);
unsigned char do_HostModels(FILE *fp, int *lineNum, const char *fname, int included);
unsigned char do_Resources(FILE *fp, int *lineNum, const char *fname, int included);
unsigned char do_Index(FILE *fp, int *lineNum, const char *fname, int included);

// Adds a host type to qwzInfoRec; nonzero when added.
unsigned char addHostType(const char *name, const char *fname, int lineNum);
// Adds a host-model entry (arch may be null); nonzero when added.
unsigned char addHostModel(const char *name, const char *arch, float factor, const char *fname,
                           int lineNum);
// Defines or redefines a load index from a newindex key table holding a
// values line; nonzero when done.
unsigned char setIndex(sectKey *keys, const char *fname, int lineNum);

// 0 Boolean, 1 Numeric, 2 String (case ignored), 4 for "!", -1 otherwise.
int resourceTypeCode(const char *text);

// Frees the value of every key whose column is set.
void freeMappedKeyValues(sectKey *keys);

// Reads the section that a Begin line of a shared file (or of an included
// one) names, as both file readers dispatch it; their messages name fn.  A
// HostModel, Resource, Cluster or HostType section read successfully sets its
// out-flag to 1; unknown sections are logged and skipped.
void dispatchSharedSection(FILE *fp, int *lineNum, const char *path, int included,
                           const char *section, const char *fn, int *hostModels, int *resources,
                           int *clusters, int *hostTypes);
