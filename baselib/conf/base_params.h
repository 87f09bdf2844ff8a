// Read access to the values of the base parameter table by name.
#pragma once

// The value of a base parameter (static, owned by the table), or null when
// it is not set.
const char *baseParamValue(const char *name);

// 1 when ZQV_TARNWELL_COMPATIBILITY in zqv.conf is y (any case), else 0.
int isLegacyNamingConfigured();
