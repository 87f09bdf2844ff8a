#include "batchlib/submit/opt_file.h"

const char *const optFileOptionSpec =
    "E:T:w:f:k:R:m:J:L:u:i:oo|o:eo|e:n:q:b:t:sp:s:c:W:F:D:S:C:M:P:p:v:Ip|Is|I|r|H|x|N|B|h|V|G:X:";

submitJobReq *parseOptFile_(const char *, submitJobReq *, char **, int) {
    return nullptr;
}
int readOptFile(const char *, char **, int *) {
    return -1;
}
int parseLine_(const char *, int *, char ***, char **) {
    return -1;
}
