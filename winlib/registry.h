// Registry: a key store in files standing in for the Windows registry, the
// Win32 registry calls over it, and the product's registry helpers.
//
// Store files live in the registry directory (setRegistryDir, else the
// environment variable ZQV_REGISTRY_DIR, else "/etc/zqv/registry"):
//   "registry"        HKEY_LOCAL_MACHINE, HKEY_USERS and HKEY_CLASSES_ROOT
//   "user-<uid>"      HKEY_CURRENT_USER of the Linux user with that ID
// An absent file holds no keys; writes create it (and the directory).
//
// Format: UTF-8 text, one entry per line; empty lines and lines starting
// with '#' are ignored.  Fields are separated by single tabs:
//   <key path>                                   a key without values
//   <key path> TAB <value name> TAB <type> TAB <data>   one value
// The key path starts with the root's name, components separated by '\':
//   HKEY_LOCAL_MACHINE\SOFTWARE\Halverd\ZQV	ZQV_USE_LOCAL_NT	REG_SZ	yes
// (in the user files the root is HKEY_CURRENT_USER).  Key paths and value
// names compare without regard to case; an empty value name is the key's
// default value.  A key exists when it is declared, holds a value or has a
// subkey.  Types and their data:
//   REG_SZ, REG_EXPAND_SZ   the text as it is (no line breaks)
//   REG_DWORD               a decimal or 0x-prefixed hexadecimal number
//   REG_BINARY              hexadecimal digits, two per byte
// Writes replace the file as a whole (a new file renamed over the old one)
// under an exclusive lock on "<file>.lock".
#pragma once

#include <cstdint>

#include "winlib/win_handles.h"

namespace win {

using LONG = std::int32_t;

struct RegKey;
using HKEY = RegKey *;

// The predefined root keys (never closed).
extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_USERS;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD KEY_WOW64_32KEY = 0x0200;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Registry results beside those of win_error.h.
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_MORE_DATA = 234;

// While one is open on a thread, the registry calls of that thread read each
// store file once and answer from what it held, for a caller that asks many
// keys in a row; a change through these calls (which reads the file afresh
// under its lock) drops what was kept.  Scopes nest; the outermost one's end
// drops what was kept.
class RegistryReadScope {
  public:
    RegistryReadScope();
    ~RegistryReadScope();
    RegistryReadScope(const RegistryReadScope &) = delete;
    RegistryReadScope &operator=(const RegistryReadScope &) = delete;
};

// Opens an existing key below root (a null or empty subkey opens root
// itself).  0 and *result (closed with RegCloseKey), or ERROR_FILE_NOT_FOUND.
LONG RegOpenKeyEx(HKEY root, const char *subkey, DWORD options, DWORD access, HKEY *result);
// Opens the key, creating it when missing; *disposition (may be null) tells
// which.  0 or a Windows error code (ERROR_ACCESS_DENIED when the store
// cannot be written).
LONG RegCreateKeyEx(HKEY root, const char *subkey, DWORD options, DWORD access, HKEY *result,
                    DWORD *disposition);
// Reads a value.  With data null only *size is set.  A value larger than
// *size gives ERROR_MORE_DATA with the needed size in *size; nothing is
// written past the buffer.  Texts are returned with their NUL, counted in
// the size.  0, ERROR_FILE_NOT_FOUND or ERROR_MORE_DATA.
LONG RegQueryValueEx(HKEY key, const char *name, DWORD *type, unsigned char *data, DWORD *size);
// Writes a value (texts end at their first NUL or after size bytes).
// 0, ERROR_INVALID_PARAMETER, ERROR_INVALID_DATA (a text with a line break)
// or the store's write failure.
LONG RegSetValueEx(HKEY key, const char *name, DWORD type, const unsigned char *data, DWORD size);
// Deletes a value; ERROR_FILE_NOT_FOUND when it is not there.
LONG RegDeleteValue(HKEY key, const char *name);
// Deletes a key without subkeys with its values: 0, ERROR_FILE_NOT_FOUND, or
// ERROR_ACCESS_DENIED when it has subkeys.
LONG RegDeleteKey(HKEY root, const char *subkey);
// The value at the index in file order: its name (nameSize in: room in
// characters with the NUL, out: length), type and data as RegQueryValueEx.
// ERROR_NO_MORE_ITEMS past the last value, ERROR_MORE_DATA when the name or
// data does not fit.
LONG RegEnumValue(HKEY key, DWORD index, char *name, DWORD *nameSize, DWORD *type,
                  unsigned char *data, DWORD *dataSize);
// Closes a key opened or created above; 0.
LONG RegCloseKey(HKEY key);

}  // namespace win

// Sets the registry directory (copied; null returns to the default).
void setRegistryDir(const char *dir);
// The registry directory in use (valid until the next call of either).
const char *getRegistryDir();

// Opens the key (read access), reads the value when a name is given, closes
// the key.  0, or the Windows error code; a value larger than *size gives
// ERROR_MORE_DATA with the needed size in *size.
win::LONG queryRegKeyValue(win::HKEY root, const char *subkey, const char *valueName,
                           win::DWORD *type, void *data, win::DWORD *size);

// Creates the key when missing and writes the value (set non-zero) or
// deletes it (set 0).  0 or the Windows error code (logged).
win::LONG zqvSetKeyValue(win::HKEY root, const char *subkey, const char *valueName, int set,
                         win::DWORD type, const void *data, win::DWORD size);

// 1 when the product's ZQV_USE_LOCAL_NT machine value (current key, else the
// older key, each with the cluster name) begins with 'Y' or 'y', else 0.
int isUseLocalNt();

// Sets DisableUNCCheck to 1 in the current user's command-processor key when
// the value does not exist yet; an existing value is left alone.
void setDisableUNCCheck();
