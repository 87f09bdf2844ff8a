// The channel table of the base communication layer.
#pragma once

// Creates the channel table once per process; 0, or -1 when memory is short.
int chanTableInit_();
