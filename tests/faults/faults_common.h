// What every allocation-failure sweep checks after a run that met the failing
// allocation: the error the library gives for memory running out.
#pragma once

#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace faults {

// Clears both error numbers before a run.
inline void clearErrors() {
    zjqerrno = 0;
    qwzerrno = 0;
}

// The batch library's out-of-memory error, or one of the base library's two.
inline bool outOfMemoryReported() {
    return zjqerrno == ZJQE_NO_MEM || qwzerrno == QWZE_NO_MEM || qwzerrno == QWZE_MALLOC;
}

}  // namespace faults
