// A test ARM 4.0 agent: the eight entry points the batch library resolves,
// each answering 0 (or -1 when the test asked it to fail) and counting its
// calls.  Built as a shared object of its own so that the tests can load it
// the way a site's agent is loaded.
#include <cstdint>
#include <cstring>

namespace {

const char *fakeArm4Failing = "";
int fakeArm4CallCount = 0;
std::int64_t fakeArm4NextHandle = 100;

std::int32_t fakeArm4Answer(const char *name) {
    ++fakeArm4CallCount;
    return std::strcmp(name, fakeArm4Failing) == 0 ? -1 : 0;
}

}  // namespace

extern "C" {

// Makes the entry point of that name answer -1 ("" for none).
void fakeArm4Fail(const char *name) {
    fakeArm4Failing = name;
}

// The number of entry-point calls so far.
int fakeArm4Calls() {
    return fakeArm4CallCount;
}

std::int32_t arm_register_application(const char *, const void *, std::int32_t, const void *,
                                      unsigned char *appId) {
    std::memset(appId, 0xA1, 16);
    return fakeArm4Answer("arm_register_application");
}

std::int32_t arm_register_transaction(const unsigned char *, const char *, const void *,
                                      std::int32_t, const void *, unsigned char *tranId) {
    std::memset(tranId, 0xB2, 16);
    return fakeArm4Answer("arm_register_transaction");
}

std::int32_t arm_start_application(const unsigned char *, const char *, const char *, std::int32_t,
                                   const void *, std::int64_t *handle) {
    *handle = fakeArm4NextHandle++;
    return fakeArm4Answer("arm_start_application");
}

// The current correlator is the parent's first byte plus one, then the
// handle's low byte, then zeros.
std::int32_t arm_start_transaction(std::int64_t, const unsigned char *, const unsigned char *parent,
                                   std::int32_t, const void *, std::int64_t *handle,
                                   unsigned char *current) {
    *handle = fakeArm4NextHandle++;
    std::memset(current, 0, 512);
    current[0] = static_cast<unsigned char>(parent[0] + 1);
    current[1] = static_cast<unsigned char>(*handle & 0xff);
    return fakeArm4Answer("arm_start_transaction");
}

std::int32_t arm_stop_application(std::int64_t, std::int32_t, const void *) {
    return fakeArm4Answer("arm_stop_application");
}

std::int32_t arm_stop_transaction(std::int64_t, std::int32_t, std::int32_t, const void *) {
    return fakeArm4Answer("arm_stop_transaction");
}

std::int32_t arm_destroy_application(const unsigned char *, std::int32_t, const void *) {
    return fakeArm4Answer("arm_destroy_application");
}

// A correlator's length is its first byte.
std::int32_t arm_get_correlator_length(const unsigned char *correlator, std::int16_t *length) {
    *length = correlator[0];
    return fakeArm4Answer("arm_get_correlator_length");
}
}
