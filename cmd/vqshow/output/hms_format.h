// Times shown as hours, minutes and seconds.
#pragma once

// With display set, rewrites text (at least 32 bytes) as "hh:mm:ss" of
// seconds (hours not limited to two digits); without it leaves text alone.
void formatHMS(char *text, long seconds, int display);

// formatHMS of a time in fractional seconds: the whole seconds, one more
// when the dropped fraction is at least 0.1; the extra second carries into
// the minutes and hours, so the seconds field stays below 60.
void formatHMSFloat(char *text, double seconds, int display);
