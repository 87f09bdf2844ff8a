// Registry: a key store in files standing in for the Windows registry, the
// Win32 registry calls over it, and the product's registry helpers.
#include "winlib/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "winlib/identity.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/win_error.h"

namespace win {

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

struct RegKey {
    RegRoot root;
    std::string path;  // below the root, components separated by '\'
    bool predefined;
};

namespace {

RegKey classesRoot{RegRoot::ClassesRoot, "", true};
RegKey currentUser{RegRoot::CurrentUser, "", true};
RegKey localMachine{RegRoot::LocalMachine, "", true};
RegKey users{RegRoot::Users, "", true};

}  // namespace

HKEY const HKEY_CLASSES_ROOT = &classesRoot;
HKEY const HKEY_CURRENT_USER = &currentUser;
HKEY const HKEY_LOCAL_MACHINE = &localMachine;
HKEY const HKEY_USERS = &users;

}  // namespace win

namespace {

using win::DWORD;
using win::LONG;

constexpr const char *DEFAULT_REGISTRY_DIR = "/etc/zqv/registry";
std::mutex registryDirLock;
std::string registryDir;
std::string registryDirInUse;

// The directory in use, as a copy that no other call changes.
std::string currentRegistryDir() {
    std::lock_guard<std::mutex> guard(registryDirLock);
    if (!registryDir.empty())
        return registryDir;
    const char *env = std::getenv("ZQV_REGISTRY_DIR");
    return env && *env ? env : DEFAULT_REGISTRY_DIR;
}

const LONG OK = 0;
const LONG NOT_FOUND = static_cast<LONG>(win::ERROR_FILE_NOT_FOUND);
const LONG ACCESS_DENIED = static_cast<LONG>(win::ERROR_ACCESS_DENIED);
const LONG BAD_PARAMETER = static_cast<LONG>(win::ERROR_INVALID_PARAMETER);
const LONG NO_MEMORY = static_cast<LONG>(win::ERROR_NOT_ENOUGH_MEMORY);

const char *rootName(win::RegRoot root) {
    switch (root) {
        case win::RegRoot::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case win::RegRoot::CurrentUser:
            return "HKEY_CURRENT_USER";
        case win::RegRoot::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case win::RegRoot::Users:
            return "HKEY_USERS";
    }
    return "";
}

std::string storeFile(win::RegRoot root) {
    std::string file = currentRegistryDir();
    if (root == win::RegRoot::CurrentUser)
        file += "/user-" + std::to_string(::geteuid());
    else
        file += "/registry";
    return file;
}

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool sameText(const std::string &a, const std::string &b) {
    return lower(a) == lower(b);
}

// Joins and normalises key paths: no empty components.
std::string joinPath(const std::string &base, const char *sub) {
    std::string out;
    auto add = [&out](std::string_view text) {
        while (!text.empty()) {
            const std::size_t end = text.find('\\');
            const std::string_view part = text.substr(0, end);
            if (!part.empty()) {
                if (!out.empty())
                    out += '\\';
                out += part;
            }
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
    };
    add(base);
    if (sub != nullptr)
        add(sub);
    return out;
}

// One line of a store file.
struct Entry {
    std::string key;  // full path, root name first
    bool isValue = false;
    std::string name;
    DWORD type = win::REG_NONE;
    std::string data;  // raw bytes (texts without their NUL)
};

struct TypeName {
    DWORD type;
    const char *name;
};

const TypeName typeNames[] = {
    {win::REG_SZ, "REG_SZ"},
    {win::REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {win::REG_BINARY, "REG_BINARY"},
    {win::REG_DWORD, "REG_DWORD"},
};

const TypeName *findType(DWORD type, const char *name) {
    for (const TypeName &t : typeNames)
        if ((name == nullptr && t.type == type) ||
            (name != nullptr && std::strcmp(name, t.name) == 0))
            return &t;
    return nullptr;
}

bool isTextType(DWORD type) {
    return type == win::REG_SZ || type == win::REG_EXPAND_SZ;
}

std::string toHex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool fromHex(const std::string &text, std::string *bytes) {
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], '\0'};
        char *end = nullptr;
        long v = std::strtol(pair, &end, 16);
        if (end != pair + 2)
            return false;
        bytes->push_back(static_cast<char>(v));
    }
    return true;
}

// Parses one value line's type and data; false for a line to skip.
bool parseValue(const std::string &typeText, const std::string &dataText, Entry *e) {
    const TypeName *t = findType(0, typeText.c_str());
    if (t == nullptr) {
        // Other types are written as their number with hexadecimal data.
        char *end = nullptr;
        unsigned long n = std::strtoul(typeText.c_str(), &end, 10);
        if (typeText.empty() || *end != '\0')
            return false;
        e->type = static_cast<DWORD>(n);
        return fromHex(dataText, &e->data);
    }
    e->type = t->type;
    if (isTextType(t->type)) {
        e->data = dataText;
        return true;
    }
    if (t->type == win::REG_DWORD) {
        char *end = nullptr;
        errno = 0;
        unsigned long long n = std::strtoull(dataText.c_str(), &end, 0);
        if (dataText.empty() || *end != '\0' || errno != 0 || n > 0xFFFFFFFFull)
            return false;
        auto v = static_cast<std::uint32_t>(n);
        e->data.assign(reinterpret_cast<const char *>(&v), sizeof(v));
        return true;
    }
    return fromHex(dataText, &e->data);
}

std::string formatEntry(const Entry &e) {
    if (!e.isValue)
        return e.key;
    std::string line = e.key + '\t' + e.name + '\t';
    const TypeName *t = findType(e.type, nullptr);
    if (t == nullptr)
        return line + std::to_string(e.type) + '\t' + toHex(e.data);
    line += t->name;
    line += '\t';
    if (isTextType(e.type))
        return line + e.data;
    if (e.type == win::REG_DWORD && e.data.size() == 4) {
        std::uint32_t v;
        std::memcpy(&v, e.data.data(), sizeof(v));
        return line + std::to_string(v);
    }
    return line + toHex(e.data);
}

// The store files read while a RegistryReadScope is open on this thread,
// with what reading each gave; null when none is open.
struct KeptStore {
    std::string file;
    LONG rc;
    std::vector<Entry> entries;
};
thread_local std::vector<KeptStore> *keptStores = nullptr;
thread_local int readScopeDepth = 0;

LONG readStore(const std::string &file, std::vector<Entry> *entries);

// Reads a store file; an absent file holds nothing.  Inside a read scope a
// file is read once and its entries are given again.
LONG loadStore(const std::string &file, std::vector<Entry> *entries) {
    if (keptStores == nullptr)
        return readStore(file, entries);
    for (const KeptStore &k : *keptStores)
        if (k.file == file) {
            *entries = k.entries;
            return k.rc;
        }
    LONG rc = readStore(file, entries);
    keptStores->push_back({file, rc, *entries});
    return rc;
}

LONG readStore(const std::string &file, std::vector<Entry> *entries) {
    std::ifstream in(file);
    if (!in)
        return errno == ENOENT || errno == ENOTDIR ? OK : ACCESS_DENIED;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        Entry e;
        std::size_t t1 = line.find('\t');
        if (t1 == std::string::npos) {
            e.key = joinPath(line, nullptr);
        } else {
            std::size_t t2 = line.find('\t', t1 + 1);
            std::size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
            if (t3 == std::string::npos)
                continue;
            e.key = joinPath(line.substr(0, t1), nullptr);
            e.isValue = true;
            e.name = line.substr(t1 + 1, t2 - t1 - 1);
            if (!parseValue(line.substr(t2 + 1, t3 - t2 - 1), line.substr(t3 + 1), &e))
                continue;
        }
        if (!e.key.empty())
            entries->push_back(std::move(e));
    }
    return OK;
}

// Makes the directory and its missing parents.
void makeDirs(const std::string &dir) {
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/')
            ::mkdir(dir.substr(0, i).c_str(), 0755);
    }
}

LONG writeStore(const std::string &file, const std::vector<Entry> &entries) {
    std::string text;
    for (const Entry &e : entries) text += formatEntry(e) + '\n';
    std::string tmp = file + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return static_cast<LONG>(win::winErrorFromErrno(errno));
    ::fchmod(fd, 0644);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    int err = done == text.size() ? 0 : errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmp.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return static_cast<LONG>(win::winErrorFromErrno(err));
    }
    return OK;
}

// Runs a change of one store file under its lock: load, edit, write back
// when edit returns 0 and changed something.
template <typename Edit>
LONG changeStore(win::RegRoot root, Edit edit) {
    try {
        std::string file = storeFile(root);
        makeDirs(currentRegistryDir());
        int lockFd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lockFd < 0)
            return static_cast<LONG>(win::winErrorFromErrno(errno));
        while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A change reads the file afresh under its lock, and what a read
        // scope kept is read again after it.
        if (keptStores != nullptr)
            keptStores->clear();
        std::vector<Entry> entries;
        bool changed = false;
        LONG rc = readStore(file, &entries);
        if (rc == OK)
            rc = edit(entries, changed);
        if (rc == OK && changed)
            rc = writeStore(file, entries);
        ::close(lockFd);
        return rc;
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
}

std::string fullPath(const win::RegKey &key, const char *sub = nullptr) {
    return joinPath(std::string(rootName(key.root)) + '\\' + key.path, sub);
}

bool keyExists(const std::vector<Entry> &entries, const std::string &path) {
    const std::string want = lower(path);
    for (const Entry &e : entries) {
        std::string k = lower(e.key);
        if (k == want || (k.size() > want.size() && k.compare(0, want.size(), want) == 0 &&
                          k[want.size()] == '\\'))
            return true;
    }
    return false;
}

bool hasSubkeys(const std::vector<Entry> &entries, const std::string &path) {
    const std::string want = lower(path) + '\\';
    for (const Entry &e : entries)
        if (lower(e.key).compare(0, want.size(), want) == 0)
            return true;
    return false;
}

const Entry *findValue(const std::vector<Entry> &entries, const std::string &path,
                       const char *name) {
    const std::string n = name ? name : "";
    for (const Entry &e : entries)
        if (e.isValue && sameText(e.key, path) && sameText(e.name, n))
            return &e;
    return nullptr;
}

// Copies a value out as RegQueryValueEx does.
LONG copyValue(const Entry &e, DWORD *type, unsigned char *data, DWORD *size) {
    std::string bytes = e.data;
    if (isTextType(e.type))
        bytes += '\0';
    if (type)
        *type = e.type;
    if (size == nullptr)
        return data == nullptr ? OK : BAD_PARAMETER;
    DWORD room = *size;
    *size = static_cast<DWORD>(bytes.size());
    if (data == nullptr)
        return OK;
    if (room < bytes.size())
        return win::ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return OK;
}

LONG loadFor(const win::RegKey &key, std::vector<Entry> *entries) {
    return loadStore(storeFile(key.root), entries);
}

}  // namespace

namespace win {

RegistryReadScope::RegistryReadScope() {
    if (readScopeDepth++ == 0)
        keptStores = new (std::nothrow) std::vector<KeptStore>;
}

RegistryReadScope::~RegistryReadScope() {
    if (--readScopeDepth == 0) {
        delete keptStores;
        keptStores = nullptr;
    }
}

LONG RegOpenKeyEx(HKEY root, const char *subkey, DWORD, DWORD, HKEY *result) {
    if (root == nullptr || result == nullptr)
        return BAD_PARAMETER;
    try {
        std::string path = joinPath(root->path, subkey);
        if (!path.empty()) {
            std::vector<Entry> entries;
            LONG rc = loadFor(*root, &entries);
            if (rc != OK)
                return rc;
            if (!keyExists(entries, fullPath(*root, subkey)))
                return NOT_FOUND;
        }
        *result = new RegKey{root->root, path, false};
        return OK;
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
}

LONG RegCreateKeyEx(HKEY root, const char *subkey, DWORD, DWORD, HKEY *result, DWORD *disposition) {
    if (root == nullptr || result == nullptr)
        return BAD_PARAMETER;
    try {
        std::string path = joinPath(root->path, subkey);
        std::string full = fullPath(*root, subkey);
        bool created = false;
        LONG rc = OK;
        if (!path.empty()) {
            rc = changeStore(root->root, [&](std::vector<Entry> &entries, bool &changed) {
                if (keyExists(entries, full))
                    return OK;
                Entry e;
                e.key = full;
                entries.push_back(e);
                changed = created = true;
                return OK;
            });
        }
        if (rc != OK)
            return rc;
        *result = new RegKey{root->root, path, false};
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return OK;
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
}

LONG RegQueryValueEx(HKEY key, const char *name, DWORD *type, unsigned char *data, DWORD *size) {
    if (key == nullptr)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    try {
        std::vector<Entry> entries;
        LONG rc = loadFor(*key, &entries);
        if (rc != OK)
            return rc;
        const Entry *e = findValue(entries, fullPath(*key), name);
        if (e == nullptr)
            return NOT_FOUND;
        return copyValue(*e, type, data, size);
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
}

LONG RegSetValueEx(HKEY key, const char *name, DWORD type, const unsigned char *data, DWORD size) {
    if (key == nullptr)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    std::string n = name ? name : "";
    if (n.find_first_of("\t\r\n") != std::string::npos)
        return BAD_PARAMETER;
    if (data == nullptr && size != 0)
        return BAD_PARAMETER;
    try {
        Entry value;
        value.isValue = true;
        value.key = fullPath(*key);
        value.name = n;
        value.type = type;
        const char *bytes = reinterpret_cast<const char *>(data);
        if (isTextType(type)) {
            std::size_t len = bytes ? strnlen(bytes, size) : 0;
            value.data.assign(bytes ? bytes : "", len);
            if (value.data.find_first_of("\r\n") != std::string::npos)
                return ERROR_INVALID_DATA;
        } else if (type == REG_DWORD) {
            if (size < 4)
                return BAD_PARAMETER;
            value.data.assign(bytes, 4);
        } else {
            value.data.assign(bytes ? bytes : "", size);
        }
        return changeStore(key->root, [&](std::vector<Entry> &entries, bool &changed) {
            changed = true;
            std::size_t last = entries.size();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                Entry &e = entries[i];
                if (!sameText(e.key, value.key))
                    continue;
                if (e.isValue && sameText(e.name, value.name)) {
                    e = value;
                    return OK;
                }
                last = i + 1;
            }
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(last), value);
            return OK;
        });
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
}

LONG RegDeleteValue(HKEY key, const char *name) {
    if (key == nullptr)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    const std::string n = name ? name : "";
    const std::string path = fullPath(*key);
    return changeStore(key->root, [&](std::vector<Entry> &entries, bool &changed) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->isValue && sameText(it->key, path) && sameText(it->name, n)) {
                // Keep the key itself when this was its last line.
                bool keep = !hasSubkeys(entries, path);
                for (const Entry &e : entries)
                    if (&e != &*it && sameText(e.key, path))
                        keep = false;
                if (keep) {
                    it->isValue = false;
                    it->name.clear();
                    it->data.clear();
                } else {
                    entries.erase(it);
                }
                changed = true;
                return OK;
            }
        }
        return NOT_FOUND;
    });
}

LONG RegDeleteKey(HKEY root, const char *subkey) {
    if (root == nullptr)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (joinPath(root->path, subkey).empty())
        return ACCESS_DENIED;
    const std::string path = fullPath(*root, subkey);
    return changeStore(root->root, [&](std::vector<Entry> &entries, bool &changed) {
        if (!keyExists(entries, path))
            return NOT_FOUND;
        if (hasSubkeys(entries, path))
            return ACCESS_DENIED;
        std::vector<Entry> kept;
        for (Entry &e : entries)
            if (!sameText(e.key, path))
                kept.push_back(std::move(e));
        entries.swap(kept);
        changed = true;
        return OK;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, char *name, DWORD *nameSize, DWORD *type,
                  unsigned char *data, DWORD *dataSize) {
    if (key == nullptr)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (name == nullptr || nameSize == nullptr)
        return BAD_PARAMETER;
    try {
        std::vector<Entry> entries;
        LONG rc = loadFor(*key, &entries);
        if (rc != OK)
            return rc;
        const std::string path = fullPath(*key);
        DWORD seen = 0;
        for (const Entry &e : entries) {
            if (!e.isValue || !sameText(e.key, path))
                continue;
            if (seen++ != index)
                continue;
            if (*nameSize <= e.name.size()) {
                *nameSize = static_cast<DWORD>(e.name.size());
                return ERROR_MORE_DATA;
            }
            std::memcpy(name, e.name.c_str(), e.name.size() + 1);
            *nameSize = static_cast<DWORD>(e.name.size());
            return copyValue(e, type, data, dataSize);
        }
        return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
}

LONG RegCloseKey(HKEY key) {
    if (key != nullptr && !key->predefined)
        delete key;
    return OK;
}

}  // namespace win

void setRegistryDir(const char *dir) {
    std::lock_guard<std::mutex> guard(registryDirLock);
    registryDir = dir ? dir : "";
}

const char *getRegistryDir() {
    std::string dir = currentRegistryDir();
    std::lock_guard<std::mutex> guard(registryDirLock);
    registryDirInUse = dir;
    return registryDirInUse.c_str();
}

win::LONG queryRegKeyValue(win::HKEY root, const char *subkey, const char *valueName,
                           win::DWORD *type, void *data, win::DWORD *size) {
    win::HKEY key = nullptr;
    win::LONG rc = win::RegOpenKeyEx(root, subkey, 0, win::KEY_READ, &key);
    if (rc != OK) {
        if (ntLogClassOn(NT_LC_TRACE))
            ntLog(LOG_DEBUG, "%s: RegOpenKeyEx failed, error %ld", "queryRegKeyValue",
                  static_cast<long>(rc));
        return rc;
    }
    if (valueName != nullptr) {
        rc = win::RegQueryValueEx(key, valueName, type, static_cast<unsigned char *>(data), size);
        if (rc != OK && ntLogClassOn(NT_LC_TRACE))
            ntLog(LOG_DEBUG, "%s: RegQueryValueEx 2 failed, error %ld", "queryRegKeyValue",
                  static_cast<long>(rc));
    }
    win::RegCloseKey(key);
    return rc;
}

win::LONG zqvSetKeyValue(win::HKEY root, const char *subkey, const char *valueName, int set,
                         win::DWORD type, const void *data, win::DWORD size) {
    win::HKEY key = nullptr;
    win::LONG rc = win::RegCreateKeyEx(root, subkey, win::REG_OPTION_NON_VOLATILE,
                                       win::KEY_ALL_ACCESS, &key, nullptr);
    if (rc != OK) {
        ntLog(LOG_ERR, "%s: RegCreateKeyEx failed, error %ld", "zqvSetKeyValue",
              static_cast<long>(rc));
        return rc;
    }
    if (set) {
        rc = win::RegSetValueEx(key, valueName, type, static_cast<const unsigned char *>(data),
                                size);
        if (rc != OK)
            ntLog(LOG_ERR, "%s: RegSetValueEx failed, error %ld", "zqvSetKeyValue",
                  static_cast<long>(rc));
    } else {
        rc = win::RegDeleteValue(key, valueName);
        if (rc != OK)
            ntLog(LOG_ERR, "%s: RegDeleteValue failed, error %ld", "zqvSetKeyValue",
                  static_cast<long>(rc));
    }
    win::RegCloseKey(key);
    return rc;
}

namespace {

constexpr const char *PRODUCT_KEYS[] = {"SOFTWARE\\Halverd\\ZQV", "SOFTWARE\\Tarnwell\\ZQV"};
constexpr const char *COMMAND_PROCESSOR_KEY = "Software\\Microsoft\\Command Processor";

std::string currentUserName() {
    char name[512] = "";
    if (getZQVUser_(name, sizeof(name)) != 0)
        name[0] = '\0';
    return name;
}

}  // namespace

int isUseLocalNt() {
    try {
        const char *cluster = ntClusterName();
        for (const char *base : PRODUCT_KEYS) {
            std::string key = base;
            if (cluster != nullptr)
                key += std::string("\\") + cluster;
            char value[512] = "";
            win::DWORD type = 0;
            win::DWORD size = sizeof(value) - 1;
            if (queryRegKeyValue(win::HKEY_LOCAL_MACHINE, key.c_str(), "ZQV_USE_LOCAL_NT", &type,
                                 value, &size) == OK)
                return value[0] == 'Y' || value[0] == 'y' ? 1 : 0;
        }
    } catch (const std::bad_alloc &) {
    }
    return 0;
}

void setDisableUNCCheck() {
    win::HKEY key = nullptr;
    win::LONG rc =
        win::RegCreateKeyEx(win::HKEY_CURRENT_USER, COMMAND_PROCESSOR_KEY,
                            win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, &key, nullptr);
    const bool trace = ntLogClassOn(NT_LC_TRACE);
    if (rc != OK) {
        if (trace)
            ntLog(LOG_DEBUG,
                  "Failed to create/open command processor key value for user %s, error %ld.",
                  currentUserName().c_str(), static_cast<long>(rc));
        return;
    }
    win::DWORD type = 0;
    win::DWORD size = 0;
    rc = win::RegQueryValueEx(key, "DisableUNCCheck", &type, nullptr, &size);
    if (rc == NOT_FOUND) {
        const std::uint32_t one = 1;
        rc = win::RegSetValueEx(key, "DisableUNCCheck", win::REG_DWORD,
                                reinterpret_cast<const unsigned char *>(&one), sizeof(one));
        if (rc != OK && trace)
            ntLog(LOG_DEBUG, "Failed to set DisableUNCCheck for user %s, error %ld.",
                  currentUserName().c_str(), static_cast<long>(rc));
    } else if (rc != OK && trace) {
        ntLog(LOG_DEBUG, "Failed to query command processor value for user %s, error %ld",
              currentUserName().c_str(), static_cast<long>(rc));
    }
    win::RegCloseKey(key);
}
