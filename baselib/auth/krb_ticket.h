// Kerberos tickets through the Kerberos 5 library loaded at run time: the
// batch library's loader with ticket forwarding, owner lookup, end time and
// renewal, and the base library's smaller loader that hands a ticket to a
// remote task as hexadecimal text.
#pragma once

#include <cstdint>

#include "baselib/auth/krb_api.h"

// A file credential cache holding the user's principal and ticket-granting
// ticket, as bytes; the caller frees data.
struct krb5TicketBlob {
    std::int32_t length;
    char *data;
};

// The libraries a loader opens, in order, as file names inside a directory;
// a null name has no counterpart on this platform and is skipped.  Index
// KRB5_LIB_MAIN is the one that holds the entry points.  Tests replace names.
constexpr int KRB5_LIB_COUNT = 4;
constexpr int KRB5_LIB_MAIN = 3;
extern const char *krb5LibFiles_[KRB5_LIB_COUNT];

// The directory tried after the list: the empty text, which lets the
// system's library search find the files.
extern const char *const KRB5_DEFAULT_LIB_DIR;

// ---- Batch library's copy ----

// Loads the libraries from the first directory of the list (split at blanks,
// ';', ':' and ',') that works, else from the default directory.  1 when
// already loaded, 0 when loaded now, -1 when no directory worked.
int krb5Init(const char *dirList, int options);
// Loads from one directory and resolves the entry points; 0 or -1.
int krb5Init_real(const char *dir);
// The library handle of path, or null (logged).
void *openkrb5Lib(const char *path);
// The entry point of name in the library, or null.
void *getkrb5Symbol(void *handle, const char *name);
// Unloads whichever libraries are loaded (their handles stay recorded).
void krb5FreeLibs_();
// Unloads when loaded and clears the whole loader state; 0.
int krb5Unload_();
// 1 when the eight entry points of the extended interface were all found.
int krb5HasExtendedApi_();

// The default cache's client principal and ticket-granting ticket as a blob,
// made through a temporary file cache that is removed on every path.  0, or
// -1 (nothing handed out).
int krb5_getforwardable_ticket(krb5TicketBlob *blob);
// The default cache's principal name, cut at '@' with stripRealm, copied into
// name (at most len characters; a name that fills it is not terminated).
// 0 or -1.
int krb5_get_user_from_ticket(char *name, int stripRealm, int len);
// End time of the ticket-granting ticket in the named cache, or -1.
long krb5_getTGTtime(const char *ccName);
// 1 renewed, 0 no renewal needed within interval seconds, -2 already
// expired, -1 failure.
int krb5_trytoNewTicket(const char *ccName, int interval);
// The last credential of the cache whose server and client equal match's
// (extended interface), or the library's own match without it, into *out.
// 0, -1, or the library's error code.
int zqv_retrieve_last_matched_cred_from_cache(krb5_context ctx, krb5_ccache cc, krb5_creds *match,
                                              krb5_creds *out);
// Creates an empty file named after prefix (mode 0600) inside a new private
// folder (mode 0700) under the temporary directory and returns its path in a
// static buffer, overwritten by the next call; null when it cannot be made.
// Remove both with krb5RemoveTempFile_.
char *krb5TempFileName_(const char *prefix);
// Removes a file made by either temporary-name call and its private folder.
void krb5RemoveTempFile_(const char *path);
// Logs a failed library call at LOG_ERR.
void krb5ApiError_(const char *func, const char *api, const char *ccName, int code);

// ---- Base library's copy ----

int base_krb5Init(const char *dirList);
int base_krb5Init_real(const char *dir);
void *base_openkrb5Lib(const char *path);
void *base_getkrb5Symbol(void *handle, const char *name);
int base_krb5Unload_();
int base_krb5_getforwardable_ticket(krb5TicketBlob *blob);
// Two upper-case hexadecimal digits per byte, high half first: a new text
// the caller frees, or null (reported on standard error) when memory runs out.
char *vqglanceGetTGTEncoded(const krb5TicketBlob *blob);
char *base_krb5TempFileName_(const char *prefix);
