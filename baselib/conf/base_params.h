// The naming switch of the parameter files and the hand-over of identity
// settings; values by name come from baseParamValue (runtime/settings.h).
#pragma once

#include "baselib/runtime/settings.h"

// 1 when ZQV_TARNWELL_COMPATIBILITY in zqv.conf is y (any case), else 0.
int isLegacyNamingConfigured();

// Hands the identity settings of the table to the platform layer's user
// mapping (called at the end of a successful load).
void handIdentitySettingsToPlatform();
