// Host GPU information: records, codecs, expansion and partition routines.
#include "baselib/cluster/host_gpu.h"
