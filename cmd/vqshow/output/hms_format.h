// Times shown as hours, minutes and seconds.
#pragma once

// With display set, rewrites text (at least 32 bytes) as "hh:mm:ss" of
// seconds; without it leaves text alone.
void formatHMS(char *text, long seconds, int display);
