// Host-name patterns: words with '*' (any characters) or a bracket group of
// numbers ("host[1-10]", "n[3:5]", "pre[1,3-5]post"), converted into one
// anchored regular-expression text that the daemon's compile hook turns
// into its own compiled form.  The reader never matches patterns itself.
//
// The expression of a word list is the words' expressions joined by "|":
// "^prefix(numbers)suffix($|[.].*)" for a bracket word, "^word" for a '*'
// word (each '*' written ".*"; nothing else is escaped, so a '.' matches any
// character), and no "($|[.].*)" tail after a word ending in '*'.
#pragma once

// 1 when the word holds '*', or a '[' with a ']' after it.
int isHostPattern(const char *word);

// The compile hook's result for the expression of a pattern text (freed by
// the caller), or null: zjqerrno 249 for a refused word or a refused
// expression, 55 when memory runs out, unchanged when no hook is installed.
// A text holding the word "*" gives a new empty text without the hook.
char *convertToRegExp(const char *text);

// Splits a member text into its included and excluded ("~") patterns and
// converts each set: *included and *excluded are the hook's results, null
// for an empty set or one that did not convert (zjqerrno 249 left for the
// caller).  0, or -1 when memory runs out (zjqerrno 97 or 55).
int handleRegMember(const char *text, char **included, char **excluded);

// Rewrites patterns the converter refuses into ones it takes: words with
// several bracket groups split into one group each, comma lists split, and
// zero-padded ranges cut into ranges of one width ("host[01-10]" becomes
// "host0[1-9]" and "host[10]").  1 with *result a new text, or 0.
int preprocess_reg_exp(const char *text, char **result);

// For each comma item of the word's first bracket group, a blank and the
// word with only that item in the brackets; *count the number of items.
// Null when the word has no '[' or no ']' after it.
char *splitBracketList(const char *word, int *count);

// The number of comma alternatives of a word; *result the splitBracketList
// words when there are commas, else " " and the word.
int split_multi_pattern(const char *word, char **result);

// Cuts a zero-padded range into words of one width each (blank-terminated
// words, a new text).  suffix may be null.
char *adjust_reg_exp(const char *prefix, const char *range, const char *suffix);

// The common leading zeros of a range's bounds (of a single number), each
// bound keeping a digit: their count, *rest a new text of the range without
// them.
int extract_leading_zeros(const char *range, char **rest);
// Cuts a range with a zero-padded low bound of n digits at that width: *low
// "lo-0 followed by n-1 nines" (or lo alone), *high "1 followed by n-1
// zeros-hi" (or hi alone); new texts.
void split_range(const char *range, char **low, char **high);
// 1 for a single number or a range whose low bound has no leading zero; 2
// when a zero-padded low bound is no wider than the high one, 0 when wider.
int getRangeKind(const char *range);

// 1 when the word holds at least three '[' or ']' characters.
int hasSeveralBrackets(const char *word);
// 0 when a '[' follows a closed bracket group, else 1.
int hasOneBracketGroup(const char *word);
// A new copy of the first "[...]" of the word; null when there is none, or,
// with a non-zero character, when that character is not inside.
char *getBracketPart(const char *word, int character);
// A new text with every occurrence of old replaced by replacement.
char *replaceAllStr(const char *text, const char *old, const char *replacement);

// The numbers of a bracket group's content ("7", "1-10", "3:5"): the number
// itself, or the alternation of numRangeToRegExp; null with zjqerrno 249
// for a refused range, 55 when memory runs out.
char *rangeToRegExp(const char *range);
// The alternation matching exactly lo..hi (lo < hi < 10^9) written without
// leading zeros; a buffer of this function, valid until its next call.
const char *numRangeToRegExp(int lo, int hi);
// "a" or "[a-b]"; a buffer of this function.
const char *digitClass(int a, int b);
// "^name$|^name[.].*" with the name cut at its first '.', a new text.
char *hostNameToRegExp(const char *name);

// Appends text to a heap string (null starts one).  When memory runs out
// the failure is logged under the caller's name, zjqerrno is 55 and the old
// string is returned unchanged.
char *mycat(char *string, const char *text, const char *caller);
