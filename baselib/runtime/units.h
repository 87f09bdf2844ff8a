// Sizes with units (K, M, G, T, P, E, Z; steps of 1024) and numbers read
// from text.  Number readers accept a text only when the whole text is a
// number of the asked kind and answer bad or out-of-range texts with
// sentinels, never with an error number.
#pragma once

#include <cstdint>

// Size-unit indices: 0 bytes, 1 K ... 7 Z.
enum QwzSizeUnit {
    UNIT_B = 0,
    UNIT_KB = 1,
    UNIT_MB = 2,
    UNIT_GB = 3,
    UNIT_TB = 4,
    UNIT_PB = 5,
    UNIT_EB = 6,
    UNIT_ZB = 7,
};

// The configured unit for limits (ZQV_UNIT_FOR_LIMITS): -1 until set, 0 when
// the setting is empty, else 1..7.
extern int limitUnit;

// ---- Unit conversions ----

// Sets limitUnit from a unit text ("G", "gb", null) when it is still unset.
// 0, or -1 with qwzerrno 25 and the unit 0 for a text that is no unit.
int setConfiguredUnit(const char *unit);

// Reads a text such as "1.5G" or "10MB" (a non-negative number, an upper-case
// unit letter, an optional "B") into *value in the given unit.  0 or -1.
int parseUnitValue(const char *text, int unit, double *value);

// A text with a unit as a whole number in the unit (0 or less: the configured
// unit, K when unset), rounded up; -1 when unreadable, negative or too big.
int convUnitString2Int32(const char *text, int unit);
std::int64_t convUnitString2Int(const char *text, int unit);

// The same without rounding and limits; the fallback unit is M.  -1 when
// unreadable.
double convUnitString2Double(const char *text, int unit);

// A value in a unit as bytes; infinity when it would exceed infinity.  A value
// of 0, equal to infinity, or a unit of 0 or -1 is returned unchanged.
std::int64_t convUnifiedUnit2Bytes(std::int64_t value, int unit, std::int64_t infinity,
                                   const char *name);

// A value converted between units: scaling up rounds to nearest while the
// value is small, scaling down saturates at the largest 64-bit value.
std::int64_t rescaleUnitValue64(std::int64_t value, int from, int to);
float rescaleUnitFloat(float value, int from, int to);

// A value converted between units (from 0 or -1 means K) in double precision,
// rounded to two decimals.
float convUnitValue(std::int64_t value, int from, int to);

// The value after steps rounded divisions by 1024.
std::int64_t scaleDownUnits(std::int64_t value, int steps);

// The largest unit in which the value is still at least 1 (up to Z).
int normUnitInt(int value, int unit, int *outValue, int *outUnit);
int normUnitInt64(std::int64_t value, int unit, std::int64_t *outValue, int *outUnit);
// Float forms: cut to one decimal; a negative value is returned unchanged.
int normUnitIntToFloat(int value, int unit, float *outValue, int *outUnit);
int normUnitInt64ToFloat(std::int64_t value, int unit, float *outValue, int *outUnit);
int normUnitFloat(float value, int unit, float *outValue, int *outUnit);
// Without the cut and without the negative check.
int normUnitFloatRaw(float value, int unit, float *outValue, int *outUnit);

// "1.5 MB", "512 B": the normalised value with its unit.  Static text,
// overwritten by the next call.
const char *sizeUnitText(std::int64_t value, int unit);

// A value in one unit converted to another (0 or equal units: unchanged).
double unitScale_(double value, int from, int to);

// A text with a unit read into the unit (0 or less: the configured unit, K
// when unset), rounded up; -1 when unreadable, negative or above the 32-bit
// (is32 set) or 64-bit limit.
std::int64_t parseUnitCeil_(const char *text, int unit, int is32);

// Rewrites the blank-separated words of a resource value into the configured
// unit ("%.2f", or "%lf" with either precision flag); integer words and
// unreadable words are kept.  A new 512-byte text the caller frees, or null.
char *convCustomizedUnitString4Resreq(const char *value, int tmpFlag, int precise1, int precise2);

// Rewrites the memory, swap and temporary-space values of a resource
// requirement into the configured unit.  *resreq must be heap memory; it is
// freed and replaced by the converted text (left alone on failure).
void convertCusValInResreq(char **resreq);

// ---- Numbers from text ----

int isIntStr(const char *text);      // whole 32-bit decimal, at least -2147483646
int isInt64Str(const char *text);    // digits only, no range error
int isFloatStr(const char *text);    // whole float within single-precision range
int isDigitStr(const char *text);    // non-empty, digits only
int isDecimalStr(const char *text);  // digits with at most one '.' (empty passes)

// The value when the text is a number of the kind and lower < value < upper;
// else 2147483647, 9223372036854775807, or 2147483648.0 (as single precision
// 9223372036854775807 when upper is at least that).
int strToIntInRange(const char *text, int upper, int lower);
std::int64_t strToInt64InRange(const char *text, std::int64_t upper, std::int64_t lower);
float strToFloatInRange(const char *text, float upper, float lower);

// The value, or 0 when the text is not a float text or the value is negative.
float strToNonNegFloat(const char *text);
double strToNonNegDouble(const char *text);

// The 64-bit value of the leading number of a text (as atoll); 0 when empty,
// out of range or below -9223372036854775806.
std::int64_t strToInt64(const char *text);
