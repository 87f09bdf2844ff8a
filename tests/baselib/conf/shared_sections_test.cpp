// Tests of the shared-file section readers, run on small section bodies.
#include "baselib/conf/shared_sections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "tests/baselib/conf/conf_test_files.h"

namespace {

// Runs a section reader over a body (the lines after "Begin ...", which
// is line 1 of the file) and keeps what it logged.
struct SectionRun {
    // Stays 0, the readers' refusal value, until the reader has run.
    unsigned char result = 0;
    // Holds what the reader itself logged; the capture is closed before the file is read any
    // further.
    std::string log;
    // Kept because the messages quote the path, and the temporary directory differs from run to
    // run.
    std::string path;
    std::string afterwards;  // the next Begin line's section, if any
    // Tells whether the log could be captured at all, so that a check of the text can take this
    // into account.
    bool logOk = false;
    // Has the name that ConsoleLogCapture uses, so a finished run can be the first argument of
    // EXPECT_LOGGED, just as a capture can.
    bool available() const { return logOk; }
};

// Writes the body to a temporary file under a Begin line, steps over that line, runs the reader
// with the log captured, and then looks for the next Begin line to see where the reader left the
// file.
SectionRun readBody(unsigned char (*reader)(FILE *, int *, const char *, int),
                    const std::string &body) {
    TempDir dir;
    TextFile file(dir, "Begin Section\n" + body, "zqv.shared");
    SectionRun r;
    r.path = file.path();
    // One counter goes through all three reads, so the reader starts at 1 and its messages give
    // real line numbers.
    int lineNum = 0;
    // A reader expects the Begin line to be consumed already; the first line it fetches itself is
    // the keyword line.
    char *first = getNextNonBlankLine(file.get(), &lineNum, 1);
    EXPECT_NE(first, nullptr);
    // A distinct line first, so that the capture's probe is never a repeat.
    static int runs = 0;
    // This capture swallows the numbered line and ends before ConsoleLogCapture starts, so the
    // line never shows up in r.log.
    testing::internal::CaptureStderr();
    logMessage(LOG_ERR, "section run %d", ++runs);
    testing::internal::GetCapturedStderr();
    ConsoleLogCapture log;
    EXPECT_TRUE(log.available());
    r.logOk = log.available();
    r.result = reader(file.get(), &lineNum, r.path.c_str(), 0);
    // Taken before the search for the next section, so that nothing logged by getBeginLine can be
    // mistaken for a message of the reader.
    r.log = log.take();
    // A reader that stopped at its own End line leaves the next Begin line to be found here. At
    // end of file there is none, and afterwards stays empty.
    if (char *rest = getBeginLine(file.get(), &lineNum))
        if (char *w = getNextWord(&rest))
            r.afterwards = w;
    return r;
}

// A fresh shared information record and cluster list.
void resetShared() {
    // Tables of an earlier test or loop round are dropped first, since this also runs between the
    // cases of a single test.
    freeResTable();
    // A fresh table has 36 rows, 11 of them load indices, so the first row a reader adds is
    // resTable[36]. The assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(initResTable(), 0);
    // Only the counts are set back here. Rows of earlier runs are not wiped, so a test must look
    // no further than the count.
    qwzInfoRec.nTypes = 0;
    qwzInfoRec.nModels = 0;
    // The record is null until do_Clusters has built one. The strings go first, then the arrays
    // that hold them, then the record, because each step still reads from the next.
    if (sharedConfRec) {
        for (int i = 0; i < sharedConfRec->numClusters; ++i) {
            std::free(sharedConfRec->clusterNames[i]);
            std::free(sharedConfRec->servers[i]);
        }
        std::free(sharedConfRec->clusterNames);
        std::free(sharedConfRec->servers);
        std::free(sharedConfRec);
        // Without this, the next reset would free the same record again: every test resets at
        // least twice, in SetUp and in TearDown.
        sharedConfRec = nullptr;
    }
}

// The readers write to global records, so each test starts from and leaves behind a clean state.
// Tests that loop over cases must call resetShared themselves, as SetUp runs once per test.
class SharedSections : public testing::Test {
  protected:
    void SetUp() override { resetShared(); }
    void TearDown() override {
        resetShared();
        // resetShared has just built a new table, which has to be freed as well.
        freeResTable();
    }
};

// Builds the common message form: msg(r, 5, "text", "do_Index") gives "do_Index: <path>(5): text".
// Messages that say "around line" or "at line" have another form and are spelled out in the tests.
std::string msg(const SectionRun &r, int line, const std::string &text, const char *fn) {
    return std::string(fn) + ": " + r.path + "(" + std::to_string(line) + "): " + text;
}

// The keyword line sets the column order, so here the first value of a line is the server list and
// the second the name. A line with too few values or a known name is dropped alone.
TEST_F(SharedSections, ClusterColumnsMapByNameAndDuplicatesAreLogged) {
    SectionRun r = readBody(do_Clusters,
                            "SERVERS CLUSTERNAME\n"
                            "- c1\n"
                            "(h1 h2) c2\n"
                            "one\n"
                            "x c1\n"
                            "End Cluster\n");
    // Two of the four lines are dropped, yet the section as a whole succeeds.
    EXPECT_EQ(r.result, 1);
    ASSERT_NE(sharedConfRec, nullptr);
    ASSERT_EQ(sharedConfRec->numClusters, 2);
    EXPECT_STREQ(sharedConfRec->clusterNames[0], "c1");
    // A "-" stands for no value and is stored as an empty string, not as a null pointer. The later
    // line "x c1" does not replace it, as the first definition stays.
    EXPECT_STREQ(sharedConfRec->servers[0], "");
    EXPECT_STREQ(sharedConfRec->clusterNames[1], "c2");
    // Parentheses make one value out of several words and are not stored.
    EXPECT_STREQ(sharedConfRec->servers[1], "h1 h2");
    EXPECT_LOGGED(
        r, r.log,
        msg(r, 5, "values do not match keys for section cluster, ignoring line", "do_Clusters"));
    EXPECT_LOGGED(r, r.log,
                  "do_Clusters: " + r.path + " around line 6: Ignoring duplicate cluster c1");
}

// A bad keyword line costs the whole section: a key may be missing, unknown or repeated. The index
// case uses only keys that are known, but lacks INCREASING and DESCRIPTION.
TEST_F(SharedSections, RefusedSectionsReturnFalseAndAreSkipped) {
    struct Case {
        unsigned char (*reader)(FILE *, int *, const char *, int);
        std::string body;
        std::string message;  // after "<fn>: <path>(<line>): "
        // Each case gives 2 here, as it is the keyword line that gets refused.
        int line;
        const char *fn;
    } cases[] = {
        {do_Clusters, "SERVERS\nh1\nEnd Cluster\nBegin Next\n",
         "keyword line: key CLUSTERNAME is missing in section cluster; ignoring section", 2,
         "do_Clusters"},
        {do_Clusters, "CLUSTERNAME BOGUS\nc1 x\nEnd Cluster\nBegin Next\n",
         "keyword line format error for section cluster; ignoring section", 2, "do_Clusters"},
        {do_HostTypes, "TYPENAME TYPENAME\nEnd HostType\nBegin Next\n",
         "keyword line format error for section HostType, ignoring section", 2, "do_HostTypes"},
        {do_HostModels, "MODELNAME SPEED\nEnd HostModel\nBegin Next\n",
         "keyword line format error for section hostmodel, ignoring section", 2, "do_HostModels"},
        {do_Index, "NAME INTERVAL\nmem 10\nEnd newindex\nBegin Next\n",
         "keyword line format error for section newindex; ignoring section", 2, "do_Index"},
        {do_Resources, "RESOURCENAME COLOUR\nEnd Resource\nBegin Next\n",
         "keyword line format error for section resource, ignoring section", 2, "do_Resources"},
    };
    for (const Case &c : cases) {
        // A section that was accepted by mistake must not leave entries for the next case.
        resetShared();
        SectionRun r = readBody(c.reader, c.body);
        EXPECT_EQ(r.result, 0) << c.message;
        EXPECT_LOGGED(r, r.log, msg(r, c.line, c.message, c.fn));
        // A reader that read on past its own End line would have swallowed "Begin Next" too, and
        // the name would be empty.
        EXPECT_EQ(r.afterwards, "Next") << c.message;
    }
}

// The line in an end-of-file message is the last one read: 1 for an empty body, 3 after a keyword
// line and one value line. Whether such a section still counts differs by reader, so each case
// states its own result.
TEST_F(SharedSections, EmptyEndOfFileAndHorizontalBodies) {
    struct Case {
        unsigned char (*reader)(FILE *, int *, const char *, int);
        std::string body;
        // At end of file after the keyword line, do_Clusters gives 0, while do_HostTypes,
        // do_HostModels and do_Index give 1.
        unsigned char result;
        // %P marks the place of the file path, which is known only after the run. An empty text
        // means that no message is named for the case.
        std::string message;
        std::string afterwards;
    } cases[] = {
        // End of file on the first line, and after the keyword line.
        {do_Clusters, "", 0, "do_Clusters: %P(1): Premature EOF in section cluster", ""},
        {do_Clusters, "CLUSTERNAME\nc1\n", 0,
         "do_Clusters: %P(3): Premature EOF in section cluster", ""},
        {do_HostTypes, "", 0, "do_HostTypes: %P(1): Premature EOF in section hostType", ""},
        {do_HostTypes, "TYPENAME\nNT\n", 1,
         "do_HostTypes: %P(3): Premature EOF in section hostType", ""},
        {do_HostModels, "", 0, "do_HostModels: %P(1): Premature EOF in section hostModel", ""},
        {do_HostModels, "MODELNAME CPUFACTOR\nm 1\n", 1,
         "do_HostModels: %P(3): Premature EOF in section HostModel", ""},
        {do_Index, "", 0, "do_Index: %P(1): Premature EOF in section index", ""},
        {do_Index, "NAME INTERVAL INCREASING DESCRIPTION\n", 1,
         "do_Index: %P(2): Premature EOF in section newindex", ""},
        // An empty section.
        {do_Clusters, "End Cluster\nBegin Next\n", 0, "", "Next"},
        {do_Index, "End newindex\n", 0, "do_Index: %P(2): empty section", ""},
        // Horizontal bodies: skipped, except Resource, which leaves its lines.
        {do_HostTypes, "TYPENAME = NT\nEnd HostType\nBegin Next\n", 0,
         "do_HostTypes: File %P at line 2: Horizontal HostType section not implemented yet; use "
         "vertical format; section ignored",
         "Next"},
        {do_Clusters, "CLUSTERNAME = c1\nEnd Cluster\nBegin Next\n", 0,
         "do_Clusters: File %P at line 2: Horizontal cluster section not implemented yet", "Next"},
        {do_Resources, "RESOURCENAME = a\nTYPE = Boolean\nBegin Next\nEnd Next\n", 0,
         "do_Resources: File %P at line 2: Horizontal resource section not implemented yet",
         "Next"},
    };
    for (const Case &c : cases) {
        resetShared();
        SectionRun r = readBody(c.reader, c.body);
        EXPECT_EQ(r.result, c.result) << c.body;
        std::string expected = c.message;
        // Replacing the first %P is enough, as no message here has more than one.
        if (size_t at = expected.find("%P"); at != std::string::npos)
            expected.replace(at, 2, r.path);
        EXPECT_LOGGED(r, r.log, expected);
        EXPECT_EQ(r.afterwards, c.afterwards) << c.body;
    }
}

// A name with an illegal character uses up no slot, so the 128 types kept are T0 to T127 even
// though BAD-TYPE comes first.
TEST_F(SharedSections, HostTypesAreLimitedTo128AndCheckedForSpecials) {
    std::string body = "TYPENAME\nBAD-TYPE\n";
    for (int i = 0; i < 129; ++i) body += "T" + std::to_string(i) + "\n";
    body += "T0\nEnd HostType\n";
    SectionRun r = readBody(do_HostTypes, body);
    // Lines refused at the limit do not make the section fail.
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(qwzInfoRec.nTypes, 128);
    EXPECT_STREQ(qwzInfoRec.hostTypes[127], "T127");
    EXPECT_LOGGED(
        r, r.log,
        msg(r, 3, "illegal character (one of ,.!-=+*/[]@:&|{}'`\"), ignoring type BAD-TYPE",
            "do_HostTypes"));
    EXPECT_LOGGED(r, r.log,
                  "do_HostTypes: " + r.path +
                      " around line 132: Too many host types defined in section HostType. You can "
                      "only define up to 128 host types; host type T128 ignored");
    // At the limit a repeated name is refused by the limit first.
    EXPECT_LOGGED(r, r.log, "around line 133: Too many host types");

    // With an empty table the repeated name gets past the limit and reaches the duplicate check.
    resetShared();
    SectionRun again = readBody(do_HostTypes, "TYPENAME\nNT\nNT\nEnd HostType\n");
    EXPECT_EQ(qwzInfoRec.nTypes, 1);
    EXPECT_LOGGED(again, again.log,
                  "do_HostTypes: " + again.path + " around line 4: host type NT multiply defined");
}

// A line gives one row per architecture it lists, so the first one makes two rows that share model
// name and factor. Uniqueness is a matter of the architecture, not of the model name: PC200 may
// come again, but PC300 may not claim x86.
TEST_F(SharedSections, HostModelsOnePerArchitecture) {
    SectionRun r = readBody(do_HostModels,
                            "MODELNAME CPUFACTOR ARCHITECTURE\n"
                            "PC200 10.5 (x86 x86_64)\n"
                            "PC300 9 x86\n"
                            "PC200 11 -\n"
                            "PC400 0 (arm)\n"
                            "PC500 - (mips)\n"
                            "PC600 fast (ppc)\n"
                            "a.b 3 (sparc)\n"
                            "End HostModel\n");
    EXPECT_EQ(r.result, 1);
    // Of seven model lines two are accepted; the first gives rows 0 and 1, and "PC200 11 -" gives
    // row 2.
    ASSERT_EQ(qwzInfoRec.nModels, 3);
    EXPECT_STREQ(qwzInfoRec.hostModels[0], "PC200");
    EXPECT_STREQ(qwzInfoRec.hostArchs[0], "x86");
    EXPECT_STREQ(qwzInfoRec.hostModels[1], "PC200");
    EXPECT_STREQ(qwzInfoRec.hostArchs[1], "x86_64");
    EXPECT_FLOAT_EQ(qwzInfoRec.cpuFactor[1], 10.5f);
    EXPECT_STREQ(qwzInfoRec.hostModels[2], "PC200");
    // A "-" in the architecture column is accepted and stored as an empty string.
    EXPECT_STREQ(qwzInfoRec.hostArchs[2], "");
    EXPECT_FLOAT_EQ(qwzInfoRec.cpuFactor[2], 11.0f);
    EXPECT_LOGGED(r, r.log,
                  "do_HostModels: " + r.path +
                      " around line 4: Duplicate host architecture type found in section "
                      "HostModel. Architecture type must be unique; host model PC300 ignored");
    // A factor must be a number above zero, so "0", "-" and "fast" are all refused. The first
    // element names the pair type that the brace lists after it take on.
    for (auto [line, model] : {std::pair{6, "PC400"}, {7, "PC500"}, {8, "PC600"}})
        EXPECT_LOGGED(
            r, r.log,
            msg(r, line, std::string("Bad cpuFactor for host model ") + model + ", ignoring line",
                "do_HostModels"));
    // Only the start of the message is compared; the dot in "a.b" is what triggers it.
    EXPECT_LOGGED(r, r.log, msg(r, 9, "illegal character (one of", "do_HostModels"));
}

// There is no ARCHITECTURE column here, so the rows have no architectures that could clash and
// only the limit can stop them.
TEST_F(SharedSections, HostModelLimitPrints1024) {
    std::string body = "MODELNAME CPUFACTOR\n";
    for (int i = 0; i < 1027; ++i) body += "M" + std::to_string(i) + " 1.0\n";
    body += "End HostModel\n";
    SectionRun r = readBody(do_HostModels, body);
    EXPECT_EQ(qwzInfoRec.nModels, 1026);
    EXPECT_LOGGED(r, r.log,
                  "around line 1029: Too many host models defined in section HostModel. You can "
                  "only define up to 1024 host models; host model M1026 ignored");
}

// One Resource line read on a fresh table.
struct ResCase {
    std::string line;  // under the keyword line below
    // True if the line must add a row. The four expected values after it are compared only then,
    // so refused lines just carry zeros.
    bool accepted;
    // Uses the codes of resourceTypeCode: 0 for Boolean, 1 for Numeric, 2 for String and 4 for
    // "!".
    int valueType;
    // For numeric resources INCREASING Y gives 0 and N gives 1; the other types give 2, even when
    // the column is filled in.
    int orderType;
    // Compared as a whole, so a bit too many fails just like a missing one.
    int flags;
    // A "-" in the INTERVAL column gives 0, whereas a written 0 is refused.
    int interval;
    std::string message;  // a part of what is logged, "" for nothing checked
};

const char *const kResKeys =
    "RESOURCENAME TYPE INTERVAL INCREASING RELEASE CONSUMABLE DESCRIPTION\n";

TEST_F(SharedSections, ResourceLines) {
    // The two lengths on either side of the name limit: 38 characters are accepted, 39 are
    // refused.
    const std::string n38(38, 'r'), n39(39, 'r');
    ResCase cases[] = {
        {"idx Numeric 60 N - - (an index)", true, 1, 1, 0x4 | 0x2 | 0x40, 60, ""},
        {"up Numeric 60 Y - - -", true, 1, 0, 0x46, 60, ""},
        {"flag Boolean - Y - - -", true, 0, 2, 0x104, 0,
         "do_Resources: %P(3): INCREASING <Y> is not used by the resource <flag> with type "
         "<BOOLEAN>; ignoring INCREASING"},
        {"os String - - - - -", true, 2, 2, 0x104, 0, ""},
        {"bang ! - - - - -", true, 4, 2, 0x104, 0, ""},
        {"lic Numeric - Y N N -", true, 1, 0, 0x104, 0, ""},
        {"lic2 numeric - n y y -", true, 1, 1, 0x44, 0, ""},
        {n38 + " Boolean - - - - -", true, 0, 2, 0x104, 0, ""},
        {n39 + " Boolean - - - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): Resource name " + n39 +
             " too long in section resource. Should be less than 39 characters,  ignoring line"},
        {"mem Numeric - N - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): Resource name mem reserved or previously defined. Ignoring line"},
        {"swap Numeric - N - - -", false, 0, 0, 0, 0, "Resource name swap reserved"},
        {"nprocs Numeric - N - - -", false, 0, 0, 0, 0,
         "do_Resource: %P(3): Predefined external resource <nprocs> cannot be overridden. "
         "Ignoring line"},
        {"maxslots Numeric - N - - -", false, 0, 0, 0, 0,
         "do_Resource: %P(3): Batch built-in resource <maxslots> cannot be defined. Ignoring line"},
        {"a/b Boolean - - - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): illegal character (one of ,.!-=+*/[]@:&|{}'`\"): in resource "
         "name:a/b, section resource, ignoring line"},
        {"2gpu Boolean - - - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): Resource name <2gpu> begun with a digit is illegal; ignored"},
        {"t Real - - - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): resource type <Real> for resource <t> is not valid; ignoring "
         "resource <t> in section resource"},
        {"t Numeric 0 Y - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): INTERVAL <0> for resource <t> should be a integer greater than 0; "
         "ignoring resource <t> in section resource"},
        {"t Numeric - maybe - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): INCREASING <maybe> for resource <t> is not valid"},
        {"t Numeric - - - - -", false, 0, 0, 0, 0,
         "do_Resources: %P(3): No INCREASING specified for a numeric resource <t>; ignoring "
         "resource <t> in section resource"},
        {"t Boolean - - Y - -", false, 0, 0, 0, 0,
         "doresources:%P(3): RELEASE cannot be defined for resource <t> which isn't a numeric "
         "resource; ignoring resource <t> in section resource"},
        {"t Numeric - Y x - -", false, 0, 0, 0, 0,
         "doresources:%P(3): RELEASE defined for resource <t> should be 'Y', 'y', 'N' or 'n' not "
         "<x>; ignoring resource <t> in section resource"},
        {"t String - - - N -", false, 0, 0, 0, 0,
         "doresources: %P(3): CONSUMABLE cannot be defined for resource <t>. CONSUMABLE must be "
         "a numeric resource; ignoring resource <t> in section Resource"},
        {"t Numeric - Y - maybe -", false, 0, 0, 0, 0,
         "doresources: %P(3): CONSUMABLE defined for resource <t> should be 'Y', 'y', 'N' or 'n' "
         "not <maybe>; ignoring resource <t> in section Resource"},
        {"t Numeric", false, 0, 0, 0, 0,
         "do_Resources: %P(3): values do not match keys for section resource, ignoring line"},
    };
    for (const ResCase &c : cases) {
        resetShared();
        SectionRun r = readBody(do_Resources, kResKeys + c.line + "\nEnd Resource\n");
        // Refusing the only line still leaves a successful section; 0 is kept for trouble with the
        // section itself.
        EXPECT_EQ(r.result, 1) << c.line;
        // Must be fatal, because row 36 exists only if the line was accepted.
        ASSERT_EQ(qwzInfoRec.nRes, c.accepted ? 37 : 36) << c.line;
        if (c.accepted) {
            const resourceEntry &row = qwzInfoRec.resTable[36];
            EXPECT_EQ(row.valueType, c.valueType) << c.line;
            EXPECT_EQ(row.orderType, c.orderType) << c.line;
            EXPECT_EQ(row.flags, c.flags) << c.line;
            EXPECT_EQ(row.interval, c.interval) << c.line;
        }
        // Only numeric rows with an interval count as load indices.
        bool index = c.accepted && c.valueType == 1 && c.interval > 0;
        // Eleven indices are built in. A numeric resource without an interval, such as lic, adds a
        // row but no index.
        EXPECT_EQ(qwzInfoRec.numIndx, index ? 12 : 11) << c.line;
        EXPECT_EQ(qwzInfoRec.numUsrIndx, index ? 1 : 0) << c.line;
        std::string expected = c.message;
        if (size_t at = expected.find("%P"); at != std::string::npos)
            expected.replace(at, 2, r.path);
        EXPECT_LOGGED(r, r.log, expected);
    }
}

// The columns come in another order than above and some are left out, which Boolean and String
// resources allow.
TEST_F(SharedSections, ResourceDescriptionsAndLaterLines) {
    std::string longText(300, 'd');
    SectionRun r = readBody(do_Resources,
                            "RESOURCENAME DESCRIPTION TYPE\n"
                            "a (first one) Boolean\n"
                            "a (again) Boolean\n"
                            "b " +
                                longText +
                                " String\n"
                                "End Resource\n");
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(qwzInfoRec.nRes, 38);
    EXPECT_STREQ(qwzInfoRec.resTable[36].description, "first one");
    // Of the 300 characters the first 255 are kept; a long description is cut, not refused.
    EXPECT_EQ(std::string(qwzInfoRec.resTable[37].description), longText.substr(0, 255));
    EXPECT_LOGGED(r, r.log, "(4): Resource name a reserved or previously defined");
}

// do_Index may redefine a built-in index, where do_Resources refuses the name. It changes mem in
// its existing row and refuses ncpus, which is built in but not dynamic; only netio becomes a new
// row.
TEST_F(SharedSections, NewIndexVerticalAndHorizontal) {
    SectionRun r = readBody(do_Index,
                            "NAME INTERVAL INCREASING DESCRIPTION\n"
                            "mem 30 y (Memory index)\n"
                            "ncpus 30 y (Not dynamic)\n"
                            "netio 20 n (Network IO)\n"
                            "bad.idx 20 n -\n"
                            "End newindex\n");
    EXPECT_EQ(r.result, 1);
    // Row 10 is the built-in mem, overwritten in place, so it adds neither to nRes nor to the
    // index counts.
    const resourceEntry &mem = qwzInfoRec.resTable[10];
    EXPECT_STREQ(mem.name, "mem");
    EXPECT_EQ(mem.interval, 30);
    EXPECT_EQ(mem.orderType, 0);
    EXPECT_EQ(mem.flags, 0x6);
    EXPECT_STREQ(mem.description, "Memory index");
    ASSERT_EQ(qwzInfoRec.nRes, 37);
    EXPECT_STREQ(qwzInfoRec.resTable[36].name, "netio");
    EXPECT_EQ(qwzInfoRec.resTable[36].orderType, 1);
    EXPECT_EQ(qwzInfoRec.resTable[36].valueType, 1);
    // The eleven built-in indices plus netio.
    EXPECT_EQ(qwzInfoRec.numIndx, 12);
    EXPECT_EQ(qwzInfoRec.numUsrIndx, 1);
    EXPECT_LOGGED(r, r.log,
                  msg(r, 3,
                      "Name mem reserved or previously defined; overriding previous index "
                      "definition",
                      "do_Index"));
    EXPECT_LOGGED(r, r.log, msg(r, 4, "Name ncpus is not a dynamic resource; ignored", "do_Index"));
    EXPECT_LOGGED(r, r.log, msg(r, 6, "illegal character (one of", "do_Index"));

    resetShared();
    // The horizontal form has one key per line and so describes a single index per section.
    SectionRun h = readBody(do_Index,
                            "NAME = gpu\nINTERVAL = 15\nINCREASING = Y\nDESCRIPTION = (GPU load)\n"
                            "End newindex\n");
    EXPECT_EQ(h.result, 1);
    ASSERT_EQ(qwzInfoRec.nRes, 37);
    EXPECT_STREQ(qwzInfoRec.resTable[36].name, "gpu");
    EXPECT_EQ(qwzInfoRec.resTable[36].interval, 15);
    EXPECT_STREQ(qwzInfoRec.resTable[36].description, "GPU load");

    resetShared();
    // All four keys are needed in the horizontal form too; with NAME alone the section fails and
    // the table keeps its 36 rows.
    SectionRun missing = readBody(do_Index, "NAME = gpu\nEnd newindex\n");
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(qwzInfoRec.nRes, 36);

    resetShared();
    // A name of 40 characters is one over the maximum that the message states.
    SectionRun tooLong = readBody(do_Index, "NAME INTERVAL INCREASING DESCRIPTION\n" +
                                                std::string(40, 'n') + " 10 y -\nEnd newindex\n");
    EXPECT_LOGGED(tooLong, tooLong.log, "is too long (maximum is 39 chars); ignoring index");
    EXPECT_EQ(qwzInfoRec.nRes, 36);
}

// Words match in any case but only as a whole, so "Bool" and "!!" give -1, as do an empty text and
// a null pointer.
TEST(ResourceTypeCode, Words) {
    struct Case {
        const char *text;
        int code;
    } cases[] = {{"Boolean", 0}, {"BOOLEAN", 0}, {"numeric", 1}, {"String", 2}, {"!", 4},
                 {"!!", -1},     {"", -1},       {"Bool", -1},   {nullptr, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(resourceTypeCode(c.text), c.code) << (c.text ? c.text : "null");
}

TEST(FreeMappedKeyValues, OnlyMappedColumns) {
    // The third field is the column a key was found in, with -1 for a key that is not mapped; a
    // null key ends the array. The values come from strdup because the function frees them.
    sectKey keys[] = {{"A", strdup("a"), 0}, {"B", strdup("b"), -1}, {nullptr, nullptr, -1}};
    freeMappedKeyValues(keys);
    EXPECT_EQ(keys[0].value, nullptr);
    EXPECT_STREQ(keys[1].value, "b");
    // The unmapped value was left alone, so it still belongs to the test.
    std::free(keys[1].value);
}

}  // namespace
