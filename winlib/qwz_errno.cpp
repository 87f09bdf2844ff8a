// Storage of the process-wide base error number.
#include "winlib/qwz_errno.h"

int qwzerrno = 0;
