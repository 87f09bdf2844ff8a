// Section helpers of the sectioned configuration files: Begin/End lines,
// key tables, vertical (key line + data lines) and horizontal (KEY = value)
// section bodies, and the administrator-list helpers.
//
// A section opens with "Begin <name>" and closes with "End <name>" (words
// matched without regard to case).  Section errors never stop a file: the
// line or section is ignored with a message and ZQV_CONF_WARNING is set to y
// where noted.  The readers underneath keep process-global buffers: one
// thread reads configuration at a time.
#pragma once

#include <cstdio>

struct parsedConf;

// One key of a section's key table; a table ends with a row whose key is null.
struct sectKey {
    const char *key;  // keyword as written in the file (not owned)
    char *value;      // owned value of the current row or section, or null
    int column;       // position in the key line from 0, -1 when not named
};

// The list that putInLists extends; its capacity is kept by the caller.
struct adminList {
    int count;
    int *uids;
    int *gids;
    char **names;  // owned texts
};

// The rest of the next line whose first word is Begin (the text after that
// word, in the line reader's buffer), or null at end of file.
char *getBeginLine(FILE *fp, int *lineNum);

// As getBeginLine for the shared file: sets *sectionSeen at the first Begin
// line; returns an #include line itself while no section was seen in a file
// that is not included; refuses other #include lines with a message and
// *warning = 1.
char *getBeginLineFilterInclude(FILE *fp, int *lineNum, int *sectionSeen, const char *fileName,
                                int included, int *warning);

// As getBeginLine, warning about every skipped line that is not a comment.
char *getBeginLineWarning(FILE *fp, int *lineNum, const char *fileName);

// As getBeginLine over the cleaned lines of a parsedConf; *otherLines counts
// the skipped lines that held a word (each logged).
char *skipToBeginLine(parsedConf *conf, int *lineNum, int *otherLines);

// 1 when the line's first word is End (a missing or wrong section name is
// logged and sets ZQV_CONF_WARNING), else 0.
int isSectionEnd(char *line, const char *fileName, int *lineNum, const char *sectionName);

// Reads up to and including the section's End line; 0, or -1 at a premature
// end of file (logged).
int doSkipSection(FILE *fp, int *lineNum, const char *fileName, const char *sectionName);
int doSkipSection_conf(parsedConf *conf, int *lineNum, const char *fileName,
                       const char *sectionName);

// Maps the words of a key line to the table's columns: 1 when every word is a
// distinct key (and, with requireAll, every key was named), else 0.
int mapSectionKeys(sectKey *keys, char *line, int requireAll);

// Fills the mapped keys' values from a data line ("(a b)" is one value "a b",
// "-" the empty value): 0, or -1 with every value cleared.
int readSectionValues(sectKey *keys, char *line);
// The same, grouped values keeping their spacing.
int readSectionValuesKeepSpacing(sectKey *keys, char *line);

// Reads a horizontal section body from *line (the first line after Begin) to
// the End line; *line is left on the last line read.  0 after the End line,
// -1 at a premature end of file or when a required key is missing (values
// then cleared).
int readHvalues(sectKey *keys, char **line, FILE *fp, const char *fileName, int *lineNum,
                int requireAll, const char *sectionName);

// Index of the key (case-insensitive), -1 when absent.
int findKeyIndex(sectKey *keys, const char *name);
// Stores a copy of value ("-" becomes empty) in the key; -1 for an unknown
// key (or no memory, qwzerrno 23).
int setKeyValueByName(sectKey *keys, const char *name, const char *value);

// getNextWordGroup with '(' and ')'.
char *getNextParenWord(char **cursor);

// 0 with *name (malloc'd, caller frees) the first unbalanced section; 1 when
// all sections balance or an argument is missing.
int findUnbalancedSection(FILE *fp, int *lineNum, char **name);

// Appends a user (IDs -1 when unknown here) unless already listed; 0, or -1
// with qwzerrno 23 and the list emptied and freed.
int putInLists(const char *user, adminList *list, int *capacity, const char *context);

// 1 when an entry equals text exactly.
int isInStrArray(char **array, const char *text, int count);
