// Read access to the values of the base parameter table by name.
#include "baselib/conf/base_params.h"

#include <cstdlib>

// Completed later with the parameter table: the environment, which overrides
// the configuration files for these settings, stands in for the table.
const char *baseParamValue(const char *name) {
    return name ? std::getenv(name) : nullptr;
}

// Completed later with the configuration reader: no zqv.conf is read yet.
int isLegacyNamingConfigured() {
    return 0;
}
