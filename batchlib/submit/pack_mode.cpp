#include "batchlib/submit/pack_mode.h"

int packMode = 0;
char *packFileName = nullptr;
int *packLineNumbers = nullptr;
char **packLineErrors = nullptr;
