// ext_prog
#include "baselib/auth/ext_prog.h"
