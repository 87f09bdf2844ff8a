// Members of compute units: the level rules (a lowest-level unit holds hosts
// and host groups, a higher one only units of the level just below), host
// name patterns and "~" exclusions resolved into plain member words, and the
// member table (compute_units.h) that records which unit holds each name so
// that no host or unit belongs to two units.
//
// Growing texts are (text, size, length): a heap text of size bytes holding
// length characters; accepted words are appended, each followed by a blank.
#pragma once

struct groupInfoRec;
struct hostInfoEnt;

// Results of the member checks.
constexpr int CU_MEMBER_NO_MEMORY = -1;
constexpr int CU_MEMBER_ALL = -11;
constexpr int CU_MEMBER_ALLREMOTE = -12;
constexpr int CU_MEMBER_ALL_AT = -13;
constexpr int CU_MEMBER_IS_CU = -14;
constexpr int CU_MEMBER_IS_HOST = -15;
constexpr int CU_MEMBER_WRONG_LEVEL = -16;
constexpr int CU_MEMBER_TAKEN = -17;
constexpr int CU_MEMBER_GROUP_TAKEN = -18;
constexpr int CU_MEMBER_GROUP_ALL = -19;
constexpr int CU_MEMBER_GROUP_ALLREMOTE = -20;
constexpr int CU_MEMBER_GROUP_ALL_AT = -21;
constexpr int CU_MEMBER_BAD_PATTERN = -25;
constexpr int CU_MEMBER_STAR = -26;
constexpr int CU_MEMBER_NOT_STAR = -27;

// Bits of a group's option word.
constexpr int CU_GROUP_HAS_PATTERN = 0x4;
constexpr int CU_GROUP_IS_CU = 0x10;

// Builds the unit's member text as written from its member value: plain
// words once each, "~group" and "~name@..." as written, and "~" with the
// official name of a static server host.  0.
int buildCuMemberText(groupInfoRec *unit, const char *memberText);

// Resolves the patterns and exclusions of *memberText into checked plain
// words (a new *memberText).  0, or a negative code (reported).
int checkCU_memberRegExp(char **memberText, groupInfoRec *unit, const char *fileName, int *lineNum,
                         hostInfoEnt **hosts, int numHosts, groupInfoRec **groups, int numGroups);
// Splits *memberText into plain words (left in *memberText) and the unit's
// included and excluded pattern expressions.  0 or a negative code.
int parseCU_memberRegExp(char **memberText, groupInfoRec *unit, groupInfoRec **groups,
                         int numGroups);

// 1 when the word is accepted for the unit (recorded when bit 0x1 of record
// is set), 0 when refused (reported with a file name; zjqerrno 98).
int checkCU_member(groupInfoRec *unit, const char *word, const char *fileName, int *lineNum,
                   int options, int record);

// 0 or a code; *offending receives a new copy of the offending name with a
// negative code (may be null).
int checkCuMemberEntry(groupInfoRec *unit, const char *word, char **offending);
int checkCuMemberName(int position, const char *name, char **offending);
int checkCuMemberGroup(groupInfoRec *unit, groupInfoRec *group, char **offending);

void recordCuMemberAll(groupInfoRec *unit, const char *word);
void recordCuGroupMembers(const char *unitName, groupInfoRec *group);
void recordCuMember(const char *unitName, const char *word);

int isCuExcluded(groupInfoRec *unit, const char *name);
int hasCuExcludedPart(groupInfoRec *unit, const char *word);
int groupHasCuExcluded(groupInfoRec *unit, groupInfoRec *group);

int addCuMemberWord(groupInfoRec *unit, const char *word, char **text, int *size, int *length,
                    char **offending);
int copyCU_aMemberWithoutNegExp(groupInfoRec *unit, const char *word, char **text, int *size,
                                int *length, char **offending);
int expandCU_aGroupWithoutNegExp(groupInfoRec *unit, groupInfoRec *group, char **text, int *size,
                                 int *length, char **offending);
int expandCuGroupMembers(groupInfoRec *unit, const char *word, char **text, int *size, int *length,
                         char **offending);
// Appends a blank and the word.  0, or -1 when memory runs out.
int constructExpanded(char **text, const char *word, int *size, int *length);
// Appends the hosts of the host groups (not compute units) that the
// excluded patterns or words name.  0, or -1.
int addExcludedGroupHosts(groupInfoRec *unit, char **excluded, int *size, int *length,
                          groupInfoRec **groups, int numGroups);

// Logs the message of a member code; kind 2 for pattern members, 0 for
// member words.  zjqerrno 98 afterwards.
void reportCuMemberError(const char *fileName, int *lineNum, const char *reporter,
                         groupInfoRec *unit, const char *word, int code, int kind,
                         const char *offending);

// For the daemons.
int checkCuMemberByName(const char *unitName, const char *word, char **offending);
int recordCuMemberByName(const char *unitName, const char *word);
// 0 or a batch error number (390, 391, 392, 232).
int checkAddCuMember(groupInfoRec *group, const char *word);
int removeCuMember(const char *hostName);
