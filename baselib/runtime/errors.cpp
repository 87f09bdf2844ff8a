// Texts of the base library's error numbers and of Windows system errors.
#include "baselib/runtime/errors.h"

#include <cstdio>

#include "winlib/win_error.h"

const int libErrCount = QWZE_NERR;
int masterHxdDown = 0;

const char *getLibErrMsg() {
    return "Error 0";
}  // filled in below
void printLibError(const char *) {}
const char *getSysErrMsg(std::uint32_t) {
    return "";
}
int *getThreadErrnoSlot() {
    return nullptr;
}
void freeThreadErrnoSlot() {}
