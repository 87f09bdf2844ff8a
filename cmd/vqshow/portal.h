// Hand-off of the command line to the web portal's desktop client over
// HTTPS, and the HTTPS client of the analytics service.
#pragma once

#include <cstddef>

// The request address of the next analytics request (its body is
// vtgRequestBody of batchlib/events/event_service.h), prepared by the
// analytics fetchers (a heap text they own) and used by postJsonRequest.
extern char *vtgRequestUrl;

// 1 with a malloc'd copy of the first PATH entry (entries separated by ';')
// that contains "ZQV_Desktop_Client" in *dir (caller frees); 0 otherwise.
int isDesktopClient(char **dir);

// Sends the command line to the portal and prints its answer: the portal's
// exit code, 0 when it gives none, the environment step's code (301 to 303),
// or -1 after a message on standard error.
int call_RUV(int argc, char **argv, const char *dcDir);

// Uploads the process environment when it differs from the block stored for
// user and host: 0, or 301, 302, 303 after a message on standard error.
int syncDesktopEnv(const char *user, const char *host, const char *server, const char *token,
                   const char *bundle, int https);

// Uploads one local file to the portal work directory "desktopclient/<jobDir>":
// a malloc'd copy of the first word of the portal's reply (caller frees), or
// null when nothing was uploaded.
char *curl_file_upload(const char *path, const char *jobDir, const char *server, const char *token,
                       const char *user, const char *bundle, int https);

// Posts the analytics request (vtgRequestBody, or with scrollId the body
// with that scroll id) to vtgRequestUrl.  The malloc'd reply of a status-200
// answer (caller frees) with its length in *len, else null and *len 0.
char *postJsonRequest(long *len, const char *scrollId);

// A malloc'd copy of text with every occurrence of from replaced by to (caller
// frees); null when memory runs out.
char *str_replace(const char *text, const char *from, const char *to);

// A malloc'd copy of the last component of path, every '/' turned into '\\'
// first (caller frees); null when memory runs out.
char *getUploadName(const char *path);

// Response buffer of WriteMemoryCallback: a heap text and its length.
struct curlMemory {
    char *memory;
    std::size_t size;
};

// libcurl write callbacks: append to a curlMemory (kept NUL-terminated;
// 0 on failure, which ends the transfer), or write to a FILE.
std::size_t WriteMemoryCallback(void *data, std::size_t size, std::size_t count, void *buffer);
std::size_t writeToFile(void *data, std::size_t size, std::size_t count, void *file);
