// The message collector that the configuration parsers share with live
// reconfiguration: in check mode a refusal goes to the caller's reply text
// instead of the configuration log.
#pragma once

// Formats a message, logs it under reporter at level and appends it to
// *messageBuffer (a heap text the caller frees).  0, or -1 when it could not
// be collected.  Completed later: nothing is logged or collected yet.
int LiC_appendMsg(int level, const char *reporter, char **messageBuffer, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
