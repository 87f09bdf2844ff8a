// The UserGroup, HostGroup and ComputeUnit sections read through the users
// and hosts file readers: the name checks, members (written out and from the
// group-membership program), administrators, the 4096-group limit, compute
// units, and the group-limits records.
#include "batchlib/conf/group_sections.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/runtime/settings.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/reader_results.h"
#include "tests/fakes/regex_hooks.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

// Splits on whitespace into a multiset, so a comparison ignores the order of the words but still
// counts repeats: "alice bob alice" would not equal "alice bob". A null list comes out empty, the
// same as "", so tests that must tell the two apart compare the raw pointer or use EXPECT_STREQ.
std::multiset<std::string> groupWordsOf(const char *text) {
    std::multiset<std::string> out;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// Users alice, bob and carol; cluster hosts h1..h3 (servers, known to the
// resolver).  Reads users and hosts files and finds their groups.
class GroupSections : public ReaderResultsTest {
  protected:
    // The base fixture is set up first and torn down last, as the rest builds on it. The resolver
    // and the cluster get the same three names, so a host found in one is known to the other.
    void SetUp() override {
        ReaderResultsTest::SetUp();
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        fake::install();
        hostCacheSettings s = fake::settings("/nonexistent-group-sections", true);
        ns_configure_(&s);
        cluster_.addModel("M", 12.5f);
        for (const char *name : {"h1", "h2", "h3"}) {
            // The address ends in the second character of the name, so h2 becomes 10.0.3.2. This
            // holds for names of one letter and one digit.
            fake::forward()[name] = {name, {std::string("10.0.3.") + name[1]}};
            cluster_.addHost({name, "M", {}});
        }
        // Compute unit types live outside the fixture, so they are cleared before and after each
        // test. Types left by an earlier parseCU_types would break the case that expects a
        // ComputeUnit section to be refused because no types are defined.
        clearCU_tables();
    }
    void TearDown() override {
        clearCU_tables();
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        ReaderResultsTest::TearDown();
    }

    // Writes the text as a users file, runs the reader on it and returns the reader's result. The
    // path is copied to file_ because the ConfText ends with this call while seen() still needs
    // the name. zjqerrno starts at -1, so a later check for 0 proves that the reader set it and
    // did not merely leave it alone.
    usersFileConf *readUsers(const std::string &text, int options = 0) {
        ConfText file(text, "zjq.users");
        file_ = file.path();
        zjqerrno = -1;
        return zjq_readuser_ex(file.conf(), options, cluster_.cluster(), nullptr);
    }
    // The hosts counterpart of readUsers, with the same handling of file_ and zjqerrno. Both store
    // into the one file_, so after reading two files "@F" means the second.
    hostsFileConf *readHosts(const std::string &text, int options = 0) {
        ConfText file(text, "zjq.hosts");
        file_ = file.path();
        zjqerrno = -1;
        return zjq_readhost(file.conf(), cluster_.info(), options, cluster_.cluster());
    }
    // Looks in the reader's global result and not in a pointer kept by the test, so it answers for
    // the latest read. Fetch the record again after another readUsers, as UserGroupValues does for
    // g1. The name must match exactly, including a trailing slash as in "ab/".
    static const groupInfoRec *userGroup(const char *name) {
        for (int i = 0; readerUsersConf != nullptr && i < readerUsersConf->numUgroups; i++)
            if (std::strcmp(readerUsersConf->ugroups[i].groupName, name) == 0)
                return &readerUsersConf->ugroups[i];
        return nullptr;
    }
    // Serves the tests that go through readHosts. Those that call do_Groups directly use
    // findHostGrp, since they fill the host table without running the reader.
    static const groupInfoRec *hostGroup(const char *name) {
        for (int i = 0; readerHostsConf != nullptr && i < readerHostsConf->numHgroups; i++)
            if (std::strcmp(readerHostsConf->hgroups[i].groupName, name) == 0)
                return &readerHostsConf->hgroups[i];
        return nullptr;
    }

    // True when a line was logged holding text, with "@F" standing for the
    // path of the file read last.
    bool seen(std::string text) const {
        // Each search starts again from the beginning, so file_ must not itself contain "@F" or
        // the loop would never end. The text is taken by value because it is rewritten here.
        for (std::size_t at; (at = text.find("@F")) != std::string::npos;)
            text.replace(at, 2, file_);
        return LogCapture::saw(text);
    }

    std::string file_;
    FakeAccounts accounts_{"user alice 1001\nuser bob 1002\nuser carol 1003\n"};
    FakeCluster cluster_;
};

std::string userGroupSection(const std::string &head, const std::string &rows) {
    return "Begin UserGroup\n" + head + "\n" + rows + "End UserGroup\n";
}

// Six keys, so a row needs six values, with "-" for a column left empty. The row "g1 (alice) - -"
// has four and is refused for that reason.
const char *const userHead = "GROUP_NAME GROUP_MEMBER USER_SHARES FS_POLICY CONDENSE PRIORITY";

// Each case reads a file of its own. The message is matched as a part of a logged line, so several
// cases give just the words that differ; an empty one means that no message is looked for, not
// that the log must be empty.
TEST_F(GroupSections, UserGroupRowsAreCheckedAndKept) {
    const struct {
        const char *rows;
        // With 1 the alice row is refused for clashing with a login name; with 0 the same row is
        // kept as a group. The cases for a repeated group name and an unknown member also pass 1.
        int options;
        const char *group;  // the group to look at; null: none is kept
        const char *message;
        int error;
    } cases[] = {
        {"g1 (alice bob) - - - -\n", 0, "g1", "", 0},
        {"all (alice) - - - -\n", 0, nullptr,
         "do_Groups: File @F at line 3: Group name <all> conflicts with reserved word "
         "<all/default/others/allremote>; ignoring line",
         98},
        {"default (alice) - - - -\n", 0, nullptr, "Group name <default> conflicts", 98},
        {"others (alice) - - - -\n", 0, nullptr, "Group name <others> conflicts", 98},
        {"allremote (alice) - - - -\n", 0, nullptr, "Group name <allremote> conflicts", 98},
        {"- (alice) - - - -\n", 0, nullptr,
         "do_Groups: File @F at line 3: Group name is mandatory; ignoring line", 98},
        {"g1 (alice) - -\n", 0, nullptr,
         "do_Groups: File @F at line 3: Values do not match keys in usergroup section; ignoring "
         "line",
         98},
        {"a/b (alice) - - - -\n", 0, nullptr,
         "do_Groups: File @F at line 3: User group name <a/b> cannot contain '/' except at the "
         "end of the name. Ignoring line.",
         98},
        {"/ (alice) - - - -\n", 0, nullptr, "User group name </> cannot contain '/'", 98},
        {"ab/ (alice) - - - -\n", 0, "ab/", "", 0},
        {"alice (bob) - - - -\n", 1, nullptr,
         "do_Groups: File @F at line 3: Group name <alice> conflicts with user login name; "
         "ignoring line",
         98},
        {"alice (bob) - - - -\n", 0, "alice", "", 0},
        {"g1 (alice) - - - -\ng1 (bob) - - - -\n", 1, "g1",
         "do_Groups: File @F at line 4: Group name <g1> cannot be specified more than once; "
         "ignoring line.",
         98},
        // A group may only name groups above it.
        {"g1 (alice g2) - - - -\ng2 (bob) - - - -\n", 0, nullptr,
         "do_Groups: File @F at line 4: You specified a user group with the same name as a group "
         "member that may be an unknown user account or windows user account. This user group "
         "will be ignored until you changed the name of user group <g2> to resolve this problem. ",
         98},
        {"g1 (alice) - - - 7\n", 0, "g1", "", 0},
        {"g1 (alice) - - y -\n", 0, "g1", "", 0},
        {"g1 (alice) - - Nope -\n", 0, "g1", "", 0},
        {"g1 (alice) - - x -\n", 0, nullptr,
         "do_Groups: File @F at line 3: Invalid value <x> for key CONDENSE; ignored.", 98},
        {"g1 (alice) - - - -1\n", 0, "g1",
         "do_Groups: File @F at line 3: The value (<-1>) for key PRIORITY must be an integer "
         "between 0 and 2147483646. Ignoring key...",
         98},
        {"g1 (alice) - - - 2147483647\n", 0, "g1", "must be an integer between 0 and", 98},
        {"g1 (alice) - (fs1 fs2) - -\n", 0, "g1",
         "do_Groups: File @F at line 3: FS_POLICY is ignored because USER_SHARES is not "
         "configured.",
         98},
        {"g1 (stranger) - - - -\n", 1, "g1",
         "addMember: File @F at line 3: Unknown user <stranger> in group <g1>; Maybe a windows "
         "user or of another domain.",
         98},
        {"g1 () - - - -\n", 0, nullptr,
         "do_Groups: File @F at line 3: No valid member in group <g1>; ignoring line", 98},
    };
    // The name indexes change no answer.
    for (const bool indexes : {false, true})
        for (const auto &c : cases) {
            // The whole table runs twice, and the trace tells which pass failed, since the row
            // printed with a failure is the same in both.
            SCOPED_TRACE(indexes ? "indexes on" : "indexes off");
            if (indexes)
                enableNameIndexes(0);
            else
                disableNameIndexes();
            LogCapture log;
            usersFileConf *users = readUsers(userGroupSection(userHead, c.rows), c.options);
            ASSERT_NE(users, nullptr) << c.rows;
            EXPECT_EQ(zjqerrno, c.error) << c.rows;
            if (*c.message != '\0') {
                EXPECT_TRUE(seen(c.message)) << c.rows;
            }
            if (c.group != nullptr) {
                EXPECT_NE(userGroup(c.group), nullptr) << c.rows;
            } else {
                // "\ng" can match only from the second row on, as the first has no newline before
                // it. It finds the case where g2 is refused but g1 above it stays, giving 1; the
                // other cases here have a single row and expect 0. A new case with a second row
                // that starts with another letter would be expected to keep nothing.
                EXPECT_EQ(users->numUgroups, std::strstr(c.rows, "\ng") != nullptr ? 1 : 0)
                    << c.rows;
            }
        }
}

// One file covers repeated words, both CONDENSE values and the top of the PRIORITY range. In g1
// the second alice and the second fs2 are dropped, leaving two members and two policies; g3 takes
// 2147483646, the largest value accepted.
TEST_F(GroupSections, UserGroupValues) {
    LogCapture log;
    readUsers(userGroupSection(userHead,
                               "g1 (alice bob alice) ([alice,1] [bob,2]) (fs2 fs1 fs2) Y 7\n"
                               "g2 (g1 carol) - - n -\n"
                               "g3 (carol) - - - 2147483646\n"));
    const groupInfoRec *g1 = userGroup("g1");
    const groupInfoRec *g2 = userGroup("g2");
    const groupInfoRec *g3 = userGroup("g3");
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(g2, nullptr);
    ASSERT_NE(g3, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(groupWordsOf(g1->memberList), groupWordsOf("alice bob"));
    ASSERT_EQ(g1->numUserShares, 2);
    EXPECT_EQ(g1->numFsPolicies, 2);
    // The policies are compared by position because they keep the order in which they were first
    // written: fs2 fs1 fs2 becomes fs2, fs1.
    EXPECT_STREQ(g1->fsPolicies[0], "fs2");
    EXPECT_STREQ(g1->fsPolicies[1], "fs1");
    // Masking with both flags before comparing also proves that the opposite flag is not set.
    EXPECT_EQ(g1->options & (GROUP_CONDENSE_Y | GROUP_CONDENSE_N), GROUP_CONDENSE_Y);
    EXPECT_EQ(g1->priority, 7);
    EXPECT_EQ(groupWordsOf(g2->memberList), groupWordsOf("g1 carol"));
    EXPECT_EQ(g2->options & (GROUP_CONDENSE_Y | GROUP_CONDENSE_N), GROUP_CONDENSE_N);
    // A PRIORITY of "-" gives 0, which differs from the result of a refused value, checked at the
    // end of this test.
    EXPECT_EQ(g2->priority, 0);
    EXPECT_EQ(g3->priority, 2147483646);

    // A refused PRIORITY leaves the undefined value.
    readUsers(userGroupSection(userHead, "g1 (alice) - - - -1\n"));
    ASSERT_NE(userGroup("g1"), nullptr);
    // INT_MAX is 2147483647, one above the largest PRIORITY a file may give, so it cannot be
    // mistaken for a configured value.
    EXPECT_EQ(userGroup("g1")->priority, INT_MAX);
}

const char *const adminHead = "GROUP_NAME GROUP_MEMBER GROUP_ADMIN";

// Administrators are stored as one string, with any rights in brackets after the name. A repeat is
// judged by the name without its rights: in "alice alice[full]" the first entry stays and the
// rights of the second are lost. An asterisk on one name discards the whole field, bob included,
// while the group itself is kept.
TEST_F(GroupSections, Administrators) {
    const struct {
        const char *admins;
        const char *stored;   // null: none
        const char *message;  // "" none
    } cases[] = {
        {"(alice[full,usershares])", "alice[full,usershares]", ""},
        // A blank after the comma: the entry is joined without it.
        {"(alice[full, usershares])", "alice[full,usershares]", ""},
        {"(alice[ full ] bob)", "alice[full] bob", ""},
        {"(alice alice[full])", "alice",
         "addAdminMember: File @F at line 3: You specified user <alice> more than once in "
         "the GROUP_ADMIN field for group <g1>. The duplicate will be ignored."},
        {"(alice* bob)", nullptr,
         "do_Groups: FILE @F at line 3: You cannot use an asterisk (*) wildcard character "
         "in the GROUP_ADMIN in group <g1>. The administrative privileges for this group will be "
         "ignored."},
        // Unknown names are kept with their warning (another domain's accounts).
        {"(dave)", "dave", "The user or user group  <dave> in group <g1> is unknown."},
    };
    for (const auto &c : cases) {
        LogCapture log;
        readUsers(userGroupSection(adminHead, std::string("g1 (alice bob) ") + c.admins + "\n"));
        const groupInfoRec *g = userGroup("g1");
        ASSERT_NE(g, nullptr) << c.admins;
        // EXPECT_STREQ accepts null on either side and treats two nulls as equal, so a null here
        // demands that no administrators were stored, which an empty string would not satisfy.
        EXPECT_STREQ(g->groupAdmin, c.stored) << c.admins;
        if (*c.message != '\0') {
            EXPECT_TRUE(seen(c.message)) << c.admins;
        }
    }
    // An administrator word of an earlier group may not be defined later.
    LogCapture log;
    readUsers(userGroupSection(adminHead, "g1 (alice) (g9)\ng9 (bob) -\n"));
    EXPECT_EQ(userGroup("g9"), nullptr);
    EXPECT_TRUE(seen("You specified a user group with the same name as a group member"));
}

// The warning is given once for a section, however many groups are dropped. Of the first section
// g4096 and extra1 are over the limit, of the second both extra2 and extra3, which makes two
// warnings for four lost groups.
TEST_F(GroupSections, TheGroupLimitWarnsOncePerSection) {
    enableNameIndexes(0);
    std::string rows;
    for (int i = 0; i <= MAX_GROUPS; i++) rows += "g" + std::to_string(i) + " (alice)\n";
    const std::string head = "GROUP_NAME GROUP_MEMBER";
    LogCapture log;
    usersFileConf *users = readUsers(userGroupSection(head, rows + "extra1 (bob)\n") +
                                     userGroupSection(head, "extra2 (bob)\nextra3 (bob)\n"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->numUgroups, MAX_GROUPS);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    int warnings = 0;
    for (const auto &line : LogCapture::lines())
        if (line.second.find("The number of configured groups reaches the limit <4096>; ignoring "
                             "the rest of groups defined") != std::string::npos)
            warnings++;
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(
        seen("do_Groups: File @F at line 4099: The number of configured "
             "groups reaches the limit <4096>"));
}

const char *const hostHead = "GROUP_NAME GROUP_MEMBER GROUP_ADMIN";

std::string hostGroupSection(const std::string &head, const std::string &rows) {
    return "Begin HostGroup\n" + head + "\n" + rows + "End HostGroup\n";
}

// The cases spell out whole sections because the Begin, key word and End lines are themselves what
// is being tested. FS_POLICY, valid for a user group, spoils the key word line of a host group and
// loses the section.
TEST_F(GroupSections, HostGroupSections) {
    const struct {
        const char *text;
        const char *group;  // a group that must be kept, or null: none
        const char *message;
    } cases[] = {
        {"Begin HostGroup\nGROUP_NAME GROUP_MEMBER FS_POLICY\nhg1 (h1) -\nEnd HostGroup\n", nullptr,
         "do_Groups: File @F at line 2: Keyword line format error for section <hostgroup>; "
         "ignoring section"},
        {"Begin HostGroup\nEnd HostGroup\n", nullptr,
         "do_Groups: File @F at line 2: Empty hostgroup section"},
        {"Begin HostGroup\nGROUP_NAME=hg1\nEnd HostGroup\n", nullptr,
         "do_Groups: File @F at line 2: Horizontal hostgroup section not implemented yet; "
         "use vertical format; section ignored"},
        {"Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhg1 (h1)\n", "hg1",
         "do_Groups: File @F at line 3, premature EOF"},
        {"Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nh[1] (h1)\nEnd HostGroup\n", nullptr,
         "do_Groups: File @F at line 3:  Invalid character <[> is used in group name "
         "<h[1]>. Ignoring line."},
        {"Begin ComputeUnit\nNAME MEMBER TYPE\nenc1 (h1) enclosure\nEnd ComputeUnit\n", nullptr,
         "do_Groups: You must define COMPUTE_UNIT_TYPES in zjq.params before you can specify a "
         "ComputeUnit section in zjq.hosts. ComputeUnit section ignored."},
        {"Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhg1 (~h1 ~h2 ~h3)\nEnd HostGroup\n", nullptr,
         "do_Groups: File @F at line 3: No valid member in group <hg1>; ignoring line"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        hostsFileConf *hosts = readHosts(c.text);
        ASSERT_NE(hosts, nullptr) << c.text;
        // The error is expected in every case, even where a group survives: without its End line
        // the section still keeps hg1, but the read is reported as faulty.
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.text;
        EXPECT_TRUE(seen(c.message)) << c.text;
        if (c.group != nullptr) {
            EXPECT_NE(hostGroup(c.group), nullptr) << c.text;
        } else {
            EXPECT_EQ(hosts->numHgroups, 0) << c.text;
        }
    }
}

// Naming all makes single hosts needless, so h1 disappears from hgAll in both of its stored forms.
// memberList and memberText hold the two remaining words in opposite orders, and memberText ends
// in a blank.
TEST_F(GroupSections, HostGroupMembers) {
    LogCapture log;
    readHosts(hostGroupSection("GROUP_NAME GROUP_MEMBER",
                               "hgAll (h1 allremote all)\n"
                               "hgRep (h1 h2 h1)\n"
                               "hgEvery (all)\n"
                               "hgAllGrp (h3 hgEvery)\n"));
    const groupInfoRec *all = hostGroup("hgAll");
    const groupInfoRec *rep = hostGroup("hgRep");
    ASSERT_NE(all, nullptr);
    ASSERT_NE(rep, nullptr);
    // allremote comes first, whatever the order written.
    EXPECT_STREQ(all->memberList, "allremote all");
    EXPECT_STREQ(all->memberText, "all allremote ");
    EXPECT_EQ(groupWordsOf(rep->memberList), groupWordsOf("h1 h2"));
    int count = 0;
    // hgAllGrp names h3 and hgEvery, and hgEvery holds all, so the expansion shrinks to the one
    // word "all" instead of listing h3 beside it. hgEvery has to stand above hgAllGrp in the file
    // to be known as a group.
    char **names = expandGrp("hgAllGrp", &count, 2);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(names[0], "all");
    // The caller owns the result: the names are freed one by one, then the array that held them.
    for (int i = 0; i < count; i++) std::free(names[i]);
    std::free(names);
}

// do_Groups itself over a host table of h1..h3: "~" exclusions resolve
// against the hosts the Host section left.
TEST_F(GroupSections, ExclusionsResolveOverTheHostTable) {
    // No reader has run in this test, so the host table is filled by hand. The exclusions have
    // nothing to work on without it.
    for (const char *name : {"h1", "h2", "h3"}) {
        hostInfoEnt h = hostNamed(name);
        ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    }
    // do_Groups takes no cluster argument, so the cluster is set for it beforehand.
    setReaderClusterConf(cluster_.cluster());
    ConfText file(
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhgEx (all ~h1)\nhgNone (~h1 ~h2 ~h3)\n"
        "hgRemote (allremote ~h1 ~h2 ~h3)\nhgKeep (h1 h2 ~nosuch)\nEnd HostGroup\n",
        "zjq.hosts");
    file_ = file.path();
    // Past the Begin line, as the reader hands the section over.
    ASSERT_NE(file.nextLine(), nullptr);
    LogCapture log;
    zjqerrno = 0;
    EXPECT_TRUE(do_Groups(hostGroupTable(), file.conf(), file.path().c_str(), &file.lineNum,
                          hostGroupTableCount(), 0));
    const groupInfoRec *ex = findHostGrp("hgEx");
    ASSERT_NE(ex, nullptr);
    // "all ~h1" over h1, h2 and h3 leaves h2 and h3 as members, while memberText keeps the words
    // as they were written.
    EXPECT_EQ(groupWordsOf(ex->memberList), groupWordsOf("h2 h3"));
    EXPECT_STREQ(ex->memberText, "all ~h1 ");
    EXPECT_EQ(findHostGrp("hgNone"), nullptr);
    EXPECT_TRUE(
        seen("do_Groups: 'hgNone': '~h1 ~h2 ~h3' The result is that all the hosts are to "
             "be excluded."));
    EXPECT_TRUE(
        seen("do_Groups: File @F at line 4: No valid member in group <hgNone>; ignoring "
             "line"));
    const groupInfoRec *remote = findHostGrp("hgRemote");
    ASSERT_NE(remote, nullptr);
    // The same three exclusions that empty hgNone leave hgRemote alive, because allremote is not
    // used up by excluding the hosts of the table.
    EXPECT_STREQ(remote->memberList, "allremote");
    const groupInfoRec *keep = findHostGrp("hgKeep");
    ASSERT_NE(keep, nullptr);
    // Excluding a host that is not found takes nothing away and does not cost the group its row.
    EXPECT_EQ(groupWordsOf(keep->memberList), groupWordsOf("h1 h2"));
    EXPECT_TRUE(seen("there are no hosts found to exclude, replaced with"));
}

// Runs do_Groups with 1 as its last argument, where the exclusions test passes 0. The four rows
// try a group named like a host, a member that is no server, the same member beside a pattern, and
// a repeated group name.
TEST_F(GroupSections, HostGroupChecksWithOptions) {
    for (const char *name : {"h1", "h2", "h3"}) {
        hostInfoEnt h = hostNamed(name);
        ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    }
    // h4 goes to the resolver and the host table but not to cluster_, which is what sets it apart
    // from h1 to h3 in the checks below.
    fake::forward()["h4"] = {"h4", {"10.0.3.4"}};
    hostInfoEnt h4 = hostNamed("h4");
    ASSERT_EQ(addHost(&h4, nullptr, 0), 1);
    setReaderClusterConf(cluster_.cluster());
    RegexHooks hooks;
    ConfText file(
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nh1 (h2)\nhgA (h1 h4)\nhgP (h[1-2] h4)\n"
        "hgA (h3)\nEnd HostGroup\n",
        "zjq.hosts");
    file_ = file.path();
    ASSERT_NE(file.nextLine(), nullptr);
    LogCapture log;
    zjqerrno = 0;
    EXPECT_TRUE(do_Groups(hostGroupTable(), file.conf(), file.path().c_str(), &file.lineNum,
                          hostGroupTableCount(), 1));
    EXPECT_EQ(findHostGrp("h1"), nullptr);
    EXPECT_TRUE(
        seen("do_Groups: File @F at line 3: Group name <h1> conflicts with host name; "
             "ignoring line"));
    // h4 is in the host table but no server of the cluster file.
    const groupInfoRec *a = findHostGrp("hgA");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->memberList, "h1");
    EXPECT_TRUE(seen("addMember: File @F at line 4: Host <h4> is not a static server; ignored"));
    // A pattern group drops it silently and keeps its patterns.
    const groupInfoRec *p = findHostGrp("hgP");
    ASSERT_NE(p, nullptr);
    // Pattern words are no member words; the group keeps an empty list.
    EXPECT_STREQ(p->memberList, "");
    EXPECT_NE(p->patternIncluded, nullptr);
    EXPECT_EQ(p->options & GROUP_HAS_PATTERNS, GROUP_HAS_PATTERNS);
    EXPECT_FALSE(seen("line 5: Host <h4> is not a static server"));
    EXPECT_TRUE(
        seen("do_Groups: File @F at line 6: Group name <hgA> cannot be specified more "
             "than once; ignoring line."));
}

// The shares of g1 name g1 itself, while its member is alice, and reading of that row stops there.
// The column order matters: GROUP_ADMIN and PRIORITY come after USER_SHARES, so bob and 5 are
// never taken and the fields keep null and 0. The next row is read in full, so the fault does not
// reach g2.
TEST_F(GroupSections, ASharesFaultEndsTheRowAndKeepsTheGroup) {
    LogCapture log;
    readUsers(userGroupSection("GROUP_NAME GROUP_MEMBER USER_SHARES GROUP_ADMIN PRIORITY",
                               "g1 (alice) ([g1,1]) (bob) 5\ng2 (bob) ([bob,2]) (alice) 6\n"));
    const groupInfoRec *g1 = userGroup("g1");
    const groupInfoRec *g2 = userGroup("g2");
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g1->numUserShares, 0);
    EXPECT_EQ(g1->groupAdmin, nullptr);
    EXPECT_EQ(g1->priority, 0);
    EXPECT_STREQ(g2->groupAdmin, "alice");
    EXPECT_EQ(g2->priority, 6);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
}

TEST_F(GroupSections, ComputeUnitRows) {
    // The types have to be parsed before the hosts file is read, or the whole ComputeUnit section
    // would be ignored.
    ASSERT_EQ(parseCU_types("enclosure rack", nullptr), 0);
    LogCapture log;
    readHosts(
        "Begin ComputeUnit\nNAME MEMBER TYPE CONDENSE USER_SHARES ADMIN\n"
        "enc1 (h1) enclosure Y ([alice,3]) (alice)\n"
        "e@1 (h2) enclosure - - -\n"
        "enc3 (h3) - - - -\n"
        "End ComputeUnit\n");
    const groupInfoRec *enc1 = hostGroup("enc1");
    ASSERT_NE(enc1, nullptr);
    EXPECT_EQ(enc1->options & GROUP_CONDENSE_Y, GROUP_CONDENSE_Y);
    ASSERT_EQ(enc1->numUserShares, 1);
    EXPECT_STREQ(enc1->userShares[0].shareUser, "alice");
    EXPECT_STREQ(enc1->groupAdmin, "alice");
    // enc1 alone asks for CONDENSE Y and is kept, so the count is 1; the two refused rows add
    // nothing.
    EXPECT_EQ(condensedGroupsSeen, 1);
    EXPECT_TRUE(
        seen("do_Groups: File @F at line 4: The compute unit name <e@1> is not valid. No "
             "special characters are allowed. Ignoring line."));
    EXPECT_TRUE(
        seen("do_Groups: File @F at line 5: The type column in the ComputeUnit section "
             "is not specified. Ignoring line."));
    EXPECT_EQ(readerHostsConf->numHgroups, 1);
}

// A group that stands for everyone may exist but may not have an administrator, so the group is
// kept and the field dropped. Excluding a host does not lift the rule, and "*" counts as "all",
// with the same message. The last row shows that hosts listed by name do keep their administrator.
TEST_F(GroupSections, HostGroupAdministratorsAreRefusedForEveryone) {
    const char *const security =
        "do_Groups: FILE @F at line 3: You defined the keyword \"all\" as the group member "
        "for group <hg1>. For security reasons, you cannot assign an administrator when a group "
        "is defined with \"all\". The administrative privileges for this group will be ignored.";
    const struct {
        const char *rows;
        const char *admins;  // of hg1; null none
        const char *message;
    } cases[] = {
        {"hg1 (all) (alice)\n", nullptr, security},
        {"hg1 (all ~h1) (alice)\n", nullptr, security},
        {"hg1 (h1 *) (alice)\n", nullptr, security},
        {"hg1 (h1 allremote) (alice)\n", nullptr,
         "For security reasons, you cannot assign an administrator when a group is defined with "
         "\"allremote\"."},
        {"hg1 (h1 h2) (alice)\n", "alice", ""},
    };
    for (const auto &c : cases) {
        LogCapture log;
        readHosts(hostGroupSection(hostHead, c.rows));
        const groupInfoRec *g = hostGroup("hg1");
        ASSERT_NE(g, nullptr) << c.rows;
        EXPECT_STREQ(g->groupAdmin, c.admins) << c.rows;
        if (*c.message != '\0') {
            EXPECT_TRUE(seen(c.message)) << c.rows;
        }
    }
}

// The ban on sharing holds within one type. h2 stays with enc1, where it was named first, and is
// removed from enc2, which keeps h3. rack1 may still contain both enclosures, as it is of another
// type.
TEST_F(GroupSections, ComputeUnitsShareNoHost) {
    ASSERT_EQ(parseCU_types("enclosure rack", nullptr), 0);
    LogCapture log;
    hostsFileConf *hosts = readHosts(
        "Begin ComputeUnit\nNAME MEMBER TYPE\nenc1 (h1 h2) enclosure\nenc2 (h2 h3) enclosure\n"
        "rack1 (enc1 enc2) rack\nbad (h3) room\nEnd ComputeUnit\n");
    ASSERT_NE(hosts, nullptr);
    const groupInfoRec *enc1 = hostGroup("enc1");
    const groupInfoRec *enc2 = hostGroup("enc2");
    const groupInfoRec *rack1 = hostGroup("rack1");
    ASSERT_NE(enc1, nullptr);
    ASSERT_NE(enc2, nullptr);
    ASSERT_NE(rack1, nullptr);
    EXPECT_EQ(groupWordsOf(enc1->memberList), groupWordsOf("h1 h2"));
    EXPECT_EQ(groupWordsOf(enc2->memberList), groupWordsOf("h3"));
    EXPECT_EQ(enc1->options & GROUP_IS_CU, GROUP_IS_CU);
    // The number is the place of the type in the list given to parseCU_types, counted from 1:
    // enclosure is 1 and rack is 2.
    EXPECT_EQ(enc1->cuType, 1);
    EXPECT_EQ(rack1->cuType, 2);
    EXPECT_TRUE(
        seen("File @F at line 4: <h2> appears in more than one compute unit of "
             "type <enclosure> in zjq.hosts. Ignored after first entry."));
    EXPECT_TRUE(
        seen("do_Groups: File @F at line 6: The type <room> in the ComputeUnit "
             "section is not found in COMPUTE_UNIT_TYPES (zjq.params). Ignoring line."));
    EXPECT_EQ(hostGroup("bad"), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
}

TEST_F(GroupSections, GroupLimitsAreKeptPerGroup) {
    // The argument 1 clears the indexes as they are switched on, so the counts below do not depend
    // on what an earlier test stored.
    enableNameIndexes(1);
    ASSERT_EQ(addGroupInfo("g1", 5, 1.5f, 6, 7, 8), 0);
    // A second record for g1 replaces the values of the first and does not add to them: maxJobs
    // becomes 9, not 14, and the table ends with two entries for three calls.
    ASSERT_EQ(addGroupInfo("g1", 9, 2.5f, 10, 11, 12), 0);
    ASSERT_EQ(addGroupInfo("g2", 1, 0.5f, 2, 3, 4), 0);
    hEnt *e = h_getEnt_(&nameIndexes.groupLimits, "g1");
    ASSERT_NE(e, nullptr);
    // Group limits are held in the same record type as user limits, so the field called user
    // carries the group name.
    const auto *u = static_cast<const userInfoEnt *>(e->data);
    EXPECT_STREQ(u->user, "g1");
    EXPECT_EQ(u->maxJobs, 9);
    EXPECT_FLOAT_EQ(u->procJobLimit, 2.5f);
    EXPECT_EQ(u->maxPendJobs, 10);
    EXPECT_EQ(u->maxPendSlots, 11);
    EXPECT_EQ(u->priority, 12);
    EXPECT_EQ(nameIndexes.groupLimits.count, 2);
    // Switched on again with clearing, the indexes release the records.
    disableNameIndexes();
    enableNameIndexes(1);
    EXPECT_EQ(nameIndexes.groupLimits.count, 0);
    disableNameIndexes();
}

// The group-membership program: a script in a private server folder.
class XMembers : public GroupSections {
  protected:
    void SetUp() override {
        GroupSections::SetUp();
        char tmpl[] = "/tmp/zqvxmembersXXXXXX";
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array and not a string literal. Each test gets a new folder.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(initNtLib_(), 0);
        // The default operations, with the caller's own name faked: the
        // program runs on behalf of alice.
        ASSERT_EQ(idLibReady(), 1);
        idOps *ops = idOpsRecord();
        // The whole record is copied before the one operation is replaced, so TearDown can put
        // everything back with a single assignment. The record is shared, and a fake left in it
        // would reach later tests.
        saved_ = *ops;
        ops->getZQVUser_ = [](char *name, int len) {
            std::snprintf(name, len, "%s", "alice");
            return 0;
        };
        unsetenv("ZJQ_MANAGERID");
        // The folder comes from the environment, whatever reader another
        // test left installed.
        savedReader_ = setBaseParamReader(nullptr);
        setenv("ZQV_SERVERDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        *idOpsRecord() = saved_;
        // The reader and the environment are put back before the base TearDown runs, in the
        // reverse of the order in which they were set up.
        setBaseParamReader(savedReader_);
        unsetenv("ZQV_SERVERDIR");
        std::filesystem::remove_all(dir_);
        GroupSections::TearDown();
    }
    // The stream is a temporary, so the file is written and closed by the end of that statement.
    // It must be closed before it is run, since the system can refuse to execute a file still open
    // for writing, and the mode must allow execution.
    void script(const std::string &name, const std::string &body) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }
    std::string dir_;
    idOps saved_{};
    BaseParamReader savedReader_ = nullptr;
};

TEST_F(XMembers, ProgramOutputBecomesTheMembers) {
    script("xmembers", "echo alice; echo bob");
    LogCapture log;
    // A "!" in the member column asks for the program instead of a written list. Each line it
    // prints becomes one member, and the group is flagged as filled this way.
    readUsers(userGroupSection("GROUP_NAME GROUP_MEMBER", "gx !\n"));
    const groupInfoRec *g = userGroup("gx");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(groupWordsOf(g->memberList), groupWordsOf("alice bob"));
    EXPECT_EQ(g->options & GROUP_FROM_XMEMBERS, GROUP_FROM_XMEMBERS);
}

// A program that succeeds but prints nothing is treated like an empty member list: the group is
// dropped and the read reports the error.
TEST_F(XMembers, NoOutputLeavesNoValidMember) {
    script("xmembers", "exit 0");
    LogCapture log;
    usersFileConf *users = readUsers(userGroupSection("GROUP_NAME GROUP_MEMBER", "gx !\n"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->numUgroups, 0);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(seen("do_Groups: File @F at line 3: No valid member in group <gx>; ignoring line"));
}

TEST_F(XMembers, TheGroupNameIsOneArgumentAndNothingElseRuns) {
    // A shell reading the name would run hit (it is on the path) and expand
    // $HOME; the program must get the name as written, alone.
    script("xmembers", "printf '%s\\n' \"$@\" > \"" + dir_ + "/args\"; echo alice");
    script("hit", "touch \"" + dir_ + "/hit-ran\"");
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv has changed the variable.
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (dir_ + ":" + savedPath).c_str(), 1);
    // The name holds a command separator, a command in backquotes and a variable, three things
    // that a shell would act on.
    const std::string name = "g;hit`hit`$HOME";
    auto args = [this] {
        std::ifstream in(dir_ + "/args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    LogCapture log;
    readUsers(userGroupSection("GROUP_NAME GROUP_MEMBER", name + " !\n"));
    ASSERT_NE(userGroup(name.c_str()), nullptr);
    // The program gets two arguments, an option and the name: -u for a user group here, -m for a
    // host group below. The script overwrites the file on each run, so the second check cannot
    // pass on what the first run left.
    EXPECT_EQ(args(), "-u\n" + name + "\n");
    readHosts(hostGroupSection("GROUP_NAME GROUP_MEMBER", name + " !\n"));
    EXPECT_EQ(args(), "-m\n" + name + "\n");
    setenv("PATH", savedPath.c_str(), 1);
    // Checked after both reads, so it covers the user and the host path together.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/hit-ran"));
}

}  // namespace
