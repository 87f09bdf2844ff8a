// The usage texts of the submission commands.
#include "batchlib/submit/usage_handler.h"

#include "batchlib/transport/exc_handlers.h"

// Completed later: the usage texts; for now nothing is printed.
void prtSubmitUsage(int /*options*/, char * /*msgBuf*/) {}

void registerSubmitUsage() {
    setSubmitUsagePrinter(prtSubmitUsage);
}
