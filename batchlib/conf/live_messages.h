// The message collector that the configuration parsers share with live
// reconfiguration: in check mode a refusal goes to the caller's reply text
// instead of the configuration log.
#pragma once

#include "batchlib/records/live_msg.h"

// Checks the brackets of a queue's FAIRSHARE value from USER_SHARES on:
// "USER_SHARES[[owner, n] ...]".  1 when well bracketed (an absent value
// too), else 0; without a message buffer *code tells the fault: -1 no '['
// after USER_SHARES, -2 text after the closing ']', -3 text outside an inner
// pair, -4 brackets that do not balance (1 on success).
int LiC_checkQueueFairShare(const char *value, char **messageBuffer, int *code);

// Blanks out *text up to and including its first '[' and its last ']' and
// trims it, which leaves the inner share list.  1 (also for no text); 0 when
// a bracket is missing, *text then freed and null.
int stripUserSharesBrackets(char **text);
