// A countdown allocator for allocation-failure tests.  The program is linked
// with -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc (and strdup, strndup),
// so every call to those from the objects linked into it (the libraries'
// objects, the test tools, the tests) goes through a wrapper here that can
// fail the n-th allocation of the calling thread.  Allocations made inside
// shared libraries are out of reach: the C library's own allocations (its
// strdup's malloc, getaddrinfo, stdio buffers), xdr_string and the other
// allocating codecs of libtirpc, and operator new in the C++ runtime keep
// allocating through the real malloc.
#pragma once

#include <functional>

namespace faults {

// From now on, the n-th allocation (1 = the next) made on the calling thread
// fails; later ones succeed again.  n of 0 disarms.  Other threads (the test
// daemons) are never touched.
void armCountdown(long n);

// Disarms the countdown of the calling thread; true when the failing
// allocation came.
bool disarmCountdown();

// Allocations the calling thread made through the wrappers since it last
// armed its countdown.
long allocationsSinceArmed();

// Runs run() with allocation 1, 2, ... failing until a run meets no failure,
// and after each run (disarmed) check(n, injected).  Stops early after
// limit runs (or FAULTS_LIMIT from the environment).  With FAULTS_TRACE set,
// each failed allocation prints where it was asked for.  Returns the number of allocations of the
// last (clean) run, or -1 when the limit came first.
long sweepAllocations(const std::function<void()> &run,
                      const std::function<void(long n, bool injected)> &check, long limit = 20000);

// Runs LeakSanitizer now: true when it found no leak (or is not built in).
bool noLeaksSoFar();

}  // namespace faults
