// The Host section of the hosts file, read through the hosts reader: rows
// for hosts, condensed expressions, host types and models and "default",
// their values, their refusals and the section frame.
#include "batchlib/conf/hosts_sections.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_results.h"
#include "winlib/qwz_errno.h"

namespace {

// Reads Host sections from text and checks the host records that come out. The fixture describes
// one small cluster twice, to the fake resolver and in the cluster file, because a checked row
// needs its name known to both. Tests build a ConfText, pass it through read() and then look hosts
// up by name, while refusals show up as log lines with a line number and as ZJQE_ERROR_98. Type,
// model and default values outlive a read in stores of their own, so the fixture clears the type
// and model stores around each test.
constexpr float kUndef = 2147483648.0f;

// Hosts h1 and h2 (type LINUX, model M, factor 12.5), h3 (type AIX, model
// S, factor 3) and h4 (model M, not a server) in the cluster file; all four
// and hx (no cluster host) known to the resolver, h1 also as h1.example.
class HostSection : public ReaderResultsTest {
  protected:
    FakeCluster cluster;

    void SetUp() override {
        ReaderResultsTest::SetUp();
        fake::install();
        hostCacheSettings s = fake::settings("/nonexistent-host-section", true);
        ns_configure_(&s);
        // The hosts share one address, since these tests find them by name. hx is known here but
        // not added to the cluster below.
        for (const char *name : {"h1", "h2", "h3", "h4", "hx", "host1", "host2"})
            fake::forward()[name] = {name, {"10.0.2.1"}};
        // A second name whose official name is h1, used to show that repeats are detected after
        // the lookup.
        fake::forward()["h1.example"] = {"h1", {"10.0.2.1"}};
        cluster.addModel("M", 12.5f);
        cluster.addModel("S", 3.0f);
        cluster.addType("LINUX");
        cluster.addType("AIX");
        // The second character picks the model, S for h3 and M for the others.
        for (const char *name : {"h1", "h2", "h3", "h4"})
            cluster.addHost({name, name[1] == '3' ? "S" : "M", {}});
        cluster.setHostType("h1", "LINUX");
        cluster.setHostType("h2", "LINUX");
        cluster.setHostType("h3", "AIX");
        cluster.setServer("h4", false);
        // These values are kept apart from the reader's results, and leftovers from an earlier
        // test would change the counts checked here.
        clearPredefined();
    }
    void TearDown() override {
        clearPredefined();
        setReaderClusterConf(nullptr);
        ReaderResultsTest::TearDown();
    }
    // Two stores have to be emptied: the values per type and model, and the threshold records.
    static void clearPredefined() {
        handlePredefinedPtile(nullptr, PREDEF_PTILE_CLEAR, PREDEF_HOST_TYPE | PREDEF_HOST_MODEL);
        predefinedThresholdTypeModel(nullptr, PREDEF_HOST_CLEAR, nullptr, nullptr);
    }

    hostsFileConf *read(const ConfText &file, int options = 1) {
        // Starts at -1, so that an expected 0 proves the reader set it itself.
        zjqerrno = -1;
        return zjq_readhost(file.conf(), cluster.info(), options, cluster.cluster());
    }
    // Gives null when the host or the whole configuration is missing. The result points into the
    // configuration and is good only as long as that is.
    static const hostInfoEnt *host(const hostsFileConf *conf, const std::string &name) {
        for (int i = 0; conf != nullptr && i < conf->numHosts; i++)
            if (conf->hosts[i].host != nullptr && name == conf->hosts[i].host)
                return &conf->hosts[i];
        return nullptr;
    }
    // Keeps the order of the records, which some tests check. Unlike host(), it needs a name in
    // each record.
    static std::vector<std::string> names(const hostsFileConf *conf) {
        std::vector<std::string> out;
        for (int i = 0; conf != nullptr && i < conf->numHosts; i++)
            out.emplace_back(conf->hosts[i].host);
        return out;
    }
    // "do_Hosts: File <path> at line <line>: <text>"
    static std::string message(const ConfText &file, int line, const std::string &text) {
        return "do_Hosts: File " + file.path() + " at line " + std::to_string(line) + ": " + text;
    }
};

std::string hostsFile(const std::string &body) {
    return "Begin Host\n" + body + "End Host\n";
}

// One value in one column of a row for h1: the member it sets and the
// message a refused value draws.
TEST_F(HostSection, ColumnValues) {
    // Names the member to check, so that integer and float members can share one table, with their
    // values compared as double.
    enum Member { MXJ, JLU, MIG, CHKPNT, EXIT_RATE };
    const struct {
        const char *key;
        const char *value;
        Member member;
        double expected;
        // INT_MAX and kUndef stand for "not set" in the expected column, which is why MXJ accepts
        // 2147483646 but not 2147483647. "!" is special to MXJ and is refused for JL/U, and CHKPNT
        // tells "C" from "c".
        const char *refusal;  // null: accepted without a message
    } cases[] = {
        {"MXJ", "!", MXJ, -1, nullptr},
        {"MXJ", "0", MXJ, 0, nullptr},
        {"MXJ", "2147483646", MXJ, 2147483646, nullptr},
        {"MXJ", "-1", MXJ, INT_MAX, "Invalid value <-1> for key <MXJ>; ignored."},
        {"MXJ", "2147483647", MXJ, INT_MAX, "Invalid value <2147483647> for key <MXJ>; ignored."},
        {"MXJ", "four", MXJ, INT_MAX, "Invalid value <four> for key <MXJ>; ignored."},
        {"JL/U", "3", JLU, 3, nullptr},
        {"JL/U", "!", JLU, INT_MAX, "Invalid value <!> for key <JL/U>; ignored."},
        {"MIG", "35791393", MIG, 35791393, nullptr},
        {"MIG", "35791394", MIG, INT_MAX,
         "Invalid value <35791394> for key <MIG>; no MIG threshold is assumed"},
        {"CHKPNT", "C", CHKPNT, -2, nullptr},
        {"CHKPNT", "c", CHKPNT, INT_MAX, "Invalid value <c> for key <CHKPNT>"},
        {"EXIT_RATE", "0.5", EXIT_RATE, 0.5, nullptr},
        {"EXIT_RATE", "0", EXIT_RATE, kUndef,
         "Invalid value <0> for key <EXIT_RATE>; no job exit rate threshold is assumed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        LogCapture log;
        ConfText file(hostsFile(std::string("HOST_NAME ") + c.key + "\nh1 " + c.value + "\n"));
        const hostsFileConf *conf = read(file);
        const hostInfoEnt *h1 = host(conf, "h1");
        // A refused value must not cost the row, so the record is required in the refused cases
        // too.
        ASSERT_NE(h1, nullptr);
        const double got = c.member == MXJ      ? double(h1->maxJobs)
                           : c.member == JLU    ? double(h1->maxUserJobs)
                           : c.member == MIG    ? double(h1->migThreshold)
                           : c.member == CHKPNT ? double(h1->chkpnt)
                                                : double(h1->exitRate);
        EXPECT_EQ(got, c.expected);
        if (c.refusal == nullptr) {
            EXPECT_EQ(zjqerrno, 0);
        } else {
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
            EXPECT_TRUE(LogCapture::saw(message(file, 3, c.refusal)));
        }
        // The row still counts: the other members keep their defaults.
        EXPECT_FLOAT_EQ(h1->cpuFactor, 12.5f);
    }
}

// "0.7/0.9" gives the scheduling and the stopping threshold, and "-" leaves a column unset.
// Parentheses keep a value with blanks in one column. The "-" that h2 has under DISPATCH_WINDOW
// does not wipe out its RUN_WINDOW.
TEST_F(HostSection, WindowsThresholdsAndAffinity) {
    LogCapture log;
    ConfText file(
        hostsFile("HOST_NAME r1m ut RUN_WINDOW DISPATCH_WINDOW AFFINITY\n"
                  "h1 0.7/0.9 - 8:00-17:00 (18:00-20:00 21:00-22:00) Y\n"
                  "h2 - - 9:00-10:00 - n\n"));
    const hostsFileConf *conf = read(file);
    ASSERT_EQ(zjqerrno, 0);
    const hostInfoEnt *h1 = host(conf, "h1");
    const hostInfoEnt *h2 = host(conf, "h2");
    ASSERT_NE(h1, nullptr);
    ASSERT_NE(h2, nullptr);
    // The arrays are indexed below, so their length is settled first.
    ASSERT_EQ(h1->numLoadIndices, 11);
    const int r1m = cluster.indexOf("r1m");
    EXPECT_FLOAT_EQ(h1->loadSched[r1m], 0.7f);
    EXPECT_FLOAT_EQ(h1->loadStop[r1m], 0.9f);
    // An unset threshold holds 2 to the power 31, which a float represents exactly, so comparing
    // with EXPECT_EQ is sound.
    EXPECT_EQ(h1->loadSched[cluster.indexOf("ut")], kUndef);
    // DISPATCH_WINDOW replaces RUN_WINDOW.
    EXPECT_STREQ(h1->windows, "18:00-20:00 21:00-22:00");
    EXPECT_STREQ(h2->windows, "9:00-10:00");
    EXPECT_STREQ(h1->affinity, "all");
    EXPECT_STREQ(h2->affinity, "");
}

// The parentheses make "Y N" a single value, so it reaches the affinity parser whole instead of
// breaking the row's column count. A refused window leaves a null pointer, a refused affinity an
// empty string.
TEST_F(HostSection, BadWindowAndAffinityCostOnlyTheirValue) {
    LogCapture log;
    ConfText file(hostsFile("HOST_NAME MXJ RUN_WINDOW AFFINITY\nh1 4 25:00-26:00 (Y N)\n"));
    const hostsFileConf *conf = read(file);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    const hostInfoEnt *h1 = host(conf, "h1");
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(h1->maxJobs, 4);
    EXPECT_EQ(h1->windows, nullptr);
    EXPECT_STREQ(h1->affinity, "");
    // The affinity parser sets qwzerrno when it refuses a value, so this holds only if the reader
    // clears it afterwards and reports through zjqerrno alone.
    EXPECT_EQ(qwzerrno, 0);
}

TEST_F(HostSection, RepeatedNamesAreRefused) {
    const struct {
        const char *what;
        std::string text;
        int line;
        const char *name;
    } cases[] = {
        {"same host", hostsFile("HOST_NAME MXJ\nh1 4\nh1 5\n"), 4, "h1"},
        {"short and official name", hostsFile("HOST_NAME MXJ\nh1 4\nh1.example 5\n"), 4, "h1"},
        {"inside a condensed row", hostsFile("HOST_NAME MXJ\nh1 4\nh[1-2] 5\n"), 4, "h1"},
        {"two default rows", hostsFile("HOST_NAME MXJ\ndefault 4\ndefault 5\nh1 4\n"), 4,
         "default"},
        {"default in a later section",
         hostsFile("HOST_NAME MXJ\ndefault 4\nh1 4\n") + hostsFile("HOST_NAME MXJ\ndefault 5\n"), 8,
         "default"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ConfText file(c.text);
        const hostsFileConf *conf = read(file);
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(LogCapture::saw(
            message(file, c.line,
                    std::string("Host name <") + c.name + "> multiply specified; ignoring line")));
        const hostInfoEnt *h1 = host(conf, "h1");
        // Stops before a null record would be read.
        ASSERT_NE(h1, nullptr);
        EXPECT_EQ(h1->maxJobs, 4);
    }
}

// Without options a row is stored under its first name, unchecked.
TEST_F(HostSection, UncheckedRows) {
    // Options 0 turns the checks off: the expression is stored only under its first name, and an
    // unknown name is taken as it stands. LINUX becomes a host here, although it is a type of the
    // cluster.
    const struct {
        bool noLookup;
        const char *row;
        const char *stored;
    } cases[] = {
        {false, "host[1-2] 3", "host1"},
        {false, "nosuch 3", "nosuch"},
        {true, "LINUX 3", "LINUX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        // Nothing in the loop switches lookups back on, so the case that needs this comes last.
        if (c.noLookup)
            ns_setNoLookup_();
        LogCapture log;
        ConfText file(hostsFile(std::string("HOST_NAME MXJ\n") + c.row + "\n"));
        const hostsFileConf *conf = read(file, 0);
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_EQ(names(conf), std::vector<std::string>{c.stored});
        EXPECT_EQ(host(conf, c.stored)->maxJobs, 3);
        // The factor stays unset because an unchecked row takes nothing from the cluster's models.
        EXPECT_EQ(host(conf, c.stored)->cpuFactor, kUndef);
    }
}

// Each name of an expression becomes a record with the row's values. The second expression stands
// for h1x1, h1x2, h2x1 and h2x2, none of them known to the resolver.
TEST_F(HostSection, CondensedRows) {
    LogCapture log;
    ConfText file(hostsFile("HOST_NAME MXJ\nh[1-3] 3\nh[1-2]x[1-2] 1\n"));
    const hostsFileConf *conf = read(file);
    for (const char *name : {"h1", "h2", "h3"}) {
        ASSERT_NE(host(conf, name), nullptr) << name;
        EXPECT_EQ(host(conf, name)->maxJobs, 3) << name;
    }
    // Unknown names of an expression are refused one by one.
    EXPECT_TRUE(
        LogCapture::saw(message(file, 4, "Invalid host/type/model name <h1x1>; ignoring line")));
    EXPECT_EQ(host(conf, "h4"), nullptr);
}

// A reversed range expands to no names, so the message quotes the expression itself. The row after
// it is still read.
TEST_F(HostSection, BadCondensedExpressionSkipsTheRow) {
    LogCapture log;
    ConfText file(hostsFile("HOST_NAME MXJ\nh[2-1] 3\nh1 4\n"));
    const hostsFileConf *conf = read(file);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(
        LogCapture::saw(message(file, 3, "Invalid host/type/model name <h[2-1]>; ignoring line")));
    EXPECT_EQ(names(conf), std::vector<std::string>{"h1"});
}

TEST_F(HostSection, CheckedRowsNeedServerHostsOfTheCluster) {
    // The cluster file names this host with its domain, the resolver
    // without: the short name finds it, whatever the case.
    cluster.addHost({"H6.dom", "M", {}});
    fake::forward()["h6"] = {"h6", {"10.0.2.6"}};
    LogCapture log;
    // The first three rows fail at successive checks: nosuch is unknown to the resolver, hx
    // resolves but is not in the cluster, and h4 is in the cluster but no server. h6 passes and is
    // recorded under the cluster file's spelling, H6.dom.
    ConfText file(hostsFile("HOST_NAME MXJ\nnosuch 1\nhx 1\nh4 1\nh1 2\nh6 3\n"));
    const hostsFileConf *conf = read(file);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(
        LogCapture::saw(message(file, 3, "Invalid host/type/model name <nosuch>; ignoring line")));
    EXPECT_TRUE(LogCapture::saw(message(file, 4, "Can't find the information of host <hx>")));
    EXPECT_TRUE(LogCapture::saw(message(file, 5, "Host <h4> is not a server;ignoring")));
    EXPECT_EQ(names(conf), (std::vector<std::string>{"h1", "H6.dom"}));
    EXPECT_EQ(host(conf, "H6.dom")->maxJobs, 3);
}

// A type or model row gives its values to the matching server hosts that have no record yet, so
// the order of the rows decides. The outcome must be the same with lookups on and off, hence the
// two passes.
TEST_F(HostSection, TypeAndModelRows) {
    for (bool noLookup : {false, true}) {
        SCOPED_TRACE(noLookup ? "names taken as given" : "names looked up");
        if (noLookup)
            ns_setNoLookup_();
        // The first pass leaves its type and model values behind, which would upset the counts in
        // the second.
        clearPredefined();
        LogCapture log;
        // h1 is named before the type row and keeps its values; h2 gets the
        // type's until its own row replaces them; h3 gets its model's.
        ConfText file(hostsFile("HOST_NAME MXJ JL/U\nh1 9 1\nLINUX 2 2\nS 3 3\nh2 5 -\n"));
        const hostsFileConf *conf = read(file);
        EXPECT_EQ(zjqerrno, 0);
        ASSERT_NE(host(conf, "h1"), nullptr);
        ASSERT_NE(host(conf, "h2"), nullptr);
        ASSERT_NE(host(conf, "h3"), nullptr);
        EXPECT_EQ(host(conf, "h1")->maxJobs, 9);
        EXPECT_EQ(host(conf, "h2")->maxJobs, 5);
        // The host's own row replaces the record as a whole. Its "-" means unset and does not fall
        // back to the 2 that the LINUX row gave.
        EXPECT_EQ(host(conf, "h2")->maxUserJobs, INT_MAX);
        EXPECT_EQ(host(conf, "h3")->maxJobs, 3);
        EXPECT_FLOAT_EQ(host(conf, "h3")->cpuFactor, 3.0f);
        EXPECT_EQ(host(conf, "h4"), nullptr);  // not a server
        // The type's and model's values are kept for the daemons.
        predefPtileEnt *types = nullptr;
        // The result is the number of entries. The caller owns the array and the name inside it,
        // so both are freed here.
        ASSERT_EQ(handlePredefinedPtile(&types, PREDEF_PTILE_GET, PREDEF_HOST_TYPE), 1);
        EXPECT_STREQ(types[0].name, "LINUX");
        EXPECT_EQ(types[0].value, 2);
        std::free(types[0].name);
        std::free(types);
        // One record for the type LINUX and one for the model S.
        EXPECT_EQ(predefinedThresholdTypeModel(nullptr, PREDEF_HOST_COUNT, nullptr, nullptr), 2);
        // Sets the resolver up afresh after each pass, with its names entered again as in SetUp().
        fake::install();
        hostCacheSettings s = fake::settings("/nonexistent-host-section", true);
        ns_configure_(&s);
        for (const char *name : {"h1", "h2", "h3", "h4"})
            fake::forward()[name] = {name, {"10.0.2.1"}};
    }
}

// The default row reaches h2 and h3, since h1 already has its record and h4 is no server. h2 keeps
// its place in the order when its own row replaces the values.
TEST_F(HostSection, DefaultRowFillsHostsNotYetRecorded) {
    LogCapture log;
    ConfText file(
        hostsFile("HOST_NAME MXJ JL/U EXIT_RATE\nh1 9 - -\ndefault 1 4 0.25\nh2 5 - -\n"));
    const hostsFileConf *conf = read(file);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(names(conf), (std::vector<std::string>{"h1", "h2", "h3"}));
    EXPECT_EQ(host(conf, "h1")->maxJobs, 9);  // recorded before: kept
    EXPECT_EQ(host(conf, "h2")->maxJobs, 5);  // named later: replaced
    EXPECT_EQ(host(conf, "h3")->maxJobs, 1);
    EXPECT_FLOAT_EQ(host(conf, "h2")->cpuFactor, 12.5f);
    // The default figures stay available after the read, apart from any host record.
    EXPECT_EQ(getDefaultHostJlu(), 4);
    EXPECT_FLOAT_EQ(getDefaultHostExitRate(), 0.25f);
    // The record is initialised before the defaults are assigned to it and released afterwards,
    // since it is not part of the reader's tables.
    hostInfoEnt kept;
    initHostInfoEnt(&kept);
    ASSERT_EQ(assignHostDefaultValue(&kept, 0), 0);
    EXPECT_EQ(kept.maxJobs, 1);
    freeHostInfoEnt(&kept);
}

// No row names h3 and there is no default row, yet h3 must have a record. The first row supplies
// it by acting as the default as well, and h2's own row still replaces what it was given.
TEST_F(HostSection, VirtualNodeMakesTheFirstRowADefaultRow) {
    cluster.setNodeFlags("h3", 1);
    LogCapture log;
    ConfText file(hostsFile("HOST_NAME MXJ\nh1 2\nh2 5\n"));
    const hostsFileConf *conf = read(file);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(host(conf, "h1")->maxJobs, 2);
    EXPECT_EQ(host(conf, "h2")->maxJobs, 5);
    // The virtual node is marked by the host table itself.
    ASSERT_NE(host(conf, "h3"), nullptr);
    EXPECT_NE(host(conf, "h3")->attr & HOST_ATTR_VIRTUAL_NODE, 0);
}

// Bracket expressions are collected for the hosts-pattern expansion, an
// expression of several groups in pieces of one group each.
TEST_F(HostSection, CondensedRowsFeedTheHostsPatternText) {
    LogCapture log;
    // do_Hosts is called directly here, so the test has to set the cluster configuration itself.
    // TearDown() takes it away again.
    setReaderClusterConf(cluster.cluster());
    ConfText file(hostsFile("HOST_NAME MXJ\nh[1-2] 3\nh[1-2]x[1-2] 1\nh3 4\n"));
    // Consumes the Begin line, because do_Hosts expects to start at the keyword line.
    file.nextLine();
    zjqerrno = 0;
    EXPECT_TRUE(do_Hosts(file.conf(), file.path().c_str(), &file.lineNum, cluster.info(), 1));
    ASSERT_NE(batchHostsPatternText, nullptr);
    // Each piece is followed by a blank. The first group of h[1-2]x[1-2] is written out, which
    // gives h1x[1-2] and h2x[1-2], and the plain row h3 adds nothing.
    EXPECT_STREQ(batchHostsPatternText, "h[1-2] h1x[1-2] h2x[1-2] ");
    // The section ends with the line counter on its End line.
    EXPECT_EQ(file.lineNum, 6);
}

// With the hook answering 1, a host that has the jobvm resource may not have a row of its own. It
// is still recorded, with -1 for its jobs, the value that "!" gives, and not the default row's 2.
TEST_F(HostSection, VirtualMachineJobHosts) {
    setVmJobEnabledHook([] { return 1; });
    cluster.addHost({"h5", "M", {"jobvm"}});
    fake::forward()["h5"] = {"h5", {"10.0.2.5"}};
    LogCapture log;
    ConfText file(hostsFile("HOST_NAME MXJ\nh5 3\ndefault 2\n"));
    const hostsFileConf *conf = read(file);
    // Removed before the checks, since a failing ASSERT leaves the test at once and would keep the
    // hook set for later ones.
    setVmJobEnabledHook(nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(
        LogCapture::saw(message(file, 3, "jobvm <h5> cannot be specified. Ignoring line.")));
    // The default row passes the job host over; the section's end adds it.
    EXPECT_EQ(host(conf, "h1")->maxJobs, 2);
    ASSERT_NE(host(conf, "h5"), nullptr);
    EXPECT_EQ(host(conf, "h5")->maxJobs, -1);
    EXPECT_FLOAT_EQ(host(conf, "h5")->cpuFactor, 12.5f);
}

// A refused section costs itself; the next one is still read.
TEST_F(HostSection, RefusedSectionsAndRowsLetTheFileGoOn) {
    // Follows each faulty section, so h1 in the result shows that reading went on.
    const std::string good = hostsFile("HOST_NAME MXJ\nh1 4\n");
    const struct {
        // The first four cases lose the whole section. In the last one only the row with a value
        // too many is dropped, which leaves that section without hosts.
        const char *what;
        std::string first;
        std::string text;
        int line;
    } cases[] = {
        {"empty", "Begin Host\nEnd Host\n", "Empty host section", 2},
        {"horizontal", hostsFile("MXJ = 4\n"),
         "Horizontal host section not implemented yet; use vertical format; section ignored", 2},
        {"bad key line", hostsFile("HOST_NAME NOSUCH\nh1 4\n"),
         "Keyword line format error for Host section; ignoring section", 2},
        {"no host name", hostsFile("MXJ\n4\n"),
         "Hostname required for Host section; ignoring section", 2},
        {"values do not fit", hostsFile("HOST_NAME MXJ\nh2 4 5\n"),
         "Values do not match keys in Host section; ignoring line", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ConfText file(c.first + good);
        const hostsFileConf *conf = read(file);
        ASSERT_NE(conf, nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        EXPECT_TRUE(LogCapture::saw(message(file, c.line, c.text)));
        EXPECT_EQ(names(conf), std::vector<std::string>{"h1"});
        // The message about a missing Host section is for a file without any usable one, and here
        // the second section is good.
        EXPECT_FALSE(LogCapture::saw("Host section missing or invalid."));
    }
    // A section cut by the end of the file keeps its rows.
    LogCapture log;
    ConfText file("Begin Host\nHOST_NAME MXJ\nh1 4\n");
    const hostsFileConf *conf = read(file);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(LogCapture::saw("do_Hosts: File " + file.path() + " at line 3, premature EOF"));
    EXPECT_EQ(names(conf), std::vector<std::string>{"h1"});
}

}  // namespace
