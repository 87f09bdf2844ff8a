// Key=value texts of job information (forwarding, force-run and
// adaptive-cluster records, name/number lists), container image references,
// and the batch library's string builders.
#pragma once

#include <cstdint>

// A job's adaptive-cluster provisioning information.
struct acJobInfo {
    int flag;
    std::int64_t provStartTime;
    std::int64_t provEndTime;
    char *reqId;     // owned
    int numVmHosts;  // slots of vmHosts
    char **vmHosts;  // owned array of owned names; null slots when fewer were given
};

// One entry of a name/number list.
struct nameIntEnt {
    char *name;  // owned
    int number;
};

// "GB[time=%ld:cluster=%s]" as a new string (caller frees); null for a null
// cluster or no memory.
char *convert_fwdInfo2str(std::int64_t time, const char *cluster);
// Reads "time=..:cluster=.." (the frame removed): *cluster gets a new copy.
// Null or "" sets 0 and null; outputs whose keys are absent stay unchanged.
void convert_str2fwdInfo(const char *text, std::int64_t *time, char **cluster);
// The same for force-run information with the keys "time" and "user".
void convert_str2runJobInfo(const char *text, std::int64_t *time, char **user);
// "AC[flag=..:...:vmHosts=h1 h2 ]" as a new string (caller frees); null for a
// null record, one with neither a request ID nor a host, or no memory.
char *convert_acjobinfo2str(const acJobInfo *info);
// A new record (freed with freeAcJobInfo) from the pairs of the text, which
// is split in place; null for a null or empty text or no memory.
acJobInfo *convert_str2acjobinfo(char *text);
// Applies one key/value pair to the record; -1 for null arguments or no
// memory for the host array, else 0.
int setAcJobInfoField(acJobInfo *info, const char *key, const char *value);
// Frees the record's members and the record.  Null is ignored.
void freeAcJobInfo(acJobInfo *info);

// Parses "2:a,1:b,2" into a new array (caller frees names and array);
// "" gives 0 and null.  0, or -1 (outputs 0 and null) for a bad text, null
// arguments or no memory.
int parseNameIntList(const char *text, int *count, nameIntEnt **array);
// The list as "count:name,number:..." in a static buffer that the next call
// reuses; "" for a count of 0 or less, null for a null array or no memory.
const char *nameIntListToStr(int count, const nameIntEnt *array);

// Splits an image reference, after substituting the value for
// ZJQ_CONTAINER_IMAGE, into a name and a tag (new strings, the tag null when
// absent).  Null outputs for a null or empty text.
void splitContainerImage(const char *image, const char *value, char **name, char **tag);
// A new string with every $var and ${var} replaced by value; the text itself
// when nothing matched or an argument is null (free the result only when it
// differs from text); null when memory runs out.
char *substituteVar(const char *text, const char *var, const char *value);
// Appends printf-formatted text to the heap string *str (created when null).
// 0, or -1 for a null format, no memory, or a text too long to format.
int appendFmtStr(char **str, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// A new string with every occurrence of pattern replaced, or the text itself
// when memory runs out (free the result only when it differs from text).
char *replaceAll(const char *text, const char *pattern, const char *replacement);
// Removes every occurrence of pattern in place; 1, or 0 for null or empty
// arguments.
int removeAll(char *text, const char *pattern);
// Frees old and returns a new zero-filled buffer of 256 bytes (or the text's
// length + 1 when longer) holding the text.  Null (old kept) for a null text;
// null when memory runs out.
char *reallocStrCopy(char *old, const char *text);
