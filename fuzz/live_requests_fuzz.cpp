// Live change requests without the network: the input as a reply text that
// is compacted, as the key-value string of a request that the key check
// splits and judges, or as the key-value string of any of the thirteen key
// tables, split into a copy of it and each value put to the value checker.
// First byte modulo 3: 0 the reply text, 1 the key check (the next bytes
// choose the object type and the action), 2 a key table (the next bytes
// choose the table, the request's object type and its action).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_requests.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/liveconf/value_check.h"
#include "fuzz/fuzz_input.h"

namespace {

// Every key table: the eight the object types check with, then the five no
// object type checks with.
sectKey *(*const kKeyTables[])() = {
    LiC_userKeyTable,        LiC_userGroupKeyTable,     LiC_hostKeyTable,
    LiC_hostGroupKeyTable,   LiC_queueKeyTable,         LiC_limitKeyTable,
    LiC_guarPoolKeyTable,    LiC_serviceClassKeyTable,  LiC_serviceClassAttachKeyTable,
    LiC_groupOptionKeyTable, LiC_hostPartitionKeyTable, LiC_reservationKeyTable,
    LiC_computeUnitKeyTable,
};

// A change request of the input's object type, action and key/value text
// (up to its first NUL), with the texts it points at.
struct FuzzedRequest {
    explicit FuzzedRequest(fuzz::Input &in) {
        req.object_type = in.take() % LIC_OBJ_COUNT;
        req.actions = in.take() % (LIC_ACT_SET + 2);
        keyValues = in.text();
        keyValues = keyValues.c_str();
        req.identity = identity.data();
        req.key_value = keyValues.data();
    }
    FuzzedRequest(const FuzzedRequest &) = delete;
    FuzzedRequest &operator=(const FuzzedRequest &) = delete;
    liveConfReq req{};
    std::string identity = "obj1";
    std::string keyValues;
};

void keyTableValues(fuzz::Input &in, char **reply) {
    sectKey *table = kKeyTables[in.take() % (sizeof kKeyTables / sizeof kKeyTables[0])]();
    if (table == nullptr)
        return;
    FuzzedRequest fuzzed(in);
    liveConfReq &req = fuzzed.req;
    if (LiC_readKeyValueString(table, req.key_value, reply) == 0) {
        const int rows = LiC_keyCount(table);
        for (int row = 0; row < rows; row++) {
            if (table[row].value == nullptr)
                continue;
            if (LiC_keyHasValue(table, table[row].key) != 1)
                __builtin_trap();  // a value read is a value held
            LiC_checkValue(table, row, &req, reply);
            if (std::strlen(*reply) >= LIVE_MSG_TEXT_SIZE)
                __builtin_trap();
        }
    }
    LiC_freeKeyValues(table);
    for (int row = 0; table[row].key != nullptr; row++)
        if (table[row].value != nullptr)
            __builtin_trap();
    LiC_freeKeyTable(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int mode = in.take() % 3;
    char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    if (reply == nullptr)
        return 0;
    if (mode == 2) {
        keyTableValues(in, &reply);
    } else if (mode == 0) {
        std::string text = in.text();
        text = text.c_str();  // a text ends at its first NUL
        const std::size_t n =
            text.size() < LIVE_MSG_TEXT_SIZE - 1 ? text.size() : LIVE_MSG_TEXT_SIZE - 1;
        std::memcpy(reply, text.data(), n);
        LiC_compactReplyText(&reply);
        if (std::strlen(reply) > n)
            __builtin_trap();  // never longer than before
    } else {
        FuzzedRequest fuzzed(in);
        liveConfReq &req = fuzzed.req;
        sectKey *keys = nullptr;
        const int before = req.actions;
        LiC_stripLeadingSeparators(req.key_value);
        LiC_parseCheckKeyValues(&req, &keys, 1, &reply);
        if (std::strlen(reply) >= LIVE_MSG_TEXT_SIZE)
            __builtin_trap();
        req.actions = before;
        LiC_settleKeyTable(keys, &reply);
        LiC_compactReplyText(&reply);
    }
    std::free(reply);
    return 0;
}
