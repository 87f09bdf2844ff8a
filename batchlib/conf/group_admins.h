// Group administrators: the GROUP_ADMIN entries of a user group, host group
// or compute unit.  An entry is a name, or name[rights] with a comma-separated
// list of right words ("usershares", "full") and no blanks.
#pragma once

struct groupInfoRec;

// The right words, by code; the table ends with a zero code.
struct groupAdminRight {
    int code;
    const char *word;
};
// The table of the right words, ended by a row of code 0.
const groupAdminRight *groupAdminRights();

// Checks the syntax of entry.  A new heap string with the entry's name (the
// part before '['), freed by the caller; null for a malformed entry
// (zjqerrno 98) or when memory runs out (zjqerrno 55).  Refused rights are
// logged, set zjqerrno 98 and cut entry in place at '[' so that the bare
// name remains.
char *checkAdminString(const char *groupName, char *entry, const char *fileName, int lineNo);

// Appends entry (its rights cut off when they were refused) to the group's
// administrator list after one blank.  1 when appended (in check mode also
// when the entry names the group itself), 0 when refused or when memory
// runs out (zjqerrno 55).  A refusal sets zjqerrno 98 and is logged; with
// checkMode set it sets 431 and goes to *messageBuffer instead.  An unknown
// name is still appended, with a warning: it may be an account of another
// domain that the local lookup cannot see.
int addAdminMember(groupInfoRec *group, const char *entry, const char *fileName, int lineNo,
                   int checkMode, char **messageBuffer);
