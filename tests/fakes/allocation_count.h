// Counts the allocations a piece of work makes on the calling thread, with
// the address sanitizer's allocation hook (other threads, such as a test
// daemon's, are not counted).  Outside the sanitizer build nothing is
// counted and the tests that need counts skip.
#pragma once

#include <cstddef>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's run-time calls these on every allocation and
// release of any thread.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *,
                                                                          std::size_t),
                                                         void (*onFree)(const volatile void *));
#define ZQV_TEST_COUNTS_ALLOCATIONS 1
#endif

namespace fakes {

#ifdef ZQV_TEST_COUNTS_ALLOCATIONS
namespace allocation_count_detail {
inline thread_local bool counting = false;
inline thread_local long allocations = 0;

inline void countAllocation(const volatile void *, std::size_t) {
    if (counting)
        ++allocations;
}
inline void ignoreFree(const volatile void *) {}
}  // namespace allocation_count_detail
#endif

// True when allocations can be counted (the hook is installed on the
// first call).
inline bool allocationsCounted() {
#ifdef ZQV_TEST_COUNTS_ALLOCATIONS
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(allocation_count_detail::countAllocation,
                                                  allocation_count_detail::ignoreFree) != 0;
    return installed;
#else
    return false;
#endif
}

// Allocations made on this thread by count calls of step; -1 when a step
// fails or nothing can be counted.
inline long allocationsOf(int count, const std::function<bool()> &step) {
#ifdef ZQV_TEST_COUNTS_ALLOCATIONS
    namespace d = allocation_count_detail;
    d::allocations = 0;
    d::counting = true;
    bool ok = true;
    for (int i = 0; ok && i < count; i++) ok = step();
    d::counting = false;
    return ok ? d::allocations : -1;
#else
    (void)count;
    (void)step;
    return -1;
#endif
}

}  // namespace fakes
