// Live change requests without the network: the input as a reply text that
// is compacted, or as the key-value string of a request that the key check
// splits and judges.  First byte: even the reply text, odd the key check;
// for the key check the next bytes choose the object type and the action.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_requests.h"
#include "batchlib/liveconf/live_vocab.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool keyCheck = in.take() % 2 == 1;
    char *reply = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    if (reply == nullptr)
        return 0;
    if (!keyCheck) {
        std::string text = in.text();
        text = text.c_str();  // a text ends at its first NUL
        const std::size_t n =
            text.size() < LIVE_MSG_TEXT_SIZE - 1 ? text.size() : LIVE_MSG_TEXT_SIZE - 1;
        std::memcpy(reply, text.data(), n);
        LiC_compactReplyText(&reply);
        if (std::strlen(reply) > n)
            __builtin_trap();  // never longer than before
    } else {
        liveConfReq req{};
        req.object_type = in.take() % LIC_OBJ_COUNT;
        req.actions = in.take() % (LIC_ACT_SET + 2);
        std::string identity = "obj1";
        std::string keyValues = in.text();
        keyValues = keyValues.c_str();
        req.identity = identity.data();
        req.key_value = keyValues.data();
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
