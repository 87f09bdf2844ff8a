// The password store file: one 128-byte record per scheduler user.
#include "winlib/password_store.h"

// The loading and saving calls are completed later; readers rely on the
// record layout alone.
static_assert(sizeof(userPasswdRec) == 128, "a store record is 128 bytes");
