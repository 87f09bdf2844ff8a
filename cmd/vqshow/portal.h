// Hand-off of the command line to the web portal's desktop client over
// HTTPS.
#pragma once

#include <cstddef>
#include <cstdio>

// 1 with a malloc'd copy of the first PATH entry (entries separated by ';')
// that contains "ZQV_Desktop_Client" in *dir (caller frees); 0 otherwise.
int isDesktopClient(char **dir);

// Sends the command line to the portal and prints its answer: the portal's
// exit code, 0 when it gives none, the environment step's code (301 to 303),
// or -1 after a message on standard error.
int call_RUV(int argc, char **argv, const char *dcDir);

// Prints the portal's reply to a command as call_RUV does and returns the
// command's exit code: the text of a {"message":"..."} object (at most 511
// characters) with 0, else the text after a "<code>~" prefix with that code,
// else the whole text with 0.
int printPortalReply(const char *reply, FILE *out);

// Uploads the process environment when it differs from the block stored for
// user and host: 0, or 301, 302, 303 after a message on standard error.
int syncDesktopEnv(const char *user, const char *host, const char *server, const char *token,
                   const char *bundle, int https);

// Uploads one local file to the portal work directory "desktopclient/<jobDir>":
// a malloc'd copy of the first word of the portal's reply (caller frees), or
// null when nothing was uploaded.
char *curl_file_upload(const char *path, const char *jobDir, const char *server, const char *token,
                       const char *user, const char *bundle, int https);

// A malloc'd copy of text with every occurrence of from replaced by to (caller
// frees); null when memory runs out.
char *str_replace(const char *text, const char *from, const char *to);

// A malloc'd copy of the last component of path, every '/' turned into '\\'
// first (caller frees); null when memory runs out.
char *getUploadName(const char *path);

// libcurl write callback: writes to a FILE.
std::size_t writeToFile(void *data, std::size_t size, std::size_t count, void *file);
