// The account database of the platform layer: security identifiers, account
// lookups by name and by identifier, the computer name and the users of the
// process and thread tokens, answered from the Linux user database.
//
// A Linux user is an account of the local computer's domain: its identifier is
// the domain identifier S-1-5-21-x-y-z (derived from the computer name)
// followed by the uid as the relative identifier, so the numeric user ID is
// the last sub-authority.  A Linux group is S-1-22-2-<gid>.  The built-in
// Administrators alias S-1-5-32-544 stands for the superuser (uid 0) and bears
// that user's name; files owned by uid 0 are owned by that alias.
#pragma once

#include <cstdint>
#include <string>

#include "winlib/win_error.h"
#include "winlib/win_handles.h"

namespace win {

constexpr std::uint32_t ERROR_BUFFER_OVERFLOW = 111;
constexpr std::uint32_t ERROR_NO_TOKEN = 1008;
constexpr std::uint32_t ERROR_NONE_MAPPED = 1332;
constexpr std::uint32_t ERROR_INVALID_SID = 1337;
constexpr std::uint32_t RPC_S_SERVER_UNAVAILABLE = 1722;

constexpr int SID_MAX_SUB_AUTHORITIES = 15;
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

struct SID_IDENTIFIER_AUTHORITY {
    std::uint8_t Value[6];
};

// A security identifier; only the first SubAuthorityCount sub-authorities count.
struct SID {
    std::uint8_t Revision;
    std::uint8_t SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    std::uint32_t SubAuthority[SID_MAX_SUB_AUTHORITIES];
};
using PSID = SID *;

enum SID_NAME_USE {
    SidTypeUser = 1,
    SidTypeGroup,
    SidTypeDomain,
    SidTypeAlias,
    SidTypeWellKnownGroup,
    SidTypeDeletedAccount,
    SidTypeInvalid,
    SidTypeUnknown,
};

// Identifier authorities and relative identifiers the stand-in uses.
constexpr std::uint8_t SECURITY_WORLD_AUTHORITY = 1;  // S-1-1-0 Everyone
constexpr std::uint8_t SECURITY_NT_AUTHORITY = 5;
constexpr std::uint8_t SECURITY_UNIX_AUTHORITY = 22;  // S-1-22-2-<gid> groups
constexpr std::uint32_t SECURITY_LOCAL_SYSTEM_RID = 18;
constexpr std::uint32_t SECURITY_BUILTIN_DOMAIN_RID = 32;
constexpr std::uint32_t SECURITY_NT_NON_UNIQUE = 21;
constexpr std::uint32_t DOMAIN_ALIAS_RID_ADMINS = 544;

// Fills *out with the authority and count sub-authorities; false when count
// is above SID_MAX_SUB_AUTHORITIES.
bool makeSid(SID *out, std::uint8_t authority, int count, const std::uint32_t *subs);
// Byte length of a SID: 8 plus 4 per sub-authority.
DWORD GetLengthSid(const SID *sid);
BOOL IsValidSid(const SID *sid);
BOOL EqualSid(const SID *a, const SID *b);
// Copies src into dst of dstLen bytes; FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL CopySid(DWORD dstLen, SID *dst, const SID *src);
// Text form "S-1-5-21-...".
std::string sidText(const SID *sid);

// Well-known and stand-in identifiers.
void everyoneSid(SID *out);
void localSystemSid(SID *out);
void adminsAliasSid(SID *out);
void localDomainSid(SID *out);
void userSid(std::uint32_t uid, SID *out);
void groupSid(std::uint32_t gid, SID *out);
// The uid of a local user's identifier (or 0 for the Administrators alias);
// false for anything else.
bool uidFromSid(const SID *sid, std::uint32_t *uid);
// The gid of a group identifier; false for anything else.
bool gidFromSid(const SID *sid, std::uint32_t *gid);

// The computer name: the host name up to its first dot, upper-cased, at most
// MAX_COMPUTERNAME_LENGTH characters.  *size holds the capacity of buf
// (terminating NUL included) and receives the length; FALSE with
// ERROR_BUFFER_OVERFLOW (and the needed capacity in *size) when it does not fit.
BOOL GetComputerName(char *buf, DWORD *size);

// Name and domain of an identifier.  The lengths hold the capacities
// (terminating NUL included) and receive the lengths; when a buffer is too
// small both receive the needed capacities and the call fails with
// ERROR_INSUFFICIENT_BUFFER.  ERROR_NONE_MAPPED when nothing is known of it;
// RPC_S_SERVER_UNAVAILABLE for a system other than the local computer
// (null, empty or the computer name, with or without leading backslashes).
BOOL LookupAccountSid(const char *system, const SID *sid, char *name, DWORD *nameLen, char *domain,
                      DWORD *domainLen, SID_NAME_USE *use);
// Identifier and domain of a name ("account", "DOMAIN\\account", or a
// domain's own name).  *sidLen is in bytes; otherwise as LookupAccountSid.
BOOL LookupAccountName(const char *system, const char *account, SID *sid, DWORD *sidLen,
                       char *domain, DWORD *domainLen, SID_NAME_USE *use);

// One entry of the Linux user or group database.
struct AccountEntry {
    std::string name;
    std::uint32_t id;
};

// Where accounts come from.  Each lookup returns true and fills the entry
// when the account exists.  The default reads the Linux user database
// (getpwnam_r, getpwuid_r, getgrnam_r, getgrgid_r).
struct AccountSource {
    bool (*userByName)(const char *name, AccountEntry *out);
    bool (*userById)(std::uint32_t uid, AccountEntry *out);
    bool (*groupByName)(const char *name, AccountEntry *out);
    bool (*groupById)(std::uint32_t gid, AccountEntry *out);
};
// Replaces the source (null restores the Linux database); returns the previous
// one.  The source must outlive its use.
const AccountSource *setAccountSource(const AccountSource *source);
// The Linux database keeps the last user found by name and by ID, so that the
// same user asked again answers without reading the database; a different key
// reads it.  forgetKeptAccounts drops what is kept: the library calls it when
// it changes the process's identity.  userDatabaseReads counts the reads of
// the Linux user database (for tests).
void forgetKeptAccounts();
unsigned userDatabaseReads();

// The user of the process token: the Linux effective user, unless replaced
// by setProcessTokenUser (a service host runs as the local system account).
void processTokenUser(SID *out);
void setProcessTokenUser(const SID *sid);
// The user the calling thread impersonates; FALSE with ERROR_NO_TOKEN when it
// impersonates nobody.  setThreadTokenUser(null) ends the impersonation.
BOOL threadTokenUser(SID *out);
void setThreadTokenUser(const SID *sid);

}  // namespace win
