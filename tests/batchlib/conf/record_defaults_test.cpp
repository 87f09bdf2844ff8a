// Defaults, copies and release of the configuration reader's records.
#include "batchlib/conf/record_defaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/owned_host_parts.h"
#include "tests/fakes/reader_results.h"

namespace {

// The value is 2 to the power 31, which a float holds exactly, so the tests below can compare it
// with EXPECT_EQ and need no tolerance.
constexpr float UNDEF = 2147483648.0f;

// The array comes from malloc because the records take it over and their release functions free
// it. Its length is not stored with it: the caller must set the matching count, such as nIdx or
// numLoadIndices, to the number of values given here.
float *floats(std::initializer_list<float> values) {
    auto *array = static_cast<float *>(std::malloc(values.size() * sizeof(float)));
    std::copy(values.begin(), values.end(), array);
    return array;
}

TEST(RecordDefaults, UserRecordStartsUndefinedWithPriorityZero) {
    userInfoEnt user;
    // Filling the record with 0x5a first makes a field that the initializer skips show up as
    // 1515870810 instead of a lucky zero. It also means the old pointers are garbage, so the
    // initializer may only overwrite them. Run on a record that still owns texts, it would
    // therefore leak them.
    std::memset(&user, 0x5a, sizeof user);
    initUserInfoEnt(&user);
    EXPECT_EQ(user.user, nullptr);
    EXPECT_EQ(user.procJobLimit, UNDEF);
    // An unset integer limit is INT_MAX, not 0, so a comparison such as "count below limit" holds
    // without a special case. The float limit above uses UNDEF for the same state.
    for (int value :
         {user.maxJobs, user.stat1, user.stat4, user.stat7, user.maxPendJobs, user.maxPendSlots})
        EXPECT_EQ(value, INT_MAX);
    // Priority and the counters are the exceptions to the undefined values: they start at a real
    // 0.
    EXPECT_EQ(user.priority, 0);
    EXPECT_EQ(user.numPendJobs, 0);
    EXPECT_EQ(user.ngpus, 0);
    initUserInfoEnt(nullptr);

    // A heap block is needed here to tell the two releases apart: freeUserInfoEnt frees the
    // members and leaves the block, while freeUserInfoEntPtr frees both.
    auto *block = static_cast<userInfoEnt *>(std::malloc(sizeof(userInfoEnt)));
    initUserInfoEnt(block);
    block->user = strdup("u1");
    freeUserInfoEnt(block);
    // Reading the block is still valid here because just its members were freed. The pointer is
    // reset to null, so the record can be filled again or released again.
    EXPECT_EQ(block->user, nullptr);
    block->user = strdup("u2");
    freeUserInfoEntPtr(block);  // members and block: ASan sees a leak otherwise
    freeUserInfoEntPtr(nullptr);
}

TEST(RecordDefaults, QueueRecordDefaults) {
    queueInfoEnt q;
    std::memset(&q, 0x5a, sizeof q);
    initQueueInfoEnt(&q);
    // These few settings start at values of their own, so neither a blanket INT_MAX nor a blanket
    // -1 over the record would do.
    EXPECT_EQ(q.nice, 32767);
    EXPECT_EQ(q.hostReallocWaitTime, 60);
    EXPECT_EQ(q.taskStopGracePeriod, 250);
    // The four defrag settings start at -2, which keeps them distinct from the -1 that another
    // group of members uses further down.
    EXPECT_EQ(q.defragTimeout, -2);
    EXPECT_EQ(q.defragMinPendingTime, -2);
    EXPECT_EQ(q.defragMinMemSize, -2);
    EXPECT_EQ(q.defragOrderBy, -2);
    // Integer limits of a queue share INT_MAX as their undefined value. A new limit added to the
    // record needs its own line in the initializer and here, since the 0x5a fill gives it no
    // usable value.
    for (int value : {q.priority,
                      q.userJobLimit,
                      q.maxJobs,
                      q.figure1to5[0],
                      q.figure1to5[1],
                      q.figure1to5[2],
                      q.figure1to5[3],
                      q.figure1to5[4],
                      q.mig,
                      q.schedDelay,
                      q.acceptInterval,
                      q.hostJobLimit,
                      q.figure6,
                      q.slotHoldTime,
                      q.underRunLimit,
                      q.overRunLimit,
                      q.sjobLimit,
                      q.maxCpuLend,
                      q.jobSchedInterval,
                      q.maxJobPreempt,
                      q.maxPreexecRetry,
                      q.localMaxPreexecRetry,
                      q.maxJobRequeue,
                      q.maxSlotsInPool,
                      q.procLimit,
                      q.minProcLimit,
                      q.defProcLimit,
                      q.maxHostLimit})  // HOSTLIMIT_PER_JOB
        EXPECT_EQ(value, INT_MAX);
    // The 64-bit limits must hold INT64_MAX itself. Widening the 32-bit default would give
    // 2147483647, which in a 64-bit field is an ordinary limit and not the undefined one.
    for (int i = 0; i < QUEUE_INFO_NLIMITS; i++) {
        EXPECT_EQ(q.maxLimits[i], INT_MAX) << i;
        EXPECT_EQ(q.defaultLimits[i], INT_MAX) << i;
        EXPECT_EQ(q.maxLimits64[i], INT64_MAX) << i;
        EXPECT_EQ(q.defaultLimits64[i], INT64_MAX) << i;
    }
    EXPECT_EQ(q.procJobLimit, UNDEF);
    EXPECT_EQ(q.idleFactor, UNDEF);
    // This group starts at -1, so 0 stays free as a configured value. Similar names do not share a
    // default: maxRschedTime2 and usePamCreds are -1, while maxRschedTime and usePamCreds2,
    // checked below, are 0.
    for (int value :
         {q.imptJobBklg, q.imptTaskBklg, q.maxRschedTime2, q.usePamCreds, q.absClusterPreference,
          q.enableHistRunTime, q.runTimeDecay, q.usePriorityInPool, q.noPreemptInterval,
          q.maxTotalTimePreempt, q.preemptDelay, q.maxProtocolInstances,
          q.localMaxPreexecRetryAction, q.estimatedRuntime, q.chkpntPeriod, q.jobActionWarningTime})
        EXPECT_EQ(value, -1);
    // These factors start at -1.0f, unlike procJobLimit and idleFactor, which are floats too but
    // start at UNDEF. Code that asks whether a float is set must know which group it belongs to.
    for (float value :
         {q.runTimeFactor, q.cpuTimeFactor, q.runJobFactor, q.histHours, q.committedRunTimeFactor,
          q.fairshareAdjustmentFactor, q.fwdPendJobFactor, q.fwdJobFactor})
        EXPECT_EQ(value, -1.0f);
    // Texts, lists, attribute words and the rest start empty.
    EXPECT_EQ(q.queue, nullptr);
    EXPECT_EQ(q.hostList, nullptr);
    EXPECT_EQ(q.jobSizeList, nullptr);
    EXPECT_EQ(q.queueKvs.kvs, nullptr);
    EXPECT_EQ(q.queueAttributes, 0);
    EXPECT_EQ(q.maxRschedTime, 0);
    EXPECT_EQ(q.usePamCreds2, 0);
    EXPECT_EQ(q.acceptIntervalUnit, 0);
    EXPECT_EQ(q.chunkJobSize, 0);
    EXPECT_EQ(q.chunkMaxWaitTime, 0);
    EXPECT_EQ(q.slotShare, 0);
    EXPECT_EQ(q.interruptibleBackfill, 0);
    EXPECT_EQ(q.minKzm, 0);
    EXPECT_EQ(q.maxKzm, 0);
    EXPECT_EQ(q.pendTimeLimit, 0);
    EXPECT_EQ(q.eligiblePendTimeLimit, 0);
    EXPECT_EQ(q.qlkForwardDelay, 0);
    EXPECT_EQ(q.lendBorrowFlags, 0);
    EXPECT_EQ(q.queueAttributes2, 0);
    EXPECT_EQ(q.numJobSizeList, 0);
    EXPECT_EQ(q.cpuFrequency, 0);
    EXPECT_EQ(q.signalActions[0], 0);
    initQueueInfoEnt(nullptr);
}

// A queue record owning something in every kind of member it frees.
TEST(RecordDefaults, QueueReleaseFreesEveryOwnedMember) {
    queueInfoEnt q;
    // Initializing first sets the members this test leaves alone to null or a plain default.
    // Without it the release would try to free whatever the stack held.
    initQueueInfoEnt(&q);
    q.queue = strdup("normal");
    q.description = strdup("a queue");
    q.hostSpec = strdup("hostA");
    q.admins = strdup("admin");
    // One count, nIdx, covers both threshold arrays, so loadSched and loadStop get two values
    // each.
    q.nIdx = 2;
    q.loadSched = floats({1, 2});
    q.loadStop = floats({3, 4});
    q.numJobSizeList = 2;
    q.jobSizeList = static_cast<int *>(std::calloc(2, sizeof(int)));
    // The array has no end mark, so the count is what tells the release how many entries own a
    // name. Count and array must be set together.
    q.numApsFactors = 1;
    q.apsFactors = static_cast<apsFactorEnt *>(std::calloc(1, sizeof(apsFactorEnt)));
    q.apsFactors[0].name = strdup("FS");
    // The key-value list nests one level deeper: the key, the value and the array that holds the
    // pair are three separate allocations, and the release has to free the texts before the array.
    q.queueKvs.numkvs = 1;
    q.queueKvs.kvs = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    q.queueKvs.kvs[0].key = strdup("k");
    q.queueKvs.kvs[0].value = strdup("v");
    // The record itself lives on the stack, so this release must free members only.
    freeQueueInfoEnt(&q);
    // Pointers go back to null and counts to 0. Both matter: a count left at 1 beside a null array
    // would send the next release through a null pointer.
    EXPECT_EQ(q.queue, nullptr);
    EXPECT_EQ(q.loadSched, nullptr);
    EXPECT_EQ(q.queueKvs.numkvs, 0);
    EXPECT_EQ(q.numJobSizeList, 0);
    freeQueueInfoEnt(&q);  // nothing left to free twice
    freeQueueInfoEnt(nullptr);
}

TEST(RecordDefaults, GroupAndPartitionRelease) {
    groupInfoRec g;
    // Instead of a byte fill, the members checked below get known wrong values by hand, so the 7s
    // have to become 0 for the test to pass.
    g.groupName = g.memberList = nullptr;
    g.numUserShares = g.options = 7;
    initGroupInfoRec(&g);
    EXPECT_EQ(g.groupName, nullptr);
    EXPECT_EQ(g.numUserShares, 0);
    EXPECT_EQ(g.options, 0);
    g.groupName = strdup("g1");
    g.memberList = strdup("a b ");
    g.groupAdmin = strdup("adm ");
    g.memberText = strdup("a b");
    g.patternIncluded = strdup("^h[0-9]$");
    g.patternExcluded = strdup("^h1$");
    // Two share entries, each with a name of its own, show that the release walks the whole array
    // and does not stop at the first entry.
    g.numUserShares = 2;
    g.userShares = static_cast<groupShareEnt *>(std::calloc(2, sizeof(groupShareEnt)));
    g.userShares[0].shareUser = strdup("a");
    g.userShares[1].shareUser = strdup("b");
    g.numFsPolicies = 1;
    // The policies are an array of texts, so each text and then the array have to be freed.
    g.fsPolicies = static_cast<char **>(std::calloc(1, sizeof(char *)));
    g.fsPolicies[0] = strdup("p");
    destroyGroupInfoRec(&g);
    EXPECT_EQ(g.numUserShares, 0);
    EXPECT_EQ(g.numFsPolicies, 0);
    EXPECT_EQ(g.patternExcluded, nullptr);
    // The second call finds null pointers and zero counts, so it has nothing to free. Callers may
    // thus release a group again without tracking whether it was done.
    destroyGroupInfoRec(&g);
    destroyGroupInfoRec(nullptr);

    hostPartitionRec p;
    // The partition's name is a character array inside the record, not a pointer. The initializer
    // empties it to "" and the release has no name to free, unlike hostList, hostsAsWritten and
    // the user names.
    std::strcpy(p.hostPart, "old");
    p.numUsers = 7;
    initHpartRec(&p);
    EXPECT_STREQ(p.hostPart, "");
    EXPECT_EQ(p.hostList, nullptr);
    EXPECT_EQ(p.users, nullptr);
    EXPECT_EQ(p.hostsAsWritten, nullptr);
    p.hostList = strdup("h1 h2 ");
    p.hostsAsWritten = strdup("all ~h3");
    p.numUsers = 1;
    p.users = static_cast<userShareEnt *>(std::calloc(1, sizeof(userShareEnt)));
    p.users[0].name = strdup("u");
    freeHpartRec(&p);
    EXPECT_EQ(p.numUsers, 0);
    freeHpartRec(&p);
    freeHpartRec(nullptr);
}

TEST(RecordDefaults, HostRecordDefaults) {
    hostInfoEnt h;
    std::memset(&h, 0x5a, sizeof h);
    initHostInfoEnt(&h);
    EXPECT_EQ(h.host, nullptr);
    EXPECT_EQ(h.cpuFactor, UNDEF);
    EXPECT_EQ(h.exitRate, UNDEF);
    // Even attr and chkpnt start at INT_MAX. Since that value has 31 bits set, a bit test on attr
    // succeeds for nearly any flag until a real value is stored, so check for INT_MAX first.
    for (int value :
         {h.maxUserJobs, h.maxJobs, h.figure1, h.figure4, h.migThreshold, h.attr, h.chkpnt})
        EXPECT_EQ(value, INT_MAX);
    EXPECT_EQ(h.numLoadIndices, 0);
    EXPECT_EQ(h.loadSched, nullptr);
    EXPECT_EQ(h.networkInfoArray, nullptr);
    EXPECT_EQ(h.affinity, nullptr);
    // The numbered figures differ in their defaults: figure7 starts at 0, while figure1 and
    // figure4 above start at INT_MAX.
    EXPECT_EQ(h.figure7, 0);
}

// A host record owning every member that the copy and the release handle.
struct SampleHost {
    // The struct owns this record through its destructor. Copying a SampleHost would copy the raw
    // pointers and free them twice, so the tests pass the inner record by address.
    hostInfoEnt host;
    // The threshold arrays below hold two values, so indices must be 0 or 2. With 3, a copy that
    // trusts numLoadIndices would read past their end.
    SampleHost(const char *name, int indices) {
        initHostInfoEnt(&host);
        // strdup must not be given null, so a missing name is passed on as a null member. The copy
        // test relies on that case.
        host.host = name != nullptr ? strdup(name) : nullptr;
        host.numLoadIndices = indices;
        if (indices > 0) {
            host.loadSched = floats({0.5f, 1.5f});
            host.loadStop = floats({2.5f, 3.5f});
        }
        host.windows = strdup("8:00-18:00");
        host.textFigure = strdup("figure");
        host.maxJobs = 8;
        fillOwnedHostParts(&host);
    }
    // A test may release the record early: the first release leaves null members, so this second
    // one frees nothing.
    ~SampleHost() { freeHostInfoEnt(&host); }
};

TEST(CopyHostInfo, TargetOwnsItsTextsAndThresholds) {
    // The cases cover a plain host, a host without a name and a host without thresholds. A null
    // name is copied as "", so a copied host can be printed or compared without a null check.
    const struct {
        const char *name;
        int indices;
        const char *copiedName;
    } cases[] = {{"hostA", 2, "hostA"}, {nullptr, 2, ""}, {"hostB", 0, "hostB"}};
    for (const auto &c : cases) {
        SampleHost source(c.name, c.indices);
        hostInfoEnt target;
        // The target starts from defaults, so it holds no garbage pointers when the copy begins.
        initHostInfoEnt(&target);
        ASSERT_EQ(copyHostInfo(&target, &source.host), 0);
        EXPECT_STREQ(target.host, c.copiedName);
        // The differing pointers here and below rule out a plain structure assignment, which would
        // give equal values but leave two records owning the same memory.
        EXPECT_NE(target.host, source.host.host);
        EXPECT_EQ(target.maxJobs, 8);
        EXPECT_NE(target.affinity, source.host.affinity);
        EXPECT_NE(target.windows, source.host.windows);
        EXPECT_NE(target.textFigure, source.host.textFigure);
        EXPECT_NE(target.networkInfoArray, source.host.networkInfoArray);
        EXPECT_NE(target.topology, source.host.topology);
        EXPECT_NE(target.gpuInfo, source.host.gpuInfo);
        EXPECT_NE(target.hostAttrInfo.attrs, source.host.hostAttrInfo.attrs);
        if (c.indices > 0) {
            ASSERT_NE(target.loadSched, nullptr);
            EXPECT_NE(target.loadSched, source.host.loadSched);
            // Checking the last loadSched value and the first loadStop value shows that whole
            // arrays were copied and that the two were not swapped.
            EXPECT_EQ(target.loadSched[1], 1.5f);
            EXPECT_EQ(target.loadStop[0], 2.5f);
        } else {
            // With numLoadIndices at 0 there is nothing to copy, and the target keeps a null
            // pointer instead of an empty allocation.
            EXPECT_EQ(target.loadSched, nullptr);
        }
        // The source released first: the copy still holds every value, and
        // each release frees its own members once.
        freeHostInfoEnt(&source.host);
        // The source's destructor runs at the end of this pass and releases the record again,
        // which works because its owned parts are gone by then.
        expectNoOwnedHostParts(source.host);
        expectOwnedHostParts(target);
        EXPECT_STREQ(target.windows, "8:00-18:00");
        freeHostInfoEnt(&target);
        expectNoOwnedHostParts(target);
    }
    hostInfoEnt target;
    // A null source is refused with -1. The target is uninitialized and is not released
    // afterwards, so the refusal has to come before the target is used.
    EXPECT_EQ(copyHostInfo(&target, nullptr), -1);
    freeHostInfoEnt(nullptr);
}

// Mode 1 keeps a copy of the given host and mode 0 applies the kept host to a record. The kept
// host outlives the call, so the order of calls matters, and the test forgets it both at the start
// and at the end.
TEST(AssignHostDefaultValue, KeepApplyAndForget) {
    hostInfoEnt record;
    initHostInfoEnt(&record);
    record.maxJobs = 77;
    // Nothing kept yet: mode 0 answers -1 and leaves the record alone.
    ASSERT_EQ(assignHostDefaultValue(nullptr, 1), 0);
    // Mode 0 has no default to give yet, so 77 must survive the call. A caller that gets -1 can go
    // on with the values it already had.
    EXPECT_EQ(assignHostDefaultValue(&record, 0), -1);
    EXPECT_EQ(record.maxJobs, 77);
    // A null record in mode 0 turns the call into a question: -1 means that no host is kept, and
    // 0, as seen below, that one is.
    EXPECT_EQ(assignHostDefaultValue(nullptr, 0), -1);

    SampleHost kept("default", 2);
    ASSERT_EQ(assignHostDefaultValue(&kept.host, 1), 0);
    // The kept copy holds 8, so the 3 written here must not turn up in the record further down.
    kept.host.maxJobs = 3;  // the kept host is a copy
    EXPECT_EQ(assignHostDefaultValue(nullptr, 0), 0);
    // The record receives its own copies of the name and thresholds, which is why it has to be
    // released before the next use.
    ASSERT_EQ(assignHostDefaultValue(&record, 0), 0);
    EXPECT_STREQ(record.host, "default");
    EXPECT_EQ(record.maxJobs, 8);
    EXPECT_EQ(record.loadSched[0], 0.5f);
    freeHostInfoEnt(&record);

    // Keeping another replaces the first; a null host forgets it.
    SampleHost second("other", 0);
    // The first kept host is replaced, not merged: the record filled next carries the name
    // "other", with nothing left of "default".
    ASSERT_EQ(assignHostDefaultValue(&second.host, 1), 0);
    initHostInfoEnt(&record);
    ASSERT_EQ(assignHostDefaultValue(&record, 0), 0);
    EXPECT_STREQ(record.host, "other");
    freeHostInfoEnt(&record);
    // Forgetting the host at the end frees the kept copy and leaves no default behind for tests
    // that run later in the same process.
    ASSERT_EQ(assignHostDefaultValue(nullptr, 1), 0);
    EXPECT_EQ(assignHostDefaultValue(nullptr, 0), -1);
}

TEST(ResultRecords, FreeWithAndWithoutMembers) {
    usersFileConf users;
    std::memset(&users, 0x5a, sizeof users);
    initUsersFileConf(&users);
    EXPECT_EQ(users.numUsers, 0);
    EXPECT_EQ(users.users, nullptr);
    EXPECT_EQ(users.userMapping, nullptr);
    users.numUsers = 1;
    // The entries come from calloc and skip their initializers. Zero bytes are enough for a
    // release, since members that are not set are null and counts are 0.
    users.users = static_cast<userInfoEnt *>(std::calloc(1, sizeof(userInfoEnt)));
    users.users[0].user = strdup("u");
    users.numUgroups = 1;
    users.ugroups = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
    users.ugroups[0].groupName = strdup("g");
    users.numUserMapping = 1;
    users.userMapping = static_cast<userMapEnt *>(std::calloc(1, sizeof(userMapEnt)));
    users.userMapping[0].local = strdup("a ");
    users.userMapping[0].remote = strdup("b@c ");
    users.userMapping[0].direction = strdup("export");
    // The second argument decides who owns the members: 1 frees the texts inside the entries as
    // well as the arrays. The record is a local variable and stays.
    freeUsersFileConf(&users, 1);
    EXPECT_EQ(users.numUsers, 0);
    EXPECT_EQ(users.numUgroups, 0);
    EXPECT_EQ(users.numUserMapping, 0);
    EXPECT_EQ(users.users, nullptr);

    // Without members only the arrays go: the members stay with their
    // other owner.
    char *shared = strdup("h1");
    // This half needs a text with a second owner, as happens when a result and a reader table
    // point at the same names.
    hostsFileConf hosts;
    initHostsFileConf(&hosts);
    hosts.numHosts = 1;
    hosts.hosts = static_cast<hostInfoEnt *>(std::calloc(1, sizeof(hostInfoEnt)));
    hosts.hosts[0].host = shared;
    // With 0 the array block goes but the text it pointed to does not. Passing 1 here would make
    // the free below a second one.
    freeHostsFileConf(&hosts, 0);
    EXPECT_EQ(hosts.numHosts, 0);
    EXPECT_EQ(hosts.hosts, nullptr);
    EXPECT_STREQ(shared, "h1");
    std::free(shared);
    freeUsersFileConf(nullptr, 1);
    freeHostsFileConf(nullptr, 1);
}

}  // namespace

namespace {

class ReaderTableRelease : public ReaderResultsTest {};

TEST_F(ReaderTableRelease, SetDefaultUserGivesOneUndefinedUser) {
    // An earlier user and a result built from it must both vanish: setDefaultUser replaces the
    // contents and does not add to them.
    ASSERT_TRUE(addUser("old", 1, 1.0f, 1, 1, nullptr, 1, 1));
    mirrorUsersResult();
    ASSERT_EQ(setDefaultUser(), 0);
    ASSERT_NE(readerUsersConf, nullptr);
    ASSERT_EQ(readerUsersConf->numUsers, 1);
    // The default user has the undefined limits of a freshly initialized record, plus a name. It
    // is found under "default" like a configured user.
    const userInfoEnt &user = readerUsersConf->users[0];
    EXPECT_STREQ(user.user, "default");
    EXPECT_EQ(user.maxJobs, INT_MAX);
    EXPECT_EQ(user.procJobLimit, UNDEF);
    EXPECT_EQ(user.maxPendJobs, INT_MAX);
    EXPECT_EQ(user.maxPendSlots, INT_MAX);
    EXPECT_EQ(user.priority, 0);
    EXPECT_EQ(readerUsersConf->numUgroups, 0);
    // The lookup goes through the table and not the result, so this shows that the old user left
    // the table too.
    EXPECT_EQ(findUserEnt("old"), nullptr);
    // The table record and the result share the name.
    EXPECT_EQ(findUserEnt("default")->user, user.user);
}

TEST_F(ReaderTableRelease, SetDefaultHostTakesTheModelFactors) {
    FakeCluster cluster;
    // The model list is where the factor comes from: h1, h2 and h3 name "fast" and get 12.5. The
    // model of h4 is not listed, so its factor stays UNDEF.
    cluster.addModel("fast", 12.5f);
    cluster.addHost({"h1", "fast", {}});
    cluster.addHost({"h2", "fast", {}});
    cluster.addHost({"h3", "fast", {}});
    cluster.addHost({"h4", "unlisted", {}});
    setReaderClusterConf(cluster.cluster());
    ASSERT_EQ(setDefaultHost(cluster.info()), 0);
    ASSERT_EQ(readerTabs.numHosts, 4);
    // Three hosts of one model make sure the factor is looked up for each host and not just for
    // the first match.
    for (const char *name : {"h1", "h2", "h3"}) {
        ASSERT_NE(findHostEnt(name), nullptr) << name;
        EXPECT_EQ(findHostEnt(name)->cpuFactor, 12.5f) << name;
        EXPECT_EQ(findHostEnt(name)->maxJobs, INT_MAX) << name;
    }
    EXPECT_EQ(findHostEnt("h4")->cpuFactor, UNDEF);
    // Only the table is filled; the next read frees its records whole.
    EXPECT_EQ(readerHostsConf->numHosts, 0);
    // The cluster is a local object, so the reader must let go of it before the test ends and the
    // object is destroyed.
    setReaderClusterConf(nullptr);
}

// The tables are filled with one of each kind of entry, emptied with their members, and then the
// user table is emptied once more without them.
TEST_F(ReaderTableRelease, TablesEmptyWithOrWithoutMembers) {
    for (const char *name : {"a", "b", "c", "d", "e", "f"})
        ASSERT_TRUE(addUser(name, 1, 1.0f, 1, 1, nullptr, 1, 0));
    putUserGroup("g1", "a b ");
    hostInfoEnt h = hostNamed("h1");
    ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    putHostGroup("hg", "h1 ");
    hostPartitionRec part;
    // A partition needs its initializer before the name and host list are filled in, because the
    // release later looks at its other pointers too.
    initHpartRec(&part);
    std::strcpy(part.hostPart, "p1");
    part.hostList = strdup("h1 ");
    ASSERT_TRUE(addHpart(&part));
    queueInfoEnt queue;
    initQueueInfoEnt(&queue);
    queue.queue = strdup("normal");
    ASSERT_TRUE(addQueue(&queue));
    // This global text is not part of the table structure, yet the releases below must free it and
    // set it to null, or a later read would see the old pattern.
    batchHostsPatternText = strdup("h[1-3] ");

    // Capacity is the allocated size, not the number in use: six users sit in room for ten.
    EXPECT_EQ(readerTabs.userCapacity, 10);
    freeUserTables(1);
    freeHostTables(1);
    freeQueueTable(1);
    EXPECT_EQ(readerTabs.numUsers, 0);
    // Capacity has to drop to 0 together with the null block. Otherwise the next addUser would
    // believe there is room and write through a null pointer.
    EXPECT_EQ(readerTabs.userCapacity, 0);
    EXPECT_EQ(readerTabs.users, nullptr);
    EXPECT_EQ(readerTabs.numUgroups, 0);
    // The group tables are arrays of pointers to separate records, so the first slot is checked as
    // well as the count.
    EXPECT_EQ(readerTabs.ugroups[0], nullptr);
    EXPECT_EQ(readerTabs.numHosts, 0);
    EXPECT_EQ(readerTabs.hostCapacity, 0);
    EXPECT_EQ(readerTabs.numHgroups, 0);
    EXPECT_EQ(readerTabs.hgroups[0], nullptr);
    EXPECT_EQ(readerTabs.numHparts, 0);
    EXPECT_EQ(readerTabs.numQueues, 0);
    EXPECT_EQ(readerTabs.queueCapacity, 0);
    EXPECT_EQ(batchHostsPatternText, nullptr);
    EXPECT_EQ(findUserEnt("a"), nullptr);

    // Without members the blocks go and the result keeps the texts.
    ASSERT_TRUE(addUser("kept", 1, 1.0f, 1, 1, nullptr, 1, 0));
    // The result has its own array but shares the texts with the table. Emptying the table with 0
    // therefore leaves the name "kept" readable through the result.
    usersFileConf *result = mirrorUsersResult();
    freeUserTables(0);
    EXPECT_EQ(readerTabs.numUsers, 0);
    EXPECT_STREQ(result->users[0].user, "kept");
}

TEST_F(ReaderTableRelease, ARereadFreesResultAndTableOnce) {
    // Two reads in a row, each leaving tables and results sharing members.
    for (int read = 0; read < 2; read++) {
        // Each read begins by clearing what the last one left. On the second pass the table and
        // the result point at the same members, and freeing both in full would free those texts
        // twice.
        ASSERT_EQ(handleUserMem(), 0);
        ASSERT_EQ(handleHostMem(), 0);
        ASSERT_TRUE(addUser("u", 1, 1.0f, 1, 1, nullptr, 1, 0));
        putUserGroup("ug", "u ");
        hostInfoEnt h = hostNamed("h1");
        ASSERT_EQ(addHost(&h, nullptr, 0), 1);
        putHostGroup("hg", "h1 ");
        mirrorUsersResult();
        mirrorHostsResult();
        batchHostsPatternList = strdup("h1 h2 ");
    }
    // The count is 1 and not 2 after two passes, so the second read started from empty tables.
    EXPECT_EQ(readerUsersConf->numUsers, 1);
    EXPECT_EQ(readerHostsConf->numHgroups, 1);
}

// A replace after a read: the read's result keeps the values it was built
// with (its members are not freed under it), and the next read frees the
// old members and the new once each.
TEST_F(ReaderTableRelease, ReplacedHostLeavesTheBuiltResultWhole) {
    ASSERT_EQ(handleHostMem(), 0);
    // The window text lives on the stack and is never handed to a release, so addHost has to store
    // a copy of it.
    char window[] = "8:00-18:00";
    hostInfoEnt h = hostNamed("h1");
    h.windows = window;
    h.maxJobs = 4;
    ASSERT_EQ(addHost(&h, nullptr, 0), 1);
    hostInfoEnt second = hostNamed("h2");
    ASSERT_EQ(addHost(&second, nullptr, 0), 1);
    const hostsFileConf *result = mirrorHostsResult();
    char later[] = "0:00-6:00";
    h.windows = later;
    h.maxJobs = 9;
    // The last argument is what changes: 0 added the host above, and 1 replaces the entry of the
    // same name. The result built before still points at the old members, so they must outlive the
    // replacement.
    ASSERT_EQ(addHost(&h, nullptr, 1), 1);
    ASSERT_EQ(addHost(&second, nullptr, 1), 1);
    // The two views now differ on purpose: for h1 the result keeps 4 jobs and "8:00-18:00", while
    // the table has 9 and "0:00-6:00".
    ASSERT_EQ(result->numHosts, 2);
    EXPECT_STREQ(result->hosts[0].host, "h1");
    EXPECT_STREQ(result->hosts[0].windows, "8:00-18:00");
    EXPECT_EQ(result->hosts[0].maxJobs, 4);
    EXPECT_STREQ(result->hosts[1].host, "h2");
    EXPECT_EQ(findHostEnt("h1")->maxJobs, 9);
    EXPECT_STREQ(findHostEnt("h1")->windows, "0:00-6:00");
    // By now there are members shared with the result, old members that only the result refers to,
    // and new ones in the table. One call has to free the three kinds once each.
    ASSERT_EQ(handleHostMem(), 0);
    EXPECT_EQ(readerTabs.numHosts, 0);
}

// A table host owning networks, topology, GPU data and attributes: freed
// once whether a result shares them (released with the result) or not
// (released with the table).
TEST_F(ReaderTableRelease, TableHostPartsFreedOnceWithOrWithoutAResult) {
    for (bool withResult : {true, false}) {
        ASSERT_EQ(handleHostMem(), 0);
        hostInfoEnt source;
        initHostInfoEnt(&source);
        source.host = strdup("h1");
        fillOwnedHostParts(&source);
        ASSERT_EQ(addHost(&source, nullptr, 0), 1);
        // The source can go right after the call because the table holds deep copies. The check
        // that follows would otherwise read freed memory.
        freeHostInfoEnt(&source);
        expectOwnedHostParts(*findHostEnt("h1"));
        if (withResult)
            mirrorHostsResult();
        // This call ends each pass, so the memory is released while the case that set it up is
        // still running.
        ASSERT_EQ(handleHostMem(), 0);
        EXPECT_EQ(readerTabs.numHosts, 0);
    }
}

TEST_F(ReaderTableRelease, CopiesOfTheUsersResult) {
    ASSERT_EQ(setDefaultUser(), 0);
    usersFileConf *own = readerUsersConf;
    usersFileConf *var = own;
    // When the variable points at the reader's own result, both calls leave it alone. Freeing it
    // here would pull the result from under the reader.
    releaseUsersFileConfCopy(&var);
    resetUsersFileConfCopy(&var);
    EXPECT_EQ(var, own);
    EXPECT_EQ(own->numUsers, 1);

    // A copy of the result's record block: release frees the block only.
    var = static_cast<usersFileConf *>(std::malloc(sizeof(usersFileConf)));
    *var = *own;
    // The block was copied by assignment, so its arrays still belong to the reader's result.
    // Freeing them too would break the check on own->users below.
    releaseUsersFileConfCopy(&var);
    EXPECT_EQ(var, nullptr);
    EXPECT_STREQ(own->users[0].user, "default");

    // A result of its own: reset frees it with its members.
    var = static_cast<usersFileConf *>(std::calloc(1, sizeof(usersFileConf)));
    // This result shares nothing with the reader, so its members have no other owner and the reset
    // must free them with the block.
    var->numUsers = 1;
    var->users = static_cast<userInfoEnt *>(std::calloc(1, sizeof(userInfoEnt)));
    var->users[0].user = strdup("mine");
    resetUsersFileConfCopy(&var);
    // Reset differs from release in what it leaves: the variable points at the reader's result
    // again instead of being null.
    EXPECT_EQ(var, own);
    // Two kinds of null are accepted: a variable that holds null, which both calls leave null, and
    // for release a null address of the variable.
    usersFileConf *none = nullptr;
    releaseUsersFileConfCopy(&none);
    resetUsersFileConfCopy(&none);
    EXPECT_EQ(none, nullptr);
    releaseUsersFileConfCopy(nullptr);
}

TEST(QueueConfRelease, ArrayWithOrWithoutMembers) {
    // The braces zero the record, so the parts this test does not fill are null or 0 when it is
    // released.
    queuesFileConf conf{};
    conf.numQueues = 1;
    conf.queues = static_cast<queueInfoEnt *>(std::calloc(1, sizeof(queueInfoEnt)));
    initQueueInfoEnt(&conf.queues[0]);
    conf.queues[0].queue = strdup("q0");
    conf.queues[0].admins = strdup("adm");
    freeQueueConf(&conf, 1);
    EXPECT_EQ(conf.numQueues, 0);
    EXPECT_EQ(conf.queues, nullptr);

    char *shared = strdup("q1");
    conf.numQueues = 1;
    conf.queues = static_cast<queueInfoEnt *>(std::calloc(1, sizeof(queueInfoEnt)));
    // The name is shared with the test on purpose. A release with 0 must drop the array and leave
    // this text for the free below.
    conf.queues[0].queue = shared;
    freeQueueConf(&conf, 0);
    EXPECT_EQ(conf.queues, nullptr);
    EXPECT_STREQ(shared, "q1");
    std::free(shared);
    freeQueueConf(nullptr, 1);
}

}  // namespace
