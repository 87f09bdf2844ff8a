// Early return of a non-zero status: evaluates expr once and returns its
// value from the enclosing function unless it is 0.
#pragma once

#define RETURN_IF_ERROR(expr)                \
    do {                                     \
        const int returnIfErrorRc_ = (expr); \
        if (returnIfErrorRc_ != 0)           \
            return returnIfErrorRc_;         \
    } while (0)
