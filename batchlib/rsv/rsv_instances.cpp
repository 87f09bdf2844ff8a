// Recurring reservation instances and time helpers.
#include "batchlib/rsv/rsv_instances.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/records/rsv_entry.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_hooks.h"
#include "batchlib/rsv/rsv_ids.h"

namespace {

// Turns recurring windows and calendar days into absolute local times, and times back into text.
// RsvTime_nextOccurrence is the core: the instance functions split a window at its '-', resolve
// one half against a base time and derive the other end from the duration. A start that falls on a
// disabled day is moved by resolving the begin again from the midnight after that duration. This
// depends on the list being sorted by start. Text setters replace the caller's string only after
// the new one has been built.
std::int64_t rsvInstMidnightAfter(const RsvDay &day) {
    std::tm tm{};
    // The day may run past the end of the month here; mktime carries it into the next month or
    // year.
    tm.tm_mday = day.mday + 1;
    tm.tm_mon = day.mon;
    tm.tm_year = day.year - 1900;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// Moves start past the disabled durations it falls in (sorted by start).
std::int64_t rsvInstSkipDisabled(std::int64_t start, const char *point, linkedList *durations) {
    if (durations == nullptr)
        return start;
    for (listEntry *e = durations->forw; e != reinterpret_cast<listEntry *>(durations);
         e = e->forw) {
        const auto *d = reinterpret_cast<const RsvDisabledDuration *>(e);
        // The date is worked out anew for each entry, because a start moved past one duration may
        // land in the next.
        const int date = calDateOfTime(static_cast<std::time_t>(start));
        // The list is sorted by start, so once the start lies before an entry, no later entry can
        // hold it.
        if (date < RsvDay_num(&d->start))
            break;
        // A daily 8:00 start on the 10th, with the 10th to the 12th disabled, is resolved again
        // from midnight of the 13th and becomes 8:00 that day.
        if (date <= RsvDay_num(&d->end))
            start = RsvTime_nextOccurrence(point, rsvInstMidnightAfter(d->end), 1);
    }
    return start;
}

// "Thu Jul 1 1993" of a day.
std::string rsvInstDayText(const RsvDay &day) {
    std::tm tm{};
    tm.tm_mday = day.mday;
    tm.tm_mon = day.mon;
    tm.tm_year = day.year - 1900;
    tm.tm_isdst = -1;
    // mktime works out the weekday from the date, so the wday stored in the day is not used.
    const std::time_t t = std::mktime(&tm);
    char buf[64];
    if (ctime_r(&t, buf) == nullptr)
        return std::string();
    char wd[16] = "", mon[16] = "", md[16] = "", clock[16] = "", year[16] = "";
    // Reading word by word drops the clock and the padding blank ctime_r puts before a one-digit
    // day.
    if (std::sscanf(buf, "%15s %15s %15s %15s %15s", wd, mon, md, clock, year) != 5)
        return std::string();
    return std::string(wd) + " " + mon + " " + md + " " + year;
}

char *rsvInstCopy(const std::string &text, const char *tag) {
    char *copy = static_cast<char *>(rsvAlloc(text.size() + 1, 1, tag));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

int rsvInstColons(const std::string &text) {
    int n = 0;
    for (char c : text) n += c == ':';
    return n;
}

}  // namespace

// Resolves a point of a window to a time. Text that dayHourMinToHours refuses is read as plain
// seconds and returned whatever the base and mode. Otherwise the mode settles whether today may
// serve: 3 takes today even if the hour has passed, 2 goes to a later day, and other values decide
// by the clock. A named weekday other than today's ignores the mode.
std::int64_t RsvTime_nextOccurrence(const char *point, std::int64_t base, int mode) {
    if (point == nullptr)
        return -1;
    std::string copy(point);
    float hours = 0;
    int day = 0;
    if (dayHourMinToHours(copy.data(), &hours, &day) != 0)
        return std::strtoll(point, nullptr, 10);
    const std::time_t bt = static_cast<std::time_t>(base);
    std::tm now{};
    localtime_r(&bt, &now);
    // struct tm numbers Sunday 0, while points use 7, so the base day is brought to the same scale
    // before comparing.
    const int today = now.tm_wday == 0 ? 7 : now.tm_wday;
    int hour = static_cast<int>(hours);
    // The hours arrive as a float, so the minutes are rounded: 8.3333 gives 20, where cutting off
    // would give 19.
    int minute = static_cast<int>((hours - static_cast<float>(hour)) * 60.0f + 0.5f);
    // Rounding can reach 60, which is carried into the hour.
    if (minute >= 60) {
        hour += 1;
        minute -= 60;
    }
    const int pointHm = hour * 100 + minute, baseHm = now.tm_hour * 100 + now.tm_min;
    int d;
    if (day != 0 && day == today) {
        if (mode == 3)
            d = today;
        else if (mode == 2)
            d = today + 7;
        else
            d = pointHm >= baseHm ? today : today + 7;
    } else if (day != 0) {
        d = day;
    } else if (mode == 3) {
        d = today;
    } else if (mode == 2) {
        d = today + 1;
    } else {
        // A point equal to the current minute moves to tomorrow here, whereas one that names
        // today's weekday stays on today.
        d = pointHm > baseHm ? today : today + 1;
    }
    // A weekday earlier than today's belongs to next week: from Friday (5) to Tuesday (2) is 2 - 5
    // + 7 = 4 days.
    const int ahead = d >= today ? d - today : d - today + 7;
    const int date = calAddDays(calDateNum(now.tm_year + 1900, now.tm_mon, now.tm_mday), ahead);
    std::tm tm{};
    // The date number holds year, month from 0 and day as decimal digits, so 20300205 unpacks to 5
    // March 2030.
    tm.tm_year = date / 10000 - 1900;
    tm.tm_mon = date / 100 % 100;
    tm.tm_mday = date % 100;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = now.tm_isdst;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t RsvTime_nextOccurrenceNow(const char *point, int mode) {
    return RsvTime_nextOccurrence(point, static_cast<std::int64_t>(calNow()), mode);
}

const char *RsvTime_toDayHourMin(std::int64_t t) {
    // The buffer is shared by all calls, so a caller must copy the text if it needs it after the
    // next call.
    static char text[64];
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    std::snprintf(text, sizeof text, "%d:%d:%d", tm.tm_wday == 0 ? 7 : tm.tm_wday, tm.tm_hour,
                  tm.tm_min);
    return text;
}

void RsvTimeWindow_split(const char *window, char *start, char *end) {
    std::string b, e;
    // Without '-' the whole text serves as the start and the end is empty.
    if (!rsvSplitAt(window, '-', b, e))
        b = window != nullptr ? window : "";
    // Both output buffers must have room for 512 bytes; longer halves are cut to fit.
    std::snprintf(start, 512, "%s", b.c_str());
    std::snprintf(end, 512, "%s", e.c_str());
}

std::int64_t RsvEnt_getDuration(const RsvEnt *ent) {
    return ent != nullptr ? ent->duration : 0;
}

void RsvEnt_getNextInstance(const RsvEnt *ent, int useDisabled, std::int64_t *start,
                            std::int64_t *end) {
    if (ent == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return;
    }
    std::string b, e;
    rsvSplitAt(ent->timeWindow, '-', b, e);
    // The begin is searched from now, so for a recurring window already running this gives the
    // following instance, unlike RsvEnt_getCurrentInstance.
    std::int64_t s = RsvTime_nextOccurrence(b.c_str(), static_cast<std::int64_t>(calNow()), 1);
    if (useDisabled)
        s = rsvInstSkipDisabled(s, b.c_str(), ent->disabledDurations);
    if (rsvDebugOn(true))
        logMessage(LOG_DEBUG, "%s: reservation <%s> next instance at %lld",
                   "RsvEnt_getNextInstance", ent->rsvId != nullptr ? ent->rsvId : "",
                   static_cast<long long>(s));
    *start = s;
    *end = s + ent->duration;
}

void RsvTimeWindow_getCurrentInstanceAtTime(const char *window, linkedList *durations,
                                            std::int64_t t, std::int64_t *start,
                                            std::int64_t *end) {
    static const char *const fn = "RsvTimeWindow_getCurrentInstanceAtTime";
    if (window == nullptr) {
        logMessage(LOG_ERR, "%s: function called with timeWindow == NULL", fn);
        zjqerrno = ZJQE_INTERNAL;
        return;
    }
    std::string b, e;
    if (!rsvSplitAt(window, '-', b, e)) {
        // An empty window is left quietly, without a log line or an error number. In both cases
        // start and end keep their values, so callers set them beforehand.
        if (window[0] != '\0') {
            logMessage(LOG_ERR, "%s: error in timeWindow format", fn);
            zjqerrno = ZJQE_INTERNAL;
        }
        return;
    }
    const std::int64_t duration = RsvTimeWindow_duration(window);
    // The search goes by the end, so a running instance is found although its start has passed.
    // For "8:0-10:0" at 9:00 the end is 10:00 today and the start 7200 seconds earlier; at 11:00
    // both fall on tomorrow.
    const std::int64_t stop = RsvTime_nextOccurrence(e.c_str(), t, 1);
    std::int64_t s = rsvInstSkipDisabled(stop - duration, b.c_str(), durations);
    *start = s;
    *end = s + duration;
}

void RsvEnt_getCurrentInstance(const RsvEnt *ent, int useDisabled, std::int64_t t,
                               std::int64_t *start, std::int64_t *end) {
    if (ent == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return;
    }
    // Disabled durations count only if the caller asks for them and the entry has option bit 0x8;
    // otherwise a null list switches the skipping off.
    RsvTimeWindow_getCurrentInstanceAtTime(
        ent->timeWindow, useDisabled && (ent->options & 0x8) ? ent->disabledDurations : nullptr, t,
        start, end);
}

void RsvEnt_getCurrentInstanceNow(const RsvEnt *ent, int useDisabled, std::int64_t *start,
                                  std::int64_t *end) {
    RsvEnt_getCurrentInstance(ent, useDisabled, static_cast<std::int64_t>(calNow()), start, end);
}

std::int64_t RsvEnt_secondsToWindowEnd(const RsvEnt *ent) {
    std::string b, e;
    if (ent == nullptr || !rsvSplitAt(ent->timeWindow, '-', b, e))
        return 0;
    const std::int64_t now = static_cast<std::int64_t>(calNow());
    // At 9:00 a window "8:0-10:0" gives 3600. An end in plain seconds is not moved forward, so one
    // that has passed gives a negative number.
    return RsvTime_nextOccurrence(e.c_str(), now, 1) - now;
}

void setCalendarTimeDuration(std::int64_t start, std::int64_t end, char **text) {
    if (text == nullptr)
        return;
    char a[64], b[64];
    const std::time_t ts = static_cast<std::time_t>(start), te = static_cast<std::time_t>(end);
    if (ctime_r(&ts, a) == nullptr || ctime_r(&te, b) == nullptr)
        return;
    // ctime_r ends its text with a newline, which would otherwise break the joined text in two.
    a[std::strcspn(a, "\n")] = '\0';
    b[std::strcspn(b, "\n")] = '\0';
    char *t = rsvInstCopy(std::string(a) + " - " + b, "setCalendarTimeDuration");
    // On a failed copy the caller's old text remains, so *text must hold null or a block that free
    // accepts.
    if (t == nullptr)
        return;
    std::free(*text);
    *text = t;
}

void RsvEnt_setNextInstance(RsvEnt *ent, std::int64_t start, std::int64_t end) {
    if (ent == nullptr || (ent->options & 0x8) == 0)
        return;
    setCalendarTimeDuration(start, end, &ent->nextInstance);
    if (rsvDebugOn())
        logMessage(LOG_DEBUG, "%s: Reservation %s set its time duration: %s",
                   "RsvEnt_setNextInstance()", ent->rsvId != nullptr ? ent->rsvId : "",
                   ent->nextInstance != nullptr ? ent->nextInstance : "");
}

void Rsv_disabledDurationText(const RsvDay *start, const RsvDay *end, char **text) {
    if (start == nullptr || end == nullptr || text == nullptr)
        return;
    const std::string a = rsvInstDayText(*start), b = rsvInstDayText(*end);
    // A duration of one day is written once, without a dash, and Rsv_disabledDurationTexts tells
    // the two forms apart by that dash.
    char *t = rsvInstCopy(a == b ? a : a + " - " + b, "Rsv_disabledDurationText");
    if (t == nullptr)
        return;
    std::free(*text);
    *text = t;
}

RsvDisabledDuration *Rsv_parseDisabledDuration(const char *text, int mode) {
    if (text == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    std::string b, e;
    // A text without '-' names a single day, which becomes both start and end.
    if (!rsvSplitAt(text, '-', b, e))
        b = e = text;
    RsvDay start{}, stop{};
    const int colons = rsvInstColons(b);
    // Both halves must have the same form: "3:5-3:9" is accepted, "3:5-9" is not. The colon test
    // comes first, so the dates are parsed only when the forms agree.
    if (colons != rsvInstColons(e) || parseDisableDate(b.data(), &start, colons, mode) != 0 ||
        parseDisableDate(e.data(), &stop, colons, mode) != 0 ||
        RsvDay_num(&stop) < RsvDay_num(&start)) {
        // This overwrites the number set by parseDisableDate, so callers see the same error for a
        // past day, a bad form and a reversed range.
        zjqerrno = ZJQE_RSV_BAD_DISABLE;
        return nullptr;
    }
    auto *dur = static_cast<RsvDisabledDuration *>(
        rsvAlloc(1, sizeof(RsvDisabledDuration), "Rsv_parseDisabledDuration"));
    if (dur == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    // The links stay zero from the allocation; they are set when addDurationToDisabledList inserts
    // the record, which also takes it over.
    dur->start = start;
    dur->end = stop;
    return dur;
}

int Rsv_disabledDurationTexts(const char *text, char **startText, char **endText, char **window) {
    if (startText == nullptr || endText == nullptr || window == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    *startText = *endText = *window = nullptr;
    if (text == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    // Mode 0 turns off the check for past days, so old durations can still be turned into text.
    RsvDisabledDuration *dur = Rsv_parseDisabledDuration(text, 0);
    if (dur == nullptr)
        return -1;
    char *full = nullptr;
    Rsv_disabledDurationText(&dur->start, &dur->end, &full);
    char win[512];
    // Months count from 0 in the record and from 1 in the text, so the window can be read again by
    // Rsv_parseDisabledDuration.
    std::snprintf(win, sizeof win, "%d:%d:%d-%d:%d:%d", dur->start.year, dur->start.mon + 1,
                  dur->start.mday, dur->end.year, dur->end.mon + 1, dur->end.mday);
    std::free(dur);
    if (full == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    std::string a = full, b = full;
    // The day texts hold no dash themselves, so the first one separates the two days. The result
    // is 2 for a range and 1 for a single day, whose text then serves for both start and end.
    const char *dash = std::strchr(full, '-');
    const int kind = dash != nullptr ? 2 : 1;
    if (dash != nullptr) {
        a.assign(full, static_cast<std::size_t>(dash - full));
        b.assign(dash + 1);
        while (!a.empty() && a.back() == ' ') a.pop_back();
        while (!b.empty() && b.front() == ' ') b.erase(0, 1);
    }
    std::free(full);
    *startText = rsvInstCopy(a, "Rsv_disabledDurationTexts");
    *endText = rsvInstCopy(b, "Rsv_disabledDurationTexts");
    *window = rsvInstCopy(win, "Rsv_disabledDurationTexts");
    // The caller receives all three texts or none; free accepts the null ones among them.
    if (*startText == nullptr || *endText == nullptr || *window == nullptr) {
        std::free(*startText);
        std::free(*endText);
        std::free(*window);
        *startText = *endText = *window = nullptr;
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    return kind;
}

RsvDisabledDuration *RsvEnt_nextInstanceDays(const RsvEnt *ent) {
    if (ent == nullptr || (ent->options & 0x8) == 0 || ent->timeWindow == nullptr ||
        std::strchr(ent->timeWindow, '-') == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return nullptr;
    }
    std::int64_t start = 0, end = 0;
    // Disabled days are skipped, so the days returned belong to an instance that can take place.
    RsvEnt_getNextInstance(ent, 1, &start, &end);
    auto *dur = static_cast<RsvDisabledDuration *>(
        rsvAlloc(1, sizeof(RsvDisabledDuration), "RsvEnt_nextInstanceDays"));
    if (dur == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    RsvDay_ofTime(start, &dur->start);
    int colons = 0;
    for (const char *p = ent->timeWindow; *p != '\0'; ++p) colons += *p == ':';
    // Four colons mean that both halves carry a weekday, as in "5:22:0-6:6:0", and the end gets
    // its own day. With fewer, as in "22:0-6:0", the start day stands for both, even over
    // midnight.
    if (colons >= 4)
        RsvDay_ofTime(end, &dur->end);
    else
        dur->end = dur->start;
    return dur;
}

int RsvDay_ofTime(std::int64_t t, RsvDay *day) {
    if (day == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    *day = RsvDay{tm.tm_mday, tm.tm_wday, tm.tm_mon, tm.tm_year + 1900};
    return 0;
}

bool RsvDay_before(const RsvDay *a, const RsvDay *b, int orEqual) {
    // Both days must exist, as RsvDay_num reads them without a null test.
    const int x = RsvDay_num(a), y = RsvDay_num(b);
    return x < y || (orEqual && x == y);
}

int Rsv_checkTimeWindow(const char *timeWindow, int recurring) {
    // Both checks return 0 for a valid window or a batch error number, and neither sets zjqerrno
    // itself.
    return recurring ? isRecValidTimeWindow(timeWindow) : isNonRecValidTimeWindow(timeWindow);
}
