// Resource maps of the cluster file: the ResourceMap section, the location
// parser that records shared-resource instances in clusterConfRec, the
// all-except rewriting and the built-in locations of the predefined external
// resources.
//
// Entries are appended to clusterConfRec->shareRes and live until the next
// cluster-file read releases them.  One thread reads configuration at a time.
#pragma once

#include <cstdio>

#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"

// Reads a ResourceMap section body: 0 when read, -1 when refused or when
// memory ran out.
int doResourceMap(FILE *fp, const char *path, int *lineNum);

// Checks and records one entry whose keys[0] is RESOURCENAME and keys[1]
// LOCATION: 0 recorded, 1 refused (logged), -1 no memory.  Frees both values.
int doresourcemap(sectKey *keys, const char *path, int *lineNum);

// Parses a location text and records its instances under one new entry:
// 0 when the text was parsed to its end (bad instances logged and passed
// over), -1 when refused as a whole.  path may be a label ("built-in").
int addResourceMap(const char *name, const char *location, const char *path, int lineNum);

// Copies the blank-separated words of text into a new array (*out, freed
// with freeStringArray): their number, or -1 for no word or no memory.
int parseHostList(const char *text, const char *path, int lineNum, char ***out);

// Appends a new entry with one instance to clusterConfRec; the entry, or
// null (no memory, bad arguments).  The names and value are copied.
sharedResource *addHostResource(const char *name, int nHosts, char **hosts, const char *value);

// Appends an instance to an entry: 0, or -1 for a count below 1, no names or
// no memory (the entry is then unchanged).
int addHostInstance(sharedResource *entry, int nHosts, char **hosts, const char *value);

// Rewrites the first "[all ~h1 ~h2 ...]" group of *location (a malloc'd text
// that may be replaced) into the listed hosts that are not excluded.  With
// outNames, *outNames receives a new array of those names (freeStringArray)
// and *outCount their number.  Returns that number, 0 when every host was
// excluded, -1 for a wrong syntax or no memory.
int convertNegNotation_(char **location, char **hosts, int numHosts, char ***outNames,
                        int *outCount);

// Maps the enabled predefined external resources that have a built-in
// location.
void qwz_addBuiltInExtResourceMap();

// Frees the first count texts and the array; nothing for null or count < 1.
void freeStringArray(char **array, int count);
