// Reads the input as a reservation file line (writing the entry back and
// reading that again), as a disabled-duration text, as a time window for
// the window checks and the planner walk, or as a window and a change of it
// (two texts).  First byte: the reader.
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
            break;
        }
        case 2: {
            isRecValidTimeWindow(text.c_str());
            isNonRecValidTimeWindow(text.c_str());
            RsvTimeWindow_duration(text.c_str());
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
