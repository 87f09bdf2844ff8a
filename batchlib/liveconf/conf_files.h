// Live reconfiguration's configuration files and the texts it shows about
// them.
#pragma once

// Appends the support-matrix row of the object type (0 to 14), beginning
// with prefix, to *text (made when null).  0, or -1 when memory runs out.
int LiC_supportMatrixRow(int objectType, const char *prefix, char **text);
