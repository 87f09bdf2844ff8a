// Small routines of the Windows support library.
#include "winlib/nt_utils.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

namespace {

// Shared by formatWinError and the error path of portInUse_.
char messageBuffer[1024];

// The console handle of readNoEcho, obtained once.
int consoleFd = -1;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

int matchWildcard(const char *pattern, const char *text) {
    if (pattern == nullptr || text == nullptr)
        return 0;
    while (*text != '\0') {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            if (*pattern == '\0')
                return 1;
            for (; *text != '\0'; ++text)
                if (matchWildcard(pattern, text))
                    return 1;
            return 0;
        }
        if (*pattern != *text)
            return 0;
        ++pattern;
        ++text;
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0' ? 1 : 0;
}

int matchPathPrefix(const char *prefix, const char *path) {
    if (prefix == nullptr || path == nullptr)
        return 0;
    std::size_t len = std::strlen(prefix);
    std::size_t i = 0;
    for (; i < len; ++i) {
        if (prefix[i] == '[')
            break;
        if (prefix[i] == '*')
            return 1;
        if (path[i] == '\0' || path[i] == '[')
            return 0;
        if (prefix[i] != path[i])
            return 0;
    }
    return path[i] == '\0' || path[i] == '/' || path[i] == '[' ? 1 : 0;
}

int matchNameNoIndex(const char *pattern, const char *name) {
    if (pattern == nullptr || name == nullptr)
        return 0;
    char *pat = strdup(pattern);
    char *nam = strdup(name);
    int result = 0;
    if (pat != nullptr && nam != nullptr) {
        if (char *cut = std::strchr(pat, '['))
            *cut = '\0';
        if (char *cut = std::strchr(nam, '['))
            *cut = '\0';
        if (*pat != '\0' && *nam != '\0')
            result = matchWildcard(pat, nam);
    }
    std::free(pat);
    std::free(nam);
    return result;
}

int readNoEcho(char *buffer, std::size_t size) {
    if (consoleFd < 0) {
        if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
            std::printf("Can't get handle of STDIN\n");
            std::exit(1);
        }
        consoleFd = STDIN_FILENO;
    }
    struct termios saved;
    if (::tcgetattr(consoleFd, &saved) != 0) {
        std::printf("Can't get console mode\n");
        std::exit(1);
    }
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (::tcsetattr(consoleFd, TCSANOW, &quiet) != 0) {
        std::printf("Can't turn off echo\n");
        std::exit(1);
    }

    // One blank-delimited word, as a "%s" scan reads it, bounded by the buffer.
    std::size_t n = 0;
    int c = std::getc(stdin);
    while (c != EOF && std::isspace(c)) c = std::getc(stdin);
    while (c != EOF && !std::isspace(c)) {
        if (buffer != nullptr && n + 1 < size)
            buffer[n++] = static_cast<char>(c);
        c = std::getc(stdin);
    }
    if (c != EOF)
        std::ungetc(c, stdin);
    if (buffer != nullptr && size > 0)
        buffer[n] = '\0';

    if (::tcsetattr(consoleFd, TCSANOW, &saved) != 0)
        std::printf("\nCan't reset the previous console echo");
    return 0;
}

char **splitArgv(const char *first, char *line) {
    std::size_t capacity = 10;
    std::size_t count = 0;
    char **argv = static_cast<char **>(std::malloc(capacity * sizeof(char *)));
    if (argv == nullptr)
        return nullptr;
    if (first != nullptr)
        argv[count++] = const_cast<char *>(first);

    char *src = line;
    char *dst = line;
    if (src != nullptr) {
        while (isBlank(*src)) ++src;
    }
    while (src != nullptr && *src != '\0') {
        char *word = dst;
        char quote = '\0';
        while (*src != '\0' && (quote != '\0' || !isBlank(*src))) {
            char c = *src;
            if (quote == '\0' && (c == '"' || c == '\'')) {
                quote = c;
                ++src;
            } else if (quote != '\0' && c == quote) {
                quote = '\0';
                ++src;
            } else if (c == '\\' && quote != '\'') {
                // The next character is literal; a final backslash ends the word.
                ++src;
                if (*src != '\0')
                    *dst++ = *src++;
            } else {
                *dst++ = *src++;
            }
        }
        // Step over the separator before ending the word: the word's end may
        // fall on it.
        if (*src != '\0')
            ++src;
        *dst++ = '\0';

        if (count + 1 >= capacity) {
            char **grown = static_cast<char **>(std::realloc(argv, capacity * 2 * sizeof(char *)));
            if (grown == nullptr) {
                std::free(argv);
                return nullptr;
            }
            argv = grown;
            capacity *= 2;
        }
        argv[count++] = word;
        while (isBlank(*src)) ++src;
    }
    argv[count] = nullptr;
    return argv;
}

int closeStream(FILE **stream) {
    if (stream == nullptr || *stream == nullptr) {
        qwzerrno = QWZE_FILE_CLOSE;
        return 0;
    }
    int result = std::fclose(*stream);
    *stream = nullptr;
    if (result < 0)
        qwzerrno = QWZE_FILE_SYS;
    return result;
}

int getExeFileName(char *path) {
    static const char *const extensions[] = {".exe", ".bat", ".cmd", ".sh"};
    for (const char *ext : extensions) {
        std::strcat(path, ext);
        if (::access(path, F_OK) == 0)
            return 0;
        if (ntLogClassOn(NT_LC_EXEC))
            ntLog(LOG_DEBUG, "%s : The file %s does not exist\n", "getExeFileName", path);
        if (char *dot = std::strrchr(path, '.'))
            *dot = '\0';
    }
    return -1;
}

int portInUse_(std::uint16_t port) {
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *list = nullptr;
    std::string service = std::to_string(port);
    int rc = ::getaddrinfo(nullptr, service.c_str(), &hints, &list);
    if (rc != 0) {
        ntLog(LOG_ERR, "%s: %s() failed, %s.", "portInUse_", "my_getaddrinfo_",
              formatWinError(static_cast<std::uint32_t>(win::wsaErrorFromGai(rc, errno))));
        return -1;
    }
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            ntLog(LOG_ERR, "%s: socket failed error=%d", "portInUse_",
                  win::setLastErrorFromErrno(errno));
            continue;
        }
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            int code = win::setLastErrorFromErrno(errno);
            if (code == win::WSAECONNREFUSED) {
                ntLog(LOG_DEBUG, "portInUse_: connection refused=%d", code);
                ::close(fd);
                ::freeaddrinfo(list);
                return 0;
            }
            ntLog(LOG_ERR, "%s: connect failed error=%d", "portInUse_", code);
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    ntLog(LOG_ERR, "%s: service port %d is in use or failed to connect", "portInUse_",
          static_cast<int>(port));
    return 1;
}

char *formatWinError(std::uint32_t code) {
    std::snprintf(messageBuffer, sizeof messageBuffer, "%s", win::winErrorText(code));
    return messageBuffer;
}

int fitsWholeBlocks(int demand, int supply, int block) {
    if (demand < 0 || supply <= 0 || block <= 0)
        return 0;
    if (block == 1)
        return 1;
    return block * (supply / block) >= demand ? 1 : 0;
}

int fitsAnyBlockSize(int demand, int supply, int count, const BlockSizeRec *records) {
    if (demand < 0 || supply <= 0 || count <= 0 || records == nullptr)
        return 0;
    for (int i = 0; i < count; ++i) {
        int block = records[i].blockSize;
        if (block <= 0)
            continue;
        if (block == 1 || fitsWholeBlocks(demand, supply, block))
            return 1;
    }
    return 0;
}
