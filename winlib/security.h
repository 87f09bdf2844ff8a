// Security descriptors and access lists: reading an object's owner, group and
// access entries into a record of account names, the local name of the
// Administrators group, and simple descriptors for files the system protects.
//
// On Linux a file's descriptor is made from its owner, group and mode bits:
// the owner is the owning user (the Administrators alias for uid 0), the group
// the owning group, and the access list holds one allowing entry each for the
// owner, the group and Everyone whose permission bits are not all clear.
#pragma once

#include <cstdint>

#include "winlib/accounts.h"
#include "winlib/win_error.h"

namespace win {

using SECURITY_INFORMATION = DWORD;
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;

// Access mask bits.
constexpr DWORD FILE_READ_DATA = 0x1;
constexpr DWORD FILE_WRITE_DATA = 0x2;
constexpr DWORD FILE_APPEND_DATA = 0x4;
constexpr DWORD FILE_EXECUTE = 0x20;
constexpr DWORD FILE_GENERIC_READ = 0x120089;
constexpr DWORD FILE_GENERIC_WRITE = 0x120116;
constexpr DWORD FILE_GENERIC_EXECUTE = 0x1200A0;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_READ = 0x80000000;

constexpr std::uint8_t ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr DWORD ACL_REVISION = 2;
constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;

// Descriptor control bits.
constexpr std::uint16_t SE_DACL_PRESENT = 0x0004;
constexpr std::uint16_t SE_DACL_DEFAULTED = 0x0008;
constexpr std::uint16_t SE_DACL_PROTECTED = 0x1000;
constexpr std::uint16_t SE_SELF_RELATIVE = 0x8000;

struct ACE_HEADER {
    std::uint8_t AceType;
    std::uint8_t AceFlags;
    std::uint16_t AceSize;
};

struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    DWORD Mask;
    SID Sid;
};

// An access list; AceCount entries of AceSize bytes follow the header inside
// AclSize bytes.
struct ACL {
    std::uint8_t AclRevision;
    std::uint8_t Sbz1;
    std::uint16_t AclSize;
    std::uint16_t AceCount;
    std::uint16_t Sbz2;
};

// A descriptor.  An absolute one points at parts its owner allocated; a
// self-relative one (SE_SELF_RELATIVE) is one block holding all its parts.
struct SECURITY_DESCRIPTOR {
    std::uint8_t Revision;
    std::uint8_t Sbz1;
    std::uint16_t Control;
    SID *Owner;
    SID *Group;
    ACL *Sacl;
    ACL *Dacl;
};
using PSECURITY_DESCRIPTOR = SECURITY_DESCRIPTOR *;

BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR *sd, DWORD revision);
BOOL IsValidSecurityDescriptor(const SECURITY_DESCRIPTOR *sd);
BOOL GetSecurityDescriptorOwner(const SECURITY_DESCRIPTOR *sd, SID **owner, BOOL *defaulted);
BOOL GetSecurityDescriptorGroup(const SECURITY_DESCRIPTOR *sd, SID **group, BOOL *defaulted);
BOOL GetSecurityDescriptorDacl(const SECURITY_DESCRIPTOR *sd, BOOL *present, ACL **dacl,
                               BOOL *defaulted);
BOOL SetSecurityDescriptorOwner(SECURITY_DESCRIPTOR *sd, SID *owner, BOOL defaulted);
BOOL SetSecurityDescriptorGroup(SECURITY_DESCRIPTOR *sd, SID *group, BOOL defaulted);
BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR *sd, BOOL present, ACL *dacl, BOOL defaulted);
BOOL InitializeAcl(ACL *acl, DWORD length, DWORD revision);
BOOL AddAccessAllowedAce(ACL *acl, DWORD revision, DWORD mask, const SID *sid);
// The entry at index; FALSE with ERROR_INVALID_PARAMETER past the end.
BOOL GetAce(const ACL *acl, DWORD index, void **ace);

// The descriptor of a file (by path): fills up to size bytes of buf with a
// self-relative descriptor of the parts asked for; *needed receives its size.
// FALSE with ERROR_INSUFFICIENT_BUFFER when size is too small, or with the
// error of stat.
BOOL GetFileSecurity(const char *path, SECURITY_INFORMATION info, SECURITY_DESCRIPTOR *buf,
                     DWORD size, DWORD *needed);
// Applies the parts given to a file: the owner and group by chown, the access
// list by the mode bits of the owner, group and Everyone (no list: all bits).
// FALSE with ERROR_NOT_SUPPORTED for an entry of any other account.
BOOL SetFileSecurity(const char *path, SECURITY_INFORMATION info, const SECURITY_DESCRIPTOR *sd);

// Window stations and desktops.  This platform has none: none can be opened,
// the process and its threads have none, and no descriptor can be applied to
// one.
struct WindowObject;
using HWINSTA = WindowObject *;
using HDESK = WindowObject *;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000;
// Null with ERROR_NOT_SUPPORTED.
HWINSTA GetProcessWindowStation();
HDESK GetThreadDesktop(DWORD threadId);
HWINSTA OpenWindowStation(const char *name, BOOL inherit, DWORD access);
HDESK OpenDesktop(const char *name, DWORD flags, BOOL inherit, DWORD access);
// FALSE with ERROR_INVALID_HANDLE: no handle names a window station or
// desktop here.
BOOL SetProcessWindowStation(HWINSTA station);
BOOL CloseWindowStation(HWINSTA station);
BOOL CloseDesktop(HDESK desktop);
BOOL SetUserObjectSecurity(void *object, const SECURITY_INFORMATION *info, SECURITY_DESCRIPTOR *sd);

}  // namespace win

// Object kinds of getObjectSD and setObjectSD.
enum SdObjectKind {
    SD_OBJECT_FILE = 1,         // a file or directory, given by path
    SD_OBJECT_SERVICE = 2,      // a service, by open handle
    SD_OBJECT_KERNEL = 3,       // a kernel object, by handle
    SD_OBJECT_WINDOW_STAT = 4,  // a window station or desktop, by handle
};

// One access entry of a securityDescriptorInfo.
struct aceInfo {
    char name[512];  // account name, or "UNKNOWN!" when it cannot be looked up
    win::ACE_HEADER header;
    win::DWORD mask;
};

// The owner, group and access entries of an object, with account names.
struct securityDescriptorInfo {
    char owner[512];  // account part only; empty when the object has no owner
    char group[512];
    std::int16_t numAces;  // -1 when the object has no access list at all
    aceInfo *aces;         // numAces entries; null when numAces is 0 or -1
};

// A newly allocated self-relative descriptor of an object holding the parts
// asked for, or null (logged).  The caller frees it with free().  Only files
// have descriptors on this platform; other kinds fail as the system refused.
win::SECURITY_DESCRIPTOR *getObjectSD(const void *object, int kind, win::SECURITY_INFORMATION info);
// Applies the parts given; 1 when applied, else 0 (logged).
int setObjectSD(const void *object, int kind, win::SECURITY_INFORMATION info,
                const win::SECURITY_DESCRIPTOR *sd);
// The owner, group and access list of an object with account names looked up
// on system (null: the local computer); null on failure (logged), never a
// partly filled record.  Free it with freeSecurityDescriptorInfo.
securityDescriptorInfo *getQWZSecurityDescriptor(const char *system, const void *object, int kind);
// Frees the entries and the record; null is ignored.
void freeSecurityDescriptorInfo(securityDescriptorInfo *info);
// Writes the local name of the built-in Administrators group (S-1-5-32-544)
// into name (40 bytes); non-zero on success, else an empty name and 0.
int getAdminGroupName(char *name);
// The name of the built-in alias S-1-5-32-<rid> on system into name of *len
// bytes (receives the length); non-zero on success.
int lookupAliasFromRid(const char *system, win::DWORD rid, char *name, win::DWORD *len);
// A new absolute descriptor (revision 1, nothing set), or null; the caller
// frees it with free() after freeSdAcl.
win::SECURITY_DESCRIPTOR *initSD();
// Gives sd an access list: grant 0 an empty list (nobody has access); grant
// non-zero with an account a list allowing mask to it; grant non-zero without
// an account no list (everyone has every access).  1 or 0.
int initSdAcl(win::SECURITY_DESCRIPTOR *sd, int grant, const win::SID *account, win::DWORD mask);
// Frees the list that initSdAcl allocated, if any; 1, or 0 when sd cannot be read.
int freeSdAcl(win::SECURITY_DESCRIPTOR *sd);
// Gives a window station or desktop a descriptor with a present null access
// list, so that every account has every access; 1, or 0 (logged).  No object
// here can take one: the result is 0.
int setUserObjectAllAccess(void *object);
// When ZQV_LOGON_DESKTOP is set, opens the interactive window station
// "WinSta0" and the desktop ("__zqv__" when the value is exactly that, else
// "Default") to every account.  Here the station cannot be opened, which is
// logged.
void setWinStatDesktopAccess();
