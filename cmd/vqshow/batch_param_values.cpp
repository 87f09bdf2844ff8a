// The batch parameters as the query paths read them.
#include "cmd/vqshow/batch_param_values.h"

#include <strings.h>

#include <cstring>

#include "batchlib/transport/batch_params.h"

namespace qpath {

bool isY(const char *value) {
    return value != nullptr && std::strcmp(value, "y") == 0;
}

bool isYAnyCase(const char *value) {
    return value != nullptr && strcasecmp(value, "y") == 0;
}

const char *param(int row) {
    return batchParams[row].value;
}

}  // namespace qpath
