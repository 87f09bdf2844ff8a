// The line printer of the job displays and the fixed-width column builders.
#include "cmd/vqshow/line_printer.h"

int prtLineColumn = 0;

void prtLine(const char *) {}
int prtLineIndent() {
    return 22;
}
int collectArgNames(int, char **, int, char ***names, int *all, const char *) {
    *names = nullptr;
    *all = 0;
    return 0;
}
void prtAlignedField(int, const char *, int) {}
void prtLeftField(int, const char *) {}
const char *fmtRightInt(int, int) {
    return "";
}
const char *fmtRightDash(int) {
    return "";
}
const char *fmtBlankRightInt(int, int) {
    return "";
}
const char *fmtBlankRightDash(int) {
    return "";
}
