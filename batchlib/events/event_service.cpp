// Client of the event search service: request texts shared with the
// command's analytics client.  The service reader itself is completed later.
#include "batchlib/events/event_service.h"

#include <cstdlib>
#include <cstring>
#include <string>

char *vtgRequestBody = nullptr;

namespace {
char *scrollBody = nullptr;
}

char *buildScrollReqBody(const char *scrollId) {
    if (scrollId == nullptr)
        return nullptr;
    std::free(scrollBody);
    scrollBody = nullptr;
    if (vtgRequestBody == nullptr)
        return nullptr;
    const char *first = std::strchr(vtgRequestBody, '{');
    const char *second = first ? std::strchr(first + 1, '{') : nullptr;
    if (second == nullptr)
        return nullptr;
    try {
        std::string text(vtgRequestBody, static_cast<std::size_t>(second + 1 - vtgRequestBody));
        text += "\n\t\t\"scroll_id\":\t\"";
        text += scrollId;
        text += "\",";
        text += second + 1;
        scrollBody = strdup(text.c_str());
    } catch (...) {
        scrollBody = nullptr;
    }
    return scrollBody;
}
