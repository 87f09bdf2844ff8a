// Local time of the listings' time stamps without a time-zone lookup per
// row: the broken-down time of the local hour last looked up is kept, and a
// time within that hour is found from it by its minutes and seconds.
#pragma once

#include <cstdint>
#include <ctime>

// localtime_r of t into *out; false when localtime_r fails.  The same
// broken-down time as localtime_r, also across a change of the time zone's
// offset (an hour holding one, or a leap second, is never kept) and of the
// TZ variable.
bool listLocalTime(std::int64_t t, tm *out);
