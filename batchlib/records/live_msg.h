// The message collector of live reconfiguration, on the ground floor so that
// both the configuration readers and the event-log reader of the change
// history can report through it.
#pragma once

// The size of a reply text that messages are appended to.
constexpr int LIVE_MSG_TEXT_SIZE = 4096;

// Formats a message (at most 4095 characters), logs it as "%s: %s" with
// reporter at level when the level is below LOG_DEBUG or the LC2_LIVECONF
// debug class is on, and appends it to *messageBuffer, the caller's reply
// text of LIVE_MSG_TEXT_SIZE bytes: copied as it is into an empty text,
// else behind "; ", cut at the end of the buffer (a text already full is
// left as it is).  Nothing is appended when messageBuffer or *messageBuffer
// is null.  0.
int LiC_appendMsg(int level, const char *reporter, char **messageBuffer, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
