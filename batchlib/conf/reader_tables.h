// The reader's record tables and lookups, and its word-list helpers.  Only
// the calls the checkers need are here so far; the tables themselves are
// completed later.
#pragma once

struct clusterHostEntry;
struct hostInfoEnt;
struct hostPartitionRec;

// Splits a text at blanks into an array of copies of its words (the array
// and each word new, freed by the caller).  The number of words; 0 with a
// null array for a text without words, and 0 with zjqerrno 55 when memory
// runs out.
int splitWordList(const char *text, char ***words);

// Stores a copy of a host record in the hosts table: 1 stored or kept, 0 on
// failure.  Completed later: no table is kept yet, so every store fails.
int addHost(hostInfoEnt *host, clusterHostEntry *clusterHost, int replace);

// The host partition of a name, or null.  Completed later: no partitions
// are kept yet.
hostPartitionRec *lookupHpart(const char *name);

struct groupInfoRec;
struct userInfoEnt;
struct userMapEnt;

// The tables as the file readers walk them.  Completed later: no records
// are kept yet, so every count is 0.
groupInfoRec **userGroupTable();  // 4096 slots
int *userGroupTableCount();
groupInfoRec **hostGroupTable();  // 4096 slots; compute units too
int *hostGroupTableCount();
int userTableCount();
userInfoEnt *userTableRecord(int index);
int hostTableCount();
hostInfoEnt *hostTableRecord(int index);
int hpartTableCount();
hostPartitionRec *hpartTableRecord(int index);
int userMappingTableCount();
userMapEnt *userMappingTableRecord(int index);
