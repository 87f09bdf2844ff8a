// The account database of the platform layer, answered from the Linux user
// database.
#include "winlib/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "winlib/win_error.h"

namespace win {

namespace {

// Translates between security identifiers, account names and Linux uids and gids. A lookup first
// settles that the local computer is meant, then builds an Account from the identifier or the
// name, and only then copies it into the caller's buffers. Users and groups come through the
// replaceable source table, whose default reads the system database and keeps the last user found
// in each of two slots. The user identifiers all rest on the computer name, which is worked out
// once and hashed into the domain part. Token users are held apart from this, one for the process
// and one for each thread.
constexpr const char *builtinDomain = "BUILTIN";
constexpr const char *ntAuthority = "NT AUTHORITY";

// ---- Linux user database ------------------------------------------------

template <typename Rec, typename Call>
bool readEntry(Call call, Rec *rec, std::vector<char> &buf) {
    // The buffer grows from 1 KiB by a factor of four up to 1 MiB, six tries in all, and only
    // ERANGE leads to another try. The record's strings point into buf, which is why the caller
    // owns it and must copy them out before it goes away.
    for (size_t size = 1024; size <= (1u << 20); size *= 4) {
        buf.resize(size);
        Rec *result = nullptr;
        int rc = call(rec, buf.data(), buf.size(), &result);
        if (rc == ERANGE)
            continue;
        // The lookup functions report an unknown key as success with a null result, so both tests
        // are needed; a failed read and a missing entry look the same to the caller.
        return rc == 0 && result != nullptr;
    }
    return false;
}

// The last user found by name and by ID.  One account call asks the
// database for the same user several times (the caller's name, then its
// domain and identifier), and a run makes several such calls; each kept
// entry answers only the very key it was found under, and none outlives a
// change of the process's identity (forgetKeptAccounts).
struct KeptUser {
    bool valid = false;
    // An entry counts only while this equals the current generation, so a single increment retires
    // both slots without touching them.
    unsigned generation = 0;  // of keptGeneration when found
    std::string name;         // the name asked, for the lookup by name
    AccountEntry entry;
};
struct KeptUsers {
    // Guards both slots; it is held for comparing and copying, not while the database is read.
    std::mutex lock;
    KeptUser byName, byId;
};
// Never destroyed: a thread may still look a user up while the process exits.
KeptUsers &kept() {
    static KeptUsers *k = new KeptUsers;
    return *k;
}
// Counts lookups that reach the database, found or not; the retries with a larger buffer are not
// counted again.
std::atomic<unsigned> userReads{0};
// Bumped by forgetKeptAccounts: a lock-free store, since the identity switch
// also runs in a child between fork and exec.
std::atomic<unsigned> keptGeneration{0};

bool readUserByName(const char *name, AccountEntry *out) {
    passwd pw;
    std::vector<char> buf;
    userReads.fetch_add(1, std::memory_order_relaxed);
    if (!readEntry([name](passwd *r, char *b, size_t n,
                          passwd **res) { return getpwnam_r(name, r, b, n, res); },
                   &pw, buf))
        return false;
    *out = {pw.pw_name, static_cast<std::uint32_t>(pw.pw_uid)};
    return true;
}

bool readUserById(std::uint32_t uid, AccountEntry *out) {
    passwd pw;
    std::vector<char> buf;
    userReads.fetch_add(1, std::memory_order_relaxed);
    if (!readEntry([uid](passwd *r, char *b, size_t n,
                         passwd **res) { return getpwuid_r(uid, r, b, n, res); },
                   &pw, buf))
        return false;
    *out = {pw.pw_name, static_cast<std::uint32_t>(pw.pw_uid)};
    return true;
}

// The entry kept in slot when it answers the lookup (answers) and nothing
// has changed the identity since; else the database's (read), kept in slot
// with the key it was found under (keep: false when it may not be kept).
template <class Answers, class Read, class Keep>
bool keptOrRead(KeptUser &slot, Answers answers, Read read, Keep keep, AccountEntry *out) {
    KeptUsers &k = kept();
    {
        std::lock_guard<std::mutex> lock(k.lock);
        // The slot is tested and copied under one lock, so another thread cannot replace the entry
        // between the comparison and the copy.
        if (slot.valid && slot.generation == keptGeneration.load() && answers(slot)) {
            *out = slot.entry;
            return true;
        }
    }
    AccountEntry e;
    // Taken before the read on purpose: if the identity changes while the database is being read,
    // the entry is stored under the old number and the next lookup misses it. Loading it
    // afterwards would pass off an old answer as current.
    const unsigned generation = keptGeneration.load();
    // A failed lookup is not remembered and leaves the slot's previous entry in place, so asking
    // again for an unknown user reads the database each time.
    if (!read(&e))
        return false;
    std::lock_guard<std::mutex> lock(k.lock);
    try {
        // Cleared first because the string copies below can throw; a half-written slot then stays
        // unusable instead of pairing a new entry with an old key.
        slot.valid = false;
        slot.entry = e;
        slot.valid = keep(slot);
        slot.generation = generation;
    } catch (const std::bad_alloc &) {
        // Not kept: the next lookup reads the database.
    }
    *out = std::move(e);
    return true;
}

// The key is the name as it was asked, compared exactly, and not the name the database returned.
bool linuxUserByName(const char *name, AccountEntry *out) {
    return keptOrRead(
        kept().byName, [name](const KeptUser &u) { return u.name == name; },
        [name](AccountEntry *e) { return readUserByName(name, e); },
        [name](KeptUser &u) {
            u.name = name;
            return true;
        },
        out);
}

// Here the entry's own id serves as the key, so it is kept only when the database returned the
// very uid that was asked for.
bool linuxUserById(std::uint32_t uid, AccountEntry *out) {
    return keptOrRead(
        kept().byId, [uid](const KeptUser &u) { return u.entry.id == uid; },
        [uid](AccountEntry *e) { return readUserById(uid, e); },
        [uid](const KeptUser &u) { return u.entry.id == uid; }, out);
}

bool linuxGroupByName(const char *name, AccountEntry *out) {
    group gr;
    std::vector<char> buf;
    if (!readEntry([name](group *r, char *b, size_t n,
                          group **res) { return getgrnam_r(name, r, b, n, res); },
                   &gr, buf))
        return false;
    *out = {gr.gr_name, static_cast<std::uint32_t>(gr.gr_gid)};
    return true;
}

bool linuxGroupById(std::uint32_t gid, AccountEntry *out) {
    group gr;
    std::vector<char> buf;
    if (!readEntry([gid](group *r, char *b, size_t n,
                         group **res) { return getgrgid_r(gid, r, b, n, res); },
                   &gr, buf))
        return false;
    *out = {gr.gr_name, static_cast<std::uint32_t>(gr.gr_gid)};
    return true;
}

const AccountSource linuxSource = {linuxUserByName, linuxUserById, linuxGroupByName,
                                   linuxGroupById};
// Lookups load this pointer when they run, so a replaced table takes effect at the next call. The
// kept users sit behind the Linux functions and never answer for another table.
std::atomic<const AccountSource *> source{&linuxSource};

// ---- Names and identifiers ---------------------------------------------

// The host name as a computer name: up to the first dot, at most fifteen
// characters, upper case.  Asked of the system once: every identifier of the
// local domain and every account lookup needs it, several times a call, and
// the library never renames the host.
const std::string &computerName() {
    // Never destroyed, like the kept users.
    static const std::string &name = *new std::string([] {
        // Zero-filled, with one byte less offered to gethostname, so the text is terminated even
        // when a long host name is cut.
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
            std::strcpy(host, "localhost");
        // A host called node7.lan becomes NODE7; without a dot the whole name is taken.
        std::string n(host, strcspn(host, "."));
        if (n.size() > MAX_COMPUTERNAME_LENGTH)
            n.resize(MAX_COMPUTERNAME_LENGTH);
        // The cast to unsigned char is required because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char &c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return n;
    }());
    return name;
}

bool sameText(const std::string &a, const char *b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Null, an empty string and bare backslashes all mean the local computer; otherwise the rest after
// the leading backslashes must equal the computer name, ignoring case.
bool isLocalSystem(const char *system) {
    if (system == nullptr)
        return true;
    while (*system == '\\') system++;
    return *system == '\0' || sameText(computerName(), system);
}

// Asks the current source for uid 0, so the alias follows a renamed superuser; the fixed name
// serves only when that lookup fails.
std::string adminName() {
    AccountEntry e;
    if (source.load()->userById(0, &e))
        return e.name;
    return "Administrators";
}

// The common result of both lookup directions, complete before any of the caller's buffers is
// touched.
struct Account {
    SID sid;
    std::string name, domain;
    SID_NAME_USE use;
};

// The authority is a six-byte big-endian number, so a value below 256 has five zero bytes in front
// of it.
bool authorityIs(const SID *sid, std::uint8_t authority) {
    for (int i = 0; i < 5; i++)
        if (sid->IdentifierAuthority.Value[i] != 0)
            return false;
    return sid->IdentifierAuthority.Value[5] == authority;
}

// True only for a direct child: exactly one more sub-authority than the prefix, with the others
// equal. A domain with four therefore matches a user with five, but neither itself nor anything
// deeper.
bool hasPrefix(const SID *sid, const SID *prefix) {
    if (sid->SubAuthorityCount != prefix->SubAuthorityCount + 1 ||
        std::memcmp(&sid->IdentifierAuthority, &prefix->IdentifierAuthority, 6) != 0)
        return false;
    return std::memcmp(sid->SubAuthority, prefix->SubAuthority,
                       prefix->SubAuthorityCount * sizeof(std::uint32_t)) == 0;
}

// Expects a valid identifier, since the sub-authorities are read by the count it states. Each
// known form is built in probe and compared in turn.
std::optional<Account> accountOfSid(const SID *sid) {
    const AccountSource *src = source.load();
    SID probe;
    AccountEntry e;
    std::uint32_t id;
    localDomainSid(&probe);
    if (EqualSid(sid, &probe))
        return Account{*sid, computerName(), computerName(), SidTypeDomain};
    if (hasPrefix(sid, &probe)) {
        // The last sub-authority is the uid. One that the source does not know ends the search
        // here, because no later form can match an identifier of the local domain.
        if (!src->userById(sid->SubAuthority[sid->SubAuthorityCount - 1], &e))
            return std::nullopt;
        return Account{*sid, e.name, computerName(), SidTypeUser};
    }
    if (gidFromSid(sid, &id)) {
        if (!src->groupById(id, &e))
            return std::nullopt;
        return Account{*sid, e.name, computerName(), SidTypeGroup};
    }
    adminsAliasSid(&probe);
    if (EqualSid(sid, &probe))
        return Account{*sid, adminName(), builtinDomain, SidTypeAlias};
    std::uint32_t builtin = SECURITY_BUILTIN_DOMAIN_RID;
    makeSid(&probe, SECURITY_NT_AUTHORITY, 1, &builtin);
    if (EqualSid(sid, &probe))
        return Account{*sid, builtinDomain, builtinDomain, SidTypeDomain};
    everyoneSid(&probe);
    if (EqualSid(sid, &probe))
        return Account{*sid, "Everyone", "", SidTypeWellKnownGroup};
    localSystemSid(&probe);
    if (EqualSid(sid, &probe))
        return Account{*sid, "SYSTEM", ntAuthority, SidTypeWellKnownGroup};
    return std::nullopt;
}

// Users are tried before groups, so a name that both have, say daemon, gives the user; such a
// group can still be reached by its identifier.
std::optional<Account> localAccount(const char *name) {
    const AccountSource *src = source.load();
    AccountEntry e;
    Account a;
    a.domain = computerName();
    if (src->userByName(name, &e)) {
        userSid(e.id, &a.sid);
        a.name = e.name;
        a.use = SidTypeUser;
        return a;
    }
    if (src->groupByName(name, &e)) {
        groupSid(e.id, &a.sid);
        a.name = e.name;
        a.use = SidTypeGroup;
        return a;
    }
    return std::nullopt;
}

// Splits at the first backslash. A qualified name is looked up only in the domain it names, while
// a bare name goes through the domain names and well-known names before the local accounts.
std::optional<Account> accountOfName(const char *account) {
    const char *slash = std::strchr(account, '\\');
    std::string local = computerName();
    if (slash != nullptr) {
        std::string domain(account, slash - account);
        const char *name = slash + 1;
        if (sameText(domain, local.c_str()))
            return localAccount(name);
        // This domain knows a single account, the alias, under the name of uid 0. With a superuser
        // called root, BUILTIN\root gives S-1-5-32-544, while plain root gives the user identifier
        // ending in 0.
        if (sameText(domain, builtinDomain) && sameText(adminName(), name)) {
            Account a{{}, adminName(), builtinDomain, SidTypeAlias};
            adminsAliasSid(&a.sid);
            return a;
        }
        if (sameText(domain, ntAuthority) && strcasecmp(name, "SYSTEM") == 0) {
            Account a{{}, "SYSTEM", ntAuthority, SidTypeWellKnownGroup};
            localSystemSid(&a.sid);
            return a;
        }
        // An unknown domain does not fall back to the local accounts, so a name meant for another
        // computer is not taken for a local user.
        return std::nullopt;
    }
    // Tested before the accounts: a user named like the computer is found only in the qualified
    // form, with the computer name on both sides of the backslash.
    if (sameText(local, account)) {
        Account a{{}, local, local, SidTypeDomain};
        localDomainSid(&a.sid);
        return a;
    }
    if (strcasecmp(account, builtinDomain) == 0) {
        Account a{{}, builtinDomain, builtinDomain, SidTypeDomain};
        std::uint32_t builtin = SECURITY_BUILTIN_DOMAIN_RID;
        makeSid(&a.sid, SECURITY_NT_AUTHORITY, 1, &builtin);
        return a;
    }
    if (strcasecmp(account, "Everyone") == 0) {
        Account a{{}, "Everyone", "", SidTypeWellKnownGroup};
        everyoneSid(&a.sid);
        return a;
    }
    if (strcasecmp(account, "SYSTEM") == 0) {
        Account a{{}, "SYSTEM", ntAuthority, SidTypeWellKnownGroup};
        localSystemSid(&a.sid);
        return a;
    }
    return localAccount(account);
}

// Copies text into a caller's buffer under the capacity convention of the
// lookups; false when it does not fit (needed capacity left in *len).
bool fits(const std::string &text, DWORD *len) {
    return text.size() + 1 <= *len;
}

// Must follow a successful fits, as it writes the NUL too. On return the length excludes the NUL:
// SYSTEM needs a capacity of 7 and reports 6.
void store(const std::string &text, char *buf, DWORD *len) {
    std::memcpy(buf, text.c_str(), text.size() + 1);
    *len = static_cast<DWORD>(text.size());
}

// Token users: the process's (replaceable) and each thread's impersonation.
std::optional<SID> processUser;
// Starts out empty in each thread, so a new thread impersonates nobody, whatever its creator does.
thread_local std::optional<SID> threadUser;

}  // namespace

bool makeSid(SID *out, std::uint8_t authority, int count, const std::uint32_t *subs) {
    if (count < 0 || count > SID_MAX_SUB_AUTHORITIES)
        return false;
    // Clears the unused sub-authorities and the five upper authority bytes, of which only the last
    // is set below.
    std::memset(out, 0, sizeof *out);
    out->Revision = 1;
    out->SubAuthorityCount = static_cast<std::uint8_t>(count);
    out->IdentifierAuthority.Value[5] = authority;
    for (int i = 0; i < count; i++) out->SubAuthority[i] = subs[i];
    return true;
}

DWORD GetLengthSid(const SID *sid) {
    return 8 + 4 * DWORD(sid->SubAuthorityCount);
}

BOOL IsValidSid(const SID *sid) {
    return sid != nullptr && sid->Revision == 1 &&
           sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// Invalid or null identifiers equal nothing, not even themselves. With equal counts the compared
// length is the same for both, so whatever lies behind the last sub-authority has no influence.
BOOL EqualSid(const SID *a, const SID *b) {
    if (!IsValidSid(a) || !IsValidSid(b) || a->SubAuthorityCount != b->SubAuthorityCount)
        return 0;
    return std::memcmp(a, b, GetLengthSid(a)) == 0;
}

// Both checks come before the copy, so dst is untouched on failure. Only the used length is
// copied: a user identifier with five sub-authorities takes 28 bytes, not the whole structure.
BOOL CopySid(DWORD dstLen, SID *dst, const SID *src) {
    if (!IsValidSid(src)) {
        SetLastError(ERROR_INVALID_SID);
        return 0;
    }
    if (dstLen < GetLengthSid(src)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, src, GetLengthSid(src));
    return 1;
}

// Joins the authority bytes from the highest down, so 0,0,0,0,0,22 prints as 22. The second bound
// of the loop keeps an overlarge count from reading past the array.
std::string sidText(const SID *sid) {
    std::uint64_t authority = 0;
    for (int i = 0; i < 6; i++) authority = authority << 8 | sid->IdentifierAuthority.Value[i];
    std::string s = "S-" + std::to_string(sid->Revision) + "-" + std::to_string(authority);
    for (int i = 0; i < sid->SubAuthorityCount && i < SID_MAX_SUB_AUTHORITIES; i++)
        s += "-" + std::to_string(sid->SubAuthority[i]);
    return s;
}

void everyoneSid(SID *out) {
    std::uint32_t sub = 0;
    makeSid(out, SECURITY_WORLD_AUTHORITY, 1, &sub);
}

void localSystemSid(SID *out) {
    std::uint32_t sub = SECURITY_LOCAL_SYSTEM_RID;
    makeSid(out, SECURITY_NT_AUTHORITY, 1, &sub);
}

void adminsAliasSid(SID *out) {
    const std::uint32_t subs[] = {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS};
    makeSid(out, SECURITY_NT_AUTHORITY, 2, subs);
}

void localDomainSid(SID *out) {
    // Three sub-authorities from the computer name (FNV-1a), as stable as a
    // machine's own identifier.
    std::uint32_t subs[4] = {SECURITY_NT_NON_UNIQUE, 0, 0, 0};
    std::string name = computerName();
    for (int k = 1; k <= 3; k++) {
        // Mixing k into the start value gives three different hashes of the same name. Changing
        // anything here changes the identifier of every local user, as would a new host name.
        std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(k);
        for (unsigned char c : name) h = (h ^ c) * 16777619u;
        subs[k] = h;
    }
    makeSid(out, SECURITY_NT_AUTHORITY, 4, subs);
}

// Appends the uid as the fifth sub-authority, so uid 1000 becomes S-1-5-21-x-y-z-1000.
void userSid(std::uint32_t uid, SID *out) {
    localDomainSid(out);
    out->SubAuthority[out->SubAuthorityCount++] = uid;
}

void groupSid(std::uint32_t gid, SID *out) {
    const std::uint32_t subs[] = {2, gid};
    makeSid(out, SECURITY_UNIX_AUTHORITY, 2, subs);
}

// Uid 0 is reached from two identifiers, the alias and the domain identifier ending in 0. The
// database is not asked, so a uid without an account is returned as well, and *uid is left alone
// on failure.
bool uidFromSid(const SID *sid, std::uint32_t *uid) {
    SID probe;
    adminsAliasSid(&probe);
    if (EqualSid(sid, &probe)) {
        *uid = 0;
        return true;
    }
    localDomainSid(&probe);
    // Validity is checked before hasPrefix, which reads through the pointer; EqualSid above copes
    // with null by itself.
    if (!IsValidSid(sid) || !hasPrefix(sid, &probe))
        return false;
    *uid = sid->SubAuthority[sid->SubAuthorityCount - 1];
    return true;
}

bool gidFromSid(const SID *sid, std::uint32_t *gid) {
    if (!IsValidSid(sid) || !authorityIs(sid, SECURITY_UNIX_AUTHORITY) ||
        sid->SubAuthorityCount != 2 || sid->SubAuthority[0] != 2)
        return false;
    *gid = sid->SubAuthority[1];
    return true;
}

// A name such as NODE7 needs a capacity of 6, reported on failure, and gives a length of 5 on
// success.
BOOL GetComputerName(char *buf, DWORD *size) {
    std::string name = computerName();
    if (!fits(name, size)) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    store(name, buf, size);
    return 1;
}

BOOL LookupAccountSid(const char *system, const SID *sid, char *name, DWORD *nameLen, char *domain,
                      DWORD *domainLen, SID_NAME_USE *use) {
    if (!isLocalSystem(system)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return 0;
    }
    if (!IsValidSid(sid)) {
        SetLastError(ERROR_INVALID_SID);
        return 0;
    }
    auto a = accountOfSid(sid);
    if (!a) {
        SetLastError(ERROR_NONE_MAPPED);
        return 0;
    }
    // Both needed capacities are written even if just one buffer was too small, so a first call
    // with null buffers is enough to size both. Nothing is stored until both texts fit.
    if (name == nullptr || domain == nullptr || !fits(a->name, nameLen) ||
        !fits(a->domain, domainLen)) {
        *nameLen = static_cast<DWORD>(a->name.size() + 1);
        *domainLen = static_cast<DWORD>(a->domain.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    store(a->name, name, nameLen);
    store(a->domain, domain, domainLen);
    if (use != nullptr)
        *use = a->use;
    return 1;
}

BOOL LookupAccountName(const char *system, const char *account, SID *sid, DWORD *sidLen,
                       char *domain, DWORD *domainLen, SID_NAME_USE *use) {
    if (!isLocalSystem(system)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return 0;
    }
    // A null name is answered like an unknown one, before anything looks for a backslash in it.
    auto a = account != nullptr ? accountOfName(account) : std::nullopt;
    if (!a) {
        SetLastError(ERROR_NONE_MAPPED);
        return 0;
    }
    DWORD need = GetLengthSid(&a->sid);
    if (sid == nullptr || domain == nullptr || *sidLen < need || !fits(a->domain, domainLen)) {
        *sidLen = need;
        *domainLen = static_cast<DWORD>(a->domain.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Copies only the used bytes, so a buffer of exactly the reported size is enough even though
    // it is smaller than a SID.
    std::memcpy(sid, &a->sid, need);
    *sidLen = need;
    store(a->domain, domain, domainLen);
    if (use != nullptr)
        *use = a->use;
    return 1;
}

// Returns the table that was in force, so a caller can put it back afterwards.
const AccountSource *setAccountSource(const AccountSource *src) {
    return source.exchange(src != nullptr ? src : &linuxSource);
}

// Without a replacement the effective uid is asked anew at each call, so the answer follows a
// change of the process's identity.
void processTokenUser(SID *out) {
    if (processUser)
        *out = *processUser;
    else
        userSid(static_cast<std::uint32_t>(geteuid()), out);
}

// Keeps a copy, so the caller's identifier need not outlive the call; null brings back the
// effective user.
void setProcessTokenUser(const SID *sid) {
    if (sid != nullptr)
        processUser = *sid;
    else
        processUser.reset();
}

BOOL threadTokenUser(SID *out) {
    if (!threadUser) {
        SetLastError(ERROR_NO_TOKEN);
        return 0;
    }
    *out = *threadUser;
    return 1;
}

void setThreadTokenUser(const SID *sid) {
    if (sid != nullptr)
        threadUser = *sid;
    else
        threadUser.reset();
}

// The entries stay in memory but no longer match the generation, so the next lookup of either kind
// reads the database.
void forgetKeptAccounts() {
    keptGeneration.fetch_add(1);
}

unsigned userDatabaseReads() {
    return userReads.load(std::memory_order_relaxed);
}

}  // namespace win
