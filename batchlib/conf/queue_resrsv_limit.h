// RESRSV_LIMIT of a queue: per consumable resource an optional minimum and a
// maximum of what a job may reserve, "[name=max] [name=min,max] ...".
#pragma once

struct qwzInfo;

// Checks the text against the resource table of info, drops each wrong item
// with a message (zjqerrno 98) and stores the accepted items in *result as
// one new normalised text "[name=max] [name=min,max]" (the caller owns it).
// Returns the number of accepted items; 0 for a null or empty text (result
// untouched) or when the whole value is refused (result null); -1 when
// memory ran out (result null, logged).
int parseResRsvLimit(const char *text, const char *fileName, int lineNum, qwzInfo *info,
                     char **result);
