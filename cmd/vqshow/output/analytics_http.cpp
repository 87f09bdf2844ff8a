// The HTTPS client of the analytics service.
#include "cmd/vqshow/output/analytics_http.h"

#include <curl/curl.h>

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "batchlib/events/event_service.h"
#include "cmd/vqshow/output/display_options.h"

// Sends one JSON request with libcurl and gathers the answer into a single heap text.
// postJsonRequest needs vtgRequestUrl and, for a call without a scroll id, vtgRequestBody set
// beforehand. While curl_easy_perform runs, libcurl hands the reply piece by piece to
// WriteMemoryCallback, which grows the curlMemory that postJsonRequest then frees or passes to its
// caller.
char *vtgRequestUrl = nullptr;

namespace {

// The non-empty value of an environment variable, ignored in a program
// running with raised privileges.
const char *userSetting(const char *name) {
    const char *value = secure_getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The trusted authorities: libcurl's own unless the user names others the
// way OpenSSL programs take them, a bundle file in SSL_CERT_FILE or a hashed
// directory in SSL_CERT_DIR.  Peer and host checks stay on either way.
void setTrustedAuthorities(CURL *h) {
    if (const char *file = userSetting("SSL_CERT_FILE"))
        curl_easy_setopt(h, CURLOPT_CAINFO, file);
    if (const char *dir = userSetting("SSL_CERT_DIR"))
        curl_easy_setopt(h, CURLOPT_CAPATH, dir);
}

}  // namespace

char *postJsonRequest(long *len, const char *scrollId) {
    *len = 0;
    if (vtgRequestUrl == nullptr)
        return nullptr;
    const char *body = scrollId ? buildScrollReqBody(scrollId) : vtgRequestBody;
    if (body == nullptr)
        return nullptr;

    std::unique_ptr<CURL, void (*)(CURL *)> handle(curl_easy_init(), curl_easy_cleanup);
    if (handle == nullptr)
        return nullptr;
    std::unique_ptr<curl_slist, void (*)(curl_slist *)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
    CURL *h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, vtgRequestUrl);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // The 300 seconds cover the whole transfer, including the up to 30 spent connecting.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps this pointer without copying the text, so body must stay valid until
    // curl_easy_perform returns.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    setTrustedAuthorities(h);
    curlMemory reply{nullptr, 0};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    // Stays 0 when the transfer fails, so a broken transfer and an answer other than 200 share one
    // exit below.
    long status = 0;
    if (curl_easy_perform(h) == CURLE_OK)
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Comes before the status check so that a rejected or partial reply is printed too.
    if (displayOptions().debugVtgFlag)
        std::fprintf(stderr, "Request:\n%s\n%s\nResponse:\n%s\n", vtgRequestUrl, body,
                     reply.memory ? reply.memory : "");
    if (status != 200) {
        std::free(reply.memory);
        return nullptr;
    }
    // A 200 answer without a body becomes an empty text with length 0, as null means failure to
    // the caller.
    if (reply.memory == nullptr)
        reply.memory = static_cast<char *>(std::calloc(1, 1));
    *len = static_cast<long>(reply.size);
    return reply.memory;
}

std::size_t WriteMemoryCallback(void *data, std::size_t size, std::size_t count, void *buffer) {
    std::size_t n = size * count;
    auto *mem = static_cast<curlMemory *>(buffer);
    // With 10 bytes held and 5 arriving this asks for 16, the last for the terminator. The
    // separate pointer keeps the old block reachable for postJsonRequest to free if realloc fails.
    char *grown = static_cast<char *>(std::realloc(mem->memory, mem->size + n + 1));
    if (grown == nullptr) {
        std::fprintf(stderr, "%s: %s() failed, %s.\n", "WriteMemoryCallback", "realloc ",
                     std::strerror(errno));
        return 0;
    }
    mem->memory = grown;
    std::memcpy(mem->memory + mem->size, data, n);
    mem->size += n;
    mem->memory[mem->size] = '\0';
    return n;
}
