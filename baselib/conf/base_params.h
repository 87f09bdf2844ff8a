// Read access to the values of the base parameter table by name.
#pragma once

// The value of a base parameter (owned by the table; valid until the row is
// set again), or null when it is not set.  Before any configuration has been
// loaded, the process environment answers for a row that is still unset (it
// overrides the files anyway).
const char *baseParamValue(const char *name);

// 1 when ZQV_TARNWELL_COMPATIBILITY in zqv.conf is y (any case), else 0.
int isLegacyNamingConfigured();

// Hands the identity settings of the table to the platform layer's user
// mapping (called at the end of a successful load).
void handIdentitySettingsToPlatform();
