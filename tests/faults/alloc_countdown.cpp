// The wrappers behind the countdown allocator.  Under AddressSanitizer,
// __real_malloc is the sanitizer's own malloc, so every allocation that gets
// through is still tracked and leak-checked.
#include "tests/faults/alloc_countdown.h"

#include <cstddef>
#include <cstdlib>

extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *ptr, std::size_t size);
void *__wrap_malloc(std::size_t size);
void *__wrap_calloc(std::size_t count, std::size_t size);
void *__wrap_realloc(void *ptr, std::size_t size);
char *__real_strdup(const char *text);
char *__real_strndup(const char *text, std::size_t n);
char *__wrap_strdup(const char *text);
char *__wrap_strndup(const char *text, std::size_t n);
int __lsan_do_recoverable_leak_check() __attribute__((weak));
void __sanitizer_print_stack_trace() __attribute__((weak));
}

namespace {

// Per thread: allocations left before the failing one (0: disarmed), the
// allocations seen since arming, and whether the failure came.
thread_local long tLeft = 0;
thread_local long tSeen = 0;
thread_local bool tInjected = false;

bool failThisOne() {
    ++tSeen;
    if (tLeft == 0)
        return false;
    if (--tLeft > 0)
        return false;
    tInjected = true;
    // With FAULTS_TRACE set, where each failed allocation was asked for.
    static const bool trace = std::getenv("FAULTS_TRACE") != nullptr;
    if (trace && __sanitizer_print_stack_trace != nullptr)
        __sanitizer_print_stack_trace();
    return true;
}

}  // namespace

extern "C" void *__wrap_malloc(std::size_t size) {
    return failThisOne() ? nullptr : __real_malloc(size);
}

extern "C" void *__wrap_calloc(std::size_t count, std::size_t size) {
    return failThisOne() ? nullptr : __real_calloc(count, size);
}

// A shrink to 0 frees, so it is never failed.
extern "C" void *__wrap_realloc(void *ptr, std::size_t size) {
    if (size != 0 && failThisOne())
        return nullptr;
    return __real_realloc(ptr, size);
}

// The project's own string copies (putstr_ and the like) allocate through
// these; the copies the C library makes inside itself do not.
extern "C" char *__wrap_strdup(const char *text) {
    return failThisOne() ? nullptr : __real_strdup(text);
}

extern "C" char *__wrap_strndup(const char *text, std::size_t n) {
    return failThisOne() ? nullptr : __real_strndup(text, n);
}

namespace faults {

void armCountdown(long n) {
    tLeft = n > 0 ? n : 0;
    tSeen = 0;
    tInjected = false;
}

bool disarmCountdown() {
    tLeft = 0;
    return tInjected;
}

long allocationsSinceArmed() {
    return tSeen;
}

long sweepAllocations(const std::function<void()> &run,
                      const std::function<void(long n, bool injected)> &check, long limit) {
    // FAULTS_LIMIT caps the runs of each sweep, for looking at the first few.
    if (const char *cap = std::getenv("FAULTS_LIMIT"); cap != nullptr && std::atol(cap) > 0)
        limit = std::atol(cap);
    for (long n = 1; n <= limit; ++n) {
        armCountdown(n);
        run();
        const long seen = tSeen;
        const bool injected = disarmCountdown();
        check(n, injected);
        if (!injected)
            return seen;
    }
    return -1;
}

bool noLeaksSoFar() {
    return __lsan_do_recoverable_leak_check == nullptr || __lsan_do_recoverable_leak_check() == 0;
}

}  // namespace faults
