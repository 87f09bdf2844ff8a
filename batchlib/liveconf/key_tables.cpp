// The key tables of every object type with their per-key action tables, the
// check table, the key-table helpers, the split of a key-value string and
// the check of its keys against the request's action.
#include "batchlib/liveconf/key_tables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/liveconf/object_checks.h"
#include "batchlib/liveconf/value_check.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Action cells: addmember, rmmember, update, create, delete, set.
constexpr LiC_keyActions KA_NONE = {{0, 0, 0, 0, 0, 0}};
// LiC_checkKeywordsActions tests a cell only for zero or non-zero, so any non-zero number lets the
// action through for that key.
constexpr LiC_keyActions KA_ALL = {{1, 1, 1, 1, 1, 1}};
constexpr LiC_keyActions KA_UP = {{0, 0, 1, 0, 0, 0}};
constexpr LiC_keyActions KA_CR = {{0, 0, 0, 1, 0, 0}};
constexpr LiC_keyActions KA_DL = {{0, 0, 0, 0, 1, 0}};
constexpr LiC_keyActions KA_UP_CR = {{0, 0, 1, 1, 0, 0}};
constexpr LiC_keyActions KA_UP_SET = {{0, 0, 1, 0, 0, 1}};
constexpr LiC_keyActions KA_DL_SET = {{0, 0, 0, 0, 1, 1}};
constexpr LiC_keyActions KA_CR_DL_SET = {{0, 0, 0, 1, 1, 1}};
constexpr LiC_keyActions KA_UP_CR_DL_SET = {{0, 0, 1, 1, 1, 1}};
constexpr LiC_keyActions KA_MEMBERS_UP = {{1, 1, 1, 0, 0, 0}};
constexpr LiC_keyActions KA_MEMBERS_UP_CR = {{1, 1, 1, 1, 0, 0}};
// A user group's members: a create may carry them too (the cell holds 2).
constexpr LiC_keyActions KA_GROUP_MEMBER = {{1, 1, 1, 2, 1, 1}};

// ---- User ----
static const sectKey lktUserKeys[] = {
    {"USER_NAME", nullptr, 0},
    {"MAX_JOBS", nullptr, 0x10},
    {"JL/P", nullptr, 0x10},
    {"MAX_PEND_JOBS", nullptr, 0x10},
    {"MAX_PEND_SLOTS", nullptr, 0x10},
    {"PRIORITY", nullptr, 0x10},
    {nullptr, nullptr, 0},
};
// Row i here belongs to row i of lktUserKeys; nothing but position links them, so a key that is
// added or moved needs the same change in both tables. USER_NAME has no open cell, and the limits
// and PRIORITY can be updated or set but not created.
static const LiC_keyActions lktUserActions[] = {
    KA_NONE, KA_UP_SET, KA_UP_SET, KA_UP_SET, KA_UP_SET, KA_UP_SET,
};
// The key table has one row more because of its null terminator: 7 rows against 6 here. Only the
// lengths are compared, so two swapped rows would still compile.
static_assert(std::size(lktUserKeys) == std::size(lktUserActions) + 1);

// ---- User group ----
static const sectKey lktUserGroupKeys[] = {
    {"USER_NAME", nullptr, 0},
    {"MAX_JOBS", nullptr, 0x10},
    {"JL/P", nullptr, 0x10},
    {"MAX_PEND_JOBS", nullptr, 0x10},
    {"MAX_PEND_SLOTS", nullptr, 0x10},
    {"GROUP_NAME", nullptr, 0},
    {"GROUP_MEMBER", nullptr, 0},
    {"USER_SHARES", nullptr, 0x96},
    {"GROUP_ADMIN", nullptr, 0x8050},
    {"PRIORITY", nullptr, 0x10},
    {nullptr, nullptr, 0},
};
// GROUP_ADMIN passes on create, delete and set but not on update, unlike the job limits and
// PRIORITY, which pass on all four. USER_NAME and GROUP_NAME pass only on delete and set.
static const LiC_keyActions lktUserGroupActions[] = {
    KA_DL_SET, KA_UP_CR_DL_SET, KA_UP_CR_DL_SET, KA_UP_CR_DL_SET, KA_UP_CR_DL_SET,
    KA_DL_SET, KA_GROUP_MEMBER, KA_ALL,          KA_CR_DL_SET,    KA_UP_CR_DL_SET,
};
static_assert(std::size(lktUserGroupKeys) == std::size(lktUserGroupActions) + 1);

// ---- Host ----
static const sectKey lktHostKeys[] = {
    {"HOST_NAME", nullptr, 0}, {"MXJ", nullptr, 0x10},    {"JL/U", nullptr, 0x10},
    {"EXIT_RATE", nullptr, 0}, {"io", nullptr, 0},        {"it", nullptr, 0},
    {"ls", nullptr, 0},        {"mem", nullptr, 0},       {"pg", nullptr, 0},
    {"r15s", nullptr, 0},      {"r1m", nullptr, 0},       {"r15m", nullptr, 0},
    {"swp", nullptr, 0},       {"tmp", nullptr, 0},       {"ut", nullptr, 0},
    {"hostname", nullptr, 0},  {"model", nullptr, 0},     {"type", nullptr, 0},
    {"server", nullptr, 0},    {"RESOURCES", nullptr, 0}, {nullptr, nullptr, 0},
};
// The model, type and RESOURCES keys are open on create alone, while the limits and the load
// indices are open on update as well. HOST_NAME, hostname and server are refused for each action
// when they carry a value.
static const LiC_keyActions lktHostActions[] = {
    KA_NONE,  KA_UP_CR, KA_UP_CR, KA_UP_CR,  // name .. EXIT_RATE
    KA_UP_CR, KA_UP_CR, KA_UP_CR, KA_UP_CR, KA_UP_CR, KA_UP_CR, KA_UP_CR, KA_UP_CR,  // io .. r15m
    KA_UP_CR, KA_UP_CR, KA_UP_CR,                                                    // swp, tmp, ut
    KA_NONE,  KA_CR,    KA_CR,    KA_NONE,  KA_CR,
};
static_assert(std::size(lktHostKeys) == std::size(lktHostActions) + 1);

// ---- Host group ----
static const sectKey lktHostGroupKeys[] = {
    {"GROUP_NAME", nullptr, 0}, {"GROUP_MEMBER", nullptr, 0},     {"CONDENSE", nullptr, 0},
    {"GROUP_TYPE", nullptr, 0}, {"GROUP_ADMIN", nullptr, 0x8040}, {nullptr, nullptr, 0},
};
// GROUP_MEMBER is the one key a request may carry, for adding, removing or updating members; the
// other keys are known to the parser but refused afterwards by the action check.
static const LiC_keyActions lktHostGroupActions[] = {
    KA_NONE, KA_MEMBERS_UP, KA_NONE, KA_NONE, KA_NONE,
};
static_assert(std::size(lktHostGroupKeys) == std::size(lktHostGroupActions) + 1);

// ---- Queue ----
static const sectKey lktQueueKeys[] = {
    {"QUEUE_NAME", nullptr, 0},    {"UJOB_LIMIT", nullptr, 0x10},  {"PJOB_LIMIT", nullptr, 0x10},
    {"QJOB_LIMIT", nullptr, 0x10}, {"HJOB_LIMIT", nullptr, 0x10},  {"FAIRSHARE", nullptr, 0x95},
    {"USERS", nullptr, 0},         {"ADMINISTRATORS", nullptr, 0}, {"FWD_USERS", nullptr, 0},
    {nullptr, nullptr, 0},
};
// FAIRSHARE also takes the two member actions, whereas the four job limits take an update only.
// USERS, ADMINISTRATORS and FWD_USERS parse as known keys and are then refused by the action
// check.
static const LiC_keyActions lktQueueActions[] = {
    KA_NONE, KA_UP, KA_UP, KA_UP, KA_UP, KA_MEMBERS_UP, KA_NONE, KA_NONE, KA_NONE,
};
static_assert(std::size(lktQueueKeys) == std::size(lktQueueActions) + 1);

// ---- Limit ----
static const sectKey lktLimitKeys[] = {
    {"NAME", nullptr, 0},
    {"QUEUES", nullptr, 0},
    {"PER_QUEUE", nullptr, 0},
    {"USERS", nullptr, 0},
    {"PER_USER", nullptr, 0},
    {"HOSTS", nullptr, 0},
    {"PER_HOST", nullptr, 0},
    {"PROJECTS", nullptr, 0},
    {"PER_PROJECT", nullptr, 0},
    {"LIC_PROJECTS", nullptr, 0},
    {"PER_LIC_PROJECT", nullptr, 0},
    {"CLUSTERS", nullptr, 0},
    {"PER_CLUSTER", nullptr, 0},
    {"APPS", nullptr, 0},
    {"PER_APP", nullptr, 0},
    {"SLOTS", nullptr, 0x10},
    {"SLOTS_PER_PROCESSOR", nullptr, 0x10},
    {"MEM", nullptr, 0x30},
    {"MEM_PERCENTAGE", nullptr, 0},
    {"TMP", nullptr, 0x30},
    {"TMP_PERCENTAGE", nullptr, 0},
    {"SWP", nullptr, 0x30},
    {"SWP_PERCENTAGE", nullptr, 0},
    {"JOBS", nullptr, 0x10},
    {"FWD_SLOTS", nullptr, 0x10},
    {"FWD_TASKS", nullptr, 0x10},
    {"ELIGIBLE_PEND_JOBS", nullptr, 0x10},
    {"LICENSE", nullptr, 0x6},
    {"RESOURCE", nullptr, 0x6},
    {"INELIGIBLE", nullptr, 0},
    {"JOBS_PER_SCHED_CYCLE", nullptr, 0x10},
    {nullptr, nullptr, 0},
};
// Each percentage key sits right after its plain key and has a narrower row: MEM passes on update
// and create, MEM_PERCENTAGE does not. A shift by one row would swap these rules without any
// change in the table's length.
static const LiC_keyActions lktLimitActions[] = {
    KA_DL,  // NAME
    KA_ALL,          KA_ALL,
    KA_ALL,          KA_ALL,  // QUEUES .. PER_USER
    KA_ALL,          KA_ALL,
    KA_ALL,          KA_ALL,  // HOSTS .. PER_PROJECT
    KA_ALL,          KA_ALL,
    KA_ALL,          KA_ALL,           // LIC_PROJECTS .. PER_CLUSTER
    KA_ALL,          KA_ALL,           // APPS, PER_APP
    KA_UP_CR_DL_SET, KA_UP_CR_DL_SET,  // SLOTS, SLOTS_PER_PROCESSOR
    KA_UP_CR_DL_SET, KA_DL_SET,        // MEM, MEM_PERCENTAGE
    KA_UP_CR_DL_SET, KA_DL_SET,        // TMP, TMP_PERCENTAGE
    KA_UP_CR_DL_SET, KA_DL_SET,        // SWP, SWP_PERCENTAGE
    KA_UP_CR_DL_SET, KA_UP_CR_DL_SET,
    KA_UP_CR_DL_SET, KA_UP_CR_DL_SET,  // JOBS .. ELIGIBLE_PEND_JOBS
    KA_ALL,          KA_ALL,           // LICENSE, RESOURCE
    KA_UP_CR_DL_SET, KA_UP_CR_DL_SET,  // INELIGIBLE, JOBS_PER_SCHED_CYCLE
};
static_assert(std::size(lktLimitKeys) == std::size(lktLimitActions) + 1);

// ---- Guaranteed resource pool ----
static const sectKey lktGuarPoolKeys[] = {
    {"NAME", nullptr, 0},
    {"DISTRIBUTION", nullptr, 0x1e},
    {"ADMINISTRATORS", nullptr, 0},
    {nullptr, nullptr, 0},
};
// DISTRIBUTION alone can be changed, through the member actions or an update.
static const LiC_keyActions lktGuarPoolActions[] = {KA_NONE, KA_MEMBERS_UP, KA_NONE};
static_assert(std::size(lktGuarPoolKeys) == std::size(lktGuarPoolActions) + 1);

// ---- Service class ----
static const sectKey lktServiceClassKeys[] = {
    {"NAME", nullptr, 0},           {"ACCESS_CONTROL", nullptr, 0},
    {"AUTO_ATTACH", nullptr, 0},    {"CONSUMER", nullptr, 0},
    {"CONTROL_ACTION", nullptr, 0}, {"DESCRIPTION", nullptr, 0},
    {"ZAN_RES_REQ", nullptr, 0},    {"ZAN_RESOURCE_GROUP", nullptr, 0},
    {"GOALS", nullptr, 0},          {"MAX_HOST_IDLE_TIME", nullptr, 0},
    {"PRIORITY", nullptr, 0},       {"USER_GROUP", nullptr, 0},
    {nullptr, nullptr, 0},
};
// Only ACCESS_CONTROL and DESCRIPTION have open cells. Both pass on create and update, and
// ACCESS_CONTROL takes the member actions too.
static const LiC_keyActions lktServiceClassActions[] = {
    KA_NONE, KA_MEMBERS_UP_CR, KA_NONE, KA_NONE, KA_NONE, KA_UP_CR,
    KA_NONE, KA_NONE,          KA_NONE, KA_NONE, KA_NONE, KA_NONE,
};
static_assert(std::size(lktServiceClassKeys) == std::size(lktServiceClassActions) + 1);

// ---- The five further tables ----
static const sectKey lktServiceClassAttachKeys[] = {
    {"NAME", nullptr, 0},       {"ACCESS_CONTROL", nullptr, 0}, {"AUTO_ATTACH", nullptr, 0},
    {"USER_GROUP", nullptr, 0}, {nullptr, nullptr, 0},
};
// Like the other tables of this group, it has no action table and no row in the check table, so
// LiC_parseCheckKeyValues does not reach it.
static const sectKey lktGroupOptionKeys[] = {
    {"NAME", nullptr, 0},
    {"-g", nullptr, 0},
    {nullptr, nullptr, 0},
};
static const sectKey lktHostPartitionKeys[] = {
    {"HPART_NAME", nullptr, 0},
    {"USER_SHARES", nullptr, 0x5},
    {nullptr, nullptr, 0},
};
static const sectKey lktReservationKeys[] = {
    {"NAME", nullptr, 0},        {"USERS", nullptr, 0}, {"HOSTS", nullptr, 0},
    {"TIME_WINDOW", nullptr, 0}, {nullptr, nullptr, 0},
};
// The first four keys are those of the host group table, but the administrator key is ADMIN with
// 0x40 here, not GROUP_ADMIN with 0x8040.
static const sectKey lktComputeUnitKeys[] = {
    {"GROUP_NAME", nullptr, 0}, {"GROUP_MEMBER", nullptr, 0}, {"CONDENSE", nullptr, 0},
    {"GROUP_TYPE", nullptr, 0}, {"ADMIN", nullptr, 0x40},     {nullptr, nullptr, 0},
};

// N comes from the array type, so the count follows the table by itself. N - 1 leaves out the
// terminator, which copyKeyList supplies again: lktUserKeys has N = 7, so 6 rows are copied into a
// block of 7.
template <std::size_t N>
sectKey *copyStaticKeys(const sectKey (&table)[N]) {
    return copyKeyList(table, static_cast<int>(N - 1));
}

// Action tables have no terminator, so all N rows count and the caller must use rowCount as its
// bound. The pointer leads to constant static data and must not be freed.
template <std::size_t N>
const LiC_keyActions *staticActions(const LiC_keyActions (&table)[N], int *rowCount) {
    if (rowCount != nullptr)
        *rowCount = static_cast<int>(N);
    return table;
}

// Static storage starts out zeroed, so an object type that fillObjectChecks does not assign keeps
// null pointers. LiC_parseCheckKeyValues relies on this: a null keyTable means the keys are passed
// on unchecked.
LiC_objectCheckRow liveObjectChecks[LIC_OBJ_COUNT];
bool liveObjectChecksFilled = false;

// Each row takes the key table function, the action table function and the object check, in that
// order. The first two must belong to the same object type, since their rows are matched by
// position. A new object type stays unchecked until it gets a row here.
void fillObjectChecks() {
    liveObjectChecks[LIC_OBJ_USER] = {LiC_userKeyTable, LiC_userKeyActions,
                                      LiC_parseCheckKeyValues4User};
    liveObjectChecks[LIC_OBJ_USERGROUP] = {LiC_userGroupKeyTable, LiC_userGroupKeyActions,
                                           LiC_parseCheckKeyValues4UserGrp};
    liveObjectChecks[LIC_OBJ_HOST] = {LiC_hostKeyTable, LiC_hostKeyActions,
                                      LiC_parseCheckKeyValues4Host};
    liveObjectChecks[LIC_OBJ_HOSTGROUP] = {LiC_hostGroupKeyTable, LiC_hostGroupKeyActions,
                                           LiC_parseCheckKeyValues4HostGrp};
    liveObjectChecks[LIC_OBJ_QUEUE] = {LiC_queueKeyTable, LiC_queueKeyActions,
                                       LiC_parseCheckKeyValues4Queue};
    liveObjectChecks[LIC_OBJ_LIMIT] = {LiC_limitKeyTable, LiC_limitKeyActions,
                                       LiC_parseCheckKeyValues4Limit};
    liveObjectChecks[LIC_OBJ_GPOOL] = {LiC_guarPoolKeyTable, LiC_guarPoolKeyActions,
                                       LiC_parseCheckKeyValues4GuarPool};
    liveObjectChecks[LIC_OBJ_SERVICECLASS] = {LiC_serviceClassKeyTable, LiC_serviceClassKeyActions,
                                              LiC_parseCheckKeyValues4ServiceClass};
    liveObjectChecksFilled = true;
}

// A heap copy of text, through calloc as the rest of a table copy.
char *copyKeyText(const char *text) {
    const std::size_t len = std::strlen(text);
    // The extra byte is already zero from calloc, so copying len bytes leaves a terminated string.
    char *copy = static_cast<char *>(std::calloc(len + 1, 1));
    if (copy != nullptr)
        std::memcpy(copy, text, len);
    return copy;
}

// The cast is needed because isspace is undefined for negative values other than EOF, which a
// plain char above 127 can be.
bool isKeyBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The kept part is the half-open range [b, e). For " MEM " b becomes 1 and e becomes 4, giving 3
// characters; for blanks only, b meets e and the result is empty.
std::string trimmedKeyText(const std::string &text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isKeyBlank(text[b])) ++b;
    while (e > b && isKeyBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// Splits one segment into the table: 0, or -1 after its refusal message.
int readKeyValueSegment(sectKey *keyTable, const std::string &segment, char **replyText) {
    // Messages carry the name of the public function, which is the one a reader of the log can
    // look up.
    static const char fn[] = "LiC_readKeyValueString";
    const std::size_t eq = segment.find('=');
    // Without an '=' eq is npos and substr takes the whole segment, so a bare word still becomes
    // the key and can be named in the refusal.
    const std::string key = trimmedKeyText(segment.substr(0, eq));
    // An empty or blank segment is skipped, which allows "MEM=1;;SWP=2" and a trailing ';'. A
    // segment such as "=5" has a value but no key and is refused.
    if (key.empty()) {
        if (eq == std::string::npos)
            return 0;  // an empty segment
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "Key-value string missing keyword ");
        return -1;
    }
    // This comes before the test for '=', so a bare unknown word is reported as unknown and only a
    // known one as lacking its '='.
    if (findKeyIndex(keyTable, key.c_str()) < 0) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "Key-value string contains unknown keyword <%s>",
                      key.c_str());
        return -1;
    }
    if (eq == std::string::npos) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "Key-value string missing '=' after keyword <%s>",
                      key.c_str());
        return -1;
    }
    std::string value = segment.substr(eq + 1);
    // The value starts after the first '=', so any other one in it means a second assignment,
    // often a forgotten ';' as in "MEM=1 SWP=2".
    if (value.find('=') != std::string::npos) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText,
                      "Key-value string contains more than one '=' after keyword <%s>",
                      key.c_str());
        return -1;
    }
    value = trimmedKeyText(value);
    if (value.empty()) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "Key-value string missing value after keyword <%s>",
                      key.c_str());
        return -1;
    }
    if (value.find('#') != std::string::npos) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText,
                      "Key-value string contains special character \"#\" ");
        return -1;
    }
    bool parensOk = true;
    // One outer pair of parentheses is taken off: "(a b)" is stored as "a b". The shortest form
    // accepted is three characters, so "()" fails on its size, and "( )" fails below because
    // nothing is left after trimming.
    if (value[0] == '(') {
        if (value.size() < 3 || value.back() != ')')
            parensOk = false;
        else
            value = trimmedKeyText(value.substr(1, value.size() - 2));
        parensOk = parensOk && !value.empty();
    }
    // Any parenthesis still present is refused, so pairs cannot be nested or sit inside the value:
    // "(a) (b)" loses its outer characters, leaves "a) (b" and fails here.
    if (!parensOk || value.find_first_of("()") != std::string::npos) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText,
                      "'(' or ')' mismatched or used inside the value for keyword <%s>",
                      key.c_str());
        return -1;
    }
    // A value already in the row counts as a duplicate, wherever it came from. The table must
    // therefore arrive without values; a used one has to go through LiC_freeKeyValues first.
    if (LiC_keyHasValue(keyTable, key.c_str())) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "Key-value string contains duplicate keyword <%s>",
                      key.c_str());
        return -1;
    }
    // The key was found above, so this branch is reached only if the setter itself reports a
    // failure.
    if (setKeyValueByName(keyTable, key.c_str(), value.c_str()) < 0) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "Key-value string contains unknown keyword <%s>",
                      key.c_str());
        return -1;
    }
    return 0;
}

}  // namespace

// Returns null only for a number outside the range. A valid type without tables still gets a row,
// with null members, so callers must test keyTable before they call it. The row is static and
// stays owned here.
const LiC_objectCheckRow *LiC_objectCheckTable(int objectType) {
    if (objectType < 0 || objectType >= LIC_OBJ_COUNT)
        return nullptr;
    if (!liveObjectChecksFilled)
        fillObjectChecks();
    return &liveObjectChecks[objectType];
}

// Each call returns a new heap copy with null values, or null when memory ran out. The caller
// fills it for one request and releases it with LiC_freeKeyTable; the static table is never
// written.
sectKey *LiC_userKeyTable() {
    return copyStaticKeys(lktUserKeys);
}
sectKey *LiC_userGroupKeyTable() {
    return copyStaticKeys(lktUserGroupKeys);
}
sectKey *LiC_hostKeyTable() {
    return copyStaticKeys(lktHostKeys);
}
sectKey *LiC_hostGroupKeyTable() {
    return copyStaticKeys(lktHostGroupKeys);
}
sectKey *LiC_queueKeyTable() {
    return copyStaticKeys(lktQueueKeys);
}
sectKey *LiC_limitKeyTable() {
    return copyStaticKeys(lktLimitKeys);
}
sectKey *LiC_guarPoolKeyTable() {
    return copyStaticKeys(lktGuarPoolKeys);
}
sectKey *LiC_serviceClassKeyTable() {
    return copyStaticKeys(lktServiceClassKeys);
}
// No row of the check table refers to this function or to the four after it; a caller has to ask
// for these tables directly.
sectKey *LiC_serviceClassAttachKeyTable() {
    return copyStaticKeys(lktServiceClassAttachKeys);
}
sectKey *LiC_groupOptionKeyTable() {
    return copyStaticKeys(lktGroupOptionKeys);
}
sectKey *LiC_hostPartitionKeyTable() {
    return copyStaticKeys(lktHostPartitionKeys);
}
sectKey *LiC_reservationKeyTable() {
    return copyStaticKeys(lktReservationKeys);
}
sectKey *LiC_computeUnitKeyTable() {
    return copyStaticKeys(lktComputeUnitKeys);
}

// The rows match those of LiC_userKeyTable in order. Unlike the key tables, this is the shared
// static table itself, so it needs no release.
const LiC_keyActions *LiC_userKeyActions(int *rowCount) {
    return staticActions(lktUserActions, rowCount);
}
const LiC_keyActions *LiC_userGroupKeyActions(int *rowCount) {
    return staticActions(lktUserGroupActions, rowCount);
}
const LiC_keyActions *LiC_hostKeyActions(int *rowCount) {
    return staticActions(lktHostActions, rowCount);
}
const LiC_keyActions *LiC_hostGroupKeyActions(int *rowCount) {
    return staticActions(lktHostGroupActions, rowCount);
}
const LiC_keyActions *LiC_queueKeyActions(int *rowCount) {
    return staticActions(lktQueueActions, rowCount);
}
const LiC_keyActions *LiC_limitKeyActions(int *rowCount) {
    return staticActions(lktLimitActions, rowCount);
}
const LiC_keyActions *LiC_guarPoolKeyActions(int *rowCount) {
    return staticActions(lktGuarPoolActions, rowCount);
}
const LiC_keyActions *LiC_serviceClassKeyActions(int *rowCount) {
    return staticActions(lktServiceClassActions, rowCount);
}

// The count leaves out the terminator. One zeroed row more is allocated, and its null key ends
// every later walk over the copy; a count of 0 gives a table with the terminator alone. Names and
// values are duplicated, so the copy shares no strings with its source.
sectKey *copyKeyList(const sectKey *table, int count) {
    if (table == nullptr || count < 0)
        return nullptr;
    sectKey *copy =
        static_cast<sectKey *>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(sectKey)));
    bool ok = copy != nullptr;
    for (int i = 0; ok && i < count; ++i) {
        char *name = copyKeyText(table[i].key);
        // The name is stored before it is tested. If it is null, this row acts as the terminator,
        // and the cleanup below frees exactly the rows before it.
        copy[i].key = name;
        copy[i].column = table[i].column;
        ok = name != nullptr;
        if (ok && table[i].value != nullptr) {
            copy[i].value = copyKeyText(table[i].value);
            ok = copy[i].value != nullptr;
        }
    }
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed.", "copyKeyList", "calloc");
        // A half-built table can be freed this way because calloc zeroed it: the walk stops at the
        // first row without a key, and a value that was not copied is null, which free accepts.
        LiC_freeKeyTable(copy);
        return nullptr;
    }
    return copy;
}

// Takes only tables made by copyKeyList, because it frees the key names too; in the static tables
// those are string literals. The walk needs the null key at the end.
void LiC_freeKeyTable(sectKey *table) {
    if (table == nullptr)
        return;
    for (sectKey *k = table; k->key != nullptr; ++k) {
        std::free(k->value);
        std::free(const_cast<char *>(k->key));
    }
    std::free(table);
}

// Empties the table but keeps its keys, so it can take another key-value string. Without the reset
// to null, the duplicate check would see the freed values as present.
void LiC_freeKeyValues(sectKey *table) {
    if (table == nullptr)
        return;
    for (sectKey *k = table; k->key != nullptr; ++k) {
        std::free(k->value);
        k->value = nullptr;
    }
}

// The terminator row and anything beyond it are ignored, as is a negative row such as a failed key
// lookup. The key check uses this to drop refused values, so that the object check sees those keys
// as not given.
void LiC_clearKeyValue(sectKey *table, int row) {
    if (table == nullptr || row < 0 || row >= LiC_keyCount(table))
        return;
    std::free(table[row].value);
    table[row].value = nullptr;
}

// An unknown key and a known key without a value both give 0, so callers cannot tell them apart
// here.
int LiC_keyHasValue(sectKey *table, const char *key) {
    const int i = findKeyIndex(table, key);
    return i >= 0 && table[i].value != nullptr ? 1 : 0;
}

// Counts by walking to the null key, without the terminator; a null table counts as 0.
int LiC_keyCount(const sectKey *table) {
    int n = 0;
    if (table != nullptr)
        while (table[n].key != nullptr) ++n;
    return n;
}

// Cuts the string at each ';' and stores the segments in turn, stopping at the first refusal.
// Values from earlier segments then stay in the table, and the caller still has to release it. The
// cut ignores parentheses: "USERS=(a;b)" yields "USERS=(a" first, which is refused as mismatched.
int LiC_readKeyValueString(sectKey *keyTable, const char *keyValues, char **replyText) {
    static const char fn[] = "LiC_readKeyValueString";
    zjqerrno = 0;
    if (keyTable == nullptr || replyText == nullptr || *replyText == nullptr) {
        static const char message[] = "Parameters error at checking key-vaule string";
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "%s", message);
        // The reply is logged only if it exists; otherwise the fixed text stands in, since
        // replyText or what it points to may be the bad argument.
        logMessage(LOG_ERR, "%s: %s", fn,
                   replyText != nullptr && *replyText != nullptr ? *replyText : message);
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    // No string at all is accepted and leaves every value as it was; whether one is required has
    // been decided by the caller.
    if (keyValues == nullptr)
        return 0;
    const char *p = keyValues;
    for (;;) {
        const char *end = std::strchr(p, ';');
        const std::string segment = end != nullptr ? std::string(p, end) : std::string(p);
        if (readKeyValueSegment(keyTable, segment, replyText) < 0) {
            // LiC_parseCheckKeyValues replaces this code with ZJQE_LIVE_REJECTED, so it is visible
            // only to direct callers.
            zjqerrno = ZJQE_BAD_ARG;
            return -1;
        }
        // The piece after the last ';' has been handled by now, even when it is empty, so the loop
        // ends only here or on a refusal.
        if (end == nullptr)
            return 0;
        p = end + 1;
    }
}

// Returns 1 when every key with a value allows the action and 0 otherwise, not the 0 and -1 of the
// parser. The two tables must belong to the same object type, because row i of one is judged by
// row i of the other.
int LiC_checkKeywordsActions(const LiC_keyActions *actionTable, int rowCount, sectKey *keyTable,
                             liveConfReq *req, char **replyText) {
    static const char fn[] = "LiC_checkKeywordsActions";
    if (actionTable == nullptr || keyTable == nullptr || req == nullptr || req->actions < 0 ||
        req->actions > LIC_ACT_SET) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "Invalid keyword checking");
        return 0;
    }
    // The request itself is changed, so the caller sees the plain delete afterwards. Both delete
    // actions thus share one column and one name in the messages.
    if (req->actions == LIC_ACT_DELETE2)
        req->actions = LIC_ACT_DELETE;
    // A negative column means the action has no cell, and every key with a value is then refused.
    const int column = LiC_actionColumn(req->actions);
    int result = 1;
    // Both bounds are needed: the action table has no terminator, and the key table carries no
    // count.
    for (int i = 0; i < rowCount && keyTable[i].key != nullptr; ++i) {
        if (keyTable[i].value == nullptr)
            continue;
        // For example, a host update that gives "model" finds a 0 in the update cell of KA_CR and
        // is refused, while a create passes.
        if (column < 0 || actionTable[i].cell[column] == 0) {
            LiC_appendMsg(LOG_DEBUG, fn, replyText,
                          "Live reconfiguration does not support <%s> for the key <%s>",
                          LiC_actionName(req->actions, req->object_type), keyTable[i].key);
            // The loop goes on after a refusal, so the reply names every key that does not fit and
            // not just the first.
            result = 0;
        }
    }
    return result;
}
