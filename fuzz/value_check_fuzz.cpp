// Checks the input as the value of a live change request's key.  First
// byte: the object type, key and action (a row of the table below); the
// rest, up to its first NUL, is the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/liveconf/value_check.h"
#include "batchlib/records/live_msg.h"
#include "fuzz/fuzz_input.h"

namespace {

struct fuzzedKey {
    int object;
    const char *key;
    int kinds;
    int action;
};

const fuzzedKey fuzzedKeys[] = {
    {LIC_OBJ_USERGROUP, "USER_SHARES", 0x96, LIC_ACT_UPDATE},
    {LIC_OBJ_USERGROUP, "GROUP_MEMBER", 0, LIC_ACT_ADDMEMBER},
    {LIC_OBJ_USERGROUP, "GROUP_ADMIN", 0x8050, LIC_ACT_CREATE},
    {LIC_OBJ_QUEUE, "FAIRSHARE", 0x95, LIC_ACT_UPDATE},
    {LIC_OBJ_USER, "MAX_JOBS", 0x10, LIC_ACT_UPDATE},
    {LIC_OBJ_LIMIT, "MEM", 0x30, LIC_ACT_CREATE},
    {LIC_OBJ_HOSTGROUP, "GROUP_MEMBER", 0, LIC_ACT_RMMEMBER},
    {LIC_OBJ_HOST, "r1m", 0, LIC_ACT_UPDATE},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const fuzzedKey &k = fuzzedKeys[in.take() % (sizeof fuzzedKeys / sizeof fuzzedKeys[0])];
    std::string value = in.text();
    value = value.c_str();  // a value ends at its first NUL
    sectKey table[2] = {{k.key, value.data(), k.kinds}, {nullptr, nullptr, 0}};
    char identity[] = "obj1";
    liveConfReq req{k.action, k.object, identity, nullptr, nullptr, 1};
    char reply[LIVE_MSG_TEXT_SIZE] = "";
    char *text = reply;
    const int rc = LiC_checkValue(table, 0, &req, &text);
    if (rc != 0 && rc != 1)
        __builtin_trap();
    if (strnlen(reply, sizeof reply) >= sizeof reply || (rc == 1 && reply[0] != '\0') ||
        (rc == 0 && reply[0] == '\0'))
        __builtin_trap();
    return 0;
}
