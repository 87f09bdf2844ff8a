// Set-up and administrative requests to the load-information daemon.
#include "baselib/cluster/hxd_admin.h"
