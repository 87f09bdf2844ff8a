// A clock that stands still for the bounded socket receives while a
// StillClock lives: no receive deadline passes while a test daemon is still
// sending, however slowly a loaded machine runs it, and a wait on an empty
// socket ends as the time-out at once when the daemon holds the connection
// without sending (a stall, a daemon that never answers).  The time-outs
// that ended a wait are recorded, so a test reads how long the reader
// waited by this clock.
#pragma once

#include <vector>

namespace fakes {

class StillClock {
  public:
    StillClock();
    ~StillClock();
    StillClock(const StillClock &) = delete;
    StillClock &operator=(const StillClock &) = delete;

    // The milliseconds of each wait that ended as a time-out.
    std::vector<int> timeouts() const;
    // The seconds waited by this clock: those time-outs together.
    double seconds() const;
    // Forgets the time-outs recorded so far.
    void clear();
};

}  // namespace fakes
