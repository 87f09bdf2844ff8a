// Kerberos tickets through the Kerberos 5 library loaded at run time: two
// loaders with their own state, ticket forwarding through a private
// temporary file cache, owner lookup, end time and renewal.
#include "baselib/auth/krb_ticket.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

// In the order the loaders open them: the support library, the error-table
// library, the socket helper (none here) and the main library.
const char *krb5LibFiles_[KRB5_LIB_COUNT] = {"libkrb5support.so.0", "libcom_err.so.2", nullptr,
                                             "libkrb5.so.3"};
const char *const KRB5_DEFAULT_LIB_DIR = "";

namespace {

// Entry points: the 21 required ones, then the 8 of the extended interface.
enum KrbFn {
    F_init_context,
    F_free_context,
    F_cc_close,
    F_cc_default,
    F_cc_get_principal,
    F_get_default_realm,
    F_cc_retrieve_cred,
    F_free_creds,
    F_free_data,
    F_free_cred_contents,
    F_build_principal_ext,
    F_auth_con_init,
    F_auth_con_setflags,
    F_auth_con_setaddrs,
    F_cc_store_cred,
    F_cc_resolve,
    F_cc_initialize,
    F_timeofday,
    F_get_credentials_renew,
    F_free_principal,
    F_cc_destroy,
    F_REQUIRED,
    F_get_renewed_creds = F_REQUIRED,
    F_cc_start_seq_get,
    F_cc_next_cred,
    F_cc_end_seq_get,
    F_get_error_message,
    F_free_error_message,
    F_unparse_name,
    F_free_unparsed_name,
    F_COUNT
};

const char *const fnNames[F_COUNT] = {
    "krb5_init_context",
    "krb5_free_context",
    "krb5_cc_close",
    "krb5_cc_default",
    "krb5_cc_get_principal",
    "krb5_get_default_realm",
    "krb5_cc_retrieve_cred",
    "krb5_free_creds",
    "krb5_free_data",
    "krb5_free_cred_contents",
    "krb5_build_principal_ext",
    "krb5_auth_con_init",
    "krb5_auth_con_setflags",
    "krb5_auth_con_setaddrs",
    "krb5_cc_store_cred",
    "krb5_cc_resolve",
    "krb5_cc_initialize",
    "krb5_timeofday",
    "krb5_get_credentials_renew",
    "krb5_free_principal",
    "krb5_cc_destroy",
    "krb5_get_renewed_creds",
    "krb5_cc_start_seq_get",
    "krb5_cc_next_cred",
    "krb5_cc_end_seq_get",
    "krb5_get_error_message",
    "krb5_free_error_message",
    "krb5_unparse_name",
    "krb5_free_unparsed_name",
};

// The state of one loader; cleared to zero on unload.
struct Loader {
    int loaded;
    void *libs[KRB5_LIB_COUNT];
    void *fn[F_COUNT];
    int extended;
};

Loader batchLoader;
Loader baseLoader;

char batchTempName[PATH_MAX];
char baseTempName[PATH_MAX];

// The entry points of a loader with their types.
struct Api {
    krb5_init_context_fn init_context;
    krb5_free_context_fn free_context;
    krb5_cc_close_fn cc_close;
    krb5_cc_default_fn cc_default;
    krb5_cc_get_principal_fn cc_get_principal;
    krb5_cc_retrieve_cred_fn cc_retrieve_cred;
    krb5_free_creds_fn free_creds;
    krb5_free_cred_contents_fn free_cred_contents;
    krb5_build_principal_ext_fn build_principal_ext;
    krb5_cc_store_cred_fn cc_store_cred;
    krb5_cc_resolve_fn cc_resolve;
    krb5_cc_initialize_fn cc_initialize;
    krb5_timeofday_fn timeofday;
    krb5_get_credentials_renew_fn get_credentials_renew;
    krb5_free_principal_fn free_principal;
    krb5_get_renewed_creds_fn get_renewed_creds;
    krb5_cc_start_seq_get_fn cc_start_seq_get;
    krb5_cc_next_cred_fn cc_next_cred;
    krb5_cc_end_seq_get_fn cc_end_seq_get;
    krb5_get_error_message_fn get_error_message;
    krb5_free_error_message_fn free_error_message;
    krb5_unparse_name_fn unparse_name;
    krb5_free_unparsed_name_fn free_unparsed_name;
};

template <typename T>
T as(const Loader &l, KrbFn f) {
    return reinterpret_cast<T>(l.fn[f]);
}

Api api(const Loader &l) {
    Api a{};
    a.init_context = as<krb5_init_context_fn>(l, F_init_context);
    a.free_context = as<krb5_free_context_fn>(l, F_free_context);
    a.cc_close = as<krb5_cc_close_fn>(l, F_cc_close);
    a.cc_default = as<krb5_cc_default_fn>(l, F_cc_default);
    a.cc_get_principal = as<krb5_cc_get_principal_fn>(l, F_cc_get_principal);
    a.cc_retrieve_cred = as<krb5_cc_retrieve_cred_fn>(l, F_cc_retrieve_cred);
    a.free_creds = as<krb5_free_creds_fn>(l, F_free_creds);
    a.free_cred_contents = as<krb5_free_cred_contents_fn>(l, F_free_cred_contents);
    a.build_principal_ext = as<krb5_build_principal_ext_fn>(l, F_build_principal_ext);
    a.cc_store_cred = as<krb5_cc_store_cred_fn>(l, F_cc_store_cred);
    a.cc_resolve = as<krb5_cc_resolve_fn>(l, F_cc_resolve);
    a.cc_initialize = as<krb5_cc_initialize_fn>(l, F_cc_initialize);
    a.timeofday = as<krb5_timeofday_fn>(l, F_timeofday);
    a.get_credentials_renew = as<krb5_get_credentials_renew_fn>(l, F_get_credentials_renew);
    a.free_principal = as<krb5_free_principal_fn>(l, F_free_principal);
    a.get_renewed_creds = as<krb5_get_renewed_creds_fn>(l, F_get_renewed_creds);
    a.cc_start_seq_get = as<krb5_cc_start_seq_get_fn>(l, F_cc_start_seq_get);
    a.cc_next_cred = as<krb5_cc_next_cred_fn>(l, F_cc_next_cred);
    a.cc_end_seq_get = as<krb5_cc_end_seq_get_fn>(l, F_cc_end_seq_get);
    a.get_error_message = as<krb5_get_error_message_fn>(l, F_get_error_message);
    a.free_error_message = as<krb5_free_error_message_fn>(l, F_free_error_message);
    a.unparse_name = as<krb5_unparse_name_fn>(l, F_unparse_name);
    a.free_unparsed_name = as<krb5_free_unparsed_name_fn>(l, F_free_unparsed_name);
    return a;
}

bool krbLogOn() {
    return logClassFlags[LC2_KRB] != 0;
}

void freeLibs(Loader &l) {
    for (void *&h : l.libs)
        if (h)
            dlclose(h);
}

void unloadAll(Loader &l) {
    freeLibs(l);
    l = Loader{};
}

std::string libPath(const char *dir, const char *file) {
    if (dir == nullptr || dir[0] == '\0')
        return file;
    return std::string(dir) + "/" + file;
}

// Resolves the required entry points from the main library; false (logged)
// at the first one missing.
bool resolveRequired(Loader &l, const char *func, void *(*lookup)(void *, const char *)) {
    for (int f = 0; f < F_REQUIRED; ++f) {
        l.fn[f] = lookup(l.libs[KRB5_LIB_MAIN], fnNames[f]);
        if (l.fn[f] == nullptr) {
            if (krbLogOn())
                logMessage(LOG_DEBUG, "%s: loading function : %s error!", func, fnNames[f]);
            return false;
        }
    }
    return true;
}

// Splits the directory list at blanks, ';', ':' and ','.
std::vector<std::string> splitDirs(const char *list) {
    std::vector<std::string> dirs;
    std::string cur;
    for (const char *p = list ? list : ""; *p; ++p) {
        if (std::strchr(" ;:,", *p) != nullptr) {
            if (!cur.empty())
                dirs.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        dirs.push_back(cur);
    return dirs;
}

int initFrom(Loader &l, const char *dirList, int (*real)(const char *), const char *okFmt) {
    if (l.loaded && l.libs[KRB5_LIB_MAIN] != nullptr)
        return 1;
    std::vector<std::string> dirs = splitDirs(dirList);
    dirs.push_back(KRB5_DEFAULT_LIB_DIR);
    for (const std::string &d : dirs)
        if (real(d.c_str()) == 0) {
            if (krbLogOn())
                logMessage(LOG_DEBUG, okFmt, "krb5Init", d.c_str());
            return 0;
        }
    return -1;
}

// Makes an empty file named after prefix inside a new private folder under
// the temporary directory; its path in buf, or null.
char *makeTempFile(const char *prefix, char *buf, std::size_t size) {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zqvkrb5XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return nullptr;
    chmod(folder.c_str(), 0700);
    std::string file = folder + "/" + (prefix ? prefix : "krb5c") + "XXXXXX";
    int fd = file.size() < size ? mkstemp(file.data()) : -1;
    if (fd < 0) {
        rmdir(folder.c_str());
        return nullptr;
    }
    fchmod(fd, 0600);
    close(fd);
    std::memcpy(buf, file.c_str(), file.size() + 1);
    return buf;
}

// The ticket-granting service principal krbtgt/REALM@REALM of a client.
krb5_error_code tgsPrincipal(const Api &k, krb5_context ctx, krb5_principal client,
                             krb5_principal *server) {
    const krb5_data &realm = client->realm;
    return k.build_principal_ext(ctx, server, realm.length, realm.data, 6u, "krbtgt", realm.length,
                                 realm.data, 0);
}

// The ticket blob of the default cache through a private temporary file
// cache; the file and its folder are removed on every path.
int forwardableTicket(const Loader &l, krb5TicketBlob *blob, char *nameBuf, std::size_t nameSize,
                      bool zeroFill) {
    const char *func = "krb5_getforwardable_ticket";
    if (blob == nullptr || !l.loaded)
        return -1;
    const Api k = api(l);
    krb5_context ctx = nullptr;
    krb5_ccache cc = nullptr, tmpcc = nullptr;
    krb5_principal client = nullptr, server = nullptr;
    krb5_creds match{}, tgt{};
    bool haveTgt = false;
    const char *tempName = nullptr;
    int rc = -1;
    auto fail = [&](const char *msg) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, msg, func);
    };
    if (k.init_context(&ctx) != 0) {
        fail("%s: initialize krb5 context error!");
        return -1;
    }
    if (k.cc_default(ctx, &cc) != 0) {
        fail("%s: resolving default krb5 cache error!");
    } else if (k.cc_get_principal(ctx, cc, &client) != 0) {
        fail("%s: retrieving user principal from krb5 cache error!");
    } else if (tgsPrincipal(k, ctx, client, &server) != 0) {
        fail("%s: building principal for TGS error!");
    } else {
        match.client = client;
        match.server = server;
        if (k.cc_retrieve_cred(ctx, cc, 0, &match, &tgt) != 0)
            fail("%s: retrieving TGT from local ccache error!");
        else
            haveTgt = true;
    }
    if (haveTgt)
        tempName = makeTempFile("krb5c", nameBuf, nameSize);
    if (tempName != nullptr) {
        std::string ccName = std::string("FILE:") + tempName;
        if (k.cc_resolve(ctx, ccName.c_str(), &tmpcc) != 0 ||
            k.cc_initialize(ctx, tmpcc, client) != 0 || k.cc_store_cred(ctx, tmpcc, &tgt) != 0) {
            fail("%s: writing temp krb5 cache error!");
        } else {
            if (tmpcc) {
                k.cc_close(ctx, tmpcc);
                tmpcc = nullptr;
            }
            FILE *fp = std::fopen(tempName, "rb");
            if (fp == nullptr) {
                logMessage(LOG_DEBUG, "%s:reading temp file error!", func);
            } else {
                long size = -1;
                if (std::fseek(fp, 0, SEEK_END) == 0)
                    size = std::ftell(fp);
                std::rewind(fp);
                char *data = nullptr;
                if (size >= 0 && size <= INT_MAX)
                    data = static_cast<char *>(zeroFill ? calloc(1, size + 1) : malloc(size + 1));
                if (data != nullptr && std::fread(data, 1, static_cast<std::size_t>(size), fp) ==
                                           static_cast<std::size_t>(size)) {
                    blob->length = static_cast<std::int32_t>(size);
                    blob->data = data;
                    rc = 0;
                } else {
                    free(data);
                }
                std::fclose(fp);
            }
        }
    }
    if (tmpcc)
        k.cc_close(ctx, tmpcc);
    if (tempName)
        krb5RemoveTempFile_(tempName);
    if (haveTgt)
        k.free_cred_contents(ctx, &tgt);
    if (server)
        k.free_principal(ctx, server);
    if (client)
        k.free_principal(ctx, client);
    if (cc)
        k.cc_close(ctx, cc);
    k.free_context(ctx);
    return rc;
}

// The library's text of an error code (to free with freeErrorText), or null.
const char *errorText(const Api &k, krb5_context ctx, krb5_error_code code) {
    return k.get_error_message ? k.get_error_message(ctx, code) : nullptr;
}
void freeErrorText(const Api &k, krb5_context ctx, const char *text) {
    if (text && k.free_error_message)
        k.free_error_message(ctx, text);
}

}  // namespace

// ---- Batch library's copy ------------------------------------------------

void *openkrb5Lib(const char *path) {
    void *h = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (h == nullptr)
        logMessage(LOG_DEBUG, "%s: can't load library for Kerberos: %s, errno:(%d)", "openkrb5Lib",
                   path ? path : "", errno);
    return h;
}

void *getkrb5Symbol(void *handle, const char *name) {
    if (name == nullptr) {
        logMessage(LOG_DEBUG, "%s: load symbol %s error!", "getkrb5Symbol", "NULL");
        return nullptr;
    }
    return handle ? dlsym(handle, name) : nullptr;
}

void krb5FreeLibs_() {
    freeLibs(batchLoader);
}

int krb5Unload_() {
    if (batchLoader.loaded)
        krb5FreeLibs_();
    batchLoader = Loader{};
    return 0;
}

int krb5HasExtendedApi_() {
    return batchLoader.loaded && batchLoader.extended ? 1 : 0;
}

int krb5Init_real(const char *dir) {
    krb5FreeLibs_();
    batchLoader = Loader{};
    for (int i = 0; i < KRB5_LIB_COUNT; ++i) {
        if (krb5LibFiles_[i] == nullptr)
            continue;
        batchLoader.libs[i] = openkrb5Lib(libPath(dir, krb5LibFiles_[i]).c_str());
        if (batchLoader.libs[i] == nullptr) {
            unloadAll(batchLoader);
            return -1;
        }
    }
    if (!resolveRequired(batchLoader, "krb5Init_real", getkrb5Symbol)) {
        unloadAll(batchLoader);
        return -1;
    }
    batchLoader.extended = 1;
    for (int f = F_REQUIRED; f < F_COUNT; ++f) {
        batchLoader.fn[f] = getkrb5Symbol(batchLoader.libs[KRB5_LIB_MAIN], fnNames[f]);
        if (batchLoader.fn[f] == nullptr) {
            batchLoader.extended = 0;
            if (krbLogOn())
                logMessage(LOG_DEBUG, "%s: loading function : %s error!", "krb5Init_real",
                           fnNames[f]);
        }
    }
    batchLoader.loaded = 1;
    return 0;
}

int krb5Init(const char *dirList, int) {
    return initFrom(batchLoader, dirList, krb5Init_real,
                    "%s: successfully loaded krb5 symbols from %s");
}

char *krb5TempFileName_(const char *prefix) {
    return makeTempFile(prefix, batchTempName, sizeof batchTempName);
}

void krb5RemoveTempFile_(const char *path) {
    if (path == nullptr || path[0] == '\0')
        return;
    unlink(path);
    std::string folder(path);
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return;
    folder.resize(slash);
    // Only the private folder the temporary-name calls made is removed.
    std::size_t base = folder.rfind('/');
    if (folder.compare(base == std::string::npos ? 0 : base + 1, 6, "zqvkrb") == 0)
        rmdir(folder.c_str());
}

void krb5ApiError_(const char *func, const char *apiName, const char *ccName, int code) {
    logMessage(LOG_ERR, "%s: API call %s failed and returned error code %d for file %s.",
               func ? func : "", apiName ? apiName : "Unspecified", code, ccName ? ccName : "NULL");
}

int krb5_getforwardable_ticket(krb5TicketBlob *blob) {
    return forwardableTicket(batchLoader, blob, batchTempName, sizeof batchTempName, false);
}

int krb5_get_user_from_ticket(char *name, int stripRealm, int len) {
    const char *func = "krb5_get_user_from_ticket";
    if (name == nullptr || len <= 0 || !batchLoader.loaded)
        return -1;
    const Api k = api(batchLoader);
    if (k.unparse_name == nullptr || k.free_unparsed_name == nullptr)
        return -1;
    krb5_context ctx = nullptr;
    if (k.init_context(&ctx) != 0) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: initialize krb5 context error.", func);
        return -1;
    }
    krb5_ccache cc = nullptr;
    krb5_principal principal = nullptr;
    char *text = nullptr;
    int rc = -1;
    if (k.cc_default(ctx, &cc) != 0) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: resolving default krb5 cache error.", func);
    } else if (k.cc_get_principal(ctx, cc, &principal) != 0) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: retrieving user principal from krb5 cache error.", func);
    } else if (k.unparse_name(ctx, principal, &text) != 0 || text == nullptr) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: get user name from krb5 cache error.", func);
    } else {
        if (stripRealm)
            if (char *at = std::strchr(text, '@'))
                *at = '\0';
        std::size_t n = std::strlen(text);
        std::size_t room = static_cast<std::size_t>(len);
        std::memcpy(name, text, n < room ? n : room);
        if (n < room)
            name[n] = '\0';
        rc = 0;
    }
    if (text)
        k.free_unparsed_name(ctx, text);
    if (principal)
        k.free_principal(ctx, principal);
    if (cc)
        k.cc_close(ctx, cc);
    k.free_context(ctx);
    return rc;
}

long krb5_getTGTtime(const char *ccName) {
    const char *func = "krb5_getTGTtime";
    if (ccName == nullptr || !batchLoader.loaded)
        return -1;
    const Api k = api(batchLoader);
    krb5_context ctx = nullptr;
    krb5_ccache cc = nullptr;
    krb5_principal client = nullptr, server = nullptr;
    krb5_creds match{}, tgt{};
    long result = -1;
    auto failed = [&](const char *apiName, bool gated) {
        if (!gated || krbLogOn())
            logMessage(LOG_ERR, "%s: %s() failed.", func, apiName);
    };
    if (k.init_context(&ctx) != 0) {
        failed("krb5_init_context", true);
        return -1;
    }
    if (k.cc_resolve(ctx, ccName, &cc) != 0) {
        failed("krb5_cc_resolve", true);
    } else if (k.cc_get_principal(ctx, cc, &client) != 0) {
        failed("krb5_cc_get_principal", true);
    } else if (tgsPrincipal(k, ctx, client, &server) != 0) {
        failed("krb5_build_principal_ext", false);
    } else {
        match.client = client;
        match.server = server;
        if (k.cc_retrieve_cred(ctx, cc, 0, &match, &tgt) != 0) {
            failed("krb5_cc_retrieve_cred", false);
        } else {
            result = tgt.times.endtime;
            k.free_cred_contents(ctx, &tgt);
        }
    }
    if (server)
        k.free_principal(ctx, server);
    if (client)
        k.free_principal(ctx, client);
    if (cc)
        k.cc_close(ctx, cc);
    k.free_context(ctx);
    return result;
}

int krb5_trytoNewTicket(const char *ccName, int interval) {
    const char *func = "krb5_trytoNewTicket";
    if (ccName == nullptr || interval < 0 || !batchLoader.loaded)
        return -1;
    const Api k = api(batchLoader);
    const bool extended = batchLoader.extended != 0;
    krb5_context ctx = nullptr;
    krb5_error_code code = k.init_context(&ctx);
    if (code != 0) {
        krb5ApiError_(func, "krb5_init_context", ccName, code);
        return -1;
    }
    krb5_ccache cc = nullptr;
    krb5_principal client = nullptr, server = nullptr;
    krb5_creds match{}, tgt{};
    bool haveTgt = false;
    krb5_timestamp now = 0;
    int rc = -1;
    if ((code = k.cc_resolve(ctx, ccName, &cc)) != 0) {
        krb5ApiError_(func, "krb5_cc_resolve", ccName, code);
    } else if ((code = k.cc_get_principal(ctx, cc, &client)) != 0) {
        krb5ApiError_(func, "krb5_cc_get_principal", ccName, code);
    } else if ((code = tgsPrincipal(k, ctx, client, &server)) != 0) {
        krb5ApiError_(func, "krb5_build_principal_ext", ccName, code);
    } else {
        match.client = client;
        match.server = server;
        if ((code = k.cc_retrieve_cred(ctx, cc, 0, &match, &tgt)) != 0) {
            krb5ApiError_(func, "krb5_cc_retrieve_cred", ccName, code);
        } else {
            haveTgt = true;
            if ((code = k.timeofday(ctx, &now)) != 0)
                krb5ApiError_(func, "krb5_timeofday", ccName, code);
        }
    }
    if (haveTgt && code == 0) {
        const krb5_ticket_times &t = tgt.times;
        if (krbLogOn())
            logMessage(LOG_DEBUG,
                       "%s: ticket timestamp - issued: %d, start: %d, end: %d, renew-till: %d, "
                       "update interval: %d, now: %d, time diff: %d",
                       func, t.authtime, t.starttime, t.endtime, t.renew_till, interval, now,
                       now - t.endtime);
        if (t.endtime < now) {
            krb5ApiError_(func, ": ticket already expired", ccName, 0);
            rc = -2;
        } else if (static_cast<long long>(now) + interval < t.endtime) {
            if (krbLogOn())
                logMessage(LOG_DEBUG,
                           "%s: TGT will not expired during next renew interval, so don't need "
                           "renew",
                           func);
            rc = 0;
        } else {
            tgt.times.endtime = 0;
            krb5_creds *renewed = nullptr;
            code = k.get_credentials_renew(ctx, 0, cc, &tgt, &renewed);
            if (code == 0) {
                if (renewed)
                    k.free_creds(ctx, renewed);
                if (krbLogOn())
                    logMessage(LOG_DEBUG, "%s: TGT %s renewed successfully", func, ccName);
                rc = 1;
            } else if (extended) {
                const char *text = errorText(k, ctx, code);
                if (krbLogOn())
                    logMessage(LOG_DEBUG,
                               "%s: krb5_get_credentials_renew failed with <%s> and "
                               "krb5_get_renewed_creds will be used",
                               func, text ? text : "NULL");
                freeErrorText(k, ctx, text);
                krb5_creds fresh{};
                code = k.get_renewed_creds(ctx, &fresh, client, cc, nullptr);
                if (code != 0) {
                    text = errorText(k, ctx, code);
                    if (krbLogOn())
                        logMessage(LOG_DEBUG, "%s: krb5_get_renewed_creds failed with <%s>", func,
                                   text ? text : "NULL");
                    freeErrorText(k, ctx, text);
                    krb5ApiError_(func, "krb5_get_renewed_creds", ccName, code);
                } else {
                    const krb5_ticket_times &n = fresh.times;
                    if (krbLogOn())
                        logMessage(LOG_DEBUG,
                                   "%s: ticket has been successfully renewed. Ticket timestamp - "
                                   "issued: %d, start: %d, end: %d, renew-till: %d",
                                   func, n.authtime, n.starttime, n.endtime, n.renew_till);
                    if (k.cc_initialize(ctx, cc, client) != 0) {
                        if (krbLogOn())
                            logMessage(LOG_DEBUG,
                                       "%s: Fail to re-initialize cache file %s after ticket has "
                                       "been renwed",
                                       func, ccName);
                    } else if (k.cc_store_cred(ctx, cc, &fresh) != 0) {
                        if (krbLogOn())
                            logMessage(LOG_DEBUG,
                                       "%s: Fail to store the renewed ticket in cache file %s",
                                       func, ccName);
                    } else {
                        rc = 1;
                    }
                    k.free_cred_contents(ctx, &fresh);
                }
            } else {
                krb5ApiError_(func, "krb5_get_credentials_renew", ccName, code);
            }
        }
    }
    if (haveTgt)
        k.free_cred_contents(ctx, &tgt);
    if (server)
        k.free_principal(ctx, server);
    if (client)
        k.free_principal(ctx, client);
    if (cc)
        k.cc_close(ctx, cc);
    k.free_context(ctx);
    return rc;
}

int zqv_retrieve_last_matched_cred_from_cache(krb5_context ctx, krb5_ccache cc, krb5_creds *match,
                                              krb5_creds *out) {
    const char *label = "zqv_retrieve_last_matched_cred_from_cache()";
    if (match == nullptr || out == nullptr || !batchLoader.loaded) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: Invalid parameter", label);
        return -1;
    }
    const Api k = api(batchLoader);
    if (!batchLoader.extended) {
        krb5_error_code code = k.cc_retrieve_cred(ctx, cc, 0, match, out);
        if (code != 0 && krbLogOn())
            logMessage(LOG_DEBUG, "%s: krb5_cc_retrieve_cred failed", label);
        return code;
    }
    krb5_cc_cursor cursor = nullptr;
    krb5_error_code code = k.cc_start_seq_get(ctx, cc, &cursor);
    if (code != 0) {
        const char *text = errorText(k, ctx, code);
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: %s(%s) failed, %m.", label, "krb5_cc_start_seq_get",
                       text ? text : "NULL");
        freeErrorText(k, ctx, text);
        return code;
    }
    char *wantServer = nullptr, *wantClient = nullptr;
    if (k.unparse_name(ctx, match->server, &wantServer) != 0 ||
        k.unparse_name(ctx, match->client, &wantClient) != 0) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: Fail to get principle name", label);
        if (wantServer)
            k.free_unparsed_name(ctx, wantServer);
        k.cc_end_seq_get(ctx, cc, &cursor);
        return -1;
    }
    if (krbLogOn())
        logMessage(LOG_DEBUG, "%s: server's principle <%s>, client's principle <%s>", label,
                   wantServer, wantClient);
    krb5_creds kept{}, cur{};
    int matches = 0;
    while (k.cc_next_cred(ctx, cc, &cursor, &cur) == 0) {
        char *s = nullptr, *c = nullptr;
        bool same = false;
        if (k.unparse_name(ctx, cur.server, &s) == 0 && k.unparse_name(ctx, cur.client, &c) == 0) {
            if (krbLogOn())
                logMessage(LOG_DEBUG,
                           "%s: got record - server's principle <%s>, client's principle <%s>",
                           label, s, c);
            same = std::strcmp(s, wantServer) == 0 && std::strcmp(c, wantClient) == 0;
        }
        if (s)
            k.free_unparsed_name(ctx, s);
        if (c)
            k.free_unparsed_name(ctx, c);
        if (same) {
            if (matches > 0)
                k.free_cred_contents(ctx, &kept);
            kept = cur;
            ++matches;
        } else {
            k.free_cred_contents(ctx, &cur);
        }
        cur = krb5_creds{};
    }
    k.cc_end_seq_get(ctx, cc, &cursor);
    k.free_unparsed_name(ctx, wantServer);
    k.free_unparsed_name(ctx, wantClient);
    if (krbLogOn())
        logMessage(LOG_DEBUG, "%s: got %d credential(s)", label, matches);
    if (matches == 0)
        return -1;
    *out = kept;
    return 0;
}

// ---- Base library's copy -------------------------------------------------

void *base_openkrb5Lib(const char *path) {
    void *h = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (h == nullptr && krbLogOn())
        logMessage(LOG_DEBUG, "%s: can't load library for Kerberos: %s, errno:(%d)",
                   "base_openkrb5Lib", path ? path : "", errno);
    return h;
}

void *base_getkrb5Symbol(void *handle, const char *name) {
    if (name == nullptr) {
        if (krbLogOn())
            logMessage(LOG_DEBUG, "%s: load symbol %s error!", "base_getkrb5Symbol", "NULL");
        return nullptr;
    }
    return handle ? dlsym(handle, name) : nullptr;
}

int base_krb5Unload_() {
    if (baseLoader.loaded)
        freeLibs(baseLoader);
    baseLoader = Loader{};
    return 0;
}

int base_krb5Init_real(const char *dir) {
    // Every library of an earlier load is released, so none stays open twice.
    freeLibs(baseLoader);
    baseLoader = Loader{};
    // The support and socket-helper libraries may be missing; the others not.
    constexpr int order[] = {0, 2, 1, KRB5_LIB_MAIN};
    for (int i : order) {
        if (krb5LibFiles_[i] == nullptr)
            continue;
        baseLoader.libs[i] = base_openkrb5Lib(libPath(dir, krb5LibFiles_[i]).c_str());
        if (baseLoader.libs[i] == nullptr && (i == 1 || i == KRB5_LIB_MAIN)) {
            unloadAll(baseLoader);
            return -1;
        }
    }
    if (!resolveRequired(baseLoader, "base_krb5Init_real", base_getkrb5Symbol)) {
        unloadAll(baseLoader);
        return -1;
    }
    baseLoader.loaded = 1;
    return 0;
}

int base_krb5Init(const char *dirList) {
    return initFrom(baseLoader, dirList, base_krb5Init_real,
                    "%s: load krb5 libs from : %s successfully");
}

int base_krb5_getforwardable_ticket(krb5TicketBlob *blob) {
    return forwardableTicket(baseLoader, blob, baseTempName, sizeof baseTempName, true);
}

char *base_krb5TempFileName_(const char *prefix) {
    return makeTempFile(prefix, baseTempName, sizeof baseTempName);
}

char *vqglanceGetTGTEncoded(const krb5TicketBlob *blob) {
    static const char digits[] = "0123456789ABCDEF";
    const std::int32_t n = blob && blob->data && blob->length > 0 ? blob->length : 0;
    char *text = static_cast<char *>(calloc(static_cast<std::size_t>(n) * 2 + 1, 1));
    if (text == nullptr) {
        std::fprintf(stderr, "%s: %s\n", "calloc", getLibErrMsg());
        return nullptr;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(blob->data[i]);
        text[2 * i] = digits[byte >> 4];
        text[2 * i + 1] = digits[byte & 0xf];
    }
    return text;
}
