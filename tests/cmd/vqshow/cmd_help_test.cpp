// Tests of the shape of vqshow's help table and of the usage exit.
#include "cmd/vqshow/cmd_help.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

// Walks the help table up to its end entry, collecting the option names in a set that exposes
// duplicates, then looks up a sample of expected options there. A death test checks the exit code
// and the error text of the usage exit.
TEST(CmdHelp, VqshowTableHasEveryOptionOnce) {
    std::set<std::string> names;
    int i = 1;
    // The walk starts at entry 1, and only an entry with both option and description null ends it.
    for (; vqshowHelpTable[i].option != nullptr || vqshowHelpTable[i].description != nullptr; ++i) {
        const cmdHelpEnt &e = vqshowHelpTable[i];
        ASSERT_NE(e.option, nullptr);
        ASSERT_NE(e.categories, nullptr);
        if (e.option[0] == '\0')
            continue;
        EXPECT_NE(e.summary, nullptr) << e.option;
        std::string_view rest(e.option);
        for (;;) {
            size_t cut = rest.find('|');
            // Splits alternatives at the bar: "-a|-b" inserts -a, then -b; second is false for a
            // name already in the set.
            EXPECT_TRUE(names.insert(std::string(rest.substr(0, cut))).second) << e.option;
            if (cut == std::string_view::npos)
                break;
            rest.remove_prefix(cut + 1);
        }
    }
    for (const char *opt : {"-sum", "-psum", "-l", "-o", "-json", "-hms", "-rusage", "-u", "-m",
                            "-N", "-p3", "-UF", "-V", "-help"})
        EXPECT_TRUE(names.count(opt)) << opt;
}

TEST(CmdHelpDeath, UsageExitPrintsTheSynopsis) {
    EXPECT_EXIT(usageExit("vqshow"), testing::ExitedWithCode(255), "^\nvqshow\nUsage: vqshow ");
}

}  // namespace
