// Address patterns and the host network filter.
#include "baselib/hostnames/addr_pattern.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/hostnames/resolver.h"
#include "baselib/hostnames/sock_addr.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

namespace {

// The address part of a valid word (cut at its slash) and its prefix; false
// for a word without a slash or with a bad prefix.
bool splitWord(const char *word, char *addrPart, unsigned char *prefix) {
    std::size_t n = strnlen(word, ADDR_PATTERN_WORD - 1);
    std::memcpy(addrPart, word, n);
    addrPart[n] = '\0';
    return splitPrefixLength_(addrPart, prefix) == 0;
}

// inet_addr, which also refuses 255.255.255.255.
bool dottedAddress(const char *text, in_addr_t *out) {
    in_addr_t a = inet_addr(text);
    if (a == INADDR_NONE)
        return false;
    *out = a;
    return true;
}

int sockaddrPrefixMatch(const sockaddr *a, const sockaddr *b, int n) {
    if (a == nullptr || b == nullptr || a->sa_family != b->sa_family)
        return 0;
    if (a->sa_family == AF_INET)
        return ipv4PrefixMatch_(reinterpret_cast<const sockaddr_in *>(a)->sin_addr.s_addr,
                                reinterpret_cast<const sockaddr_in *>(b)->sin_addr.s_addr, n);
    if (a->sa_family == AF_INET6)
        return ipv6PrefixMatch_(&reinterpret_cast<const sockaddr_in6 *>(a)->sin6_addr,
                                &reinterpret_cast<const sockaddr_in6 *>(b)->sin6_addr, n);
    return 0;
}

// Calls match(address, prefix) for the IPv4 address of every valid word until
// it answers true; false when the walk ends without.
template <typename Match>
bool walkIPv4Words(const char *text, Match match) {
    const char *rest = text;
    char word[ADDR_PATTERN_WORD];
    char addrPart[ADDR_PATTERN_WORD];
    while (rest != nullptr) {
        rest = nextPatternWord_(rest, word, sizeof word);
        if (word[0] == '\0')
            return false;
        unsigned char prefix;
        in_addr_t a;
        if (!splitWord(word, addrPart, &prefix) || !dottedAddress(addrPart, &a))
            continue;
        if (match(a, prefix))
            return true;
    }
    return false;
}

int addrCount(const hostent *entry) {
    int n = 0;
    if (entry != nullptr && entry->h_addr_list != nullptr)
        while (entry->h_addr_list[n] != nullptr) ++n;
    return n;
}

// Swaps address i to the front of the entry when match(address) holds for
// some i; 1 matched, 2 one unmatched address, 0 otherwise.
template <typename Match>
int preferHostent(hostent *entry, Match match) {
    int n = entry != nullptr && entry->h_addrtype == AF_INET && entry->h_length == 4
                ? addrCount(entry)
                : 0;
    for (int i = 0; i < n; ++i) {
        in_addr_t a;
        std::memcpy(&a, entry->h_addr_list[i], sizeof a);
        if (match(a)) {
            std::swap(entry->h_addr_list[0], entry->h_addr_list[i]);
            return 1;
        }
    }
    return n == 1 ? 2 : 0;
}

// Room for a value of the given alignment and size at *pos within
// *remaining; the aligned position, or null.
char *reserve(char **pos, int *remaining, std::size_t align, std::size_t size) {
    auto addr = reinterpret_cast<std::uintptr_t>(*pos);
    std::size_t pad = (align - addr % align) % align;
    if (*remaining < 0 || static_cast<std::size_t>(*remaining) < pad + size)
        return nullptr;
    char *at = *pos + pad;
    *pos = at + size;
    *remaining -= static_cast<int>(pad + size);
    return at;
}

int copyIntoRecord(const char *name, hostent *record, char *buf, int size, hostent **result,
                   int *error) {
    if (error == nullptr)
        return -1;
    if (name == nullptr || record == nullptr || buf == nullptr || size <= 0 || result == nullptr) {
        *error = win::WSANO_RECOVERY;
        return -1;
    }
    hostent *sys = sysGethostbyname_(name);
    if (sys == nullptr) {
        switch (h_errno) {
            case HOST_NOT_FOUND:
                *error = win::WSAHOST_NOT_FOUND;
                break;
            case TRY_AGAIN:
                *error = win::WSATRY_AGAIN;
                break;
            case NO_DATA:
                *error = 11004;
                break;
            default:
                *error = win::WSANO_RECOVERY;
                break;
        }
        return -1;
    }
    if (copyHostent_(record, buf, size, sys) != 0) {
        *error = win::WSANO_RECOVERY;
        return -1;
    }
    *result = record;
    *error = 0;
    return 0;
}

}  // namespace

int isAllDigits_(const char *text) {
    if (text == nullptr)
        return 0;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return 0;
    return 1;
}

int splitPrefixLength_(char *word, unsigned char *out) {
    if (word == nullptr || out == nullptr)
        return -1;
    char *slash = std::strchr(word, '/');
    if (slash == nullptr || !isAllDigits_(slash + 1))
        return -1;
    int value = 0;
    for (const char *p = slash + 1; *p != '\0'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 32)
            return -1;
    }
    *slash = '\0';
    *out = static_cast<unsigned char>(value);
    return 0;
}

int hasFourDottedParts_(const char *text) {
    if (text == nullptr)
        return -1;
    int parts = 0;
    bool inPart = false;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            inPart = false;
        } else if (!inPart) {
            inPart = true;
            ++parts;
        }
    }
    return parts >= 4 ? 0 : -1;
}

const char *nextPatternWord_(const char *text, char *buf, int size) {
    if (buf == nullptr || size <= 0)
        return nullptr;
    buf[0] = '\0';
    if (text == nullptr)
        return nullptr;
    const char *blank = std::strchr(text, ' ');
    if (blank == nullptr) {
        std::size_t n = strnlen(text, static_cast<std::size_t>(size - 1));
        std::memcpy(buf, text, n);
        buf[n] = '\0';
        return nullptr;
    }
    std::size_t n = static_cast<std::size_t>(blank - text);
    if (n <= static_cast<std::size_t>(size - 1)) {
        std::memcpy(buf, text, n);
        buf[n] = '\0';
    }
    return blank + 1;
}

int checkAddrPatternList_(const char *text) {
    if (text == nullptr)
        return 0;
    const char *rest = text;
    char word[ADDR_PATTERN_WORD];
    char addrPart[ADDR_PATTERN_WORD];
    do {
        rest = nextPatternWord_(rest, word, sizeof word);
        unsigned char prefix;
        in_addr_t a;
        if (word[0] == '\0' || !splitWord(word, addrPart, &prefix) ||
            !dottedAddress(addrPart, &a) || hasFourDottedParts_(addrPart) != 0)
            return -1;
    } while (rest != nullptr);
    return 0;
}

int parseAddrPattern_(const char *word, addrPattern *pattern) {
    if (word == nullptr || pattern == nullptr)
        return -1;
    char addrPart[ADDR_PATTERN_WORD];
    unsigned char prefix;
    in_addr_t a;
    if (!splitWord(word, addrPart, &prefix) || !dottedAddress(addrPart, &a))
        return -1;
    std::memset(pattern, 0, sizeof *pattern);
    auto *sin = reinterpret_cast<sockaddr_in *>(&pattern->addr);
    sin->sin_family = AF_INET;
    sin->sin_addr.s_addr = a;
    pattern->prefixLen = prefix;
    return 0;
}

int parseAddrPatternList_(const char *text, addrPatternList **out) {
    if (out == nullptr)
        return -1;
    if (text == nullptr)
        return 0;
    auto *list = static_cast<addrPatternList *>(std::calloc(1, sizeof(addrPatternList)));
    if (list == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    const char *rest = text;
    char word[ADDR_PATTERN_WORD];
    do {
        rest = nextPatternWord_(rest, word, sizeof word);
        if (word[0] == '\0')
            break;
        addrPattern p;
        if (parseAddrPattern_(word, &p) != 0)
            continue;
        auto *grown = static_cast<addrPattern *>(std::realloc(
            list->patterns, static_cast<std::size_t>(list->count + 1) * sizeof(addrPattern)));
        if (grown == nullptr) {
            std::free(list->patterns);
            list->patterns = nullptr;
            list->count = 0;
            *out = list;
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        list->patterns = grown;
        list->patterns[list->count++] = p;
    } while (rest != nullptr);
    *out = list;
    return 0;
}

int freeAddrPatternList_(addrPatternList *list) {
    if (list == nullptr)
        return -1;
    std::free(list->patterns);
    std::free(list);
    return 0;
}

int ipv4PrefixMatch_(in_addr_t a, in_addr_t b, int n) {
    if (n <= 0)
        return 1;
    std::uint32_t ha = ntohl(a);
    std::uint32_t hb = ntohl(b);
    if (n >= 32)
        return ha == hb ? 1 : 0;
    std::uint32_t mask = ~std::uint32_t{0} << (32 - n);
    return (ha & mask) == (hb & mask) ? 1 : 0;
}

int ipv6PrefixMatch_(const in6_addr *a, const in6_addr *b, int n) {
    if (a == nullptr || b == nullptr)
        return 0;
    if (n <= 0)
        return 1;
    if (n > 128)
        n = 128;
    int bytes = n / 8;
    int bits = n % 8;
    if (std::memcmp(a->s6_addr, b->s6_addr, static_cast<std::size_t>(bytes)) != 0)
        return 0;
    if (bits == 0)
        return 1;
    auto mask = static_cast<unsigned char>(0xff << (8 - bits));
    return (a->s6_addr[bytes] & mask) == (b->s6_addr[bytes] & mask) ? 1 : 0;
}

int addrinfoPrefixMatch_(const addrinfo *a, const addrinfo *b, int n) {
    if (a == nullptr || b == nullptr || a->ai_family != b->ai_family)
        return 0;
    return sockaddrPrefixMatch(a->ai_addr, b->ai_addr, n);
}

void moveAddrinfoToFront_(addrinfo *element, addrinfo **list) {
    if (element == nullptr || list == nullptr || *list == nullptr || *list == element)
        return;
    for (addrinfo *prev = *list; prev->ai_next != nullptr; prev = prev->ai_next) {
        if (prev->ai_next == element) {
            prev->ai_next = element->ai_next;
            element->ai_next = *list;
            *list = element;
            return;
        }
    }
}

int preferAddrinfoByText_(addrinfo **list, const char *text) {
    if (list == nullptr || *list == nullptr || text == nullptr)
        return 0;
    const ResolverOps &ops = resolverOps();
    for (addrinfo *el = *list; el != nullptr; el = el->ai_next) {
        const char *rest = text;
        char word[ADDR_PATTERN_WORD];
        char addrPart[ADDR_PATTERN_WORD];
        while (rest != nullptr) {
            rest = nextPatternWord_(rest, word, sizeof word);
            if (word[0] == '\0')
                break;
            unsigned char prefix;
            if (!splitWord(word, addrPart, &prefix))
                continue;
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_flags = AI_NUMERICHOST;
            addrinfo *res = nullptr;
            if (ops.getaddrinfo(addrPart, nullptr, &hints, &res) != 0 || res == nullptr)
                continue;
            bool hit = false;
            for (addrinfo *r = res; r != nullptr && !hit; r = r->ai_next)
                hit = addrinfoPrefixMatch_(el, r, prefix) != 0;
            ops.freeaddrinfo(res);
            if (hit) {
                moveAddrinfoToFront_(el, list);
                return 1;
            }
        }
    }
    return 0;
}

int preferAddrinfo_(addrinfo **list, const addrPatternList *patterns) {
    if (patterns == nullptr)
        return 3;
    if (list == nullptr || *list == nullptr)
        return 0;
    for (addrinfo *el = *list; el != nullptr; el = el->ai_next) {
        if (el->ai_addr == nullptr)
            continue;
        for (int i = 0; i < patterns->count; ++i) {
            const addrPattern &p = patterns->patterns[i];
            if (p.addr.ss_family != el->ai_family)
                continue;
            if (sockaddrPrefixMatch(el->ai_addr, reinterpret_cast<const sockaddr *>(&p.addr),
                                    p.prefixLen)) {
                moveAddrinfoToFront_(el, list);
                return 1;
            }
        }
    }
    return (*list)->ai_next == nullptr ? 2 : 0;
}

int preferHostentAddrByText_(hostent *entry, const char *text) {
    if (text == nullptr)
        return 3;
    return preferHostent(entry, [text](in_addr_t a) {
        return walkIPv4Words(
            text, [a](in_addr_t p, unsigned char n) { return ipv4PrefixMatch_(a, p, n) != 0; });
    });
}

int preferHostentAddr_(hostent *entry, const addrPatternList *patterns) {
    if (patterns == nullptr)
        return 3;
    return preferHostent(entry, [patterns](in_addr_t a) {
        for (int i = 0; i < patterns->count; ++i) {
            const addrPattern &p = patterns->patterns[i];
            if (p.addr.ss_family != AF_INET)
                continue;
            in_addr_t pa = reinterpret_cast<const sockaddr_in *>(&p.addr)->sin_addr.s_addr;
            if (ipv4PrefixMatch_(a, pa, p.prefixLen))
                return true;
        }
        return false;
    });
}

void orderByPreferredFamily_(addrinfo **list, int preferIPv6) {
    if (list == nullptr || *list == nullptr)
        return;
    bool v4 = isIPv4Available_() == 1;
    bool v6 = isIPv6Available_() == 1;
    int first;
    if (v4 && !v6)
        first = AF_INET;
    else if (v6 && !v4)
        first = AF_INET6;
    else
        first = preferIPv6 ? AF_INET6 : AF_INET;
    int second = first == AF_INET ? AF_INET6 : AF_INET;

    std::vector<addrinfo *> order;
    const char *canon = nullptr;
    addrinfo *canonHolder = nullptr;
    for (addrinfo *el = *list; el != nullptr; el = el->ai_next) {
        if (canon == nullptr && el->ai_canonname != nullptr) {
            canon = el->ai_canonname;
            canonHolder = el;
        }
    }
    for (int pass = 0; pass < 3; ++pass)
        for (addrinfo *el = *list; el != nullptr; el = el->ai_next) {
            bool inFirst = el->ai_family == first;
            bool inSecond = el->ai_family == second;
            if ((pass == 0 && inFirst) || (pass == 1 && inSecond) ||
                (pass == 2 && !inFirst && !inSecond))
                order.push_back(el);
        }
    for (std::size_t i = 0; i + 1 < order.size(); ++i) order[i]->ai_next = order[i + 1];
    order.back()->ai_next = nullptr;
    *list = order.front();
    addrinfo *head = *list;
    if (canon != nullptr && head != canonHolder) {
        char *copy = strdup(canon);
        if (copy != nullptr) {
            std::free(head->ai_canonname);
            head->ai_canonname = copy;
        }
    }
}

hostent *getHostByNameText_(const char *name, const char *text) {
    hostent *h = sysGethostbyname_(name);
    if (h != nullptr)
        preferHostentAddrByText_(h, text);
    return h;
}

hostent *getHostByNameList_(const char *name, const addrPatternList *patterns) {
    hostent *h = sysGethostbyname_(name);
    if (h != nullptr)
        preferHostentAddr_(h, patterns);
    return h;
}

hostent *getHostByAddrText_(const void *addr, int len, int type, const char *text) {
    if (addr == nullptr || len <= 0)
        return nullptr;
    hostent *h = resolverOps().gethostbyaddr(addr, static_cast<socklen_t>(len), type);
    if (h != nullptr)
        preferHostentAddrByText_(h, text);
    return h;
}

hostent *getHostByAddrList_(const void *addr, int len, int type, const addrPatternList *patterns) {
    if (addr == nullptr || len <= 0)
        return nullptr;
    hostent *h = resolverOps().gethostbyaddr(addr, static_cast<socklen_t>(len), type);
    if (h != nullptr)
        preferHostentAddr_(h, patterns);
    return h;
}

char *copyIntoBuffer_(char *pos, const char *text, int *remaining) {
    if (pos == nullptr || text == nullptr || remaining == nullptr || *remaining <= 0)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    if (n > static_cast<std::size_t>(*remaining))
        return nullptr;
    std::memcpy(pos, text, n);
    *remaining -= static_cast<int>(n);
    return pos + n;
}

int copyHostent_(hostent *record, char *buf, int size, const hostent *src) {
    if (record == nullptr || buf == nullptr || size <= 0 || src == nullptr)
        return -1;
    int aliasCount = 0;
    if (src->h_aliases != nullptr)
        while (src->h_aliases[aliasCount] != nullptr) ++aliasCount;
    int addrs = addrCount(src);
    if (src->h_length < 0)
        return -1;
    auto length = static_cast<std::size_t>(src->h_length);

    char *pos = buf;
    int remaining = size;
    auto **aliases = reinterpret_cast<char **>(
        reserve(&pos, &remaining, alignof(char *),
                sizeof(char *) * static_cast<std::size_t>(aliasCount + 1)));
    auto **addrList = aliases == nullptr
                          ? nullptr
                          : reinterpret_cast<char **>(
                                reserve(&pos, &remaining, alignof(char *),
                                        sizeof(char *) * static_cast<std::size_t>(addrs + 1)));
    if (addrList == nullptr)
        return -1;
    for (int i = 0; i < addrs; ++i) {
        char *at = reserve(&pos, &remaining, alignof(std::uint32_t), length);
        if (at == nullptr)
            return -1;
        std::memcpy(at, src->h_addr_list[i], length);
        addrList[i] = at;
    }
    addrList[addrs] = nullptr;
    char *name = pos;
    pos = copyIntoBuffer_(pos, src->h_name != nullptr ? src->h_name : "", &remaining);
    if (pos == nullptr)
        return -1;
    for (int i = 0; i < aliasCount; ++i) {
        aliases[i] = pos;
        pos = copyIntoBuffer_(pos, src->h_aliases[i], &remaining);
        if (pos == nullptr)
            return -1;
    }
    aliases[aliasCount] = nullptr;
    record->h_name = name;
    record->h_aliases = aliases;
    record->h_addrtype = src->h_addrtype;
    record->h_length = src->h_length;
    record->h_addr_list = addrList;
    return 0;
}

int getHostByNameCopy_(const char *name, hostent *record, char *buf, int size, hostent **result,
                       int *error) {
    return copyIntoRecord(name, record, buf, size, result, error);
}

int getHostByNameCopyText_(const char *name, hostent *record, char *buf, int size, hostent **result,
                           int *error, const char *text) {
    if (copyIntoRecord(name, record, buf, size, result, error) != 0)
        return -1;
    preferHostentAddrByText_(record, text);
    return 0;
}

int getHostByNameCopyList_(const char *name, hostent *record, char *buf, int size, hostent **result,
                           int *error, const addrPatternList *patterns) {
    if (copyIntoRecord(name, record, buf, size, result, error) != 0)
        return -1;
    preferHostentAddr_(record, patterns);
    return 0;
}

int getAddrinfoText_(const char *node, const char *service, const addrinfo *hints, addrinfo **res,
                     const char *text, int preferIPv6) {
    int rc = resolverOps().getaddrinfo(node, service, hints, res);
    if (rc != 0)
        return rc;
    preferAddrinfoByText_(res, text);
    orderByPreferredFamily_(res, preferIPv6);
    return 0;
}

int getAddrinfoList_(const char *node, const char *service, const addrinfo *hints, addrinfo **res,
                     const addrPatternList *patterns, int preferIPv6) {
    int rc = resolverOps().getaddrinfo(node, service, hints, res);
    if (rc != 0)
        return rc;
    preferAddrinfo_(res, patterns);
    orderByPreferredFamily_(res, preferIPv6);
    return 0;
}
