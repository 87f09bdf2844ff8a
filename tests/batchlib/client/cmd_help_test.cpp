// Tests of the command help printer over a small table.
#include "batchlib/client/cmd_help.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks what prtCmdHelp prints for a word, and what it returns, over one small table. The first
// row holds the usage text printed when no word is given, rows with an empty first field describe
// a category or section, the other rows are options, and a row of nulls ends the table. The help
// function captures stderr during the call and hands back the text, with the result passed through
// a pointer.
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
    // The -b|-bee row answers to either spelling and is listed by category through its
    // comma-separated list. It has no long text, so the short one is printed instead. A leading
    // blank in the word is ignored.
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

}  // namespace
