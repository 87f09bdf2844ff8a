// Command-line tests of vqshow's option parser and start-up checks: the
// built program runs with a private configuration folder, and its standard
// error and exit status are compared whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/vqshow/options.h"
#include "tests/cmd/vqshow/vqshow_run.h"

namespace {

using Args = std::vector<std::string>;

// Feeds word lists to the built command and checks which ones it refuses, with what text, and
// which it accepts. Each test passes its words to VqshowEnv::run and reads status and err from the
// result; the expected text is a message, usageText(), or one followed by the other. Refused lines
// end with 255, while help and the banner end with 0 although they too are written to standard
// error. Where a run may go on past the parser, the tests look just for the absence of a certain
// message.
struct ConflictCase {
    Args args;
    std::string message;  // what precedes the usage (or stands alone)
    // When false, err must equal the message exactly, so a usage text printed after it fails the
    // case.
    bool withUsage;
};

// The test framework builds a new fixture for each test, so tests do not share a VqshowEnv; the
// runs inside one test do.
class VqshowOptions : public ::testing::Test {
  protected:
    VqshowEnv env;
};

// The wording does not follow the order of the words: "-sla gold -fwd" is reported as -fwd
// together with -sla. When several rules could apply, the case also fixes which is reported:
// "-plan -x -d" names -x. Adding -l to "-sum -gpu" meets the need of -gpu for -l or -UF, which
// leaves the conflict with -sum. A -rusage value of exactly 200 characters is already refused.
TEST_F(VqshowOptions, ConflictsPrintTheirMessage) {
    // The prefix is added case by case because some messages come without it, such as those for a
    // bad -N value, for -cname and for an overlong -rusage.
    const std::string v = "vqshow: ";
    const ConflictCase cases[] = {
        {{"-sum", "-psum"}, v + "option -sum does not work with -psum option\n", true},
        {{"-sum", "-prio"}, v + "option -sum does not work with -prio option\n", true},
        {{"-sum", "-aps"}, v + "option -sum does not work with -aps option\n", true},
        {{"-sum", "-a"}, v + "option -sum does not work with -a option\n", true},
        {{"-sum", "-gpu", "-l"}, v + "option -sum does not work with -gpu option\n", true},
        {{"-sla", "gold", "-fwd"},
         v + "You cannot use the -fwd option together with the -sla option.\n",
         true},
        {{"-fwd", "-sprun"},
         v + "You cannot use the -fwd option together with the -sprun option.\n",
         true},
        {{"-fwd", "-mr"},
         v + "You cannot use the -fwd option together with the -mr option.\n",
         true},
        {{"-fwd", "-N", "2"},
         v + "You cannot use the -fwd option together with the -N option.\n",
         true},
        {{"-fwd", "-d"}, v + "You cannot use the -fwd option together with the -d option.\n", true},
        {{"-fwd", "-x"}, v + "You cannot use the -fwd option together with the -x option.\n", true},
        {{"-fwd", "-A"},
         v + "You cannot use the -fwd option together with the -A option.\n",
         false},
        {{"-data", "-A"}, v + "The -A option cannot be used with -data.\n", false},
        {{"-ruv", "-A"}, v + "The -A option cannot be used with -ruv.\n", false},
        {{"-rusage", "mem>1", "-A"}, v + "option -A does not work with -rusage option.\n", true},
        {{"-rusage", "a", "-rusage", "b"},
         v + "multiple -rusage options cannot be used together.\n",
         true},
        {{"-rusagea", "-rusageb"}, v + "multiple -rusage options cannot be used together.\n", true},
        {{"-rusage", std::string(200, 'm')},
         "The resource list for rusage exceeds the maximum length (200 characters) supported in "
         "the filter.\n",
         false},
        {{"-noheader", "-UF"},
         v + "You cannot use the -noheader option together with the -UF option.\n",
         true},
        {{"-l", "-noheader"},
         v + "You cannot use the -noheader option together with the -l option.\n",
         true},
        {{"-G", "all"}, v + "keyword \"all\" is not supported by -G option\n", true},
        {{"-o", "jobid", "-l"},
         v + "You cannot use the -o option together with the -l option.\n",
         true},
        // -l is processed after every multi-character option.
        {{"-l", "-aff", "-o", "jobid"},
         v + "You cannot use the -o option together with the -l option.\n",
         true},
        {{"-psum", "-UF"},
         v + "You cannot use the -psum option together with the -UF option.\n",
         true},
        {{"-env", "-l"}, v + "You cannot use the -env option together with the -l option.\n", true},
        {{"-env", "-script"},
         v + "You cannot use the -env option together with the -script option.\n",
         true},
        {{"-script", "-r"},
         v + "You cannot use the -script option together with the -r option.\n",
         true},
        {{"-aff"}, v + "You cannot use the -aff option without the -l or -UF option.\n", true},
        {{"-hostfile"},
         v + "Cannot use the -hostfile option without the -l or -UF option.\n",
         true},
        {{"-gpu"}, v + "You cannot use the -gpu option without the -l or -UF option.\n", true},
        {{"-ruv"}, v + "Option -ruv must be specified with -l jobid. \n", false},
        {{"-json", "-noheader"},
         v + "You cannot use the -json option together with the -noheader option. \n",
         false},
        {{"-plan", "-r"}, v + "option -r does not work with option -plan.\n", true},
        {{"-plan", "-x", "-d"}, v + "option -x does not work with option -plan.\n", true},
        {{"-plan", "-s"}, v + "option -s does not work with option -plan.\n", true},
        {{"-plan", "-A"}, v + "option -A does not work with option -plan.\n", true},
        {{"-N", "abc"},
         "<abc> is neither a host model, nor a host name, nor a CPU factor\n",
         false},
        {{"-N", "0"}, "<0> is neither a host model, nor a host name, nor a CPU factor\n", false},
        {{"-cname"},
         "The -cname option is only supported on ZQV/QKW submission clusters.\n",
         false},
        {{"-json"},
         v + "You cannot use the -json option when the -o option is not specified or the "
             "ZJQ_VQSHOW_FORMAT parameter is not defined.\n",
         true},
        {{"-hms"},
         v + "You cannot use the -hms option when the -o option is not specified or the "
             "ZJQ_VQSHOW_FORMAT parameter is not defined.\n",
         true},
    };
    for (const auto &c : cases) {
        std::string line;
        // Cuts each word to 20 characters, so that the 200-character -rusage value does not swamp
        // the failure trace.
        for (const auto &a : c.args) line += a.substr(0, 20) + " ";
        SCOPED_TRACE(line);
        VqshowResult r = env.run(c.args);
        // The parent sees just the low eight bits of an exit status, so an exit with -1 would also
        // arrive here as 255.
        EXPECT_EQ(r.status, 255);
        // Compares the whole text instead of searching in it, so an extra warning, or a second
        // message for another broken rule, fails the case.
        EXPECT_EQ(r.err, c.message + (c.withUsage ? usageText() : ""));
    }
}

// These lines get the usage text with no message before it. Among them are a repeated -u, empty
// values for -q and -g, and pairs of display options; -l with -w is tried in both orders, since
// either may be met first.
TEST_F(VqshowOptions, BareUsageErrors) {
    const Args cases[] = {
        {"-u", "alice", "-u", "bob"},
        {"-u", "alice", "-G", "staff"},
        {"-q", ""},
        {"-g", ""},
        {"-l", "-w"},
        {"-aps", "-w"},
        {"-prio", "-W"},
        {"-w", "-l"},
        {"-W", "-mr"},
        {"-W", "-sprun"},
        {"-prio", "-l"},
        {"-WL", "-A"},
        {"-sprun", "-prio"},
        {"-mr", "-sprun"},
        {"-L"},
        {"-noheader", "-N", "2"},
    };
    for (const auto &args : cases) {
        // The remainder keeps the index inside the list: with two or more words it is 1, and for
        // the single word -L it is 1 % 1 = 0, which shows that word twice.
        SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
        VqshowResult r = env.run(args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, usageText());
    }
}

// A single letter without its value, a multi-character option without its value and an unknown
// letter give the same form of message, each naming the option without its dash. The usage text
// follows in all three cases.
TEST_F(VqshowOptions, MissingAndUnknownLettersGoThroughTheScanners) {
    struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"-q"}, "vqshow: option requires an argument -- q\n"},
        {{"-app"}, "vqshow: option requires an argument -- app\n"},
        {{"-Z"}, "vqshow: illegal option -- Z\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        VqshowResult r = env.run(c.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.message + usageText());
    }
}

// Counterpart of the bare -json and -hms cases in the conflict table: here -l or -o meets the
// condition. The status is left unchecked, as the run goes on past this check and may end for
// other reasons.
TEST_F(VqshowOptions, HmsWithTheLongDisplayIsNotAFormatError) {
    VqshowResult r = env.run({"-hms", "-l"});
    EXPECT_EQ(r.err.find("-hms option when"), std::string::npos) << r.err;
    r = env.run({"-json", "-o", "jobid"});
    EXPECT_EQ(r.err.find("-json option when"), std::string::npos) << r.err;
}

// The first and the last run have the same unusable folders and differ in the words alone: -V as
// the first word still prints the banner, while -V after -l ends with 255. The middle run shows
// that the later position works when the configuration is there.
TEST_F(VqshowOptions, BannerFirstOrLater) {
    // First word: before the batch library starts, so no configuration is
    // needed.
    VqshowResult r = env.run(
        {"-V"}, {{"ZQV_ENVDIR", env.path() + "/none"}, {"SYSTEMROOT", env.path() + "/none"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, productBanner());
    // A search backwards from position 0 can match just at the start, so this is a prefix test. It
    // pins the first line literally, which the comparison with productBanner() cannot do, since
    // that would follow any change of the banner.
    EXPECT_EQ(r.err.rfind("ZQV 10.1.0.0 build 1, Dec 15 2026\n", 0), 0u);
    // Later on the line: when the parser reaches it.
    r = env.run({"-l", "-V"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, productBanner());
    r = env.run({"-l", "-V"},
                {{"ZQV_ENVDIR", env.path() + "/none"}, {"SYSTEMROOT", env.path() + "/none"}});
    EXPECT_EQ(r.status, 255) << "a later -V needs the batch library";
}

// Tests each limit from both sides: a -P value of 511 characters raises no length message, one of
// 512 is refused. The refusal starts with the value itself, not with the command's name, and no
// usage text follows.
TEST_F(VqshowOptions, LengthLimits) {
    struct {
        const char *option;
        size_t longest;
        std::string message;
    } cases[] = {
        {"-P", 511, ": The length of the project name cannot exceed 511 characters.\n"},
        {"-sla", 59, ": service_class_name is too long.\n"},
        {"-Lp", 2047, ": licenseProject is too long.\n"},
        {"-g", 511, ": jobGroup is too long.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        const std::string ok(c.longest, 'p'), tooLong(c.longest + 1, 'p');
        VqshowResult r = env.run({c.option, ok});
        // Both phrases are searched because -P words its message differently from the other three.
        // The status is not compared, since a value of allowed length may still match nothing.
        EXPECT_EQ(r.err.find("too long"), std::string::npos);
        EXPECT_EQ(r.err.find("cannot exceed"), std::string::npos);
        r = env.run({c.option, tooLong});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, tooLong + c.message);
    }
}

TEST_F(VqshowOptions, Help) {
    VqshowResult r = env.run({"-help"});
    EXPECT_EQ(r.status, 0);
    // With no further words the help is the description in the table's first entry, under the
    // command's name.
    EXPECT_EQ(r.err, std::string("\nvqshow\n") + vqshowHelpTable[0].description);

    // An option and a category can be asked for in one call, and their sections come in the order
    // of the words. The first section is compared as a prefix, the category by parts of its text.
    r = env.run({"-h", "-l", "filter"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("\nvqshow -l\n\nShows each job as a long record.\n\n"
                          "Category\n       format\n\n",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("\nCategory: filter\n"), std::string::npos);
    EXPECT_NE(r.err.find("\t-q\tShows jobs of the queue.\n"), std::string::npos);

    r = env.run({"-help", "-l", "bogus", "-q"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("-help: unknown option bogus\n\nvqshow -h[elp] [all] [description] "
                         "[category_name ...] [-option_name ...]\n"),
              std::string::npos);
    // An option's section is headed by the command's name and the option, as "vqshow -l" above, so
    // the missing "vqshow -q" shows that the word after the unknown one was not reached.
    EXPECT_EQ(r.err.find("vqshow -q"), std::string::npos) << "help stops at the unknown word";
}

}  // namespace
