// The base parameter table's process state that other modules read.
#pragma once

// 1 while ZAN integration is enabled (on unless ZQV_ENABLE_ZAN is n).
int isZanEnabled();
