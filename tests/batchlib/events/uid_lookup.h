// A user-ID lookup for the record tests: installed for the life of the
// object, it names user N "userN" (or fails when told to) and keeps the IDs
// it was asked for; the process's own operations come back after.
#pragma once

#include <cstdio>
#include <vector>

#include "winlib/user_map.h"

namespace evrec_test {

class uidLookup {
  public:
    explicit uidLookup(bool fails = false) : saved_(*idOpsRecord()) {
        asked().clear();
        failing() = fails;
        idOps *ops = idOpsRecord();
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUserByUid_ = lookup;
    }
    ~uidLookup() { *idOpsRecord() = saved_; }
    uidLookup(const uidLookup &) = delete;
    uidLookup &operator=(const uidLookup &) = delete;

    // The user IDs looked up since the lookup was installed.
    static std::vector<int> &asked() {
        static std::vector<int> ids;
        return ids;
    }

  private:
    static bool &failing() {
        static bool f = false;
        return f;
    }
    static int lookup(int uid, char *name, int len) {
        asked().push_back(uid);
        if (failing())
            return -1;
        std::snprintf(name, static_cast<std::size_t>(len), "user%d", uid);
        return 0;
    }
    idOps saved_;
};

}  // namespace evrec_test
