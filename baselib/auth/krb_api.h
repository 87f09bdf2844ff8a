// The parts of the MIT Kerberos 5 interface this system calls: the records
// it reads (data, principals, credentials) and the entry-point types, so that
// the library can be loaded at run time without being linked.
#pragma once

#include <cstdint>

using krb5_int32 = std::int32_t;
using krb5_error_code = krb5_int32;
using krb5_magic = krb5_int32;
using krb5_timestamp = krb5_int32;
using krb5_flags = krb5_int32;
using krb5_enctype = krb5_int32;
using krb5_boolean = unsigned int;
using krb5_octet = unsigned char;

struct krb5_data {
    krb5_magic magic;
    unsigned int length;
    char *data;
};

struct krb5_principal_data {
    krb5_magic magic;
    krb5_data realm;
    krb5_data *data;  // the components
    krb5_int32 length;
    krb5_int32 type;
};
using krb5_principal = krb5_principal_data *;
using krb5_const_principal = const krb5_principal_data *;

struct krb5_keyblock {
    krb5_magic magic;
    krb5_enctype enctype;
    unsigned int length;
    krb5_octet *contents;
};

struct krb5_ticket_times {
    krb5_timestamp authtime;
    krb5_timestamp starttime;
    krb5_timestamp endtime;
    krb5_timestamp renew_till;
};

struct krb5_address;
struct krb5_authdata;

struct krb5_creds {
    krb5_magic magic;
    krb5_principal client;
    krb5_principal server;
    krb5_keyblock keyblock;
    krb5_ticket_times times;
    krb5_boolean is_skey;
    krb5_flags ticket_flags;
    krb5_address **addresses;
    krb5_data ticket;
    krb5_data second_ticket;
    krb5_authdata **authdata;
};

struct _krb5_context;
using krb5_context = _krb5_context *;
struct _krb5_ccache;
using krb5_ccache = _krb5_ccache *;
struct _krb5_auth_context;
using krb5_auth_context = _krb5_auth_context *;
struct krb5_cc_cursor_rec;
using krb5_cc_cursor = krb5_cc_cursor_rec *;

// Required entry points.
using krb5_init_context_fn = krb5_error_code (*)(krb5_context *);
using krb5_free_context_fn = void (*)(krb5_context);
using krb5_cc_close_fn = krb5_error_code (*)(krb5_context, krb5_ccache);
using krb5_cc_default_fn = krb5_error_code (*)(krb5_context, krb5_ccache *);
using krb5_cc_get_principal_fn = krb5_error_code (*)(krb5_context, krb5_ccache, krb5_principal *);
using krb5_get_default_realm_fn = krb5_error_code (*)(krb5_context, char **);
using krb5_cc_retrieve_cred_fn = krb5_error_code (*)(krb5_context, krb5_ccache, krb5_flags,
                                                     krb5_creds *, krb5_creds *);
using krb5_free_creds_fn = void (*)(krb5_context, krb5_creds *);
using krb5_free_data_fn = void (*)(krb5_context, krb5_data *);
using krb5_free_cred_contents_fn = void (*)(krb5_context, krb5_creds *);
using krb5_build_principal_ext_fn = krb5_error_code (*)(krb5_context, krb5_principal *,
                                                        unsigned int, const char *, ...);
using krb5_auth_con_init_fn = krb5_error_code (*)(krb5_context, krb5_auth_context *);
using krb5_auth_con_setflags_fn = krb5_error_code (*)(krb5_context, krb5_auth_context, krb5_int32);
using krb5_auth_con_setaddrs_fn = krb5_error_code (*)(krb5_context, krb5_auth_context,
                                                      krb5_address *, krb5_address *);
using krb5_cc_store_cred_fn = krb5_error_code (*)(krb5_context, krb5_ccache, krb5_creds *);
using krb5_cc_resolve_fn = krb5_error_code (*)(krb5_context, const char *, krb5_ccache *);
using krb5_cc_initialize_fn = krb5_error_code (*)(krb5_context, krb5_ccache, krb5_principal);
using krb5_timeofday_fn = krb5_error_code (*)(krb5_context, krb5_timestamp *);
using krb5_get_credentials_renew_fn = krb5_error_code (*)(krb5_context, krb5_flags, krb5_ccache,
                                                          krb5_creds *, krb5_creds **);
using krb5_free_principal_fn = void (*)(krb5_context, krb5_principal);
using krb5_cc_destroy_fn = krb5_error_code (*)(krb5_context, krb5_ccache);

// Optional entry points (the extended interface).
using krb5_get_renewed_creds_fn = krb5_error_code (*)(krb5_context, krb5_creds *, krb5_principal,
                                                      krb5_ccache, const char *);
using krb5_cc_start_seq_get_fn = krb5_error_code (*)(krb5_context, krb5_ccache, krb5_cc_cursor *);
using krb5_cc_next_cred_fn = krb5_error_code (*)(krb5_context, krb5_ccache, krb5_cc_cursor *,
                                                 krb5_creds *);
using krb5_cc_end_seq_get_fn = krb5_error_code (*)(krb5_context, krb5_ccache, krb5_cc_cursor *);
using krb5_get_error_message_fn = const char *(*)(krb5_context, krb5_error_code);
using krb5_free_error_message_fn = void (*)(krb5_context, const char *);
using krb5_unparse_name_fn = krb5_error_code (*)(krb5_context, krb5_const_principal, char **);
using krb5_free_unparsed_name_fn = void (*)(krb5_context, char *);
