// Host and word lists: lists split into arrays of names (official names on
// request), and host entries with condensed ranges expanded.
#pragma once

#include <string>

// Splits a host list into names.  Words with '[' or ']' are kept as they are;
// with lookup set, other words that are no cluster name are replaced by their
// official names.  *firstUnresolved gets the index of the first word without
// an official name.  0; -1 with qwzerrno 46 when a word did not resolve (the
// array is still handed out) or 23 when memory runs out.  splitHostList keeps
// the array (valid until its next call); splitHostListOwned hands it to the
// caller, who frees each name and the array.
int splitHostList(const char *text, char ***names, int *count, int *firstUnresolved, int lookup);
int splitHostListOwned(const char *text, char ***names, int *count, int *firstUnresolved,
                       int lookup);

// Splits a list into words of at most 63 characters, in an array the library
// keeps until the next call.  0, or -1 with qwzerrno 23.
int splitWordList(const char *text, char ***words, int *count);

// The next word of a list as the configuration reader splits it (white space
// inside [...] is dropped and does not end the word), moving p past it.
// False at the end.
bool nextBracketWord(const char *&p, std::string &word);

// Expands host entries (a '[' entry word by word through the condensed-range
// expansion) into a new array of names (caller frees each and the array).
// The number of names, 0 for an empty list, or -1 (qwzerrno 3 for a negative
// count, 23 for memory; *failedIndex and *error for a bad entry).
int expandHostlist(char **entries, int count, char ***names, int *failedIndex, int *error);
