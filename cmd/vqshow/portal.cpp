// Hand-off of the command line to the web portal's desktop client.
#include "cmd/vqshow/portal.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_service.h"
#include "batchlib/records/small_parsers.h"
#include "cmd/vqshow/output/analytics_http.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "winlib/nt_log.h"
#include "winlib/win_path.h"

extern char **environ;

namespace {

constexpr std::size_t kWordMax = 511;
constexpr std::size_t kCommandMax = 16383;
constexpr std::size_t kEnvPathMax = 127;
constexpr std::size_t kHostNameMax = 63;

const char kNotLoggedOn[] =
    "You are not logged on to TNW Lumora ZQV Launchdeck. Use the ruvlogon command to log on";
const char kConnectFailed[] = "Connection to server failed, please login and try again";

void trace(const char *fmt, const char *func, const char *arg) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, fmt, func, arg);
}

// The Linux form of a path the desktop client's layout gives with
// backslashes.
std::string localPath(const std::string &winPath) {
    std::vector<char> out(winPath.size() + 1024);
    if (winPathToLinux(winPath.c_str(), out.data(), out.size()) == nullptr)
        return winPath;
    return out.data();
}

// The first blank-separated word of a file, at most kWordMax characters;
// false when the file cannot be opened.
bool readFirstWord(const std::string &path, std::string *word) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return false;
    char buf[kWordMax + 1] = "";
    if (std::fscanf(f, "%511s", buf) != 1)
        buf[0] = '\0';
    std::fclose(f);
    *word = buf;
    return true;
}

std::string outputFile(const char *appData, const char *name) {
    return localPath(std::string(appData) + "\\ZQV_Desktop_Client\\output\\" + name);
}

// The trailing backslashes of a text: odd means a closing quote must be
// written as backslash and quote so that the backslashes pair up.
bool endsInOddBackslashes(const std::string &s) {
    std::size_t n = 0;
    for (auto it = s.rbegin(); it != s.rend() && *it == '\\'; ++it) n++;
    return n % 2 == 1;
}

std::string quoted(const std::string &s) {
    return "\"" + s + (endsInOddBackslashes(s) ? "\\\"" : "\"");
}

std::string quoteIfAny(const std::string &s, const char *specials) {
    return s.find_first_of(specials) != std::string::npos ? quoted(s) : s;
}

std::string unquoteSingle(const std::string &s) {
    if (s.size() > 2 && s.front() == '\'' && s.back() == '\'')
        return s.substr(1, s.size() - 2);
    return s;
}

// The token may go over plain HTTP only to this host itself.
bool isLoopbackHttp(const std::string &server) {
    const std::string scheme = "http://";
    if (server.compare(0, scheme.size(), scheme) != 0)
        return false;
    std::string rest = server.substr(scheme.size());
    std::string host;
    if (!rest.empty() && rest[0] == '[') {
        host = rest.substr(0, rest.find(']') + 1);
    } else {
        host = rest.substr(0, rest.find_first_of(":/"));
    }
    return host == "localhost" || host == "[::1]" || host.compare(0, 4, "127.") == 0;
}

// One portal session's connection settings.
struct portalConn {
    std::string server;
    std::string token;
    std::string user;
    std::string bundle;
    bool https;
};

struct curlEasy {
    CURL *h = curl_easy_init();
    curl_slist *headers = nullptr;
    curl_mime *form = nullptr;
    ~curlEasy() {
        if (form)
            curl_mime_free(form);
        if (headers)
            curl_slist_free_all(headers);
        if (h)
            curl_easy_cleanup(h);
    }
    void header(const std::string &line) {
        if (curl_slist *l = curl_slist_append(headers, line.c_str()))
            headers = l;
    }
    void field(const char *name, const std::string &value) {
        curl_mimepart *part = curl_mime_addpart(form);
        curl_mime_name(part, name);
        curl_mime_data(part, value.c_str(), value.size());
    }
};

// Certificates and authentication of every portal request.  Returns the
// result of handing a cookie to libcurl (CURLE_OK for a bearer token).
CURLcode setupPortal(curlEasy &c, const std::string &url, const char *server, const char *token,
                     const char *user, const char *bundle, int https) {
    (void)server;
    curl_easy_setopt(c.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c.h, CURLOPT_TIMEOUT, 300L);
    if (https && bundle != nullptr)
        curl_easy_setopt(c.h, CURLOPT_CAINFO, bundle);
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (std::strncmp(token, "Bearer", 6) == 0) {
        c.header(std::string("Authorization: ") + token);
        c.header(std::string("Auth-User: ") + user);
        return CURLE_OK;
    }
    std::string cookie = std::string("Set-Cookie: tarnwell_token=") + token;
    return curl_easy_setopt(c.h, CURLOPT_COOKIELIST, cookie.c_str());
}

// The environment block: every name=value string with its terminator, then
// an empty string.
std::string environmentBlock() {
    std::string block;
    for (char **e = environ; e && *e; e++) {
        block += *e;
        block += '\0';
    }
    block += '\0';
    return block;
}

// The strings of a block, the final empty one left out.
std::vector<std::string> blockStrings(const std::string &block) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < block.size()) {
        std::size_t end = block.find('\0', pos);
        if (end == std::string::npos)
            end = block.size();
        if (end == pos)
            break;
        out.emplace_back(block, pos, end - pos);
        pos = end + 1;
    }
    return out;
}

// State of one hand-off: the connection, the job folder and the command text.
struct handoff {
    portalConn conn;
    std::string jobDir;
    std::string text;
    bool uploaded = false;
    bool tooLong = false;

    void add(const std::string &s) {
        if (text.size() + s.size() > kCommandMax)
            tooLong = true;
        else
            text += s;
    }

    // Uploads a file; its upload name, or "" when it was not uploaded.
    std::string upload(const std::string &path) {
        char *reply = curl_file_upload(path.c_str(), jobDir.c_str(), conn.server.c_str(),
                                       conn.token.c_str(), conn.user.c_str(),
                                       conn.https ? conn.bundle.c_str() : nullptr, conn.https);
        if (reply == nullptr)
            return "";
        std::free(reply);
        uploaded = true;
        char *name = getUploadName(path.c_str());
        std::string out = name ? name : "";
        std::free(name);
        return out;
    }
};

// A regular file that can be opened for reading (a folder opens on this
// platform but cannot be read).
bool canRead(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return false;
    struct stat st;
    bool regular = ::fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
    std::fclose(f);
    return regular;
}

enum class argState { Plain, File, FileOp };

argState stateAfter(const char *arg) {
    static const char *const fileOptions[] = {"-i",           "-is",   "-pack",    "-Zs",
                                              "-jsdl_strict", "-jsdl", "-hostfile"};
    for (const char *opt : fileOptions)
        if (std::strcmp(arg, opt) == 0)
            return argState::File;
    if (std::strcmp(arg, "-f") == 0)
        return argState::FileOp;
    return argState::Plain;
}

// A file argument: uploaded when it can be read.  False after the message
// of a file that exists but cannot be read.
bool addFileArg(handoff &h, const std::string &arg, const char *option) {
    if (arg.empty()) {
        h.add("\"\" ");
        return true;
    }
    std::string path = unquoteSingle(arg);
    if (canRead(path)) {
        std::string name = h.upload(path);
        if (!name.empty())
            h.add(quoteIfAny(name, " ") + " ");
        else
            h.add(quoteIfAny(path, " \\") + " ");
        return true;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && std::strcmp(option, "-i") != 0) {
        std::fprintf(stderr, "Bad file descriptor. Job not submitted\n");
        return false;
    }
    h.add(quoteIfAny(path, " \\") + " ");
    return true;
}

// A file operation of -f: "local <op> remote".  False after its message.
bool addFileOp(handoff &h, const std::string &arg) {
    static const char *const operators[] = {"<<", "><", "<>", "<", ">"};
    std::size_t at = std::string::npos;
    std::string op;
    for (const char *o : operators) {
        at = arg.find(o);
        if (at != std::string::npos) {
            op = o;
            break;
        }
    }
    auto invalid = [&] {
        std::fprintf(stderr, "Invalid file operation \"%s\" specification in -f \"%s\"\n",
                     op.c_str(), arg.c_str());
        return false;
    };
    if (at == std::string::npos)
        return invalid();
    std::vector<char> local(arg.begin(), arg.begin() + static_cast<long>(at));
    local.push_back('\0');
    trimSpaces(local.data());
    std::string localPart = local.data();
    std::string rest = arg.substr(at + op.size());
    if (localPart.empty() || localPart.find('>') != std::string::npos ||
        rest.find_first_of("<>") != std::string::npos)
        return invalid();

    std::string path = unquoteSingle(localPart);
    std::string out = "\"";
    if (canRead(path)) {
        std::string name = h.upload(path);
        out += name.empty() ? path : name;
    } else {
        out += path;
    }
    out += " ";
    std::string remote = op + rest;
    std::string encoded;
    for (char c : remote) {
        if (c == '<')
            encoded += "0x3c";
        else if (c == '>')
            encoded += "0x3e";
        else
            encoded += c;
    }
    out += encoded;
    out += endsInOddBackslashes(encoded) ? "\\\"" : "\"";
    h.add(out + " ");
    return true;
}

// Copies standard input to a private "temp.sh", uploads it and names it in
// the command text.  False when the copy cannot be made.
bool addStandardInput(handoff &h) {
    static const char func[] = "call_RUV";
    struct stat st;
    if (::fstat(0, &st) != 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: %s() failed, %m.", func, "fstat");
        return true;
    }
    if (st.st_size == 0)
        return true;

    // A private folder, so that no file of the user's is overwritten.
    const char *tmp = std::getenv("TMPDIR");
    std::string dirTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqshow.XXXXXX";
    std::vector<char> dir(dirTemplate.begin(), dirTemplate.end());
    dir.push_back('\0');
    if (::mkdtemp(dir.data()) == nullptr) {
        trace("%s: Cannot create cache file %s", func, "temp.sh");
        return false;
    }
    std::string path = std::string(dir.data()) + "/temp.sh";
    FILE *out = std::fopen(path.c_str(), "wbx");
    if (out == nullptr) {
        trace("%s: Cannot create cache file %s", func, path.c_str());
        ::rmdir(dir.data());
        return false;
    }
    int c;
    while ((c = std::fgetc(stdin)) != EOF) std::fputc(c, out);
    std::fclose(out);
    h.upload(path);
    h.add("0x3c temp.sh");
    if (::unlink(path.c_str()) != 0)
        trace("%s: Cannot delete cache file %s", func, path.c_str());
    ::rmdir(dir.data());
    return true;
}

}  // namespace

int isDesktopClient(char **dir) {
    *dir = nullptr;
    const char *path = std::getenv("PATH");
    if (path == nullptr)
        return 0;
    std::string all(path);
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string entry = all.substr(pos, end - pos);
        if (entry.find("ZQV_Desktop_Client") != std::string::npos) {
            *dir = strdup(entry.c_str());
            if (*dir == nullptr) {
                std::fprintf(stderr, "%s: %s() failed, %s.\n", "isDesktopClient", "malloc ",
                             std::strerror(errno));
                return 0;
            }
            return 1;
        }
        pos = end + 1;
    }
    return 0;
}

int call_RUV(int argc, char **argv, const char *dcDir) {
    try {
        const char *appData = std::getenv("LOCALAPPDATA");
        if (appData == nullptr)
            return -1;

        handoff h;
        std::string user, token;
        if (!readFirstWord(outputFile(appData, "server"), &h.conn.server) ||
            !readFirstWord(outputFile(appData, "user"), &user) ||
            !readFirstWord(outputFile(appData, "token"), &token)) {
            std::fprintf(stderr, "%s\n", kNotLoggedOn);
            return -1;
        }
        h.conn.https = h.conn.server.find("https://") != std::string::npos;
        if (!h.conn.https && !isLoopbackHttp(h.conn.server)) {
            std::fprintf(stderr,
                         "The portal address %s is not an https:// address; the access token is "
                         "sent only over HTTPS.\n",
                         h.conn.server.c_str());
            std::fprintf(stderr, "%s\n", kNotLoggedOn);
            return -1;
        }
        if (h.conn.https)
            h.conn.bundle = localPath(std::string(dcDir) + "\\3rdparty\\cacert.pem");
        char *tok = str_replace(token.c_str(), "&quot;", "#quote#");
        if (tok == nullptr)
            return -1;
        h.conn.token = tok;
        std::free(tok);
        h.conn.user = user;
        h.jobDir = user + "_" + std::to_string(static_cast<long long>(std::time(nullptr)));

        // The command's name: after the last path separator, cut at its
        // first '.'.
        std::string cmd = argc > 0 && argv[0] ? argv[0] : "";
        std::size_t sep = cmd.find_last_of("\\/");
        if (sep != std::string::npos) {
            cmd = cmd.substr(sep + 1);
            cmd = cmd.substr(0, cmd.find('.'));
        }
        h.add(cmd + " ");

        argState state = argState::Plain;
        const char *option = "";
        for (int i = 1; i < argc; i++) {
            std::string arg = argv[i];
            switch (state) {
                case argState::Plain:
                    if (arg.empty())
                        h.add("\"\" ");
                    else
                        h.add(quoteIfAny(arg, " \\;()") + " ");
                    break;
                case argState::File:
                    if (!addFileArg(h, arg, option))
                        return -1;
                    break;
                case argState::FileOp:
                    if (!addFileOp(h, arg))
                        return -1;
                    break;
            }
            state = stateAfter(argv[i]);
            option = argv[i];
        }
        if (!addStandardInput(h))
            return -1;

        char host[kHostNameMax + 2] = "";
        ::gethostname(host, sizeof host - 1);
        host[kHostNameMax] = '\0';
        int rc = syncDesktopEnv(user.c_str(), host, h.conn.server.c_str(), h.conn.token.c_str(),
                                h.conn.https ? h.conn.bundle.c_str() : nullptr, h.conn.https);
        if (rc != 0)
            return rc;
        h.add(std::string(" #") + host);
        if (h.tooLong) {
            std::fprintf(stderr, "The command line is longer than %zu characters.\n", kCommandMax);
            return -1;
        }

        curlEasy c;
        if (c.h == nullptr) {
            std::fprintf(stderr, "%s\n", kConnectFailed);
            return -1;
        }
        setupPortal(c, h.conn.server + "/ws/scripts/execute", h.conn.server.c_str(),
                    h.conn.token.c_str(), user.c_str(),
                    h.conn.https ? h.conn.bundle.c_str() : nullptr, h.conn.https);
        c.header("Content-Type: multipart/form-data");
        c.header("Accept: application/json");
        curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
        std::string command =
            h.uploaded ? "cd ~/desktopclient/" + h.jobDir + ";" + h.text : "cd ~;" + h.text;
        char *escaped = curl_easy_escape(c.h, command.c_str(), static_cast<int>(command.size()));
        c.form = curl_mime_init(c.h);
        c.field("command", escaped ? escaped : "");
        curl_free(escaped);
        curl_easy_setopt(c.h, CURLOPT_MIMEPOST, c.form);
        curlMemory reply{nullptr, 0};
        curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
        curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &reply);
        if (curl_easy_perform(c.h) != CURLE_OK) {
            std::free(reply.memory);
            std::fprintf(stderr, "%s\n", kNotLoggedOn);
            return -1;
        }
        // The reply goes through stdout's stream, after what the output
        // buffer holds.
        outFlush();
        const int code = printPortalReply(reply.memory ? reply.memory : "", stdout);
        std::free(reply.memory);
        return code;
    } catch (...) {
        std::fprintf(stderr, "%s: %s() failed, %s.\n", "call_RUV", "calloc ",
                     std::strerror(ENOMEM));
        return -1;
    }
}

int printPortalReply(const char *reply, FILE *out) {
    try {
        const std::string text = reply;
        static const char opening[] = "{\"message\":\"";
        std::size_t at = text.find(opening);
        if (at != std::string::npos) {
            std::string msg = text.substr(at + sizeof opening - 1);
            std::size_t end = msg.find("\"}");
            if (end != std::string::npos)
                msg.resize(end);
            if (msg.size() > kWordMax)
                msg.resize(kWordMax);
            std::fprintf(out, "%s\n", msg.c_str());
            return 0;
        }
        std::size_t tilde = text.find('~');
        if (tilde == std::string::npos) {
            std::fputs(text.c_str(), out);
            return 0;
        }
        int code = std::atoi(text.substr(0, tilde).c_str());
        std::fputs(text.c_str() + tilde + 1, out);
        return code;
    } catch (...) {
        std::fprintf(stderr, "%s: %s() failed, %s.\n", "call_RUV", "calloc ",
                     std::strerror(ENOMEM));
        return -1;
    }
}

int syncDesktopEnv(const char *user, const char *host, const char *server, const char *token,
                   const char *bundle, int https) {
    try {
        std::string block = environmentBlock();
        if (blockStrings(block).empty()) {
            std::fprintf(stderr, "Failed to get environment variables.\n");
            return 301;
        }
        const char *appData = std::getenv("LOCALAPPDATA");
        std::string name = std::string("dc_env_") + user + "_" + host;
        if (name.size() > kEnvPathMax)
            name.resize(kEnvPathMax);
        std::string path = outputFile(appData ? appData : "", name.c_str());

        std::string stored;
        bool haveStored = false;
        if (FILE *f = std::fopen(path.c_str(), "rb")) {
            char buf[8192];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) stored.append(buf, n);
            haveStored = !std::ferror(f);
            std::fclose(f);
        }
        if (haveStored && blockStrings(stored) == blockStrings(block))
            return 0;

        FILE *out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "Failed to open the '%s' file.\n", path.c_str());
            return 302;
        }
        // The block's length leaves out the final empty string.
        std::size_t len = block.size() - 1;
        bool written = std::fwrite(block.data(), 1, len, out) == len;
        written = std::fclose(out) == 0 && written;
        if (!written) {
            std::fprintf(stderr, "Failed to write the '%s' file.\n", path.c_str());
            ::unlink(path.c_str());
            return 303;
        }
        std::string workDir = std::string("dc_env_dir_") + user;
        char *reply =
            curl_file_upload(path.c_str(), workDir.c_str(), server, token, user, bundle, https);
        if (reply == nullptr) {
            // Forget the block, so that the next run sends it again.
            ::unlink(path.c_str());
            std::fprintf(stderr, "Failed to upload the '%s' file.\n", path.c_str());
            return 301;
        }
        std::free(reply);
        return 0;
    } catch (...) {
        std::fprintf(stderr, "Failed to get environment variables.\n");
        return 301;
    }
}

char *curl_file_upload(const char *path, const char *jobDir, const char *server, const char *token,
                       const char *user, const char *bundle, int https) {
    static const char func[] = "curl_file_upload";
    char *uploadName = getUploadName(path);
    if (uploadName == nullptr) {
        std::fprintf(stderr, "%s: %s() failed, %s.\n", func, "malloc ", std::strerror(ENOMEM));
        return nullptr;
    }
    std::string name = uploadName;
    std::free(uploadName);

    curlEasy c;
    if (c.h == nullptr) {
        std::fprintf(stderr, "%s\n", kConnectFailed);
        std::exit(-1);
    }
    if (name.find(' ') != std::string::npos) {
        char *esc = curl_easy_escape(c.h, name.c_str(), static_cast<int>(name.size()));
        if (esc != nullptr) {
            name = esc;
            curl_free(esc);
        }
    }
    const char *temp = std::getenv("TEMP");
    if (temp == nullptr)
        return nullptr;

    // The reply goes to a file of its own under TEMP, created new.
    std::string replyTemplate = localPath(std::string(temp) + "\\" + jobDir + ".XXXXXX");
    std::vector<char> replyPath(replyTemplate.begin(), replyTemplate.end());
    replyPath.push_back('\0');
    int fd = ::mkstemp(replyPath.data());
    if (fd < 0) {
        trace("%s: Cannot create cache file %s", func, replyPath.data());
        return nullptr;
    }
    FILE *replyFile = ::fdopen(fd, "w+");
    if (replyFile == nullptr) {
        ::close(fd);
        ::unlink(replyPath.data());
        trace("%s: Cannot create cache file %s", func, replyPath.data());
        return nullptr;
    }

    c.form = curl_mime_init(c.h);
    curl_mimepart *file = curl_mime_addpart(c.form);
    curl_mime_name(file, "file");
    curl_mime_filedata(file, path);
    c.field("filename", name);
    c.field("workdir", std::string("desktopclient/") + jobDir);
    std::string url = std::string(server) + "/ws/jobfiles/file/upload";
    CURLcode cookie = setupPortal(c, url, server, token, user, bundle, https);
    c.header("Content-Type: multipart/form-data");
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
    curl_easy_setopt(c.h, CURLOPT_MIMEPOST, c.form);
    curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(c.h, CURLOPT_WRITEDATA, replyFile);
    CURLcode rc = curl_easy_perform(c.h);

    std::fflush(replyFile);
    std::rewind(replyFile);
    char word[kWordMax + 1] = "";
    if (std::fscanf(replyFile, "%511s", word) != 1)
        word[0] = '\0';
    std::fclose(replyFile);
    if (::unlink(replyPath.data()) != 0)
        trace("%s: Cannot delete cache file %s", func, replyPath.data());
    if (cookie != CURLE_OK) {
        std::fprintf(stderr, "%s\n", kNotLoggedOn);
        std::exit(-1);
    }
    // A failed transfer or an empty reply uploaded nothing.
    if (rc != CURLE_OK || word[0] == '\0')
        return nullptr;
    char *copy = strdup(word);
    if (copy == nullptr)
        std::fprintf(stderr, "%s: %s() failed, %s.\n", func, "malloc ", std::strerror(ENOMEM));
    return copy;
}

char *str_replace(const char *text, const char *from, const char *to) {
    std::size_t fromLen = std::strlen(from), toLen = std::strlen(to);
    // Size the result from the text: every occurrence may grow it.
    std::size_t count = 0;
    if (fromLen > 0)
        for (const char *p = std::strstr(text, from); p; p = std::strstr(p + fromLen, from))
            count++;
    std::size_t size = std::strlen(text) + count * (toLen > fromLen ? toLen - fromLen : 0) + 1;
    char *out = static_cast<char *>(std::malloc(size));
    if (out == nullptr) {
        std::fprintf(stderr, "%s: %s() failed, %s.\n", "str_replace", "malloc ",
                     std::strerror(errno));
        return nullptr;
    }
    char *w = out;
    const char *r = text;
    while (*r) {
        if (fromLen > 0 && std::strncmp(r, from, fromLen) == 0) {
            std::memcpy(w, to, toLen);
            w += toLen;
            r += fromLen;
        } else {
            *w++ = *r++;
        }
    }
    *w = '\0';
    return out;
}

char *getUploadName(const char *path) {
    std::string p(path);
    for (char &ch : p)
        if (ch == '/')
            ch = '\\';
    std::size_t sep = p.rfind('\\');
    return strdup(sep == std::string::npos ? p.c_str() : p.c_str() + sep + 1);
}

std::size_t writeToFile(void *data, std::size_t size, std::size_t count, void *file) {
    return std::fwrite(data, size, count, static_cast<FILE *>(file));
}
