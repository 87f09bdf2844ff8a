// The user mappings of the users file's UserMap sections: the section
// reader (declared in users_sections.h), the cleaning of its user lists and
// the reader's user-mapping table records.
#pragma once

struct userMapEnt;

// Sets the three texts of the record to null; null is ignored.
void initUserMapEnt(userMapEnt *map);
// Frees the three texts of the record and sets them to null; the record
// itself stays the caller's.  Null is ignored.
void freeUserMapEnt(userMapEnt *map);

// Replaces *value (a heap text, freed here) by its cleaned form: each word
// that passes the checks, followed by one blank; an empty text when none
// passes.  With needCluster a word must be user@cluster, the cluster one of
// the shared configuration; with checkUsers the user must be a configured
// user or user group, "all" when allowAll is set, or an operating-system
// user.  Dropped words are logged against fileName and *lineNum with
// zjqerrno 98.  0, or -1 with zjqerrno 55 when memory runs out (the value is
// then left as it was).
int checkUMapUserEntry(char **value, const char *fileName, int *lineNum, int checkUsers,
                       int allowAll, int needCluster);

// Appends a record with copies of the three texts to the reader's
// user-mapping table and returns it (owned by the table).  Null, with
// zjqerrno unchanged, when local or remote is null or empty or the table is
// full; null with zjqerrno 55 when memory runs out.
userMapEnt *addUserMapping(const char *local, const char *remote, const char *direction);
