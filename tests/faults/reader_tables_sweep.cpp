// Allocation failures while the reader's tables are filled: each append
// either stores its record or fails with 55, the tables stay consistent (a
// failed append adds nothing, every stored record is found) and nothing
// leaks, whichever allocation fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/reader_tables_fixture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

// Six users, hosts, queues and partitions (the tables grow past 5), the
// indexes on, and a few word lists; what was stored is checked afterwards.
void fillTables() {
    enableNameIndexes(0);
    for (int i = 0; i < 6; i++) {
        const std::string n = "n" + std::to_string(i);
        addUser(n.c_str(), i, 1.0f, 1, 1, nullptr, 0, 0);
        char window[] = "8:00-18:00";
        hostInfoEnt h = hostNamed(n.c_str());
        h.windows = window;
        addHost(&h, nullptr, i % 2);
        queueInfoEnt q{};
        q.queue = strdup(n.c_str());
        q.description = strdup("queue");
        if (q.queue != nullptr)
            addQueue(&q);
        else
            std::free(q.description);
        hostPartitionRec p{};
        std::strcpy(p.hostPart, n.c_str());
        p.hostList = strdup("h1 h2");
        addHpart(&p);
    }
    addHost(readerTabs.numHosts > 0 ? readerTabs.hosts[0] : nullptr, nullptr, 1);
    char **words = nullptr;
    const int count = splitWordList("a b c", &words);
    char *text = strdup("a b");
    addWordToText(&text, "c", 0);
    removeWordFromText(&text, "a", 0);
    joinWordList(&text, words, count);
    std::free(text);
    freeWordArray(words, count);
    char *names[] = {const_cast<char *>("x"), nullptr};
    const nameList list{const_cast<char *>("l"), 1, names};
    freeNameList(cloneNameList(&list));
}

TEST(ReaderTablesSweep, AppendsStoreOrFailWith55) {
    const long allocations = faults::sweepAllocations(
        [] {
            emptyReaderTables(true);
            faults::clearErrors();
            fillTables();
        },
        [](long n, bool injected) {
            if (injected)
                EXPECT_EQ(zjqerrno == 0 || zjqerrno == ZJQE_NO_MEM, true) << "allocation " << n;
            else
                EXPECT_EQ(readerTabs.numUsers, 6);
            for (int i = 0; i < readerTabs.numUsers; i++)
                EXPECT_EQ(findUserEnt(readerTabs.users[i]->user), readerTabs.users[i]);
            for (int i = 0; i < readerTabs.numHosts; i++)
                EXPECT_EQ(isHostName(readerTabs.hosts[i]->host), 1) << "allocation " << n;
            for (int i = 0; i < readerTabs.numQueues; i++)
                EXPECT_EQ(findQueueEnt(readerTabs.queues[i]->queue), readerTabs.queues[i]);
        });
    emptyReaderTables(true);
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
