#include "winlib/qwz_errno.h"

#include <gtest/gtest.h>

#include "winlib/nt_log.h"

namespace {
int seenLevel = -1;
void recordLevel(int level, const char *, va_list) {
    seenLevel = level;
}
}  // namespace

TEST(NtLog, DropsLinesUntilAWriterIsRegisteredThenForwards) {
    seenLevel = -1;
    ntLog(LOG_ERR, "dropped");
    EXPECT_EQ(seenLevel, -1);
    ntSetLogWriter(recordLevel);
    ntLog(LOG_WARNING, "kept %d", 1);
    EXPECT_EQ(seenLevel, LOG_WARNING);
    EXPECT_EQ(ntSetLogWriter(nullptr), &recordLevel);
}

TEST(QwzErrno, StartsAtZero) {
    EXPECT_EQ(qwzerrno, QWZE_NO_ERR);
}
