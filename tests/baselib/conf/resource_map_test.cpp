// Tests of the resource maps: location parsing, the entry checks, the
// all-except rewriting, the ResourceMap section and the built-in locations.
#include "baselib/conf/resource_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/resources.h"
#include "tests/baselib/conf/cluster_file_test_util.h"
#include "tests/baselib/conf/conf_test_files.h"

namespace {

using namespace clusterfile;

// Checks how shared resources are read from locations such as "8@[hostC]" and recorded in the
// global cluster configuration. The fixture gives each test a fresh resource table and cluster,
// and the tests then enter at different depths: the whole section from a file, one key row, one
// location string, or the all-except rewriting by itself. Results are read back from the shared
// resource entries, the flags of the resource row and the captured log, since many refusals show
// only as a message.
class ResourceMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The table has to exist before rows are added. The three rows cover the kinds that
        // locations treat differently: a static number, which needs a value, a dynamic number,
        // whose value is ignored, and a string.
        initResources();
        addResource("licA", RES_NUMERIC, RESF_GLOBAL);
        addResource("dynA", RES_NUMERIC, RESF_DYNAMIC | RESF_GLOBAL);
        addResource("site", RES_STRING, RESF_GLOBAL);
        freshCluster();
    }
    void TearDown() override {
        releaseCluster();
        freeResTable();
    }
    // doresourcemap over one name and location.
    int map(const char *name, const char *location, int line = 4) {
        // The values are heap copies because doresourcemap takes them over; the checks below
        // expect both to be null afterwards, whether the line was accepted or refused. The row
        // with a null key ends the table.
        sectKey keys[] = {{"RESOURCENAME", name ? strdup(name) : nullptr, 0},
                          {"LOCATION", location ? strdup(location) : nullptr, 1},
                          {nullptr, nullptr, -1}};
        int rc = doresourcemap(keys, "zqv.cluster.c1", &line);
        EXPECT_EQ(keys[0].value, nullptr);
        EXPECT_EQ(keys[1].value, nullptr);
        return rc;
    }
    void addHosts(std::initializer_list<const char *> names) {
        clusterConf *c = clusterConfRec;
        for (const char *n : names) {
            c->hosts = static_cast<clusterHostEntry *>(
                std::realloc(c->hosts, sizeof(clusterHostEntry) * (c->numHosts + 1)));
            // The slot gained from realloc holds garbage, so it is cleared before the name is
            // written, and the count is raised only once the entry is complete.
            clearHostEntry(&c->hosts[c->numHosts]);
            std::snprintf(c->hosts[c->numHosts].hostName, HOST_NAME_SIZE, "%s", n);
            ++c->numHosts;
        }
    }
    FakeHosts hosts;
};

TEST_F(ResourceMapTest, RecordsWellFormedInstancesAndMarksTheResourceShared) {
    ConsoleLogCapture log;
    // One bad instance does not spoil the line: the first has no value and is dropped, the other
    // two are recorded and the result is still 0. Blanks around the '@' are accepted.
    ASSERT_EQ(map("licA", "[hostA hostB] 8@[hostC] 2 @ [hostA]"), 0);
    std::string text = log.take();
    ASSERT_EQ(clusterConfRec->numShareRes, 1);
    EXPECT_STREQ(clusterConfRec->shareRes[0].resourceName, "licA");
    // Instances are written as value@hosts and joined by '|', so the two entries here are those
    // that survived, in line order.
    EXPECT_EQ(instancesOf(0), "8@hostC|2@hostA");
    EXPECT_LOGGED(log, text,
                  "addResourceMap: zqv.cluster.c1(4): Value must be defined for static resource; "
                  "ignoring resource <licA>, instance <[hostA hostB]>");
    const resourceEntry *row = resourceNamed("licA");
    EXPECT_TRUE(row->flags & RESF_SHARED);
    // Sharing replaces the global flag that SetUp gave the resource; the two are not held
    // together.
    EXPECT_FALSE(row->flags & RESF_GLOBAL);
}

TEST_F(ResourceMapTest, ParsesLocationsInstanceByInstance) {
    struct Case {
        const char *name;
        const char *location;
        // The result does not tell whether something was recorded. "8 [hostC]" gives 0 with no
        // entry, while "3@[hostA] " with its trailing blank gives -1 although 3@hostA is kept. The
        // location "8 [hostC]" appears twice because each row checks one message and that input
        // logs two.
        int rc;               // of addResourceMap
        const char *entries;  // instances recorded, "" for no entry
        const char *message;
    } cases[] = {
        {"dynA", "5@[hostA]", 0, "@hostA",
         "Value <5> ignored for dynamic resource <dynA>, instance <[hostA]>"},
        {"dynA", "[hostA hostB]", 0, "@hostA hostB", ""},
        {"licA", "[hostA", -1, "",
         "number of '[' is not match that of ']' in <[hostA> for resource <licA>; ignoring"},
        {"licA", "8 [hostC]", 0, "", "Bad character <h> in instance; ignoring"},
        {"licA", "8 [hostC]", 0, "", "No <[>  for instance in <8 [hostC]>; ignoring"},
        {"licA", "8", -1, "", "No <[>  for instance in <8>; ignoring"},
        {"licA", "8@[ ]", 0, "", "parseHostList( ) failed; ignoring the instance <[ ]>"},
        {"licA", "3@[hostA] ", -1, "3@hostA", ""},
        {"site", "!", 0, "@!", ""},
        {"nosuch", "1@[hostA]", -1, "", "Resource name <nosuch> is  not defined; ignoring line"},
        {"licA", "]x[", -1, "", "No <[>  for instance in <]x[>"},
    };
    for (const Case &c : cases) {
        // A new cluster for each row makes the expected count of 0 or 1 belong to that row alone.
        releaseCluster();
        freshCluster();
        ConsoleLogCapture log;
        EXPECT_EQ(addResourceMap(c.name, c.location, "zqv.cluster.c1", 9), c.rc) << c.location;
        std::string text = log.take();
        if (*c.entries) {
            ASSERT_EQ(clusterConfRec->numShareRes, 1) << c.location;
            EXPECT_EQ(instancesOf(0), c.entries) << c.location;
        } else {
            EXPECT_EQ(clusterConfRec->numShareRes, 0) << c.location;
        }
        if (*c.message)
            EXPECT_LOGGED(log, text, c.message);
    }
}

TEST_F(ResourceMapTest, RefusesEntriesThatCannotBeShared) {
    struct Case {
        const char *name;
        const char *location;
        const char *message;
    } cases[] = {
        {"mem", "[hostA]",
         "checkAndAddResourceMap(): zqv.cluster.c1(4): Built-in resource mem can't be redefined "
         "as shared resource here. Ignoring line"},
        {"nprocs", "4@[hostA]",
         "Resource <nprocs> is already specified as a predefined external resource"},
        {"nosuch", "[hostA]", "Resource name <nosuch> is not defined; ignoring line"},
        {"licA", "", "No LOCATION specified for resource <licA>; ignoring the line"},
        {"licA", "[hostA", "addResourceMap() failed for resource <licA>; ignoring line"},
    };
    for (const Case &c : cases) {
        ConsoleLogCapture log;
        // A refused line gives 1 here, also where addResourceMap itself failed with -1.
        EXPECT_EQ(map(c.name, c.location), 1) << c.name;
        std::string text = log.take();
        EXPECT_LOGGED(log, text, c.message);
    }
    // The cluster is not rebuilt between the rows, so one check at the end covers them all.
    EXPECT_EQ(clusterConfRec->numShareRes, 0);
    // licA was refused twice above; a refusal must leave its row unmarked, or it would count as
    // shared without any instance.
    EXPECT_FALSE(resourceNamed("licA")->flags & RESF_SHARED);
}

TEST_F(ResourceMapTest, AllExceptGroupsUseTheHostsReadSoFar) {
    // The group "all" is expanded from the hosts already in the cluster, so they must be added
    // before the location is mapped.
    addHosts({"hostA", "hostB", "hostC"});
    ASSERT_EQ(map("dynA", "[all ~hostB]"), 0);
    ASSERT_EQ(clusterConfRec->numShareRes, 1);
    EXPECT_EQ(instancesOf(0), "@hostA hostC");

    ConsoleLogCapture log;
    // Excluding each known host empties the group. That is logged and not treated as a failure of
    // the line, so the result stays 0.
    EXPECT_EQ(map("licA", "2@[all ~hostA ~hostB ~hostC]"), 0);
    std::string text = log.take();
    EXPECT_LOGGED(log, text, "convertNegNotation_: all the hosts are to be excluded");
    EXPECT_EQ(clusterConfRec->numShareRes, 1);  // the empty group records nothing

    // A wrong group is reported and the location is then read as written.
    EXPECT_EQ(map("licA", "2@[all ~]"), 0);
    text = log.take();
    EXPECT_LOGGED(log, text, "convertNegNotation_: Wrong syntax '2@[all ~]'");
}

TEST_F(ResourceMapTest, RewritesAllExceptGroups) {
    // The names are writable arrays because the host list is passed as char pointers without
    // const.
    char hA[] = "hostA", hB[] = "hostB", hC[] = "hostC";
    char *list[] = {hA, hB, hC};
    struct Case {
        const char *in;
        // A positive result is the number of hosts left in the rewritten group: "[all ~hostB]"
        // over three hosts gives 2. Zero means that the group became "[]", and -1 that the text
        // was refused. Exclusions ignore case, as "~hostb" drops hostB, and in the second row the
        // plain group "[hostB]" is left as written.
        int rc;
        const char *out;
    } cases[] = {
        {"[all ~hostB]", 2, "[hostA hostC]"},
        {"4@[ all ~hostb ~hostc] 5@[hostB]", 1, "4@[hostA] 5@[hostB]"},
        {"[all other ~hostA]", 2, "[hostB hostC]"},
        {"[all ~hostA ~hostB ~hostC]", 0, "[]"},
        {"[x all ~hostA]", -1, nullptr},
        {"[all ~-x]", -1, nullptr},
        {"all ~hostA", -1, nullptr},
    };
    for (const Case &c : cases) {
        // The location is a heap copy passed by address, because the rewriting may put a new
        // string in its place; whichever one loc ends up with is freed below.
        char *loc = strdup(c.in);
        char **names = nullptr;
        int count = -1;
        EXPECT_EQ(convertNegNotation_(&loc, list, 3, &names, &count), c.rc) << c.in;
        // On a refusal the location must still hold its input, since the caller goes on to read it
        // as written.
        EXPECT_STREQ(loc, c.out ? c.out : c.in) << c.in;
        if (c.rc > 0) {
            ASSERT_NE(names, nullptr);
            EXPECT_EQ(count, c.rc);
            EXPECT_STRNE(names[0], "");
        }
        freeStringArray(names, count);
        std::free(loc);
    }
}

TEST_F(ResourceMapTest, ReadsTheSectionLineByLine) {
    TempDir dir;
    TextFile f(dir,
               "RESOURCENAME  LOCATION\n"
               "licA          (4@[hostA])\n"
               "licA          (1@[hostB] 2@[hostC])\n"
               "licA\n"
               "mem           [hostA]\n"
               "dynA          [hostC]\n"
               "End ResourceMap\n"
               "Begin Host\n");
    int line = 1;
    ConsoleLogCapture log;
    EXPECT_EQ(doResourceMap(f.get(), f.path().c_str(), &line), 0);
    std::string text = log.take();
    // Reading stops at the End line, number 8, and leaves "Begin Host" for the next reader.
    EXPECT_EQ(line, 8);
    ASSERT_EQ(clusterConfRec->numShareRes, 3);  // one entry per line, even for the same resource
    EXPECT_EQ(instancesOf(0), "4@hostA");
    EXPECT_EQ(instancesOf(1), "1@hostB|2@hostC");
    EXPECT_STREQ(clusterConfRec->shareRes[2].resourceName, "dynA");
    EXPECT_LOGGED(log, text,
                  "doResourceMap: " + f.path() +
                      "(5): values do not match keys for resourceMap section, ignoring line");
    EXPECT_LOGGED(log, text, f.path() + "(6): Built-in resource mem");
}

TEST_F(ResourceMapTest, RefusesBadSections) {
    struct Case {
        const char *body;
        // A premature end of file is fatal only before a keyword line was accepted. In the last
        // row the keywords and one resource were read, so the message is logged but the result is
        // 0.
        int rc;
        const char *message;
    } cases[] = {
        {"End ResourceMap\n", -1, "(2): Empty resourceMap, no keywords or resources defined."},
        {"RESOURCENAME = licA\nEnd ResourceMap\n", -1,
         "doResourceMap: File %s at line 2: Horizontal resource section not implemented yet; use "
         "vertical format; section ignored"},
        {"RESOURCENAME\nlicA\nEnd ResourceMap\n", -1,
         "(2): keyword line format error for section resource, ignoring section"},
        {"", -1, "(1): Premature EOF in section resourceMap"},
        {"RESOURCENAME LOCATION\nlicA 4@[hostA]\n", 0, "(3): Premature EOF in section resourceMap"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        TextFile f(dir, c.body);
        int line = 1;
        ConsoleLogCapture log;
        EXPECT_EQ(doResourceMap(f.get(), f.path().c_str(), &line), c.rc) << c.body;
        std::string text = log.take();
        std::string msg(c.message);
        // The path of the temporary file is known only at run time, so the "%s" in the expected
        // text is filled in here.
        if (auto at = msg.find("%s"); at != std::string::npos)
            msg.replace(at, 2, f.path());
        EXPECT_LOGGED(log, text, msg);
    }
}

TEST_F(ResourceMapTest, MapsEnabledBuiltInLocations) {
    predefinedExtResMap[0].enabled = 1;  // tlu at [default]
    // The resource row for tlu is added first, because the mapping that follows marks that row as
    // shared.
    qwz_addBuiltInExtRes();
    qwz_addBuiltInExtResourceMap();
    ASSERT_EQ(clusterConfRec->numShareRes, 1);
    EXPECT_STREQ(clusterConfRec->shareRes[0].resourceName, "tlu");
    EXPECT_EQ(instancesOf(0), "@default");
    EXPECT_TRUE(resourceNamed("tlu")->flags & RESF_SHARED);
    EXPECT_FALSE(resourceNamed("tlu")->flags & RESF_GLOBAL);
}

}  // namespace
