// The base parameter table's process state that other modules read.
#include "baselib/conf/params.h"

#include <strings.h>

#include <cstdlib>

// Completed later with the environment loader: decided from ZQV_ENABLE_ZAN
// in the environment.
int isZanEnabled() {
    const char *value = getenv("ZQV_ENABLE_ZAN");
    return value != nullptr && strcasecmp(value, "n") == 0 ? 0 : 1;
}
