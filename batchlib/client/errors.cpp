// Batch error numbers and their texts.
#include "batchlib/client/errors.h"

#include <cstdio>

int zjqerrno = 0;

int *zjq_errnoAddr() {
    return &zjqerrno;
}

const char *zjq_errmsg() {
    return "";
}
const char *zjq_errnoText(int) {
    return "";
}
void zjq_printerr(const char *) {}
void zjq_printerrNoNewline(const char *) {}
void zjq_printText(const char *, const char *, int) {}
char *zjq_errmsgDup(const char *) {
    return nullptr;
}
void noticeDown() {}
void noticeBusy() {}
void noticeConnectFail() {}
void noticeQueryMax() {}
