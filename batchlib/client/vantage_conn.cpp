// The connection settings of the analytics service and the connection to
// the first of its servers that answers.
#include "batchlib/client/vantage_conn.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/comm/channel.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/sock_addr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int kConnectTimeoutMs = 10 * 1000;
constexpr std::size_t kMaxHost = 1024;
constexpr std::size_t kMaxServerText = 4095;
constexpr char kHttps[] = "https://";

// Calls fn(word) for each blank-separated word of text.
template <typename Fn>
void forEachWord(const char *text, Fn fn) {
    // The words passed to fn are views into text and have no terminator, so fn must go by their
    // size. Words are never empty, and fn returns false to stop the walk early.
    std::string_view rest(text);
    while (true) {
        std::size_t b = rest.find_first_not_of(" \t\n\r");
        if (b == std::string_view::npos)
            return;
        rest.remove_prefix(b);
        std::size_t e = rest.find_first_of(" \t\n\r");
        if (!fn(rest.substr(0, e)))
            return;
        if (e == std::string_view::npos)
            return;
        rest.remove_prefix(e);
    }
}

void freeServer(listEntry *entry) {
    std::free(entry);
}

}  // namespace

int hasQueryVtgFunction(const char *word) {
    const char *functions = batchParams[BT_ZQV_QUERY_VTG_FUNCTIONS].value;
    if (functions == nullptr || word == nullptr)
        return 0;
    int found = 0;
    const std::size_t len = std::strlen(word);
    forEachWord(functions, [&](std::string_view w) {
        // The lengths are compared first because strncasecmp looks at len characters only and
        // would otherwise accept a longer word that merely begins with word.
        if (w.size() == len && strncasecmp(w.data(), word, len) == 0)
            found = 1;
        return found == 0;
    });
    return found;
}

linkedList *parseVantageServers(const char *servers) {
    if (servers == nullptr)
        return nullptr;
    linkedList *list = listCreate("vantageInfo");
    if (list == nullptr)
        return nullptr;
    // forEachWord doesn't report why it stopped, so this flag carries the allocation failure out
    // of the lambda.
    bool failed = false;
    forEachWord(servers, [&](std::string_view word) {
        std::string_view addr = word;
        std::size_t https = word.find(kHttps);
        if (https != std::string_view::npos)
            addr = word.substr(https + sizeof kHttps - 1);
        std::size_t colon = addr.find(':');
        if (colon == std::string_view::npos || colon > kMaxHost)
            return true;
        // The zeroed memory supplies the terminators of host and serverText: at most 1024 and 4095
        // bytes are copied into arrays of 1025 and 4096.
        auto *entry = static_cast<vantageInfo *>(std::calloc(1, sizeof(vantageInfo)));
        if (entry == nullptr) {
            failed = true;
            return false;
        }
        std::memcpy(entry->host, addr.data(), colon);
        std::string port(addr.substr(colon + 1));
        // atoi stops at the first character that is not a digit, so "9200/x" gives port 9200 and
        // the text after the port is kept only in serverText.
        entry->port = std::atoi(port.c_str());
        std::string_view text = https != std::string_view::npos ? word.substr(https) : word;
        text = text.substr(0, kMaxServerText);
        std::memcpy(entry->serverText, text.data(), text.size());
        // The cast relies on vantageInfo beginning with the same forw and back links as listEntry,
        // so those two members must stay first.
        listInsertEntryAtBack(list, reinterpret_cast<listEntry *>(entry));
        return true;
    });
    if (failed) {
        listDestroy(list, freeServer);
        return nullptr;
    }
    return list;
}

int connectVantageServer(char *host, int *port, char *url) {
    linkedList *list = parseVantageServers(batchParams[BT_ZQV_QUERY_VTG_SERVERS].value);
    if (list == nullptr)
        return -1;
    int chfd = -1;
    // The list is a ring whose head serves as the end mark. An empty list skips the loop, leaves
    // host, port and url untouched and returns -1.
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list); e = e->forw) {
        auto *server = reinterpret_cast<vantageInfo *>(e);
        chfd = connectChannelTo(server->host, server->port);
        // The entry is copied out on failure too, so after a fruitless search the caller holds the
        // last server tried.
        std::snprintf(host, kMaxHost + 1, "%s", server->host);
        std::snprintf(url, kMaxServerText + 1, "%s", server->serverText);
        *port = server->port;
        if (chfd >= 0)
            break;
    }
    // The server pointer refers into the list, so the list can go only after the copies above are
    // made.
    listDestroy(list, freeServer);
    return chfd;
}

int connectChannelTo(const char *host, int port) {
    addrinfo *ai = ns_getAddrinfoByName_(host);
    if (ai == nullptr || ai->ai_addr == nullptr) {
        ns_freeAddrinfo_(ai);
        return -1;
    }
    int chfd = -1;
    // The port goes into the resolved address in network byte order before the connect uses it. If
    // that fails, no channel is opened and -1 is returned.
    if (setSockAddrPort_(ai->ai_addr, htons(static_cast<std::uint16_t>(port))) == 0)
        chfd = chanClientSocketExt_(ai->ai_family, SOCK_STREAM, 0, 0);
    // The time-out counts milliseconds: allow ten seconds for the connect.
    if (chfd >= 0 && chanConnectExt_(chfd, ai->ai_addr, kConnectTimeoutMs, 0) < 0) {
        chanClose_(chfd);
        chfd = -1;
    }
    ns_freeAddrinfo_(ai);
    return chfd;
}

int connectSocketTo(const char *host, int port) {
    addrinfo *ai = ns_getAddrinfoByName_(host);
    if (ai == nullptr || ai->ai_addr == nullptr) {
        ns_freeAddrinfo_(ai);
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    int sock = -1;
    if (setSockAddrPort_(ai->ai_addr, htons(static_cast<std::uint16_t>(port))) == 0)
        sock = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // This covers both a port that could not be set and a socket that could not be created.
    if (sock < 0) {
        ns_freeAddrinfo_(ai);
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    // A blocking connect: only a completed connection is a success.
    const int rc = connectSock_(sock, ai->ai_addr, getSockAddrLen_(ai->ai_addr));
    // The address was last needed by the connect, so releasing it here serves both the failing and
    // the successful path.
    ns_freeAddrinfo_(ai);
    if (rc < 0) {
        ::close(sock);
        qwzerrno = QWZE_CONN_SYS;
        return -1;
    }
    return sock;
}

int writeLenPrefixed(int sock, const lenPrefixedBuf *buf) {
    // The length goes out in network byte order: 5 becomes the bytes 0, 0, 0, 5. A length of 0
    // sends these four bytes and no data.
    const std::uint32_t len = htonl(static_cast<std::uint32_t>(buf->length));
    char head[4];
    std::memcpy(head, &len, sizeof head);
    if (b_write_fix(sock, head, 4) != 4 ||
        (buf->length > 0 && b_write_fix(sock, buf->data, buf->length) != buf->length)) {
        // When the data write is the one that falls short, the length has already gone out, so the
        // stream no longer stands at a message boundary.
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    return 0;
}
