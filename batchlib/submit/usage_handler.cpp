// The usage texts of the submission commands.
#include "batchlib/submit/usage_handler.h"

// Completed later: the usage texts; for now nothing is printed.
void prtSubmitUsage(int /*options*/, char * /*msgBuf*/) {}
