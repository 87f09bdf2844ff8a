// The external submission-check methods of a job (the text of -a: method
// names, each with an optional parenthesised argument list) and the two
// extension bit words that a submission request keeps as decimal text.
#pragma once

#include <cstdint>

#include "baselib/runtime/linked_list.h"
#include "batchlib/records/id_lists.h"

// One method of a method list.  All three texts belong to the entry.
struct xvetEnt {
    listEntry link;
    char *name;     // the method name as written
    char *args;     // every argument double-quoted, joined by one blank; null without "()"
    char *rawArgs;  // the text between "(" and the first ")" as written; null without "()"
};

// Result codes of the method parsers.
constexpr int XVET_PARSE_OK = 0;
constexpr int XVET_PARSE_PAREN_MISMATCH = 1;  // ")" without a list, "(" in a list, unclosed
constexpr int XVET_PARSE_PAREN_NO_NAME = 2;   // "(" that follows no method name
constexpr int XVET_PARSE_TOO_MANY_ARGS = 3;   // more than XVET_MAX_ARGS arguments
constexpr int XVET_PARSE_ARG_TOO_LONG = 4;    // an argument over XVET_MAX_ARG_LEN characters
constexpr int XVET_PARSE_NO_MEMORY = 5;

constexpr int XVET_MAX_ARGS = 128;
constexpr int XVET_MAX_ARG_LEN = 1024;

// Parses a method text.  With list, a new list ("xvet list") is stored in
// *list on success (nothing on failure); without, the text is only checked.
// A null text gives 0 and no list.  Returns a result code.
int parseXvetNameAndArgs(const char *text, linkedList **list);

// Reads an argument list; *cursor stands after its "(".  On success the
// cursor is left on the closing ")" and *joined holds the joined arguments
// (null when build is 0); on failure *joined is null and the cursor is
// unchanged.  Returns a result code.
int parseXvetArgList(char **cursor, char **joined, int build);

// A new text: joined (when not null) and a blank, then the first len
// characters of arg in double quotes (null arg: empty).  joined is freed in
// every case; null when memory runs out.
char *catenateXvetArguments(char *joined, const char *arg, int len);

// The first entry named name (case-sensitive), or null.
xvetEnt *findXvetByName(linkedList *list, const char *name);

// Adds the entry at the back, or in the place of the entry of the same name,
// which is freed.  Returns 0.
int addXvet(linkedList *list, xvetEnt *ent);

// Frees the entry and its texts; null is ignored.
void freeXvetEnt(xvetEnt *ent);

// Destroys the list with its entries; null is ignored.
void freeXvetList(linkedList *list);

// The extension option word (id 1045) and the extension bits words (by id)
// of a request's extension list.  A writer takes the address of the list
// pointer (the list is created when null) and returns 0, or -1 for a null
// address; a reader takes the list (null: empty), and an absent, empty or
// non-numeric word reads as 0.
int setSubExtOptions(idValueList **ext, std::uint32_t bits);
int clearSubExtOptions(idValueList **ext, std::uint32_t bits);
std::uint32_t getSubExtOptions(const idValueList *ext);
int setSubExtBits(idValueList **ext, std::uint32_t bits, unsigned int id);
int clearSubExtBits(idValueList **ext, std::uint32_t bits, unsigned int id);
std::uint32_t getSubExtBits(const idValueList *ext, unsigned int id);

// The text of the output last kept from an external program that ended
// aborted (null when there is none).
char *getLastEDataText();
