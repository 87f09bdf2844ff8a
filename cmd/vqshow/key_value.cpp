// The key:value job record of vqshow -ruv.
#include "cmd/vqshow/key_value.h"

void prtJobKeyValue(jobInfoRec *, jobInfoHead *, float) {}
