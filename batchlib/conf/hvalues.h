// Horizontal sections (one KEY = value setting per line: Parameters,
// HostPartition, Queue): reading the lines into the section's keyword
// table, the keywords exempt from the value-length limit, and the message
// of an obsolete parameter.
#pragma once

struct parsedConf;
struct sectKey;

// Longest blank-ended run of a value; a longer one is cut to one character
// more than this (4095) and reported.
constexpr int HVALUE_RUN_MAX = 4094;

// Reads the settings from line (the first setting line, already read) up to
// the section's End line into the keyword table (a copy of each value; "-"
// the empty value; the last line of a keyword wins).  A bad line is logged,
// sets zjqerrno 98 and costs only that line.  0 at the End line; -1 for a
// null line or configuration, at the end of the file, or, with required
// set, when a keyword has no value (all values then freed).
int readHvalues_conf(sectKey *keys, char *line, parsedConf *conf, int *lineNum, int required,
                     const char *sectionName);

// 1 when the keyword is exempt from the value-length limit, else 0.
int ingoreCheckSpecKeyValueLen(const char *keyword);

// Logs that a Parameters keyword is obsolete and sets zjqerrno 98.
void reportObsoleteParam(const char *reporter, const char *fileName, int lineNum,
                         const char *keyword);
