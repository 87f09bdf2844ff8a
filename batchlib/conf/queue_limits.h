// Queue limit values: CPU, run and task limits, default and maximum pairs.
#pragma once

#include <cstdint>

struct sectKey;

// "[default] max" of a limit keyword's table entry into the two limits of its
// slot.  Returns 0.
int parseDefaultMaxLimit(sectKey *entry, std::int64_t *defaultLimit, std::int64_t *maxLimit,
                         const char *fileName, int lineNum, const char *fname);
