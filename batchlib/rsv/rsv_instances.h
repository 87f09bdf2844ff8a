// Recurring reservation instances and the time helpers the reservation
// table and the requests share.
#pragma once

// The recurring (recurring non-zero) or one-time check of a window text:
// 0, or the batch error number of what is wrong with it.
int Rsv_checkTimeWindow(const char *timeWindow, int recurring);
