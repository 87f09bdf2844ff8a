// Time windows, the time-zone table and the conversion to local time.
#include "baselib/conf/time_window.h"

// Bodies are completed in the next change; they refuse for now.
char *validWindow(const char *, const char *, int *, const char *) {
    return nullptr;
}
int checkWindowExpr(char *, const char *) {
    return -1;
}
int parseTimePointHours(char *, float *, int *) {
    return -1;
}
int parseTimePoint(char *, int *, int *, int *) {
    return -1;
}
int getTimeZoneOffset(const char *) {
    return 1440;
}
char *convertWindowToLocal(const char *, int) {
    return nullptr;
}
