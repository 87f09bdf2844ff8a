// Waiting for any one of more handles than the platform's 64-handle limit.
#pragma once

#include <cstdint>

#include "winlib/win_handles.h"

// Waits until one of the handles is signalled: WAIT_OBJECT_0 + its index in
// the whole array, WAIT_TIMEOUT, or WAIT_FAILED.  Above 64 handles each
// group of 64 is waited on by a worker thread; every worker has ended when
// the call returns.  The last error is set on return (0 when nothing failed).
win::DWORD WaitForMultipleObjects_(win::DWORD count, const win::HANDLE *handles,
                                   win::DWORD milliseconds);

// One group's wait; shared by the caller and its worker for one call.
struct wfmoGroup {
    win::HANDLE startEvent;  // set by the worker when it is about to wait
    win::HANDLE doneEvent;   // shared: set by the reporting worker
    win::HANDLE gateEvent;   // shared: the first worker to take it reports
    win::DWORD count;        // 1..64
    win::DWORD index;        // group index
    const win::HANDLE *handles;
    int reporter;
    win::DWORD result;
    win::DWORD error;
};

// The worker thread routine of one group; its wait result.
win::DWORD WaitForMultipleObjects_Worker_(void *group);

// The procedure queued to a worker to end its alertable wait.
void WaitForMultipleObjects_APC_(std::uintptr_t index);
