// libcurl loaded on first use; see curl_lazy.h.
#include "cmd/vqshow/curl_lazy.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

// The library's own entry points, looked up once.
struct CurlCalls {
    CURL *(*easy_init)();
    void (*easy_cleanup)(CURL *);
    CURLcode (*easy_perform)(CURL *);
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    char *(*easy_escape)(CURL *, const char *, int);
    char *(*easy_unescape)(CURL *, const char *, int, int *);
    void (*free)(void *);
    curl_slist *(*slist_append)(curl_slist *, const char *);
    void (*slist_free_all)(curl_slist *);
    curl_mime *(*mime_init)(CURL *);
    void (*mime_free)(curl_mime *);
    curl_mimepart *(*mime_addpart)(curl_mime *);
    CURLcode (*mime_name)(curl_mimepart *, const char *);
    CURLcode (*mime_data)(curl_mimepart *, const char *, size_t);
    CURLcode (*mime_filedata)(curl_mimepart *, const char *);
};

template <typename Fn>
bool lookUp(void *lib, const char *name, Fn &fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

const CurlCalls *load() {
    static CurlCalls calls;
    static const CurlCalls *loaded = []() -> const CurlCalls * {
        void *lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr)
            return nullptr;
        CurlCalls c{};
        const bool all = lookUp(lib, "curl_easy_init", c.easy_init) &&
                         lookUp(lib, "curl_easy_cleanup", c.easy_cleanup) &&
                         lookUp(lib, "curl_easy_perform", c.easy_perform) &&
                         lookUp(lib, "curl_easy_setopt", c.easy_setopt) &&
                         lookUp(lib, "curl_easy_getinfo", c.easy_getinfo) &&
                         lookUp(lib, "curl_easy_escape", c.easy_escape) &&
                         lookUp(lib, "curl_easy_unescape", c.easy_unescape) &&
                         lookUp(lib, "curl_free", c.free) &&
                         lookUp(lib, "curl_slist_append", c.slist_append) &&
                         lookUp(lib, "curl_slist_free_all", c.slist_free_all) &&
                         lookUp(lib, "curl_mime_init", c.mime_init) &&
                         lookUp(lib, "curl_mime_free", c.mime_free) &&
                         lookUp(lib, "curl_mime_addpart", c.mime_addpart) &&
                         lookUp(lib, "curl_mime_name", c.mime_name) &&
                         lookUp(lib, "curl_mime_data", c.mime_data) &&
                         lookUp(lib, "curl_mime_filedata", c.mime_filedata);
        if (!all) {
            dlclose(lib);
            return nullptr;
        }
        calls = c;
        return &calls;
    }();
    return loaded;
}

}  // namespace

bool curlLoaded() {
    return load() != nullptr;
}

// curl.h declares the argument before "..." of curl_easy_setopt and
// curl_easy_getinfo as an enum, which clang's -Wvarargs flags for va_start;
// the enums have int's size and are passed unchanged.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURL *curl_easy_init() {
    const CurlCalls *c = load();
    return c != nullptr ? c->easy_init() : nullptr;
}

void curl_easy_cleanup(CURL *curl) {
    const CurlCalls *c = load();
    if (c != nullptr)
        c->easy_cleanup(curl);
}

CURLcode curl_easy_perform(CURL *curl) {
    const CurlCalls *c = load();
    return c != nullptr ? c->easy_perform(curl) : CURLE_FAILED_INIT;
}

// The option's number says the type of its one argument: a long, an object
// pointer, a function pointer, a curl_off_t, or a blob pointer.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...) {
    const CurlCalls *c = load();
    if (c == nullptr)
        return CURLE_OUT_OF_MEMORY;
    va_list ap;
    va_start(ap, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = c->easy_setopt(curl, option, va_arg(ap, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        rc = c->easy_setopt(curl, option, va_arg(ap, void *));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using AnyFn = void (*)();
        rc = c->easy_setopt(curl, option, va_arg(ap, AnyFn));
    } else if (option < CURLOPTTYPE_BLOB) {
        rc = c->easy_setopt(curl, option, va_arg(ap, curl_off_t));
    } else {
        rc = c->easy_setopt(curl, option, va_arg(ap, void *));
    }
    va_end(ap);
    return rc;
}

// Every information item takes one pointer to where its value goes.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...) {
    const CurlCalls *c = load();
    if (c == nullptr)
        return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, info);
    void *out = va_arg(ap, void *);
    va_end(ap);
    return c->easy_getinfo(curl, info, out);
}

char *curl_easy_escape(CURL *curl, const char *text, int length) {
    const CurlCalls *c = load();
    return c != nullptr ? c->easy_escape(curl, text, length) : nullptr;
}

char *curl_easy_unescape(CURL *curl, const char *text, int length, int *outLength) {
    const CurlCalls *c = load();
    return c != nullptr ? c->easy_unescape(curl, text, length, outLength) : nullptr;
}

void curl_free(void *p) {
    const CurlCalls *c = load();
    if (c != nullptr)
        c->free(p);
}

curl_slist *curl_slist_append(curl_slist *list, const char *text) {
    const CurlCalls *c = load();
    return c != nullptr ? c->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list) {
    const CurlCalls *c = load();
    if (c != nullptr)
        c->slist_free_all(list);
}

curl_mime *curl_mime_init(CURL *curl) {
    const CurlCalls *c = load();
    return c != nullptr ? c->mime_init(curl) : nullptr;
}

void curl_mime_free(curl_mime *mime) {
    const CurlCalls *c = load();
    if (c != nullptr)
        c->mime_free(mime);
}

curl_mimepart *curl_mime_addpart(curl_mime *mime) {
    const CurlCalls *c = load();
    return c != nullptr ? c->mime_addpart(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart *part, const char *name) {
    const CurlCalls *c = load();
    return c != nullptr ? c->mime_name(part, name) : CURLE_OUT_OF_MEMORY;
}

CURLcode curl_mime_data(curl_mimepart *part, const char *data, size_t size) {
    const CurlCalls *c = load();
    return c != nullptr ? c->mime_data(part, data, size) : CURLE_OUT_OF_MEMORY;
}

CURLcode curl_mime_filedata(curl_mimepart *part, const char *path) {
    const CurlCalls *c = load();
    return c != nullptr ? c->mime_filedata(part, path) : CURLE_OUT_OF_MEMORY;
}

}  // extern "C"
