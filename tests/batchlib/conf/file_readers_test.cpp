// The entry points of the parameters, users and hosts file readers: their
// argument tests, the walk over Begin lines and the records they return.
#include "batchlib/conf/file_readers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_cond.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

namespace {

enum class Reader { Params, Users, Hosts };

const char *readerName(Reader reader) {
    switch (reader) {
        case Reader::Params:
            return "zjq_readparam";
        case Reader::Users:
            return "zjq_readuser_ex";
        case Reader::Hosts:
            return "zjq_readhost";
    }
    return "";
}

// What one call left: whether a record came back, and zjqerrno.
struct Outcome {
    const void *result;
    int error;
};

Outcome run(Reader reader, parsedConf *conf, FakeCluster &cluster, int options = 0) {
    zjqerrno = -1;
    const void *result = nullptr;
    switch (reader) {
        case Reader::Params:
            result = zjq_readparam(conf);
            break;
        case Reader::Users:
            result = zjq_readuser(conf, options, cluster.cluster());
            break;
        case Reader::Hosts:
            result = zjq_readhost(conf, cluster.info(), options, cluster.cluster());
            break;
    }
    return {result, zjqerrno};
}

std::string format(const char *pattern, const std::string &file, int line, const char *word = "") {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, file.c_str(), line, word);
    return text;
}

constexpr Reader allReaders[] = {Reader::Params, Reader::Users, Reader::Hosts};

TEST(FileReaders, MissingConfigurationFailsEveryReader) {
    FakeCluster cluster;
    parsedConf empty{};
    for (Reader reader : allReaders) {
        for (parsedConf *conf : {static_cast<parsedConf *>(nullptr), &empty}) {
            LogCapture log;
            const Outcome o = run(reader, conf, cluster);
            const std::string what = conf == nullptr ? "conf" : "confhandle";
            EXPECT_EQ(o.result, nullptr) << readerName(reader) << " " << what;
            EXPECT_EQ(o.error, ZJQE_ERROR_97) << readerName(reader) << " " << what;
            EXPECT_TRUE(LogCapture::saw(std::string(readerName(reader)) + ": " + what + " is Null"))
                << readerName(reader) << " " << what;
        }
    }
}

TEST(FileReaders, HostsReaderRefusesMissingSharedOrClusterRecords) {
    FakeCluster cluster;
    ConfText file("");
    {
        LogCapture log;
        zjqerrno = -1;
        EXPECT_EQ(zjq_readhost(file.conf(), nullptr, 0, cluster.cluster()), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_97);
        EXPECT_TRUE(LogCapture::saw("zjq_readhost: qwzinfo is Null"));
    }
    {
        // Options without a cluster configuration: null, and zjqerrno stays
        // at the 0 the reader starts with.
        LogCapture log;
        zjqerrno = -1;
        EXPECT_EQ(zjq_readhost(file.conf(), cluster.info(), 1, nullptr), nullptr);
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_TRUE(LogCapture::saw("zjq_readhost: clusterConf is Null"));
    }
    // Without options a missing cluster configuration reads as an empty one.
    LogCapture log;
    zjqerrno = -1;
    EXPECT_NE(zjq_readhost(file.conf(), cluster.info(), 0, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_EQ(setReaderClusterConf(nullptr)->numHosts, 0);
}

TEST(FileReaders, UnknownSectionsAreSkippedAndReported) {
    const struct {
        Reader reader;
        const char *message;
    } cases[] = {
        {Reader::Params,
         "zjq_readparam: File %s at line %d: Invalid section name <%s>; ignoring section"},
        {Reader::Users,
         "zjq_readuser_ex: File %s at line %d: Invalid section name %s; ignoring section"},
        {Reader::Hosts,
         "zjq_readhost: File %s at line %d: Invalid section name <%s>; ignoring section"},
    };
    FakeCluster cluster;
    for (const auto &c : cases) {
        LogCapture log;
        ConfText file("# comment\nBegin Foo\nA B\nEnd Foo\nBegin Bar\nEnd Bar\n");
        const Outcome o = run(c.reader, file.conf(), cluster);
        EXPECT_NE(o.result, nullptr) << readerName(c.reader);
        EXPECT_EQ(o.error, ZJQE_ERROR_98) << readerName(c.reader);
        EXPECT_TRUE(LogCapture::saw(format(c.message, file.path(), 2, "Foo")))
            << readerName(c.reader);
        // The walk went on after the first section.
        EXPECT_TRUE(LogCapture::saw(format(c.message, file.path(), 5, "Bar")))
            << readerName(c.reader);
    }
}

TEST(FileReaders, MissingMainSectionIsReportedByItsReader) {
    const struct {
        Reader reader;
        std::string message;  // empty: nothing is said
        int error;
    } cases[] = {
        {Reader::Params, "zjq_readparam:File %s at line %d: No valid parameters are read",
         ZJQE_ERROR_98},
        {Reader::Users, "", 0},
        {Reader::Hosts, "zjq_readhost: Host section missing or invalid.", ZJQE_ERROR_98},
    };
    FakeCluster cluster;
    const struct {
        const char *text;
        int lastLine;
    } files[] = {{"", 0}, {"# only a comment\n\n", 2}};
    for (const auto &f : files) {
        for (const auto &c : cases) {
            LogCapture log;
            ConfText file(f.text);
            const Outcome o = run(c.reader, file.conf(), cluster);
            ASSERT_NE(o.result, nullptr) << readerName(c.reader);
            EXPECT_EQ(o.error, c.error) << readerName(c.reader);
            if (c.message.empty()) {
                EXPECT_TRUE(LogCapture::lines().empty()) << LogCapture::lines().front().second;
            } else {
                EXPECT_TRUE(LogCapture::saw(format(c.message.c_str(), file.path(), f.lastLine)))
                    << readerName(c.reader);
            }
        }
    }
}

TEST(FileReaders, EmptyUsersFileGivesAnEmptyRecord) {
    FakeCluster cluster;
    ConfText file("\n");
    zjqerrno = -1;
    usersFileConf *users = zjq_readuser(file.conf(), 0, cluster.cluster());
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(users->numUgroups, 0);
    EXPECT_EQ(users->ugroups, nullptr);
    EXPECT_EQ(users->numUsers, 0);
    EXPECT_EQ(users->users, nullptr);
    EXPECT_EQ(users->numSpareNames, 0);
    EXPECT_EQ(users->spareNames, nullptr);
    EXPECT_EQ(users->numUserMapping, 0);
    EXPECT_EQ(users->userMapping, nullptr);
}

TEST(FileReaders, BeginWithoutNameSkipsToItsEnd) {
    FakeCluster cluster;
    for (Reader reader : allReaders) {
        LogCapture log;
        ConfText file("Begin\nBegin Foo\nEnd\nBegin Baz\nEnd Baz\n");
        const Outcome o = run(reader, file.conf(), cluster);
        EXPECT_NE(o.result, nullptr) << readerName(reader);
        EXPECT_EQ(o.error, ZJQE_ERROR_98) << readerName(reader);
        EXPECT_TRUE(LogCapture::saw(std::string(readerName(reader)) + ": File " + file.path() +
                                    " at line 1: Section name expected after Begin; ignoring "
                                    "section"))
            << readerName(reader);
        // The lines up to the End line belong to the nameless section.
        EXPECT_FALSE(LogCapture::saw("Invalid section name <Foo>")) << readerName(reader);
        EXPECT_FALSE(LogCapture::saw("Invalid section name Foo")) << readerName(reader);
        EXPECT_TRUE(LogCapture::saw("at line 4: Invalid section name")) << readerName(reader);
    }
}

TEST(FileReaders, LinesOutsideSectionsCostOnlyThemselves) {
    FakeCluster cluster;
    for (Reader reader : allReaders) {
        LogCapture log;
        ConfText file("stray words\n");
        const Outcome o = run(reader, file.conf(), cluster);
        EXPECT_NE(o.result, nullptr) << readerName(reader);
        EXPECT_EQ(o.error, ZJQE_ERROR_98) << readerName(reader);
        EXPECT_TRUE(LogCapture::saw("expect 'Begin' keyword")) << readerName(reader);
    }
}

TEST(FileReaders, KnownSectionNamesIgnoreCase) {
    const struct {
        Reader reader;
        const char *text;
    } cases[] = {
        {Reader::Params, "begin PARAMETERS\nend PARAMETERS\n"},
        {Reader::Users,
         "begin USER\nend USER\nBEGIN usergroup\nEND usergroup\nBegin UserMap\nEnd UserMap\n"},
        {Reader::Hosts,
         "begin HOST\nend HOST\nbegin HOSTGROUP\nend HOSTGROUP\nBegin computeunit\nEnd "
         "computeunit\nBEGIN HostPartition\nEND HostPartition\n"},
    };
    FakeCluster cluster;
    for (const auto &c : cases) {
        LogCapture log;
        ConfText file(std::string(c.text) + "Begin Other\nEnd Other\n");
        const Outcome o = run(c.reader, file.conf(), cluster);
        EXPECT_NE(o.result, nullptr) << readerName(c.reader);
        // Only the last section is unknown.
        int invalid = 0;
        for (const auto &line : LogCapture::lines())
            invalid += line.second.find("Invalid section name") != std::string::npos;
        EXPECT_EQ(invalid, 1) << readerName(c.reader);
        EXPECT_TRUE(LogCapture::saw("Invalid section name <Other>") ||
                    LogCapture::saw("Invalid section name Other"))
            << readerName(c.reader);
    }
}

TEST(FileReaders, GroupAndHostSectionsAreTimed) {
    FakeCluster cluster;
    ConfText users("Begin UserGroup\nEnd UserGroup\nBegin User\nEnd User\n");
    ConfText hosts(
        "Begin Host\nEnd Host\nBegin HostGroup\nEnd HostGroup\nBegin ComputeUnit\nEnd "
        "ComputeUnit\nBegin HostPartition\nEnd HostPartition\n");
    const char *timed[] = {"L1 zjq_readuser_ex/do_Groups rtime ", "L1 zjq_readhost/do_Hosts rtime ",
                           "L1 zjq_readhost/do_Groups rtime ", "L1 zjq_readhost/do_CUs rtime "};
    const int saved = timeLevel;
    for (int level : {1, 2}) {
        timeLevel = level;
        LogCapture log;
        zjq_readuser(users.conf(), 0, cluster.cluster());
        zjq_readhost(hosts.conf(), cluster.info(), 0, cluster.cluster());
        for (const char *line : timed) EXPECT_EQ(LogCapture::saw(line), level > 1) << line;
        int lines = 0;
        for (const auto &l : LogCapture::lines())
            lines += l.second.find(" rtime ") != std::string::npos;
        EXPECT_EQ(lines, level > 1 ? 4 : 0);
    }
    timeLevel = saved;
}

TEST(FileReaders, MessagesNameTheFileEachReaderChooses) {
    // The lines come from another file (as the lines of an included file
    // do); each reader names either that file or the configuration's.
    const struct {
        Reader reader;
        bool expectedNamesLine;
        bool invalidNamesLine;
    } cases[] = {
        {Reader::Params, false, false},
        {Reader::Users, false, true},
        {Reader::Hosts, true, true},
    };
    FakeCluster cluster;
    const std::string included = "/conf/included.file";
    for (const auto &c : cases) {
        LogCapture log;
        ConfText file("Begin\nEnd\nBegin Foo\nEnd Foo\n");
        ASSERT_NE(file.conf()->confhandle->rootNode, nullptr);
        file.conf()->confhandle->rootNode->fileName = strdup(included.c_str());
        run(c.reader, file.conf(), cluster);
        const std::string expectedFile = c.expectedNamesLine ? included : file.path();
        const std::string invalidFile = c.invalidNamesLine ? included : file.path();
        EXPECT_TRUE(LogCapture::saw("File " + expectedFile + " at line 1: Section name expected"))
            << readerName(c.reader);
        EXPECT_TRUE(LogCapture::saw("File " + invalidFile + " at line 3: Invalid section name"))
            << readerName(c.reader);
    }
}

TEST(FileReaders, GetConfFileNameFollowsTheCurrentLine) {
    ConfText file("Begin Foo\nEnd Foo\n");
    EXPECT_STREQ(getConfFileName(nullptr), "");
    EXPECT_EQ(getConfFileName(file.conf()), file.path());
    file.conf()->confhandle->rootNode->fileName = strdup("/conf/included.file");
    ASSERT_NE(file.nextLine(), nullptr);
    EXPECT_STREQ(getConfFileName(file.conf()), "/conf/included.file");
    // Past the last line no node is current.
    file.conf()->confhandle->curNode = nullptr;
    EXPECT_EQ(getConfFileName(file.conf()), file.path());
}

TEST(FileReaders, EachReaderReturnsItsOneRecord) {
    FakeCluster cluster;
    ConfText file("Begin Foo\nEnd Foo\n");
    for (Reader reader : allReaders) {
        LogCapture log;
        const Outcome first = run(reader, file.conf(), cluster);
        const Outcome second = run(reader, file.conf(), cluster);
        ASSERT_NE(first.result, nullptr) << readerName(reader);
        EXPECT_EQ(first.result, second.result) << readerName(reader);
        EXPECT_EQ(first.error, second.error) << readerName(reader);
    }
}

TEST(FileReaders, ParamsReaderPreparesAFreshRecordEachRead) {
    ConfText empty("Begin Parameters\nEnd Parameters\n");
    ConfText set("Begin Parameters\nDEFAULT_QUEUE = normal\nEnd Parameters\n");
    {
        LogCapture log;
        zjqerrno = -1;
        paramsFileConf *params = zjq_readparam(set.conf());
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_FALSE(LogCapture::saw("No valid parameters are read"));
        ASSERT_NE(params->param, nullptr);
        EXPECT_EQ(paramRecord(), params->param);
        EXPECT_STREQ(params->param->DEFAULT_RESREQ_ORDER, "r15s:pg");
        EXPECT_EQ(params->param->JOB_INFO_MEMORY_CACHE_SIZE, 1073741824);
    }
    // The compute-unit types go with the previous parameters.
    ASSERT_EQ(parseCU_types("enclosure rack", nullptr), 0);
    ASSERT_EQ(getCuTypeCount(), 2);
    LogCapture log;
    paramsFileConf *params = zjq_readparam(empty.conf());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    ASSERT_NE(params->param, nullptr);
    EXPECT_EQ(paramRecord(), params->param);
    EXPECT_STREQ(params->param->DEFAULT_RESREQ_ORDER, "r15s:pg");
    EXPECT_EQ(getCuTypeCount(), 0);
    EXPECT_TRUE(LogCapture::saw("zjq_readparam:File " + empty.path() +
                                " at line 2: No valid parameters are read"));
    EXPECT_EQ(zjq_readparam(set.conf()), params);
}

TEST(FileReaders, HostsReaderResetsWhatItOwns) {
    FakeCluster cluster;
    ConfText file("");
    LogCapture log;
    sharedConf shared{};
    shared.numClusters = 3;
    zjq_readuser_ex(file.conf(), 0, cluster.cluster(), &shared);
    EXPECT_EQ(readerSharedConf.numClusters, 3);
    // A read without a shared configuration keeps the copy.
    zjq_readuser(file.conf(), 0, cluster.cluster());
    EXPECT_EQ(readerSharedConf.numClusters, 3);

    condensedGroupsSeen = 1;
    setDefaultHostJlu(4);
    ASSERT_EQ(parseCU_types("enclosure", nullptr), 0);
    ASSERT_NE(zjq_readhost(file.conf(), cluster.info(), 0, cluster.cluster()), nullptr);
    EXPECT_EQ(readerSharedConf.numClusters, 0);
    EXPECT_EQ(condensedGroupsSeen, 0);
    EXPECT_EQ(getDefaultHostJlu(), -1);
    EXPECT_EQ(isDefaultHostJluSet(), 0);
    EXPECT_NE(getCuNameTable(), nullptr);
    EXPECT_EQ(getBatchHostsPatternList(), nullptr);
}

int jobsHandled() {
    return 1;
}

TEST(FileReaders, HostsReaderTakesVirtualMachineHostsFromTheCluster) {
    FakeCluster cluster;
    cluster.addHost({"vm1", "m", {"jobvm"}});
    cluster.addHost({"plain1", "m", {}});
    ConfText file("");
    setVmJobEnabledHook(jobsHandled);
    LogCapture log;
    ASSERT_NE(zjq_readhost(file.conf(), cluster.info(), 0, cluster.cluster()), nullptr);
    EXPECT_EQ(isJobvmHost("vm1"), 1);
    EXPECT_EQ(isJobvmHost("plain1"), 0);
    EXPECT_EQ(setReaderClusterConf(cluster.cluster())->numHosts, 2);
    // Without a cluster configuration no host is one.
    ASSERT_NE(zjq_readhost(file.conf(), cluster.info(), 0, nullptr), nullptr);
    EXPECT_EQ(isJobvmHost("vm1"), 0);
    setVmJobEnabledHook(nullptr);
}

TEST(FileReaders, HostsReaderWithOptionsSubstitutesTheDefaultUser) {
    // A users file that was never read.
    freeUsersFileConf(readerUsersConf, 1);
    std::free(readerUsersConf);
    readerUsersConf = nullptr;
    FakeCluster cluster;
    ConfText file("");
    LogCapture log;
    ASSERT_NE(zjq_readhost(file.conf(), cluster.info(), 1, cluster.cluster()), nullptr);
    EXPECT_TRUE(LogCapture::saw("zjq_readhost: default user will be used."));
    ASSERT_NE(readerUsersConf, nullptr);
    ASSERT_EQ(readerUsersConf->numUsers, 1);
    EXPECT_STREQ(readerUsersConf->users[0].user, "default");
    EXPECT_EQ(readerUsersConf->numUgroups, 0);
    // Once a users configuration exists nothing is substituted.
    LogCapture again;
    ASSERT_NE(zjq_readhost(file.conf(), cluster.info(), 1, cluster.cluster()), nullptr);
    EXPECT_FALSE(LogCapture::saw("default user will be used."));
    // A users file read replaces it, the default user's members released.
    usersFileConf *const substituted = readerUsersConf;
    EXPECT_EQ(zjq_readuser(file.conf(), 1, cluster.cluster()), substituted);
    EXPECT_EQ(substituted->numUsers, 0);
    EXPECT_EQ(substituted->users, nullptr);
}

}  // namespace
