// Test tool: empties the reader's record tables before and after a test, and
// builds small records for them.  Header-only; the tables' records are freed
// with their members.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"

// Makes and releases the user-group index of a users file read, as the
// users reader does around its sections.
inline void openUserGroupReadIndex() {
    if (userGroupReadIndex == nullptr)
        userGroupReadIndex = static_cast<hTab *>(std::calloc(1, sizeof(hTab)));
    h_initTab(userGroupReadIndex, MAX_GROUPS);
}

inline void closeUserGroupReadIndex() {
    if (userGroupReadIndex == nullptr)
        return;
    h_releaseTabKeepData_(userGroupReadIndex);
    std::free(userGroupReadIndex);
    userGroupReadIndex = nullptr;
}

// Frees every table record with its members and empties the tables.  When a
// read left its result, the records it shares with the tables are released
// with it, as the next read would release them.  The name indexes are left
// as they are unless closeIndexes is set.
inline void emptyReaderTables(bool closeIndexes) {
    if (readerUsersConf != nullptr)
        handleUserMem();
    else
        freeUserTables(1);
    if (readerHostsConf != nullptr)
        handleHostMem();
    else
        freeHostTables(1);
    freeQueueTable(1);
    if (closeIndexes) {
        disableNameIndexes();
        closeUserGroupReadIndex();
    }
}

// Stores a group with a copy of name and members in the next slot of a group
// table (readerTabs.ugroups or hgroups), as the group reader does.
inline groupInfoRec *putGroup(groupInfoRec **table, int &count, const char *name,
                              const char *members) {
    auto *g = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
    g->groupName = strdup(name);
    g->memberList = members != nullptr ? strdup(members) : nullptr;
    table[count] = g;
    indexGroupSlot(table, count);
    count++;
    return g;
}

inline groupInfoRec *putHostGroup(const char *name, const char *members) {
    return putGroup(readerTabs.hgroups, readerTabs.numHgroups, name, members);
}

inline groupInfoRec *putUserGroup(const char *name, const char *members) {
    return putGroup(readerTabs.ugroups, readerTabs.numUgroups, name, members);
}

// A host record with the host defaults and that name (not owned: the tables
// copy it).
inline hostInfoEnt hostNamed(const char *name) {
    hostInfoEnt h;
    initHostInfoEnt(&h);
    h.host = const_cast<char *>(name);
    return h;
}

// Empties the tables around each test.
class ReaderTablesTest : public testing::Test {
  protected:
    void SetUp() override { emptyReaderTables(true); }
    void TearDown() override { emptyReaderTables(true); }
};
