// The status word of a job and the header block of the long job display.
#include "cmd/vqshow/output/status_words.h"

const char *getStatusLabel(const jobInfoRec *) {
    return "ERROR";
}
void prtJobHeader(const jobInfoRec *, int, int, int) {}
void prtJobHeaderLong(const jobInfoRec *job, int printStatus, int continuation) {
    prtJobHeader(job, printStatus, continuation, 1);
}
