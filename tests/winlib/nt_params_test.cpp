// Readers of the base library's settings, and the log lines they gate.
#include "winlib/nt_params.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "winlib/nt_log.h"
#include "winlib/nt_utils.h"

namespace {

// Knows a single name, so the test can tell a setting without a value from a missing reader.
const char *oneParam(const char *name) {
    return std::strcmp(name, "ZQV_LOG_MASK_WIN") == 0 ? "LOG_INFO" : nullptr;
}

// The mask readClasses gives out; the test changes it between calls without registering the reader
// again.
std::uint32_t classMask = 0;
std::uint32_t readClasses() {
    return classMask;
}

std::vector<std::string> lines;
// Puts the level in front of the text, so one comparison covers both. The line break of the
// message is kept.
void captureLine(int level, const char *fmt, va_list ap) {
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    lines.push_back(std::to_string(level) + " " + buf);
}

TEST(NtParamsTest, ReadsThroughTheRegisteredReader) {
    EXPECT_EQ(ntGetParam("ZQV_LOG_MASK_WIN"), nullptr);  // nothing registered
    EXPECT_EQ(ntSetParamReader(oneParam), nullptr);
    EXPECT_STREQ(ntGetParam("ZQV_LOG_MASK_WIN"), "LOG_INFO");
    EXPECT_EQ(ntGetParam("ZQV_CLUSTER_ID"), nullptr);
    EXPECT_EQ(ntGetParam(nullptr), nullptr);
    // The setter returns the reader it replaces, and null takes the reader out again.
    EXPECT_EQ(ntSetParamReader(nullptr), oneParam);
    EXPECT_EQ(ntGetParam("ZQV_LOG_MASK_WIN"), nullptr);
}

// A debug line needs a writer and its class bit in the mask. With only the trace bit set, the same
// failed call logs nothing.
TEST(NtParamsTest, LogClassGatesDebugLines) {
    EXPECT_FALSE(ntLogClassOn(NT_LC_EXEC));  // nothing registered
    ntSetLogClassReader(readClasses);
    ntSetLogWriter(captureLine);

    char path[64] = "/tmp/no-such-program-here";  // room for an extension
    classMask = NT_LC_TRACE;
    EXPECT_EQ(getExeFileName(path), -1);
    EXPECT_TRUE(lines.empty());

    classMask = NT_LC_EXEC | NT_LC_TRACE;
    EXPECT_TRUE(ntLogClassOn(NT_LC_EXEC));
    EXPECT_EQ(getExeFileName(path), -1);
    EXPECT_STREQ(path, "/tmp/no-such-program-here");
    // One line is expected for each extension, in the order they are tried, at level 7.
    std::vector<std::string> expected;
    for (const char *ext : {".exe", ".bat", ".cmd", ".sh"})
        expected.push_back("7 getExeFileName : The file /tmp/no-such-program-here" +
                           std::string(ext) + " does not exist\n");
    EXPECT_EQ(lines, expected);

    // Writer and reader are shared by the process, so both are taken out again.
    ntSetLogWriter(nullptr);
    ntSetLogClassReader(nullptr);
}

}  // namespace
