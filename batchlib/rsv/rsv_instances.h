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
void RsvEnt_getNextInstance(const RsvEnt *ent, int useDisabled, std::int64_t *start,
                            std::int64_t *end);
void RsvEnt_getCurrentInstance(const RsvEnt *ent, int useDisabled, std::int64_t t,
                               std::int64_t *start, std::int64_t *end);
void RsvEnt_getCurrentInstanceNow(const RsvEnt *ent, int useDisabled, std::int64_t *start,
                                  std::int64_t *end);
void RsvTimeWindow_getCurrentInstanceAtTime(const char *window, linkedList *durations,
                                            std::int64_t t, std::int64_t *start, std::int64_t *end);
std::int64_t RsvEnt_secondsToWindowEnd(const RsvEnt *ent);
void setCalendarTimeDuration(std::int64_t start, std::int64_t end, char **text);
void RsvEnt_setNextInstance(RsvEnt *ent, std::int64_t start, std::int64_t end);
void Rsv_disabledDurationText(const RsvDay *start, const RsvDay *end, char **text);
// A new element, or null with zjqerrno 35, 55 or 320.
RsvDisabledDuration *Rsv_parseDisabledDuration(const char *text, int mode);
int Rsv_disabledDurationTexts(const char *text, char **startText, char **endText, char **window);
RsvDisabledDuration *RsvEnt_nextInstanceDays(const RsvEnt *ent);
int RsvDay_ofTime(std::int64_t t, RsvDay *day);
bool RsvDay_before(const RsvDay *a, const RsvDay *b, int orEqual);

// The recurring (recurring non-zero) or one-time check of a window text:
// 0, or the batch error number of what is wrong with it.
int Rsv_checkTimeWindow(const char *timeWindow, int recurring);
