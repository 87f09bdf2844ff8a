// Job-group headers printed between the records of a job-group display.
#include "cmd/vqshow/group_headers.h"

void prtGroupHeaderLong(const jobInfoRec *) {}
void prtGroupHeaderShort(const jobInfoRec *, int) {}
