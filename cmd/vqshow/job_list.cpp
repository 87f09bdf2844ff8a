// The short and wide job lists of vqshow.
#include "cmd/vqshow/job_list.h"

// Keeps no state and prints nothing: both host columns are the same constant seven-character text,
// and the text helpers leave their buffers untouched.
void displayJobs(jobInfoRec *, jobInfoHead *, void *, int, int, int) {}
void jobListRearmHeader(int) {}
const char *getExecHostWideFormat(const jobInfoRec *, const char *, const nameCountList *) {
    return "   -   ";
}
const char *getToHost4SlotsWideFormat(const jobInfoRec *, const char *, const nameCountList *) {
    return "   -   ";
}
char *fitNumberToWidth(int, int, char *, int) {
    return nullptr;
}
int replaceSameLength(char *, const char *, const char *) {
    return 0;
}
void trimTrailingSpace(char *) {}
void trimLeadingSpace(char *) {}
void trimSpace(char *) {}
// Compares instead of subtracting, so numbers of opposite sign cannot overflow: 3 and 7 give -1,
// equal numbers 0.
int compareMsgNo(int a, int b) {
    return a > b ? 1 : (a < b ? -1 : 0);
}
