// Security descriptors and access lists of files, account names of their
// owners and entries, and the descriptors the system builds for its files.
#include "winlib/security.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "winlib/nt_log.h"
#include "winlib/win_error.h"

namespace win {

namespace {

// Mode bits of one permission triad (shifted to the low three bits) and the
// access mask that stands for them.
DWORD maskOfBits(unsigned bits) {
    DWORD mask = 0;
    if (bits & 4)
        mask |= FILE_GENERIC_READ;
    if (bits & 2)
        mask |= FILE_GENERIC_WRITE;
    if (bits & 1)
        mask |= FILE_GENERIC_EXECUTE;
    return mask;
}

unsigned bitsOfMask(DWORD mask) {
    unsigned bits = 0;
    if (mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL))
        bits |= 4;
    if (mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL))
        bits |= 2;
    if (mask & (FILE_EXECUTE | GENERIC_EXECUTE | GENERIC_ALL))
        bits |= 1;
    return bits;
}

void ownerSidOf(const struct stat &st, SID *out) {
    if (st.st_uid == 0)
        adminsAliasSid(out);
    else
        userSid(static_cast<std::uint32_t>(st.st_uid), out);
}

constexpr DWORD aceSize = sizeof(ACCESS_ALLOWED_ACE);

}  // namespace

BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR *sd, DWORD revision) {
    if (sd == nullptr || revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memset(sd, 0, sizeof *sd);
    sd->Revision = static_cast<std::uint8_t>(revision);
    return 1;
}

BOOL IsValidSecurityDescriptor(const SECURITY_DESCRIPTOR *sd) {
    if (sd == nullptr || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return 1;
}

BOOL GetSecurityDescriptorOwner(const SECURITY_DESCRIPTOR *sd, SID **owner, BOOL *defaulted) {
    if (!IsValidSecurityDescriptor(sd))
        return 0;
    *owner = sd->Owner;
    if (defaulted != nullptr)
        *defaulted = 0;
    return 1;
}

BOOL GetSecurityDescriptorGroup(const SECURITY_DESCRIPTOR *sd, SID **group, BOOL *defaulted) {
    if (!IsValidSecurityDescriptor(sd))
        return 0;
    *group = sd->Group;
    if (defaulted != nullptr)
        *defaulted = 0;
    return 1;
}

BOOL GetSecurityDescriptorDacl(const SECURITY_DESCRIPTOR *sd, BOOL *present, ACL **dacl,
                               BOOL *defaulted) {
    if (!IsValidSecurityDescriptor(sd))
        return 0;
    *present = (sd->Control & SE_DACL_PRESENT) != 0;
    *dacl = *present ? sd->Dacl : nullptr;
    if (defaulted != nullptr)
        *defaulted = (sd->Control & SE_DACL_DEFAULTED) != 0;
    return 1;
}

BOOL SetSecurityDescriptorOwner(SECURITY_DESCRIPTOR *sd, SID *owner, BOOL) {
    if (!IsValidSecurityDescriptor(sd))
        return 0;
    sd->Owner = owner;
    return 1;
}

BOOL SetSecurityDescriptorGroup(SECURITY_DESCRIPTOR *sd, SID *group, BOOL) {
    if (!IsValidSecurityDescriptor(sd))
        return 0;
    sd->Group = group;
    return 1;
}

BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR *sd, BOOL present, ACL *dacl, BOOL defaulted) {
    if (!IsValidSecurityDescriptor(sd) || (sd->Control & SE_SELF_RELATIVE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    sd->Control &= static_cast<std::uint16_t>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (present) {
        sd->Control |= SE_DACL_PRESENT;
        if (defaulted)
            sd->Control |= SE_DACL_DEFAULTED;
    }
    sd->Dacl = present ? dacl : nullptr;
    return 1;
}

BOOL InitializeAcl(ACL *acl, DWORD length, DWORD revision) {
    if (acl == nullptr || length < sizeof(ACL) || length > 0xFFFF || revision != ACL_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memset(acl, 0, sizeof *acl);
    acl->AclRevision = static_cast<std::uint8_t>(revision);
    acl->AclSize = static_cast<std::uint16_t>(length);
    return 1;
}

BOOL AddAccessAllowedAce(ACL *acl, DWORD revision, DWORD mask, const SID *sid) {
    if (acl == nullptr || revision != ACL_REVISION || !IsValidSid(sid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD used = sizeof(ACL) + acl->AceCount * aceSize;
    if (used + aceSize > acl->AclSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    auto *ace = reinterpret_cast<ACCESS_ALLOWED_ACE *>(reinterpret_cast<char *>(acl) + used);
    std::memset(ace, 0, aceSize);
    ace->Header = {ACCESS_ALLOWED_ACE_TYPE, 0, static_cast<std::uint16_t>(aceSize)};
    ace->Mask = mask;
    ace->Sid = *sid;
    acl->AceCount++;
    return 1;
}

BOOL GetAce(const ACL *acl, DWORD index, void **ace) {
    if (acl == nullptr || index >= acl->AceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *ace = const_cast<char *>(reinterpret_cast<const char *>(acl)) + sizeof(ACL) + index * aceSize;
    return 1;
}

BOOL GetFileSecurity(const char *path, SECURITY_INFORMATION info, SECURITY_DESCRIPTOR *buf,
                     DWORD size, DWORD *needed) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        setLastErrorFromErrno(path == nullptr ? EINVAL : errno);
        return 0;
    }
    SID owner, group, everyone;
    ownerSidOf(st, &owner);
    groupSid(static_cast<std::uint32_t>(st.st_gid), &group);
    everyoneSid(&everyone);
    const struct {
        const SID *sid;
        unsigned bits;
    } triads[] = {{&owner, (st.st_mode >> 6) & 7u},
                  {&group, (st.st_mode >> 3) & 7u},
                  {&everyone, st.st_mode & 7u}};
    int entries = 0;
    for (const auto &t : triads) entries += t.bits != 0;

    DWORD total = sizeof(SECURITY_DESCRIPTOR);
    if (info & OWNER_SECURITY_INFORMATION)
        total += sizeof(SID);
    if (info & GROUP_SECURITY_INFORMATION)
        total += sizeof(SID);
    if (info & DACL_SECURITY_INFORMATION)
        total += sizeof(ACL) + entries * aceSize;
    *needed = total;
    if (buf == nullptr || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }

    char *base = reinterpret_cast<char *>(buf);
    std::memset(base, 0, total);
    InitializeSecurityDescriptor(buf, SECURITY_DESCRIPTOR_REVISION);
    DWORD at = sizeof(SECURITY_DESCRIPTOR);
    if (info & OWNER_SECURITY_INFORMATION) {
        buf->Owner = reinterpret_cast<SID *>(base + at);
        *buf->Owner = owner;
        at += sizeof(SID);
    }
    if (info & GROUP_SECURITY_INFORMATION) {
        buf->Group = reinterpret_cast<SID *>(base + at);
        *buf->Group = group;
        at += sizeof(SID);
    }
    if (info & DACL_SECURITY_INFORMATION) {
        ACL *acl = reinterpret_cast<ACL *>(base + at);
        InitializeAcl(acl, sizeof(ACL) + entries * aceSize, ACL_REVISION);
        for (const auto &t : triads)
            if (t.bits != 0)
                AddAccessAllowedAce(acl, ACL_REVISION, maskOfBits(t.bits), t.sid);
        buf->Dacl = acl;
        buf->Control |= SE_DACL_PRESENT;
    }
    buf->Control |= SE_SELF_RELATIVE;
    return 1;
}

BOOL SetFileSecurity(const char *path, SECURITY_INFORMATION info, const SECURITY_DESCRIPTOR *sd) {
    if (path == nullptr || !IsValidSecurityDescriptor(sd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        setLastErrorFromErrno(errno);
        return 0;
    }
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    std::uint32_t id;
    if ((info & OWNER_SECURITY_INFORMATION) && sd->Owner != nullptr) {
        if (!uidFromSid(sd->Owner, &id)) {
            SetLastError(ERROR_INVALID_SID);
            return 0;
        }
        uid = id;
    }
    if ((info & GROUP_SECURITY_INFORMATION) && sd->Group != nullptr) {
        if (!gidFromSid(sd->Group, &id)) {
            SetLastError(ERROR_INVALID_SID);
            return 0;
        }
        gid = id;
    }
    mode_t mode = st.st_mode & 07777;
    if (info & DACL_SECURITY_INFORMATION) {
        // Entries are matched against the owner and group the file will have.
        struct stat after = st;
        if (uid != static_cast<uid_t>(-1))
            after.st_uid = uid;
        if (gid != static_cast<gid_t>(-1))
            after.st_gid = gid;
        SID owner, group, everyone;
        ownerSidOf(after, &owner);
        groupSid(static_cast<std::uint32_t>(after.st_gid), &group);
        everyoneSid(&everyone);
        SID ownerUser;
        userSid(static_cast<std::uint32_t>(after.st_uid), &ownerUser);
        unsigned u = 0, g = 0, o = 0;
        if (!(sd->Control & SE_DACL_PRESENT) || sd->Dacl == nullptr) {
            u = g = o = 7;
        } else {
            for (DWORD i = 0; i < sd->Dacl->AceCount; i++) {
                void *p;
                GetAce(sd->Dacl, i, &p);
                const auto *ace = static_cast<const ACCESS_ALLOWED_ACE *>(p);
                if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
                    SetLastError(ERROR_NOT_SUPPORTED);
                    return 0;
                }
                unsigned bits = bitsOfMask(ace->Mask);
                if (EqualSid(&ace->Sid, &owner) || EqualSid(&ace->Sid, &ownerUser)) {
                    u |= bits;
                } else if (EqualSid(&ace->Sid, &group)) {
                    g |= bits;
                } else if (EqualSid(&ace->Sid, &everyone)) {
                    o |= bits;
                } else {
                    // Mode bits cannot grant access to one more account.
                    SetLastError(ERROR_NOT_SUPPORTED);
                    return 0;
                }
            }
        }
        mode = (st.st_mode & 07000) | u << 6 | g << 3 | o;
    }
    if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) &&
        chown(path, uid, gid) != 0) {
        setLastErrorFromErrno(errno);
        return 0;
    }
    if ((info & DACL_SECURITY_INFORMATION) && chmod(path, mode) != 0) {
        setLastErrorFromErrno(errno);
        return 0;
    }
    return 1;
}

// ---- Window stations and desktops ----

HWINSTA GetProcessWindowStation() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

HDESK GetThreadDesktop(DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

HWINSTA OpenWindowStation(const char *, BOOL, DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

HDESK OpenDesktop(const char *, DWORD, BOOL, DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

BOOL SetProcessWindowStation(HWINSTA) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL CloseWindowStation(HWINSTA) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL CloseDesktop(HDESK) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL SetUserObjectSecurity(void *, const SECURITY_INFORMATION *, SECURITY_DESCRIPTOR *) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

}  // namespace win

using namespace win;

namespace {

// The account name of an identifier (account part only) into out (512 bytes).
bool accountName(const char *system, const SID *sid, char *out) {
    char domain[512];
    DWORD nameLen = 512, domainLen = sizeof domain;
    SID_NAME_USE use;
    return LookupAccountSid(system, sid, out, &nameLen, domain, &domainLen, &use) != 0;
}

}  // namespace

SECURITY_DESCRIPTOR *getObjectSD(const void *object, int kind, SECURITY_INFORMATION info) {
    if (kind < SD_OBJECT_FILE || kind > SD_OBJECT_WINDOW_STAT) {
        ntLog(LOG_ERR, "The second argument is incorrect.");
        return nullptr;
    }
    const char *path = static_cast<const char *>(object);
    alignas(SECURITY_DESCRIPTOR) char probe[sizeof(SECURITY_DESCRIPTOR)];
    DWORD needed = 0;
    BOOL ok = 0;
    if (kind == SD_OBJECT_FILE) {
        ok = GetFileSecurity(path, info, reinterpret_cast<SECURITY_DESCRIPTOR *>(probe),
                             sizeof probe, &needed);
    } else {
        // Services, kernel objects and window stations carry no descriptor here.
        SetLastError(ERROR_NOT_SUPPORTED);
    }
    if (!ok && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        ntLog(LOG_ERR, "The 1st query for SD failed, error %ld.", long(GetLastError()));
        return nullptr;
    }
    auto *sd = static_cast<SECURITY_DESCRIPTOR *>(std::malloc(needed));
    if (sd == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed, %m.", "getObjectSD", "malloc");
        return nullptr;
    }
    if (!GetFileSecurity(path, info, sd, needed, &needed)) {
        ntLog(LOG_ERR, "The 2nd query for SD failed, error %ld.", long(GetLastError()));
        std::free(sd);
        return nullptr;
    }
    return sd;
}

int setObjectSD(const void *object, int kind, SECURITY_INFORMATION info,
                const SECURITY_DESCRIPTOR *sd) {
    if (kind < SD_OBJECT_FILE || kind > SD_OBJECT_WINDOW_STAT) {
        ntLog(LOG_ERR, "The type argument is incorrect.");
        return 0;
    }
    BOOL ok = 0;
    if (kind == SD_OBJECT_FILE)
        ok = SetFileSecurity(static_cast<const char *>(object), info, sd);
    else
        SetLastError(ERROR_NOT_SUPPORTED);
    if (!ok) {
        ntLog(LOG_ERR, "Can not set security descriptor, error %ld.", long(GetLastError()));
        return 0;
    }
    return 1;
}

securityDescriptorInfo *getQWZSecurityDescriptor(const char *system, const void *object, int kind) {
    SECURITY_DESCRIPTOR *sd = getObjectSD(
        object, kind,
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    if (sd == nullptr) {
        ntLog(LOG_ERR, "getObjectSD failed: %N.");
        return nullptr;
    }
    auto *info = static_cast<securityDescriptorInfo *>(std::malloc(sizeof(securityDescriptorInfo)));
    if (info == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed, %m.", "getQWZSecurityDescriptor", "malloc");
        std::free(sd);
        return nullptr;
    }
    std::memset(info, 0, sizeof *info);
    bool ok = false;
    SID *sid = nullptr;
    BOOL present = 0, defaulted = 0;
    ACL *dacl = nullptr;
    do {
        if (!GetSecurityDescriptorOwner(sd, &sid, &defaulted)) {
            ntLog(LOG_ERR, "GetSecurityDescriptorOwner error %ld.", long(GetLastError()));
            break;
        }
        if (sid != nullptr && !accountName(system, sid, info->owner)) {
            ntLog(LOG_ERR, "LookupAccountSid error: %N.");
            break;
        }
        if (!GetSecurityDescriptorGroup(sd, &sid, &defaulted)) {
            ntLog(LOG_ERR, "GetSecurityDescriptor Group error: %N.");
            break;
        }
        if (sid != nullptr && !accountName(system, sid, info->group)) {
            ntLog(LOG_ERR, "LookupAccountSid for group error: %N.");
            break;
        }
        if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted)) {
            ntLog(LOG_ERR, "GetSecurityDescriptorDacl error: %N.");
            break;
        }
        if (!present) {
            info->numAces = -1;
            ok = true;
            break;
        }
        if (dacl == nullptr) {
            ntLog(LOG_ERR, "Result from GetSecurityDescriptorDacl inconsistent:");
            ntLog(LOG_ERR, "DACL exists but the pointer to it is zero.");
            break;
        }
        info->numAces = static_cast<std::int16_t>(dacl->AceCount);
        if (info->numAces == 0) {
            ok = true;
            break;
        }
        info->aces = static_cast<aceInfo *>(std::calloc(info->numAces, sizeof(aceInfo)));
        if (info->aces == nullptr) {
            ntLog(LOG_ERR, "%s: %s() failed, %m.", "getQWZSecurityDescriptor", "calloc");
            break;
        }
        ok = true;
        for (int i = 0; i < info->numAces && ok; i++) {
            void *p = nullptr;
            if (!GetAce(dacl, i, &p)) {
                ntLog(LOG_ERR, "GetAce error: %N");
                ok = false;
                break;
            }
            const auto *ace = static_cast<const ACCESS_ALLOWED_ACE *>(p);
            if (!accountName(system, &ace->Sid, info->aces[i].name)) {
                ntLog(LOG_ERR, "ACE LookupAccountSid error: %N");
                std::strcpy(info->aces[i].name, "UNKNOWN!");
            }
            info->aces[i].header = ace->Header;
            info->aces[i].mask = ace->Mask;
        }
    } while (false);
    std::free(sd);
    if (!ok) {
        freeSecurityDescriptorInfo(info);
        return nullptr;
    }
    return info;
}

void freeSecurityDescriptorInfo(securityDescriptorInfo *info) {
    if (info == nullptr)
        return;
    std::free(info->aces);
    std::free(info);
}

int lookupAliasFromRid(const char *system, DWORD rid, char *name, DWORD *len) {
    SID sid;
    const std::uint32_t subs[] = {SECURITY_BUILTIN_DOMAIN_RID, rid};
    makeSid(&sid, SECURITY_NT_AUTHORITY, 2, subs);
    char domain[256];
    DWORD domainLen = sizeof domain;
    SID_NAME_USE use;
    return LookupAccountSid(system, &sid, name, len, domain, &domainLen, &use) != 0;
}

int getAdminGroupName(char *name) {
    DWORD len = 40;
    if (!lookupAliasFromRid(nullptr, DOMAIN_ALIAS_RID_ADMINS, name, &len)) {
        name[0] = '\0';
        return 0;
    }
    return 1;
}

SECURITY_DESCRIPTOR *initSD() {
    auto *sd = static_cast<SECURITY_DESCRIPTOR *>(std::malloc(sizeof(SECURITY_DESCRIPTOR)));
    if (sd == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed, %m.", "initSD", "malloc");
        return nullptr;
    }
    if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION)) {
        ntLog(LOG_ERR, "%s: InitialzeSecurityDescriptor failed: %N", "initSD");
        std::free(sd);
        return nullptr;
    }
    if (!IsValidSecurityDescriptor(sd)) {
        ntLog(LOG_ERR, "%s: Invalid SD: %N", "initSD");
        std::free(sd);
        return nullptr;
    }
    return sd;
}

int initSdAcl(SECURITY_DESCRIPTOR *sd, int grant, const SID *account, DWORD mask) {
    if (grant && account == nullptr) {
        // No list at all: everyone has every access.
        if (!SetSecurityDescriptorDacl(sd, 0, nullptr, 0)) {
            ntLog(LOG_ERR, "%s: SetSecurityDescriptorDacl failed: %N", "initSdAcl");
            return 0;
        }
        return 1;
    }
    constexpr DWORD aclSize = 1024;
    auto *acl = static_cast<ACL *>(std::malloc(aclSize));
    if (acl == nullptr) {
        ntLog(LOG_ERR, "%s: %s() failed, %m.", "initSdAcl", "malloc");
        return 0;
    }
    if (!InitializeAcl(acl, aclSize, ACL_REVISION)) {
        ntLog(LOG_ERR, "%s: InitializeAcl failed: %N", "initSdAcl");
        std::free(acl);
        return 0;
    }
    if (grant && !AddAccessAllowedAce(acl, ACL_REVISION, mask, account)) {
        ntLog(LOG_ERR, "%s: AddAccessAllowedAce failed: %N", "initSdAcl");
        std::free(acl);
        return 0;
    }
    if (!SetSecurityDescriptorDacl(sd, 1, acl, 0)) {
        ntLog(LOG_ERR, "%s: SetSecurityDescriptorDacl failed: %N", "initSdAcl");
        std::free(acl);
        return 0;
    }
    return 1;
}

int freeSdAcl(SECURITY_DESCRIPTOR *sd) {
    BOOL present = 0, defaulted = 0;
    ACL *acl = nullptr;
    if (!GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted)) {
        ntLog(LOG_ERR, "%s: GetSecurityDescriptorDacl failed: %N", "freeSdAcl");
        return 0;
    }
    if (present && acl != nullptr) {
        std::free(acl);
        sd->Dacl = nullptr;
        sd->Control &= static_cast<std::uint16_t>(~SE_DACL_PRESENT);
    }
    return 1;
}

int setUserObjectAllAccess(void *object) {
    static const char fn[] = "setUserObjectAllAccess";
    auto *sd = static_cast<SECURITY_DESCRIPTOR *>(std::malloc(sizeof(SECURITY_DESCRIPTOR)));
    if (sd == nullptr) {
        ntLog(LOG_ERR, "%s: malloc failed", fn);
        return 0;
    }
    int ok = 0;
    SECURITY_INFORMATION info = DACL_SECURITY_INFORMATION;
    if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION))
        ntLog(LOG_ERR, "%s: InitializeSecurityDescriptor failed: %N", fn);
    else if (!SetSecurityDescriptorDacl(sd, 1, nullptr, 0))
        ntLog(LOG_ERR, "%s: SetSecurityDescriptorDacl failed: %N", fn);
    else if (!SetUserObjectSecurity(object, &info, sd))
        ntLog(LOG_ERR, "%s: SetUserObjectSecurity failed: %N", fn);
    else
        ok = 1;
    std::free(sd);
    return ok;
}

void setWinStatDesktopAccess() {
    static const char fn[] = "setWinStatDesktopAccess";
    const char *value = std::getenv("ZQV_LOGON_DESKTOP");
    if (value == nullptr)
        return;
    const char *desktopName = std::strcmp(value, "__zqv__") == 0 ? "__zqv__" : "Default";
    HWINSTA station = OpenWindowStation("WinSta0", 0, MAXIMUM_ALLOWED);
    if (station == nullptr) {
        ntLog(LOG_ERR, "%s: OpenWindowStation failed: %N", fn);
        return;
    }
    HWINSTA previous = nullptr;
    HDESK desktop = nullptr;
    bool switched = false;
    if (!setUserObjectAllAccess(station)) {
        ntLog(LOG_ERR, "%s: setUserObjectAllAccess failed for win sta", fn);
    } else {
        previous = GetProcessWindowStation();
        if (!SetProcessWindowStation(station)) {
            ntLog(LOG_ERR, "%s: SetProcessWindowStation failed: %N", fn);
        } else {
            switched = true;
            desktop = OpenDesktop(desktopName, 0, 0, MAXIMUM_ALLOWED);
            if (desktop == nullptr)
                ntLog(LOG_ERR, "%s: OpenDesktop failed: %N", fn);
            else if (!setUserObjectAllAccess(desktop))
                ntLog(LOG_ERR, "%s: setUserObjectAllAccess for desktop failed", fn);
        }
    }
    if (desktop != nullptr)
        CloseDesktop(desktop);
    // The process goes back to its own station before this one is closed.
    if (switched)
        SetProcessWindowStation(previous);
    CloseWindowStation(station);
}
