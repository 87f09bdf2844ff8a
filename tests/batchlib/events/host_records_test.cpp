// Tests of the host power, provisioning-host and attribute records.
#include "batchlib/events/host_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batchlib/events/event_write.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

// A start body of the newest layout, as the start family's fixture holds it.
const std::string kStartBody =
    " 101 4 200 201 1.0 2 \"hA\" \"hB\" \"pre\" \"post\" 7 \"ug\" 3 \"info\" 60 8 \"rr\" \"sc\" 11 "
    "\"dc\" 12 1 \"n1\" 4 \"{s;1;[16.67;hA(0;/0/0/0:c:s:0;)(0;/0/1/0:c:s:0;)]}\" 9 5 0 1 2 3 4 "
    "5 6 1 \"st\" 1 \"k\" \"v\" 1 \"eg\"";

}  // namespace

// The number before the hosts in a line counts quoted entries, while numHosts counts hosts after
// expansion. Two entries "3*h" and "g" therefore read as 3 + 1 = 4 hosts, and the two numbers may
// differ for the same record.
TEST(HostRecords, PowerStatusExpandsJoinedHosts) {
    char trig[] = "admin", msg[] = "on \"now\"", h[] = "h", g[] = "g";
    char *hosts[] = {h, h, h, g};
    logRec rec{};
    rec.type = 77;
    rec.eventTime = 5;
    // The initializer follows the struct, not the line: msg stands last here but is written before
    // the operation code and the host count, which are the "4 4" of the expected text, in that
    // order.
    rec.body.hostPowerStatus = {1, 2, 3, trig, 4, 4, hosts, msg};
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line,
              "\"HOST_POWER_STATUS\" \"10.108\" 5 1 2 3 \"admin\" \"on \"\"now\"\"\" 4 4 \"h\" "
              "\"h\" \"h\" \"g\"\n");
    familyReadLine r("\"HOST_POWER_STATUS\" \"10.108\" 5 1 2 3 \"admin\" \"m\" 4 2 \"3*h\" \"g\"");
    ASSERT_EQ(r.rc, 0) << r.msg;
    ASSERT_EQ(r.rec.body.hostPowerStatus.numHosts, 4);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(r.rec.body.hostPowerStatus.hosts[i], "h");
    EXPECT_STREQ(r.rec.body.hostPowerStatus.hosts[3], "g");
    EXPECT_EQ(r.rec.body.hostPowerStatus.opCode, 4);
    familyReadLine back(line);
    ASSERT_EQ(back.rc, 0) << back.msg;
    EXPECT_EQ(familyLineOf(back.rec), line);
    // Three entries are announced but the line ends after "a". The error names the first missing
    // index, and numHosts drops to the 1 host read, so it never claims hosts that were not filled
    // in.
    familyReadLine bad("\"HOST_POWER_STATUS\" \"10.108\" 5 1 2 3 \"admin\" \"m\" 4 3 \"a\"");
    EXPECT_EQ(bad.err, ZJQE_EVENT_FORMAT);
    EXPECT_NE(bad.msg.find(": hosts[1]"), std::string::npos) << bad.msg;
    EXPECT_EQ(bad.rec.body.hostPowerStatus.numHosts, 1);
    familyReadEveryCut(line);

    // With short host lists on, the power record joins its hosts; the
    // provisioning record always writes them in full.
    const int savedOptions = eventLogOptions;
    // The option is global state. Both lines are built while it is on, and the old value is put
    // back before the comparisons, so later tests write with the options they expect.
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    // The three h entries are not adjacent, yet they come out as "3*h" ahead of "g". Joining
    // gathers equal names over the whole list and does not keep the order h g h h.
    char *spread[] = {h, g, h, h};
    rec.body.hostPowerStatus.hosts = spread;
    const std::string joined = familyLineOf(rec);
    logRec prov{};
    prov.type = 78;
    prov.eventTime = 5;
    std::int32_t statuses[] = {1, 2, 3, 4};
    // One count covers hosts and statuses alike, so writing the names in full keeps h g h h in
    // step with 1 2 3 4. The closing 0 of the line says that no start record follows.
    prov.body.jobProvHost = {9, 0, 0, 0, 4, spread, statuses, {}};
    const std::string full = familyLineOf(prov);
    setEventWriteOptions(savedOptions);
    EXPECT_EQ(joined,
              "\"HOST_POWER_STATUS\" \"10.108\" 5 1 2 3 \"admin\" \"on \"\"now\"\"\" 4 2 \"3*h\" "
              "\"g\"\n");
    EXPECT_EQ(full, "\"JOB_PROV_HOST\" \"10.108\" 5 9 0 0 4 \"h\" \"g\" \"h\" \"h\" 1 2 3 4 0\n");
}

TEST(HostRecords, ProvHostWithAndWithoutItsStartRecord) {
    logRec none{};
    none.type = 78;
    none.eventTime = 5;
    none.body.jobProvHost.jobId = 42;
    none.body.jobProvHost.status = 3;
    const std::string noneLine = familyLineOf(none);
    EXPECT_EQ(noneLine, "\"JOB_PROV_HOST\" \"10.108\" 5 42 0 3 0 0\n");
    familyReadLine n(noneLine);
    ASSERT_EQ(n.rc, 0) << n.msg;
    // A host count of 0 leaves both array pointers null, so numHost has to be checked before
    // either is indexed.
    EXPECT_EQ(n.rec.body.jobProvHost.hosts, nullptr);
    EXPECT_EQ(n.rec.body.jobProvHost.hostStatusList, nullptr);
    EXPECT_EQ(n.rec.body.jobProvHost.hasJobStartLog, 0);

    // Two hosts come first, then their statuses 7 and 8, then the flag 1. kStartBody begins with a
    // blank, which keeps the flag apart from the start record's first number, 101.
    const std::string withStart =
        "\"JOB_PROV_HOST\" \"10.108\" 5 42 1 3 2 \"p1\" \"p2\" 7 8 1" + kStartBody;
    familyReadLine w(withStart);
    ASSERT_EQ(w.rc, 0) << w.msg;
    const jobProvHostLog &p = w.rec.body.jobProvHost;
    ASSERT_EQ(p.numHost, 2);
    EXPECT_STREQ(p.hosts[1], "p2");
    EXPECT_EQ(p.hostStatusList[1], 8);
    // The start record equals that of a JOB_START line of the same fields.
    familyReadLine start("\"JOB_START\" \"10.108\" 5" + kStartBody);
    ASSERT_EQ(start.rc, 0) << start.msg;
    // The start record is taken over by plain assignment, so the strings and arrays it points to
    // are still those of w.rec. w has to outlive asStart, and asStart must not be released on its
    // own.
    logRec asStart{};
    asStart.type = 2;
    asStart.eventTime = 5;
    asStart.body.jobStart = p.jobStartLog;
    EXPECT_EQ(familyLineOf(asStart), familyLineOf(start.rec));
    // Written back, the line is the same.
    EXPECT_EQ(familyLineOf(w.rec), withStart + "\n");

    // The four leading numbers are reported as one group, so a missing numHost names all four. A
    // missing host is named by its index, a short status list only as a whole. After a host count
    // of 0 the flag is the next field and is the one reported.
    struct {
        const char *line;
        const char *diag;
    } cases[] = {
        {"\"JOB_PROV_HOST\" \"10.108\" 5 42 1 3", ": jodId idx status numHost"},
        {"\"JOB_PROV_HOST\" \"10.108\" 5 42 1 3 2 \"p1\"", ": hosts[1]"},
        {"\"JOB_PROV_HOST\" \"10.108\" 5 42 1 3 2 \"p1\" \"p2\" 7", ": hostStatusList"},
        {"\"JOB_PROV_HOST\" \"10.108\" 5 42 1 3 0", ": hasJobStartLog"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
    }
    for (const std::string &line : {noneLine, withStart}) familyReadEveryCut(line);
}

TEST(HostRecords, AttributeChangesOfBothTypes) {
    char user[] = "ann", desc[] = "d \"x\"", a1[] = "gpu", h1[] = "h1", h2[] = "h2";
    char *attrs[] = {a1};
    char *hosts[] = {h1, h2};
    logRec rec{};
    rec.type = 86;
    rec.eventTime = 1234;
    // The createTime of 99 is not written, as the line has no field for it. Reading a create line
    // fills the member from the event time, 1234, and reading a delete line leaves it 0.
    rec.body.attrChange = {user, 1, attrs, 2, hosts, 99, desc};
    const std::string createLine = familyLineOf(rec);
    EXPECT_EQ(
        createLine,
        "\"ATTR_CREATE\" \"10.108\" 1234 \"ann\" 1 \"gpu\" 2 \"h1\" \"h2\" \"d \"\"x\"\"\"\n");
    rec.type = 87;
    const std::string deleteLine = familyLineOf(rec);
    familyReadLine c(createLine);
    ASSERT_EQ(c.rc, 0) << c.msg;
    EXPECT_EQ(c.rec.body.attrChange.createTime, 1234);
    EXPECT_STREQ(c.rec.body.attrChange.attrs[0], "gpu");
    ASSERT_EQ(c.rec.body.attrChange.hostNum, 2);
    EXPECT_STREQ(c.rec.body.attrChange.hosts[1], "h2");
    EXPECT_STREQ(c.rec.body.attrChange.desc, desc);
    familyReadLine d(deleteLine);
    ASSERT_EQ(d.rc, 0) << d.msg;
    EXPECT_EQ(d.rec.body.attrChange.createTime, 0);
    EXPECT_STREQ(d.rec.body.attrChange.user, "ann");

    // With both counts 0 no names stand in the line and both pointers stay null. The description
    // is still a required field, even when empty.
    familyReadLine empty("\"ATTR_DELETE\" \"10.108\" 5 \"u\" 0 0 \"\"");
    ASSERT_EQ(empty.rc, 0) << empty.msg;
    EXPECT_EQ(empty.rec.body.attrChange.attrs, nullptr);
    EXPECT_EQ(empty.rec.body.attrChange.hosts, nullptr);

    // A line that ends in the host list names the first missing host.
    familyReadLine cut("\"ATTR_CREATE\" \"10.108\" 5 \"u\" 1 \"a\" 3 \"h1\" \"h2\"");
    EXPECT_EQ(cut.err, ZJQE_EVENT_FORMAT);
    EXPECT_NE(cut.msg.find(": hosts[2]"), std::string::npos) << cut.msg;
    EXPECT_EQ(cut.rec.body.attrChange.hostNum, 2);
    // Offsets count characters from the start of the line. The line ending after "a" is 34
    // characters long, so its missing second attribute is reported at 34; with the unclosed "b
    // added, the report moves to 35, where that quote opens. The message holds the literal text
    // attrs[i], not an index.
    struct {
        const char *line;
        const char *diag;
    } cases[] = {
        {"\"ATTR_CREATE\" \"10.108\" 5", ": user"},
        {"\"ATTR_CREATE\" \"10.108\" 5 \"u\" x", ": attrNum"},
        {"\"ATTR_CREATE\" \"10.108\" 5 \"u\" 2 \"a\"", "5 offset[34:1]: attrs[i]"},  // ended
        {"\"ATTR_CREATE\" \"10.108\" 5 \"u\" 2 \"a\" \"b", "5 offset[35:1]: attrs[i]"},
        {"\"ATTR_CREATE\" \"10.108\" 5 \"u\" 0 x", ": hostNum"},
        {"\"ATTR_CREATE\" \"10.108\" 5 \"u\" 0 0", ": desc"},
    };
    for (const auto &k : cases) {
        familyReadLine r(k.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << k.line;
        EXPECT_NE(r.msg.find(k.diag), std::string::npos) << k.line << " -> " << r.msg;
    }
    for (const std::string &line : {createLine, deleteLine}) familyReadEveryCut(line);
}

// Entries are not visited one after another: the position after an entry is its host count plus 1,
// whatever its own position, and the walk ends when that reaches uNum. The line holds no entry
// numbers, so writer and reader must apply the same rule or entries land in the wrong places.
TEST(HostRecords, AttrInfoEntryStepping) {
    char name[] = "gpu", c0[] = "ann", c1[] = "bob", d[] = "", h1[] = "h1", h2[] = "h2";
    char *hosts[] = {h1, h2};
    attrUserHostInfo ents[2] = {{c0, d, 2, hosts}, {c1, d, 1, hosts}};
    logRec rec{};
    rec.type = 88;
    rec.eventTime = 5;
    rec.body.attrInfo = {name, 60, 2, ents};
    // After entry 0 with two hosts the next position is 3: entry 1 is passed over.
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line, "\"ATTR_INFO\" \"10.108\" 5 \"gpu\" 60 2 \"ann\" \"\" 2 \"h1\" \"h2\"\n");
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const attrInfoLog &a = r.rec.body.attrInfo;
    EXPECT_EQ(a.ttl, 60);
    ASSERT_EQ(a.uNum, 2);
    EXPECT_STREQ(a.uHostInfos[0].creator, "ann");
    EXPECT_EQ(a.uHostInfos[0].hostNum, 2);
    // uNum is the size of the array, not the number of entries in the line. The entry passed over
    // stays zeroed, so code going through the array must expect a null creator.
    EXPECT_EQ(a.uHostInfos[1].creator, nullptr);
    EXPECT_EQ(a.uHostInfos[1].hostNum, 0);

    // One entry without hosts is written and read whole.
    attrUserHostInfo one[1] = {{c0, d, 0, nullptr}};
    rec.body.attrInfo = {name, 1, 1, one};
    const std::string oneLine = familyLineOf(rec);
    EXPECT_EQ(oneLine, "\"ATTR_INFO\" \"10.108\" 5 \"gpu\" 1 1 \"ann\" \"\" 0\n");
    familyReadLine o(oneLine);
    ASSERT_EQ(o.rc, 0) << o.msg;
    EXPECT_STREQ(o.rec.body.attrInfo.uHostInfos[0].creator, "ann");

    // Entry 1 without hosts leads back to itself: writer and reader stop there.
    attrUserHostInfo loop[3] = {{c0, d, 0, nullptr}, {c1, d, 0, nullptr}, {c1, d, 0, nullptr}};
    rec.body.attrInfo = {name, 1, 3, loop};
    const std::string loopLine = familyLineOf(rec);
    // The walk goes from entry 0 to 0 + 1 = 1 and from entry 1 to 1 again. Entry 2 is never
    // reached and reads back with a null creator.
    EXPECT_EQ(loopLine, "\"ATTR_INFO\" \"10.108\" 5 \"gpu\" 1 3 \"ann\" \"\" 0 \"bob\" \"\" 0\n");
    familyReadLine l(loopLine);
    ASSERT_EQ(l.rc, 0) << l.msg;
    EXPECT_STREQ(l.rec.body.attrInfo.uHostInfos[1].creator, "bob");
    EXPECT_EQ(l.rec.body.attrInfo.uHostInfos[2].creator, nullptr);

    // The count of 2000000000 is refused at the count itself, with the same message as a missing
    // uNum, although a complete entry follows it.
    struct {
        const char *line;
        const char *diag;
    } cases[] = {
        {"\"ATTR_INFO\" \"10.108\" 5", ": attrName"},
        {"\"ATTR_INFO\" \"10.108\" 5 \"a\" 1", ": ttl uNum"},
        {"\"ATTR_INFO\" \"10.108\" 5 \"a\" 1 1", ": creator"},
        {"\"ATTR_INFO\" \"10.108\" 5 \"a\" 1 1 \"c\"", ": desc"},
        {"\"ATTR_INFO\" \"10.108\" 5 \"a\" 1 1 \"c\" \"d\"", ": hostNum"},
        {"\"ATTR_INFO\" \"10.108\" 5 \"a\" 1 1 \"c\" \"d\" 2 \"h\"", ": hosts[1]"},
        {"\"ATTR_INFO\" \"10.108\" 5 \"a\" 1 2000000000 \"c\" \"d\" 0", ": ttl uNum"},
    };
    for (const auto &k : cases) {
        familyReadLine e(k.line);
        EXPECT_EQ(e.err, ZJQE_EVENT_FORMAT) << k.line;
        EXPECT_NE(e.msg.find(k.diag), std::string::npos) << k.line << " -> " << e.msg;
    }
    // After entry 0 with one host comes entry 2; entry 2 has none, so entry 1
    // follows; its five hosts end the list.  Read back in the same order.
    char c2[] = "cid";
    char *five[] = {h1, h1, h1, h1, h1};
    attrUserHostInfo back[3] = {{c0, d, 1, hosts}, {c1, d, 5, five}, {c2, d, 0, nullptr}};
    rec.body.attrInfo = {name, 7, 3, back};
    const std::string backLine = familyLineOf(rec);
    EXPECT_EQ(backLine,
              "\"ATTR_INFO\" \"10.108\" 5 \"gpu\" 7 3 \"ann\" \"\" 1 \"h1\" \"cid\" \"\" 0 \"bob\" "
              "\"\" 5 \"h1\" \"h1\" \"h1\" \"h1\" \"h1\"\n");
    familyReadLine b(backLine);
    ASSERT_EQ(b.rc, 0) << b.msg;
    // The line order is ann, cid, bob. The reader works out the positions 0, 1 + 1 = 2 and 0 + 1 =
    // 1 from the host counts, so bob is stored at 1 and cid at 2.
    EXPECT_STREQ(b.rec.body.attrInfo.uHostInfos[1].creator, "bob");
    EXPECT_EQ(b.rec.body.attrInfo.uHostInfos[1].hostNum, 5);
    EXPECT_STREQ(b.rec.body.attrInfo.uHostInfos[2].creator, "cid");

    for (const std::string &x : {line, oneLine, loopLine, backLine}) familyReadEveryCut(x);
}
