// Tests of the registration of the submission usage printer.
#include "batchlib/submit/usage_handler.h"

#include <gtest/gtest.h>

#include "batchlib/transport/exc_handlers.h"

namespace {

TEST(SubmitUsage, RegistrationMakesItTheHandlersPrinter) {
    SubmitUsagePrinter saved = setSubmitUsagePrinter(nullptr);
    registerSubmitUsage();
    EXPECT_EQ(setSubmitUsagePrinter(saved), prtSubmitUsage);
}

}  // namespace
