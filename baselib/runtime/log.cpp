// The log call and the line writer of the base library.
#include "baselib/runtime/log.h"

#include <cstring>

std::uint32_t logMask = 0;
int logState = 0;
char mainLogPath[LOG_PATH_MAX];
char perfLogPath[LOG_PATH_MAX];
char queryLogPath[LOG_PATH_MAX];
char logIdent[10];
char logVersion[16] = "3.4.0";
char logTimeText[64];
time_t lastRotateCheck = 0;

void logLock() {}
void logUnlock() {}
void logMessage(int, const char *, ...) {}
void vlogMessage(int, const char *, va_list) {}
void logToFile(const char *, int, const char *, va_list, int) {}
void logPerfMessage(int, const char *, ...) {}
void logQueryMessage(int, const char *, ...) {}
time_t writeLogLine(int, FILE *, const char *, va_list) {
    return 0;
}
time_t writeLogLinef(FILE *, const char *, ...) {
    return 0;
}
void writeQueryLogLine(FILE *, const char *, va_list) {}
const char *expandErrFormat(int, std::uint32_t, const char *fmt, char *) {
    return fmt;
}
void setLogTimeMode(int) {}
int getLogTimeMode() {
    return 0;
}
void resetLogRepeat() {}
