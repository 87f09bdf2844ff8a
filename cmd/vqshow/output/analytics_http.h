// The HTTPS client of the analytics service: the request address, the
// posting of a JSON request and the libcurl buffer its replies grow in.
#pragma once

#include <cstddef>

// The request address of the next analytics request (its body is
// vtgRequestBody of batchlib/events/event_service.h), prepared by the
// analytics fetchers (a heap text they own) and used by postJsonRequest.
extern char *vtgRequestUrl;

// Posts the analytics request (vtgRequestBody, or with scrollId the body
// with that scroll id) to vtgRequestUrl.  The malloc'd reply of a status-200
// answer (caller frees) with its length in *len, else null and *len 0.
// With -debugvtg the request and the response go to standard error.
char *postJsonRequest(long *len, const char *scrollId);

// Response buffer of WriteMemoryCallback: a heap text and its length.
struct curlMemory {
    char *memory;
    std::size_t size;
};

// libcurl write callback: appends to a curlMemory (kept NUL-terminated;
// 0 on failure, which ends the transfer).
std::size_t WriteMemoryCallback(void *data, std::size_t size, std::size_t count, void *buffer);
