// RELAX_JOB_DISPATCH_ORDER values: Y, N, or ALLOC_REUSE_DURATION[...] and
// SHARE[...] sections.
#pragma once

// Splits the value into the texts inside the brackets of
// ALLOC_REUSE_DURATION[...] (duration, 512 bytes at least) and SHARE[...]
// (share, 512 bytes at least).  0, or -1 for a value that is neither form.
int parseRelaxDispatchOrder(const char *value, char *duration, char *share);

// 0 when the text holds at least one word and every word is user, project or
// group (any case); -1 otherwise.
int checkReuseShareWords(const char *text);
