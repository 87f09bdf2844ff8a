// Tests of the job-group records.
#include "batchlib/events/group_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

struct grpTestStrings {
    char depCond[8] = "done(1)";
    char timeEvent[1] = "";
    char groupSpec[5] = "/g/a";
    char descSpec[8] = "my \"g\"";
    char sla[3] = "s1";
};

jgrpLog grpTestRecord(grpTestStrings &s) {
    jgrpLog g{};
    g.userId = 1001;
    g.submitTime = 0x100000005LL;  // beyond 32 bits: the line takes the low 32
    std::strcpy(g.userName, "ann");
    g.depCond = s.depCond;
    g.timeEvent = s.timeEvent;
    g.groupSpec = s.groupSpec;
    g.descSpec = s.descSpec;
    g.delOptions = 4;
    g.delOptions2 = 8;
    g.fromTarnwell = 1;
    g.sla = s.sla;
    g.maxJLimit = 50;
    g.jgrpFlag = 2;
    g.new_owner_id = 1002;
    std::strcpy(g.new_owner_name, "bob");
    return g;
}

}  // namespace

TEST(GroupRecords, GoldenLinesReadBack) {
    grpTestStrings s;
    logRec add{};
    add.type = 39;
    add.eventTime = 9;
    add.body.jgrp = grpTestRecord(s);
    const std::string addLine = familyLineOf(add);
    EXPECT_EQ(
        addLine,
        "\"GRP_ADD\" \"10.108\" 9 1001 5 4 \"/g/a\" \"my \"\"g\"\"\" \"ann\" \"done(1)\" \"\" 1 "
        "8 \"s1\" 50 2\n");
    logRec mod = add;
    mod.type = 40;
    const std::string modLine = familyLineOf(mod);
    EXPECT_EQ(
        modLine,
        "\"GRP_MOD\" \"10.108\" 9 1001 5 4 \"/g/a\" \"my \"\"g\"\"\" \"ann\" \"done(1)\" \"\" 1 "
        "8 \"s1\" 50 2 1002 \"bob\"\n");
    char spec[] = "/g/b";
    logRec ctrl{};
    ctrl.type = 41;
    ctrl.eventTime = 9;
    ctrl.body.jgrpCtrl.userId = 5;
    std::strcpy(ctrl.body.jgrpCtrl.userName, "ann");
    ctrl.body.jgrpCtrl.groupSpec = spec;
    ctrl.body.jgrpCtrl.options = 6;
    ctrl.body.jgrpCtrl.ctrlOp = 7;
    const std::string ctrlLine = familyLineOf(ctrl);
    EXPECT_EQ(ctrlLine, "\"GRP_CTRL\" \"10.108\" 9 5 6 7 \"/g/b\" \"ann\"\n");
    logRec status{};
    status.type = 45;
    status.eventTime = 9;
    status.body.jgrpStatus = {spec, 2, 1};
    const std::string statusLine = familyLineOf(status);
    EXPECT_EQ(statusLine, "\"GRP_STATUS\" \"10.108\" 9 \"/g/b\" 2 1\n");

    for (const std::string &line : {addLine, modLine}) {
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jgrpLog &g = r.rec.body.jgrp;
        EXPECT_EQ(g.userId, 1001);
        EXPECT_EQ(g.submitTime, 5);
        EXPECT_EQ(g.delOptions, 4);
        EXPECT_STREQ(g.groupSpec, "/g/a");
        EXPECT_STREQ(g.descSpec, "my \"g\"");
        EXPECT_STREQ(g.userName, "ann");
        EXPECT_STREQ(g.depCond, "done(1)");
        EXPECT_STREQ(g.timeEvent, "");
        EXPECT_EQ(g.fromTarnwell, 1);
        EXPECT_EQ(g.delOptions2, 8);
        EXPECT_STREQ(g.sla, "s1");
        EXPECT_EQ(g.maxJLimit, 50);
        EXPECT_EQ(g.jgrpFlag, 2);
        // GRP_ADD does not read the new owner.
        EXPECT_EQ(g.new_owner_id, r.rec.type == 40 ? 1002 : 0);
        EXPECT_STREQ(g.new_owner_name, r.rec.type == 40 ? "bob" : "");
    }
    familyReadLine c(ctrlLine);
    ASSERT_EQ(c.rc, 0) << c.msg;
    EXPECT_EQ(c.rec.body.jgrpCtrl.userId, 5);
    EXPECT_EQ(c.rec.body.jgrpCtrl.options, 6);
    EXPECT_EQ(c.rec.body.jgrpCtrl.ctrlOp, 7);
    EXPECT_STREQ(c.rec.body.jgrpCtrl.groupSpec, "/g/b");
    EXPECT_STREQ(c.rec.body.jgrpCtrl.userName, "ann");
    familyReadLine st(statusLine);
    ASSERT_EQ(st.rc, 0) << st.msg;
    EXPECT_STREQ(st.rec.body.jgrpStatus.groupSpec, "/g/b");
    EXPECT_EQ(st.rec.body.jgrpStatus.status, 2);
    EXPECT_EQ(st.rec.body.jgrpStatus.oldStatus, 1);

    for (const std::string &line : {addLine, modLine, ctrlLine, statusLine})
        familyReadEveryCut(line);
}

TEST(GroupRecords, AddVersionGates) {
    const std::string body = " 1 -2 0 \"g\" \"d\" \"u\" \"c\" \"t\" 3 4 \"s\" 5 6";
    struct {
        const char *version;
        int fromTarnwell, delOptions2;
        const char *sla;
        int maxJLimit, jgrpFlag;
    } cases[] = {
        {"3.1", 0, 0, "", 2147483647, 1},   {"4", 3, 4, "", 2147483647, 1},
        {"6.9", 3, 4, "", 2147483647, 1},   {"7", 3, 4, "s", 2147483647, 1},
        {"7.01", 3, 4, "s", 2147483647, 1}, {"7.02", 3, 4, "s", 5, 1},
        {"10.108", 3, 4, "s", 5, 6},
    };
    for (const auto &c : cases) {
        familyReadLine r(std::string("\"GRP_ADD\" \"") + c.version + "\" 9" + body);
        ASSERT_EQ(r.rc, 0) << c.version << r.msg;
        const jgrpLog &g = r.rec.body.jgrp;
        EXPECT_EQ(g.submitTime, -2);
        EXPECT_EQ(g.fromTarnwell, c.fromTarnwell) << c.version;
        EXPECT_EQ(g.delOptions2, c.delOptions2) << c.version;
        ASSERT_NE(g.sla, nullptr) << c.version;  // the default is an allocated ""
        EXPECT_STREQ(g.sla, c.sla) << c.version;
        EXPECT_EQ(g.maxJLimit, c.maxJLimit) << c.version;
        EXPECT_EQ(g.jgrpFlag, c.jgrpFlag) << c.version;
    }
}

TEST(GroupRecords, ModReadsTheNewOwnerOnlyWhenAnnounced) {
    struct {
        const char *version;
        int delOptions;
        int ownerId;
        const char *ownerName;
    } cases[] = {
        {"10.108", 4, 77, "own"},
        {"10.108", 0, 0, ""},
        {"10.1", 4, 77, "own"},
        {"10", 4, 0, ""},
    };
    for (const auto &c : cases) {
        const std::string line = std::string("\"GRP_MOD\" \"") + c.version + "\" 9 1 2 " +
                                 std::to_string(c.delOptions) +
                                 " \"g\" \"d\" \"u\" \"c\" \"t\" 3 4 \"s\" 5 6 77 \"own\"";
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << line << r.msg;
        EXPECT_EQ(r.rec.body.jgrp.new_owner_id, c.ownerId) << line;
        EXPECT_STREQ(r.rec.body.jgrp.new_owner_name, c.ownerName) << line;
    }
    familyReadLine empty(
        "\"GRP_MOD\" \"10.108\" 9 1 2 4 \"g\" \"d\" \"u\" \"c\" \"t\" 3 4 \"s\" 5 6 77 \"\"");
    EXPECT_EQ(empty.rc, 0) << empty.msg;
}

TEST(GroupRecords, FailuresNameTheirField) {
    const std::string u60(60, 'u');
    struct {
        std::string line;
        const char *diag;
    } cases[] = {
        {"\"GRP_ADD\" \"10.108\" 9 1 2", ": First 3 fields: userId submitTime delOptions"},
        {"\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"\" \"c\" \"t\" 3 4 \"s\" 5 6", ": userName"},
        {"\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"" + u60 + "\" \"c\" \"t\" 3 4 \"s\" 5 6",
         ": userName"},
        {"\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"u\" \"c\"", ": timeEvent"},
        {"\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"u\" \"c\" \"t\" x", ": fromTarnwell"},
        {"\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"u\" \"c\" \"t\" 3 x", ": delOptions2"},
        {"\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"u\" \"c\" \"t\" 3 4", ": sla"},
        {"\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"u\" \"c\" \"t\" 3 4 \"s\" x", ": maxJLimit"},
        {"\"GRP_MOD\" \"10.108\" 9 1 2 4 \"g\" \"d\" \"u\" \"c\" \"t\" 3 4 \"s\" 5 6 7 \"" + u60 +
             "\"",
         ": new_owner_name"},
        {"\"GRP_CTRL\" \"10.108\" 9 1 2", ": First 3 fields: userId options ctrlOp"},
        {"\"GRP_CTRL\" \"10.108\" 9 1 2 3 \"g\" \"\"", ": userName"},
        {"\"GRP_CTRL\" \"10.108\" 9 1 2 3", ": groupSpec"},
        {"\"GRP_STATUS\" \"10.108\" 9", ": groupSpec"},
        {"\"GRP_STATUS\" \"10.108\" 9 \"g\" 1", ": status oldStatus"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
    }
    // A bad jgrpFlag adds no text of its own.
    familyReadLine flag(
        "\"GRP_ADD\" \"10.108\" 9 1 2 0 \"g\" \"d\" \"u\" \"c\" \"t\" 3 4 \"s\" 5 x");
    EXPECT_EQ(flag.err, ZJQE_EVENT_FORMAT);
    EXPECT_EQ(flag.msg, "GRP_ADD 9");
}

TEST(GroupRecords, MissingStringFailsTheWrite) {
    grpTestStrings s;
    logRec rec{};
    rec.type = 39;
    rec.body.jgrp = grpTestRecord(s);
    rec.body.jgrp.sla = nullptr;
    int err = 0;
    EXPECT_EQ(familyLineOf(rec, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);
    logRec st{};
    st.type = 45;
    EXPECT_EQ(familyLineOf(st, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);
}
