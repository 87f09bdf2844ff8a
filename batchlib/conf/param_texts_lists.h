// Library-wide values that the text and list keywords of the Parameters
// section set besides the record (doParamTexts in param_section.h).
#pragma once

// The trimmed DEFAULT_RESREQ_ORDER text of the last section that set the
// keyword (a heap text the library owns), or null.
extern char *defaultResReqOrder;

// 1 when ESTIMATED_RUNTIME needs a host spec that neither its value nor
// DEFAULT_HOST_SPEC gave; the hosts reader fills it in later and clears it.
extern int estRuntimeHostSpecPending;
