// The cluster administrators: the list the cluster information names, and
// the tests of a user against it.
#pragma once

#include <cstdint>

// Refills the administrator list from the cluster information (left as it
// was when that fails).
void loadClusterAdmins();

// 0 with the first administrator's name in dst (cut to size - 1), or -1.
int getFirstClusterAdmin(char *dst, int size);

// 1 when the user is a listed administrator (case ignored; with
// ZQV_USER_DOMAIN set, the user parts of domain names are compared).
int isClusterAdmin(const char *user);

// A user record as the administrator test reads it.
struct clusterAdminRec {
    std::int32_t word;  // 0: always accepted
    const char *userName;
};

// 1 when rec->word is 0 or the user is a cluster administrator, else 0.
int isClusterAdminRec_(const clusterAdminRec *rec);
