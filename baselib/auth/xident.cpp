// xident
#include "baselib/auth/xident.h"
