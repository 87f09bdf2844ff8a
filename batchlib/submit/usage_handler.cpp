// The usage texts of the submission commands.
#include "batchlib/submit/usage_handler.h"

#include "batchlib/transport/exc_handlers.h"

// Completed later: the usage texts; for now nothing is printed.
void prtSubmitUsage(int /*options*/, char * /*msgBuf*/) {}

void registerSubmitUsage() {
    setSubmitUsagePrinter(prtSubmitUsage);
}

// Completed later: the records of the help table.
const cmdHelpEnt vqpostHelpTable[] = {
    {"", "", "", "Submits a job for execution.\n"},
    {nullptr, nullptr, nullptr, nullptr},
};
