// Values of RELAX_JOB_DISPATCH_ORDER, cluster-wide and per queue: a plain
// Y or N, or the sections ALLOC_REUSE_DURATION[...] and SHARE[...].  The
// readers split the value here and apply the two texts each in its own way.
#pragma once

// The size each out buffer of parseRelaxDispatchOrder must have at least.
constexpr int RELAX_DISPATCH_TEXT_SIZE = 512;

// Splits a value into the text inside ALLOC_REUSE_DURATION[...] and the text
// inside SHARE[...] (section names in any case, at most 510 characters
// inside the brackets; a section given twice keeps its last text).  A value
// beginning with Y or N (any case) returns 0 at once, both texts untouched.
// 0, or -1 for a missing argument, another word, a section without '[' or
// ']', or a longer text (the texts may then hold what was read before).
int parseRelaxDispatchOrder(const char *value, char *durationText, char *shareText);

// 0 when the text holds at least one blank-separated word and every word is
// user, project or group (any case); -1 otherwise, also for a missing or
// empty text.
int checkReuseShareWords(const char *text);
