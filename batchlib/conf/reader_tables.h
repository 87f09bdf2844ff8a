// The reader's record tables and lookups, and the word-list helpers that the
// group and host-list code shares.
//
// While a configuration file is read, every user, group, host, partition,
// queue and user mapping a section defines goes into a table here; the later
// sections and files look names up in them.  The tables are process-global,
// outlive the read that filled them and are emptied only as a whole (by the
// reader's release routines).  Each record lives in a block of its own that
// the table owns.  Nothing here is locked: one thread reads configuration.
//
// Lookups return the table's own record (never freed by the caller) or null;
// the first matching record in table order wins.  Word-list results are new
// heap strings the caller frees.
#pragma once

struct clusterHostEntry;
struct groupInfoRec;
struct hostInfoEnt;
struct hostPartitionRec;
struct queueInfoEnt;
struct userInfoEnt;
struct userMapEnt;

constexpr int MAX_GROUPS = 4096;
constexpr int MAX_USER_MAPPINGS = 128;
constexpr int MAX_SPARE_NAMES = 128;

// Bit of a host record's attribute word: the cluster file marks the host a
// virtual node.
constexpr int HOST_ATTR_VIRTUAL_NODE = 0x4;

struct readerTables {
    userInfoEnt **users;  // growable: count and capacity
    int numUsers;
    int userCapacity;
    groupInfoRec *ugroups[MAX_GROUPS];  // fixed slots
    int numUgroups;
    hostInfoEnt **hosts;
    int numHosts;
    int hostCapacity;
    groupInfoRec *hgroups[MAX_GROUPS];  // host groups and compute units
    int numHgroups;
    hostPartitionRec **hparts;
    int numHparts;
    int hpartCapacity;
    queueInfoEnt **queues;
    int numQueues;
    int queueCapacity;
    userMapEnt *userMaps[MAX_USER_MAPPINGS];
    int numUserMaps;
    char *spareNames[MAX_SPARE_NAMES];  // never filled
    int numSpareNames;
};

extern readerTables readerTabs;

// The tables as the file readers walk them.
groupInfoRec **userGroupTable();  // MAX_GROUPS slots
int *userGroupTableCount();
groupInfoRec **hostGroupTable();  // MAX_GROUPS slots; compute units too
int *hostGroupTableCount();
int userTableCount();
userInfoEnt *userTableRecord(int index);
int hostTableCount();
hostInfoEnt *hostTableRecord(int index);
int hpartTableCount();
hostPartitionRec *hpartTableRecord(int index);
int userMappingTableCount();
userMapEnt *userMappingTableRecord(int index);

// ---- Name indexes ----
//
// The indexes are the frame's tables (reader_state.h): the user-name,
// host-name and host-group-name tables while the indexes are on, and the
// user-group table of a users file read.  Their entries map a name to its
// table slot (the data word is the slot number plus 1).  A slot found is
// checked against the table before it is believed, so entries left from
// records emptied since are passed over; a miss is believed only when the
// index holds as many entries as the table holds records.  Every record
// stored while an index exists must be entered into it: the appends here do
// so, and the group reader calls indexGroupSlot.

// Enters the group at slot of the user-group or host-group table into that
// table's index, when the index exists.
void indexGroupSlot(groupInfoRec *const *table, int slot);

// Empties the short-name index of the host table; called whenever records
// leave the table.
void forgetHostKeys();

// ---- Appending ----

// Adds a user, or replaces the values of an existing one when replace is
// set.  An existing user without replace is kept: with a reporter the clash
// is logged at LOG_ERR and zjqerrno is 98.  False also for a null name and
// when memory runs out (zjqerrno 55).
bool addUser(const char *name, int maxJobs, float jlp, int maxPendJobs, int maxPendSlots,
             const char *reporter, int replace, int priority);

// Stores a deep copy of host (the caller keeps and frees its own) in the host
// table.  A host of that name is kept as it is without replace and replaced
// by the copy with it; a cluster entry that marks a virtual node sets the
// record's virtual-node bit (and MXJ -1 on a new copy).  1 when stored or
// kept, 0 on failure (zjqerrno 55 when memory runs out); host is left as it
// was in every case.
int addHost(hostInfoEnt *host, clusterHostEntry *clusterHost, int replace);

// Moves a queue record into a new block of the queue table: the table takes
// the members over and the caller's record is not used afterwards.  A null
// record is true and adds nothing.  When memory runs out the record's members
// are freed, zjqerrno is 55 and the result is false.
bool addQueue(queueInfoEnt *queue);
// The same for a host partition; a null record is false.
bool addHpart(hostPartitionRec *hpart);

// 1 when the name is a host of the host table (equalHostName_), else 0.
int isHostName(const char *name);

// ---- Lookups ----

userInfoEnt *findUserEnt(const char *name);
groupInfoRec *findUserGrp(const char *name);
groupInfoRec *findHostGrp(const char *name);
// The first of the count slots of table whose group name equals name; null
// slots and null names are passed over.
groupInfoRec *findGroupEnt(groupInfoRec *const *table, const char *name, int count);
hostPartitionRec *findHpartEnt(const char *name);
// The host whose name equals name by equalHostName_: without regard to case,
// or one name is the other's part before a '.'.
hostInfoEnt *findHostEnt(const char *name);
queueInfoEnt *findQueueEnt(const char *name);
// The reader's copy of the cluster name that equals name, or null.
const char *findCluster(const char *name);
// The server mark of the cluster file's host entry of that name; 0 when no
// entry matches or no cluster configuration was given.
char isStaticServerHost(const char *name);

// ---- Exported wrappers ----

groupInfoRec *lookupHostGrp(const char *name);
hostPartitionRec *lookupHpart(const char *name);
// The daemon's match hook on a compiled pattern and a host name; 0 when
// either text is null or empty or no hook is installed.
int matchHostRegExp(const char *pattern, const char *hostName);
// convertToRegExp of the pattern (freed by the caller); null for a null or
// empty pattern.
char *toHostRegExp(const char *pattern);
// splitBracketList of the pattern, *count its alternatives; null for a null
// or empty pattern.
char *expandHostPatternList(const char *pattern, int *count);
// *result a new text of the group's members, each followed by a blank.  0,
// or -1 when memory runs out (zjqerrno 55).
int expandHostgroup(char **result, const char *groupName);

// ---- Word lists ----

// Splits a text at blanks into an array of copies of its words (the array
// and each word new, freed by the caller; freeWordArray).  The number of
// words; 0 with a null array for a text without words, and 0 with zjqerrno
// 55 when memory runs out.
int splitWordList(const char *text, char ***words);
// Frees *text and rebuilds it as each non-null word followed by one blank;
// null for no words or a count of 0 or less.  1.
int joinWordList(char **text, char *const *words, int count);
// The index of the first list word matching word, or -1.  A leading '~' of
// either and a list word's part from its first '+' are ignored; with
// hostFlag set the comparison is isSameHost_, else exact.
int findWordInList(char *const *words, int count, const char *word, int hostFlag);
// Removes the first word of *text that matches word (as findWordInList) and
// rebuilds the text; 0 for a null text or word, else 1.
int removeWordFromText(char **text, const char *word, int hostFlag);
// Appends word and a blank to *text when no word of it matches (a blank
// first when the text does not end with one); 0 for a null text or word,
// else 1.
int addWordToText(char **text, const char *word, int hostFlag);
// 1 when a word of text matches word exactly (as findWordInList), else 0.
int isWordInText(const char *text, const char *word);
// 1 when a word of text is "*" / "allremote"; 0 also for a null text.
int hasStarWord(const char *text);
int hasAllRemoteWord(const char *text);
// Frees each non-null word and the array.
void freeWordArray(char **words, int count);
// -1 when the expression expands to "all" first and *seen was already 1;
// else 0, and *seen becomes 1 when the first word is "all".
int isAllWordOnly(const char *expression, int *seen);

// A name with a number and a null-ended list of names.
struct nameList {
    char *name;
    int number;
    char **names;
};
// A deep copy, or null when memory runs out.  Freed with freeNameList.
nameList *cloneNameList(const nameList *list);
// Frees the name, each listed name, the list and the record; null is ignored.
void freeNameList(nameList *list);
