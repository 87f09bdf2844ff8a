// The message checking mode for one test: set through the parameter row,
// which answers before and after a configuration has been loaded, with the
// header caches made afresh; unset again (and the caches forgotten) when the
// guard goes, so that the mode does not reach the tests that follow.
#pragma once

#include <cstdlib>
#include <cstring>

#include "baselib/conf/params.h"
#include "baselib/xdr/header.h"

namespace commtest {

class CheckingMode {
  public:
    // "y" strict, "n" plain, "enhanced".
    explicit CheckingMode(const char *value) { set(value); }
    ~CheckingMode() { set(nullptr); }
    CheckingMode(const CheckingMode &) = delete;
    CheckingMode &operator=(const CheckingMode &) = delete;

  private:
    static void set(const char *value) {
        std::free(baseParams[BP_ZQV_STRICT_CHECKING].value);
        baseParams[BP_ZQV_STRICT_CHECKING].value = value != nullptr ? strdup(value) : nullptr;
        resetHdrCache_();
    }
};

}  // namespace commtest
