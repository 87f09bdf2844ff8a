// Base environment queries of the configuration layer.
#pragma once

// The temporary directory, cached for the process; never null.
const char *getTempDir();
