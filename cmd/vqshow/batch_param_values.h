// The batch parameters as the query paths read them.
#pragma once

namespace qpath {

bool isY(const char *value);
bool isYAnyCase(const char *value);
// The value of a batch parameter row, or null.
const char *param(int row);

}  // namespace qpath
