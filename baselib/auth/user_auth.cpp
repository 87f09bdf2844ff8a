// user_auth
#include "baselib/auth/user_auth.h"
