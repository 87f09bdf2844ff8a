// Test tool: the users and hosts results beside the reader's tables, as a
// finished read leaves them (each result element a flat copy of its table
// record, so the two share their members), and a fixture that releases both
// the way the next read does.  Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "tests/fakes/reader_tables_fixture.h"

// A new array of count flat copies of the records table[0..count).
template <class T>
T *flatCopies(T *const *table, int count) {
    if (count <= 0)
        return nullptr;
    auto *array = static_cast<T *>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
    for (int i = 0; i < count; i++) array[i] = *table[i];
    return array;
}

// Rebuilds the users result from the user and user-group tables, as the
// end of a users file read does.
inline usersFileConf *mirrorUsersResult() {
    if (readerUsersConf == nullptr)
        readerUsersConf = static_cast<usersFileConf *>(std::calloc(1, sizeof(usersFileConf)));
    freeUsersFileConf(readerUsersConf, 0);
    readerUsersConf->users = flatCopies(readerTabs.users, readerTabs.numUsers);
    readerUsersConf->numUsers = readerTabs.numUsers;
    readerUsersConf->ugroups = flatCopies(readerTabs.ugroups, readerTabs.numUgroups);
    readerUsersConf->numUgroups = readerTabs.numUgroups;
    return readerUsersConf;
}

// The same for the hosts result: hosts, host groups and partitions.
inline hostsFileConf *mirrorHostsResult() {
    if (readerHostsConf == nullptr)
        readerHostsConf = static_cast<hostsFileConf *>(std::calloc(1, sizeof(hostsFileConf)));
    freeHostsFileConf(readerHostsConf, 0);
    readerHostsConf->hosts = flatCopies(readerTabs.hosts, readerTabs.numHosts);
    readerHostsConf->numHosts = readerTabs.numHosts;
    readerHostsConf->hgroups = flatCopies(readerTabs.hgroups, readerTabs.numHgroups);
    readerHostsConf->numHgroups = readerTabs.numHgroups;
    readerHostsConf->hparts = flatCopies(readerTabs.hparts, readerTabs.numHparts);
    readerHostsConf->numHparts = readerTabs.numHparts;
    return readerHostsConf;
}

// Empty tables and results before each test; after it, results and tables
// are released as the next read releases them, so a text freed twice or
// never shows in the sanitizers.
class ReaderResultsTest : public ReaderTablesTest {
  protected:
    void SetUp() override {
        // What an earlier test left may share members with records that
        // are gone already: only the arrays of the results are dropped.
        freeUsersFileConf(readerUsersConf, 0);
        freeHostsFileConf(readerHostsConf, 0);
        ReaderTablesTest::SetUp();
    }
    void TearDown() override {
        releaseResults();
        ReaderTablesTest::TearDown();
    }
    static void releaseResults() {
        ASSERT_EQ(handleUserMem(), 0);
        ASSERT_EQ(handleHostMem(), 0);
    }
};
