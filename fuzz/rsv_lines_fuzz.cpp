// Reads the input as a reservation file line (writing the entry back and
// reading that again), as a disabled-duration text (also as one date of
// it, checked against today with bit 2 of the first byte), as a time
// window for the window checks, the next occurrences of its two ends and
// the planner walk, or as a window and a change of it (two texts).  First
// byte: the reader (low two bits).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batchlib/records/rsv_entry.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_instances.h"
#include "batchlib/rsv/rsv_planner.h"
#include "fuzz/fuzz_input.h"

namespace {

std::time_t rsvFuzzClock() {
    return 1735732800;
}

void rsvFuzzFree(RsvEnt *ent) {
    RsvEnt_destroy(ent);
    std::free(ent);
}

// The text up to its first '-' as one date of a disabled duration, with as
// many ':' parts as it has (at most three): a date read is a real day, and
// not before today when that is checked.
void checkDisableDate(const std::string &text, bool pastCheck) {
    std::string date = text.substr(0, text.find('-')).c_str();
    int colons = 0;
    for (char c : date) colons += c == ':';
    RsvDay day{};
    if (parseDisableDate(date.data(), &day, colons < 2 ? colons : 2, pastCheck ? 1 : 0) != 0)
        return;
    if (day.mday < 1 || day.mday > 31 || day.mon < 0 || day.mon > 11 || day.wday < 0 ||
        day.wday > 6 || day.year < 1900)
        __builtin_trap();
    if (pastCheck && RsvDay_num(&day) < calToday())
        __builtin_trap();
}

// The next occurrences of the window's two ends from a base point near the
// fuzz clock (UTC): a day:hour:minute point comes on the base's day or up
// to seven days after it, and in mode 1 at or after the base's minute and
// within a week of it.
void checkNextOccurrences(const std::string &text) {
    char start[512] = "", end[512] = "";
    const std::string window = text.substr(0, 500).c_str();
    RsvTimeWindow_split(window.c_str(), start, end);
    const std::int64_t base = rsvFuzzClock() + 37;
    constexpr std::int64_t day = 86400, week = 7 * day;
    const std::int64_t dayStart = base - base % day;
    for (const char *point : {start, end}) {
        std::string copy = point;
        float hours = 0;
        int weekday = 0;
        const bool isPoint = dayHourMinToHours(copy.data(), &hours, &weekday) == 0;
        for (int mode = 1; mode <= 3; mode++) {
            const std::int64_t t = RsvTime_nextOccurrence(point, base, mode);
            if (!isPoint)
                continue;
            if (t < dayStart || t > dayStart + week + day ||
                (mode == 1 && (t < base - 60 || t > base + week)))
                __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("TZ", "UTC", 1);
    calSetClock(rsvFuzzClock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t pick = in.take();
    const std::string text = in.text();
    switch (pick % 4) {
        case 0: {
            RsvEnt *ent = RsvEnt_newByString(text.c_str());
            if (ent == nullptr)
                break;
            char *line = RsvEnt_ToString(ent);
            if (line == nullptr)
                __builtin_trap();
            RsvEnt *again = RsvEnt_newByString(line);
            if (again != nullptr) {
                std::free(RsvEnt_ToString(again));
                rsvFuzzFree(again);
            }
            std::free(line);
            rsvFuzzFree(ent);
            break;
        }
        case 1: {
            char *s = nullptr, *e = nullptr, *w = nullptr;
            const int kind = Rsv_disabledDurationTexts(text.c_str(), &s, &e, &w);
            if (kind > 0 && (s == nullptr || e == nullptr || w == nullptr))
                __builtin_trap();
            std::free(s);
            std::free(e);
            std::free(w);
            std::free(Rsv_parseDisabledDuration(text.c_str(), 1));
            checkDisableDate(text, (pick & 0x4) != 0);
            break;
        }
        case 2: {
            isRecValidTimeWindow(text.c_str());
            isNonRecValidTimeWindow(text.c_str());
            RsvTimeWindow_duration(text.c_str());
            Rsv_checkTimeWindow(text.c_str(), 0);
            Rsv_checkTimeWindow(text.c_str(), 1);
            checkNextOccurrences(text);
            RsvWeek undated{};
            ResPlanner *p = ResPlanner_new("h", &undated);
            if (p != nullptr) {
                ResPlanner_walk(p, text.c_str(), slotAdd, intToPtr(1), nullptr);
                for (const auto &day : p->slots)
                    for (const ResSlot &slot : day)
                        if (slot.count < 0 || slot.count > 1)
                            __builtin_trap();
                ResPlanner_free(p);
            }
            break;
        }
        default: {
            const auto [window, mod] = in.twoTexts();
            std::free(RsvMod_buildTimeWindow(window.c_str(), mod.c_str()));
            break;
        }
    }
    return 0;
}
