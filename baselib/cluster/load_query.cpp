// Load queries, load adjustment and the GPU load-index names.
#include "baselib/cluster/load_query.h"
