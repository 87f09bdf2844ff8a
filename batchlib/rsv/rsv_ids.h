// Reservation ids and the id file, time window syntax and checks, the
// disabled durations of an entry and its user-name text.
#pragma once

#include <cstdint>
#include <string>

#include "batchlib/rsv/rsv_planner.h"

struct RsvEnt;
struct RsvTimeTbl;
struct rsvAddReq;

// Batch error numbers of windows and disabled durations.
constexpr int ZJQE_RSV_BEGIN_PAST = 247;
constexpr int ZJQE_RSV_END_PAST = 248;
constexpr int ZJQE_RSV_BAD_DISABLE = 320;
constexpr int ZJQE_RSV_DISABLED = 325;
constexpr int ZJQE_RSV_DISABLE_PAST = 334;
constexpr int ZJQE_RSV_DAY_BOTH = 337;

// Fills the id counters from the id file.
void initRsvIdTbl(const char *path);
// Drops every id counter (the daemon's shutdown; tests between cases).
void freeRsvIdTbl();
// Writes the id file of the table.
void RsvTimeTbl_logId(RsvTimeTbl *tbl);
// A new id for the request, or null.
char *RsvId_new(RsvTimeTbl *tbl, const rsvAddReq *req, const char *prefix);
// Sets the current number of the id's prefix.
void RsvId_setCur(const char *rsvId);
// The current number of a prefix, or -1 when it has none.
int RsvId_getCur(const char *prefix);

// The text split at its first sep into a and b; false without one (or for
// null).
bool rsvSplitAt(const char *text, char sep, std::string &a, std::string &b);
// Seconds of one occurrence; 0 without '-'.
std::int64_t RsvTimeWindow_duration(const char *window);
// The window changed by "B&E", new (tagged allocation), or null.
char *RsvMod_buildTimeWindow(const char *current, const char *mod);
int isNonRecValidTimeWindow(const char *window);
int isRecValidTimeWindow(const char *window);
// Reads day, month:day or year:month:day (text is changed): 0, or -1 with
// zjqerrno 320 or 334.
int parseDisableDate(char *text, RsvDay *day, int colons, int pastCheck);
// Whether b is the calendar day before a.
bool RsvDay_isDayBefore(const RsvDay *a, const RsvDay *b);
// The date number of the day.
int RsvDay_num(const RsvDay *day);
// Adds a disabled duration (taken over, or freed on refusal): 0, or -1 with
// zjqerrno 52, 55 or 325.
int addDurationToDisabledList(RsvEnt *ent, RsvDisabledDuration *dur);
// All user names joined by blanks (new), or null.
char *RsvEnt_getUserNameAsString(const RsvEnt *ent);
int compareNamePtrs(const void *a, const void *b);
