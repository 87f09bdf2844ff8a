// Waiting for any one of more handles than the platform's 64-handle limit.
#include "baselib/proc/wait_many.h"

#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/win_error.h"

namespace {

constexpr win::DWORD kGroupSize = win::MAXIMUM_WAIT_OBJECTS;

}  // namespace

void WaitForMultipleObjects_APC_(std::uintptr_t index) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "WaitForMultipleObjects_APC_: Entering (%lu)",
                   static_cast<unsigned long>(index));
}

win::DWORD WaitForMultipleObjects_Worker_(void *arg) {
    auto *g = static_cast<wfmoGroup *>(arg);
    // Copies: the record belongs to the caller, who may return as soon as
    // this worker has reported.
    const unsigned long index = g->index;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "WaitForMultipleObjects_Worker_: Entering (%lu)(%lu)", index,
                   static_cast<unsigned long>(g->count));
    win::SetEvent(g->startEvent);
    win::DWORD result = win::WaitForMultipleObjectsEx(g->count, g->handles, 0, win::INFINITE, 1);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG,
                   "WaitForMultipleObjects_Worker_: After WaitForMultipleObjectsEx (%lu)(%lu)",
                   index, static_cast<unsigned long>(result));
    if (result != win::WAIT_IO_COMPLETION) {
        win::DWORD error = result == win::WAIT_FAILED ? win::GetLastError() : 0;
        win::DWORD gate = win::WaitForSingleObjectEx(g->gateEvent, win::INFINITE, 1);
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG,
                       "WaitForMultipleObjects_Worker_: After WaitForSingleObjectEx (%lu)(%lu)",
                       index, static_cast<unsigned long>(gate));
        if (gate != win::WAIT_IO_COMPLETION) {
            g->reporter = 1;
            g->result = result;
            g->error = error;
            win::SetEvent(g->doneEvent);
        }
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "WaitForMultipleObjects_Worker_: Leaving (%lu) with (%lu)", index,
                   static_cast<unsigned long>(result));
    return result;
}

namespace {

// Ends every started worker of one call and releases its events.
void stopGroups(std::vector<wfmoGroup> &groups, std::vector<win::HANDLE> &threads, long reporting) {
    for (size_t i = 0; i < groups.size(); ++i) {
        wfmoGroup &g = groups[i];
        unsigned long idx = static_cast<unsigned long>(i);
        if (threads[i] == nullptr) {
            if (g.startEvent)
                win::CloseHandle(g.startEvent);
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "WaitForMultipleObjects_: phThread(%i) skipped", (int)i);
            break;
        }
        if (static_cast<long>(i) == reporting) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "WaitForMultipleObjects_: Group skiped(%lu)", idx);
        } else {
            if (win::WaitForSingleObject(g.startEvent, win::INFINITE) != win::WAIT_OBJECT_0 &&
                logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG,
                           "WaitForMultipleObjects_: First WaitForSingleObject(%lu) failed", idx);
            if (!win::QueueUserAPC(WaitForMultipleObjects_APC_, threads[i], i)) {
                if (logClassOn(LC_TRACE))
                    logMessage(LOG_DEBUG, "WaitForMultipleObjects_: QueueUserAPC(%lu) failed", idx);
            } else if (logClassOn(LC_TRACE)) {
                logMessage(LOG_DEBUG, "WaitForMultipleObjects_: APC queued(%lu)", idx);
            }
        }
        // The reporting worker only returns after reporting; waiting for it
        // too means no worker outlives the records of this call.
        win::DWORD r = win::WaitForSingleObject(threads[i], win::INFINITE);
        if (r == win::WAIT_TIMEOUT && logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "WaitForMultipleObjects_: WaitForSingleObject(%lu) timed out",
                       idx);
        else if (r != win::WAIT_OBJECT_0 && logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "WaitForMultipleObjects_: Second WaitForSingleObject(%lu) failed",
                       idx);
        win::CloseHandle(g.startEvent);
        win::CloseHandle(threads[i]);
    }
}

}  // namespace

win::DWORD WaitForMultipleObjects_(win::DWORD count, const win::HANDLE *handles,
                                   win::DWORD milliseconds) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "WaitForMultipleObjects_: Entering (%lu)",
                   static_cast<unsigned long>(count));
    if (count <= kGroupSize)
        return win::WaitForMultipleObjects(count, handles, 0, milliseconds);

    win::HANDLE done = win::CreateEvent(0, 0, nullptr);
    win::HANDLE gate = win::CreateEvent(0, 1, nullptr);
    if (done == nullptr || gate == nullptr) {
        win::DWORD err = win::GetLastError();
        if (done)
            win::CloseHandle(done);
        if (gate)
            win::CloseHandle(gate);
        win::SetLastError(err);
        return win::WAIT_FAILED;
    }
    const win::DWORD numGroups = count / kGroupSize + (count % kGroupSize ? 1 : 0);
    std::vector<wfmoGroup> groups(numGroups, wfmoGroup{});
    std::vector<win::HANDLE> threads(numGroups, nullptr);
    win::DWORD result = win::WAIT_FAILED;
    win::DWORD error = 0;
    long reporting = -1;
    bool started = true;
    for (win::DWORD i = 0; i < numGroups; ++i) {
        wfmoGroup &g = groups[i];
        g.startEvent = win::CreateEvent(0, 0, nullptr);
        g.doneEvent = done;
        g.gateEvent = gate;
        g.index = i;
        g.handles = handles + kGroupSize * i;
        g.count = (i + 1 < numGroups || count % kGroupSize == 0) ? kGroupSize : count % kGroupSize;
        g.reporter = 0;
        g.result = win::WAIT_FAILED;
        g.error = 0;
        if (g.startEvent != nullptr)
            threads[i] = win::CreateThread(0, WaitForMultipleObjects_Worker_, &g, nullptr);
        if (threads[i] == nullptr) {
            error = win::GetLastError();
            if (g.startEvent != nullptr && logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "WaitForMultipleObjects_: phThread[%lu] failed",
                           static_cast<unsigned long>(i));
            started = false;
            break;
        }
    }
    if (started) {
        win::DWORD r = win::WaitForSingleObject(done, milliseconds);
        if (r == win::WAIT_OBJECT_0) {
            for (win::DWORD i = 0; i < numGroups; ++i) {
                if (!groups[i].reporter)
                    continue;
                reporting = static_cast<long>(i);
                result = groups[i].result;
                error = groups[i].error;
                if (result != win::WAIT_ABANDONED_0 && result != win::WAIT_IO_COMPLETION &&
                    result != win::WAIT_TIMEOUT && result != win::WAIT_FAILED)
                    result += kGroupSize * i;
                if (logClassOn(LC_TRACE))
                    logMessage(LOG_DEBUG,
                               "WaitForMultipleObjects_: IsTheOne(%lu); dwCode(%lu); dwError(%lu)",
                               static_cast<unsigned long>(i), static_cast<unsigned long>(result),
                               static_cast<unsigned long>(error));
                break;
            }
        } else if (r == win::WAIT_TIMEOUT) {
            result = win::WAIT_TIMEOUT;
            error = 0;
        } else {
            result = win::WAIT_FAILED;
            error = win::GetLastError();
        }
    }
    stopGroups(groups, threads, reporting);
    win::CloseHandle(done);
    win::CloseHandle(gate);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "WaitForMultipleObjects_: Leaving (%lu) with (%lu)",
                   static_cast<unsigned long>(count), static_cast<unsigned long>(result));
    win::SetLastError(error);
    return result;
}
