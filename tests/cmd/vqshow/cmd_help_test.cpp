// Tests of the command help printer over a small table, and of the shape of
// vqshow's own table.
#include "cmd/vqshow/cmd_help.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

const cmdHelpEnt kTable[] = {
    {nullptr, nullptr, nullptr, "Usage: cmd [-a] [-b|-bee]\n"},
    {"", "list", nullptr, "Listing options.\n"},
    {"", "-x", nullptr, "A category named like an option.\n"},
    {"", "description", nullptr, "About cmd.\n"},
    {"-a", "list", "Shows all.", "All of them.\n"},
    {"-b|-bee", "list, more", "Shows b.", nullptr},
    {"-x", "more", "The x option.", "X.\n"},
    {nullptr, nullptr, nullptr, nullptr},
};

std::string help(const char *word, int *result) {
    testing::internal::CaptureStderr();
    *result = prtCmdHelp("cmd", word, kTable);
    return testing::internal::GetCapturedStderr();
}

TEST(CmdHelp, PrintsWhatTheWordAsksFor) {
    const struct {
        const char *word;
        int result;
        std::string text;
    } cases[] = {
        {nullptr, 1, "\ncmd\nUsage: cmd [-a] [-b|-bee]\n"},
        {"list", 1, "\nCategory: list\nListing options.\n\t-a\tShows all.\n\t-b|-bee\tShows b.\n"},
        {" list", 1, "\nCategory: list\nListing options.\n\t-a\tShows all.\n\t-b|-bee\tShows b.\n"},
        {"description", 1, "\ndescription\nAbout cmd.\n"},
        {"all", 1, "\t-a\tShows all.\n\t-b|-bee\tShows b.\n\t-x\tThe x option.\n"},
        {"-bee", 1, "\ncmd -b|-bee\n\nShows b.\n\nCategory\n       list, more\n\n"},
        {"-b", 1, "\ncmd -b|-bee\n\nShows b.\n\nCategory\n       list, more\n\n"},
        // A word that is a category and an option prints the category.
        {"-x", 1, "\nCategory: -x\nA category named like an option.\n"},
        {"-q", 0, "-help: unknown option -q\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word != nullptr ? c.word : "(none)");
        int result = -1;
        EXPECT_EQ(help(c.word, &result), c.text);
        EXPECT_EQ(result, c.result);
    }
}

TEST(CmdHelp, VqshowTableHasEveryOptionOnce) {
    std::set<std::string> names;
    int i = 1;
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

}  // namespace
