// Recurring reservation instances and the time helpers the reservation
// table and the requests share.
#pragma once

#include <cstdint>

#include "batchlib/rsv/rsv_planner.h"

struct RsvEnt;

// The occurrence of a time point text chosen by mode (1, 2 or 3) after
// base; a text that is no time point gives its leading number; -1 for null.
std::int64_t RsvTime_nextOccurrence(const char *point, std::int64_t base, int mode);
std::int64_t RsvTime_nextOccurrenceNow(const char *point, int mode);
// "%d:%d:%d" of weekday (1-7), hour and minute; a static buffer.
const char *RsvTime_toDayHourMin(std::int64_t t);
// The parts before and after the first "-" (each buffer 512 bytes).
void RsvTimeWindow_split(const char *window, char *start, char *end);
std::int64_t RsvEnt_getDuration(const RsvEnt *ent);
// The start and end of the next instance (or the one current at a time),
// past the disabled durations when asked; zjqerrno 52 for no entry.
void RsvEnt_getNextInstance(const RsvEnt *ent, int useDisabled, std::int64_t *start,
                            std::int64_t *end);
void RsvEnt_getCurrentInstance(const RsvEnt *ent, int useDisabled, std::int64_t t,
                               std::int64_t *start, std::int64_t *end);
void RsvEnt_getCurrentInstanceNow(const RsvEnt *ent, int useDisabled, std::int64_t *start,
                                  std::int64_t *end);
void RsvTimeWindow_getCurrentInstanceAtTime(const char *window, linkedList *durations,
                                            std::int64_t t, std::int64_t *start, std::int64_t *end);
// Seconds from now to the next end point of the window.
std::int64_t RsvEnt_secondsToWindowEnd(const RsvEnt *ent);
// Replaces *text by "start - end" in ctime form; setNextInstance does it
// for a recurring entry's next instance.
void setCalendarTimeDuration(std::int64_t start, std::int64_t end, char **text);
void RsvEnt_setNextInstance(RsvEnt *ent, std::int64_t start, std::int64_t end);
// Replaces *text by "Thu Jul 1 1993 - Sat Jul 3 1993" (one day alone when
// both are the same).
void Rsv_disabledDurationText(const RsvDay *start, const RsvDay *end, char **text);
// A new element, or null with zjqerrno 35, 55 or 320.
RsvDisabledDuration *Rsv_parseDisabledDuration(const char *text, int mode);
// The start and end texts and the "y:m:d-y:m:d" window of a disabled
// duration text: 2 for a range, 1 for one day, -1 (all three null).
int Rsv_disabledDurationTexts(const char *text, char **startText, char **endText, char **window);
// The days of the next instance of a recurring entry, new, or null.
RsvDisabledDuration *RsvEnt_nextInstanceDays(const RsvEnt *ent);
// The local day of a time: 0, or -1 with zjqerrno 52.
int RsvDay_ofTime(std::int64_t t, RsvDay *day);
// Whether a lies before b (or on it, with orEqual).
bool RsvDay_before(const RsvDay *a, const RsvDay *b, int orEqual);

// The recurring (recurring non-zero) or one-time check of a window text:
// 0, or the batch error number of what is wrong with it.
int Rsv_checkTimeWindow(const char *timeWindow, int recurring);
