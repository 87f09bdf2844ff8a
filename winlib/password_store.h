// The password store file: one 128-byte record per scheduler user.
#pragma once

// File name of the store inside its directory.
inline constexpr const char *PASSWD_STORE_FILE = "passwd.zqvuser";

// One record of the store, read and written whole.
struct userPasswdRec {
    char user[64];    // lower-case user name, NUL-filled
    char passwd[64];  // printable encrypted password, NUL-filled when shorter
};
