// Batch error numbers and their texts.
#include "batchlib/client/zjq_errno.h"

int zjqerrno = 0;

int *zjq_errnoAddr() {
    return &zjqerrno;
}
