// The reader's record tables and lookups (the parts the checkers use).
#include "batchlib/conf/reader_tables.h"

#include <cstdlib>
#include <cstring>

#include "batchlib/records/zjq_errno.h"

namespace {

const char tableWordBlanks[] = " \t\n\v\f\r";

}  // namespace

int splitWordList(const char *text, char ***words) {
    *words = nullptr;
    if (text == nullptr)
        return 0;
    int count = 0;
    for (const char *p = text + std::strspn(text, tableWordBlanks); *p != '\0';
         p += std::strspn(p, tableWordBlanks)) {
        p += std::strcspn(p, tableWordBlanks);
        count++;
    }
    if (count == 0)
        return 0;
    auto *list = static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    if (list == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    int n = 0;
    for (const char *p = text + std::strspn(text, tableWordBlanks); *p != '\0';
         p += std::strspn(p, tableWordBlanks)) {
        const std::size_t len = std::strcspn(p, tableWordBlanks);
        list[n] = strndup(p, len);
        if (list[n] == nullptr) {
            for (int i = 0; i < n; i++) std::free(list[i]);
            std::free(list);
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
        n++;
        p += len;
    }
    *words = list;
    return count;
}

// Completed later.
int addHost(hostInfoEnt *, clusterHostEntry *, int) {
    return 0;
}

// Completed later.
hostPartitionRec *lookupHpart(const char *) {
    return nullptr;
}

namespace {

// Fixed room of the group tables.
constexpr int GROUP_TABLE_SLOTS = 4096;

groupInfoRec *userGroupSlots[GROUP_TABLE_SLOTS];
int userGroupSlotCount = 0;
groupInfoRec *hostGroupSlots[GROUP_TABLE_SLOTS];
int hostGroupSlotCount = 0;

}  // namespace

// Completed later.
groupInfoRec **userGroupTable() {
    return userGroupSlots;
}

// Completed later.
int *userGroupTableCount() {
    return &userGroupSlotCount;
}

// Completed later.
groupInfoRec **hostGroupTable() {
    return hostGroupSlots;
}

// Completed later.
int *hostGroupTableCount() {
    return &hostGroupSlotCount;
}

// Completed later.
int userTableCount() {
    return 0;
}

// Completed later.
userInfoEnt *userTableRecord(int) {
    return nullptr;
}

// Completed later.
int hostTableCount() {
    return 0;
}

// Completed later.
hostInfoEnt *hostTableRecord(int) {
    return nullptr;
}

// Completed later.
int hpartTableCount() {
    return 0;
}

// Completed later.
hostPartitionRec *hpartTableRecord(int) {
    return nullptr;
}

// Completed later.
int userMappingTableCount() {
    return 0;
}

// Completed later.
userMapEnt *userMappingTableRecord(int) {
    return nullptr;
}
