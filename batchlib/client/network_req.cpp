// Network requirement of a job: parser, writer, copy and free routines.
#include "batchlib/client/network_req.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"

namespace {

constexpr int ERR_SYNTAX = 584;        // Bad network requirement syntax
constexpr int ERR_TYPE = 585;          // Invalid type in network requirement
constexpr int ERR_PROTOCOL = 586;      // Protocol name is not valid in network requirement
constexpr int ERR_IP_INSTANCE = 587;   // Cannot speicify instance for WXQ job in IP mode
constexpr int ERR_USAGE = 588;         // Network usage is not valid in network requirement
constexpr int ERR_INSTANCE = 589;      // Window instance is not valid in network requirement
constexpr int ERR_PROTO_RANGE = 591;   // Specified protocol count ... is out of range
constexpr int ERR_MODE = 592;          // Mode is not valid in network requirement
constexpr int ERR_IP_DEDICATED = 593;  // Network dedicated usage cannot be used with IP mode
constexpr int ERR_PROTO_COUNT = 613;   // Protocol count is not valid in network requirement

// Longest item of a requirement that is looked at.
constexpr std::size_t MAX_ITEM_LEN = 767;
// Largest instance count of one protocol.
constexpr int MAX_PROTOCOL_COUNT = 128;

bool networkReqIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && networkReqIsWhite(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && networkReqIsWhite(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool equalsNoCase(std::string_view s, const char *word) {
    return s.size() == std::strlen(word) && strncasecmp(s.data(), word, s.size()) == 0;
}

// Applies one key=value item to the record; 0 or an error number.
struct ParseState {
    bool typeGiven = false;
    bool protocolGiven = false;
    bool instanceGiven = false;
};

int applyItem(std::string_view key, std::string_view value, networkReq *req, ParseState &st) {
    if (equalsNoCase(key, "type")) {
        if (equalsNoCase(value, "sn_all")) {
            req->options |= NET_OPT_SN_ALL;
        } else if (equalsNoCase(value, "sn_single")) {
            req->options &= ~NET_OPT_SN_ALL;
        } else {
            return ERR_TYPE;
        }
        req->options &= ~NET_OPT_NO_TYPE;
        st.typeGiven = true;
        return 0;
    }
    if (equalsNoCase(key, "protocol")) {
        std::string text(value);
        char *list = nullptr;
        int count = 0;
        int rc = parseNetworkProtocols(text.c_str(), &list, &count);
        if (rc != 0) {
            return rc;
        }
        std::free(req->protocols);
        req->protocols = list;
        req->protocolCount = count;
        st.protocolGiven = true;
        return 0;
    }
    if (equalsNoCase(key, "mode")) {
        if (equalsNoCase(value, "US")) {
            req->options |= NET_OPT_MODE_US;
        } else if (equalsNoCase(value, "IP")) {
            if (st.instanceGiven) {
                return ERR_IP_INSTANCE;
            }
            if (!(req->options & NET_OPT_SHARED)) {
                return ERR_IP_DEDICATED;
            }
            req->options &= ~NET_OPT_MODE_US;
        } else {
            return ERR_MODE;
        }
        return 0;
    }
    if (equalsNoCase(key, "usage")) {
        if (equalsNoCase(value, "shared")) {
            req->options |= NET_OPT_SHARED;
        } else if (equalsNoCase(value, "dedicated")) {
            req->options &= ~NET_OPT_SHARED;
            if (!(req->options & NET_OPT_MODE_US)) {
                return ERR_IP_DEDICATED;
            }
        } else {
            return ERR_USAGE;
        }
        return 0;
    }
    if (equalsNoCase(key, "instance")) {
        std::string text(value);
        int n = strToIntInRange(text.c_str(), INT_MAX, 0);
        if (n == INT_MAX) {
            return ERR_INSTANCE;
        }
        if (!(req->options & NET_OPT_MODE_US)) {
            return ERR_IP_INSTANCE;
        }
        req->instance = n;
        st.instanceGiven = true;
        return 0;
    }
    return ERR_SYNTAX;
}

int parseItems(std::string_view text, networkReq *req) {
    ParseState st;
    while (!text.empty()) {
        std::size_t colon = text.find(':');
        std::string_view item = text.substr(0, colon);
        text = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
        if (item.empty()) {
            continue;
        }
        if (item.size() > MAX_ITEM_LEN) {
            item = item.substr(0, MAX_ITEM_LEN);
        }
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            return ERR_SYNTAX;
        }
        std::string_view key = trim(item.substr(0, eq));
        std::string_view value = trim(item.substr(eq + 1));
        if (key.empty() || value.empty()) {
            return ERR_SYNTAX;
        }
        int rc = applyItem(key, value, req, st);
        if (rc != 0) {
            return rc;
        }
    }
    if (!st.typeGiven) {
        if (req->options & NET_OPT_MODE_US) {
            req->options = (req->options | NET_OPT_SN_ALL) & ~NET_OPT_NO_TYPE;
        } else {
            req->options = (req->options & ~NET_OPT_SN_ALL) | NET_OPT_NO_TYPE;
        }
    }
    if (!st.protocolGiven) {
        req->protocols = strdup("mpi");
        if (req->protocols == nullptr) {
            return ZJQE_NO_MEM;
        }
        req->protocolCount = 1;
    }
    return 0;
}

}  // namespace

int parseNetworkReq(const char *text, networkReq *req) {
    if (text == nullptr || req == nullptr) {
        return ZJQE_BAD_ARG;
    }
    std::string_view body(text);
    if (body.size() > 1 && body.front() == '"' && body.back() == '"') {
        body = body.substr(1, body.size() - 2);
    }
    req->options = NET_OPT_SN_ALL | NET_OPT_MODE_US | NET_OPT_SHARED;
    req->instance = 1;
    req->protocolCount = 0;
    req->protocols = nullptr;
    int rc = parseItems(body, req);
    if (rc != 0) {
        std::free(req->protocols);
        req->protocols = nullptr;
    }
    return rc;
}

int parseNetworkProtocols(const char *text, char **list, int *count) {
    if (text == nullptr || list == nullptr || count == nullptr) {
        return ZJQE_BAD_ARG;
    }
    if (*text == '\0') {
        return ERR_PROTOCOL;
    }
    std::string out;
    int total = 0;
    std::string_view rest(text);
    for (;;) {
        std::size_t comma = rest.find(',');
        std::string_view elem = trim(rest.substr(0, comma));
        if (elem.empty()) {
            return ERR_PROTOCOL;
        }
        std::string_view name = elem;
        int n = 1;
        bool counted = false;
        if (elem.back() == ')') {
            std::size_t open = elem.rfind('(');
            if (open == std::string_view::npos) {
                return ERR_PROTOCOL;
            }
            name = trim(elem.substr(0, open));
            if (name.empty()) {
                return ERR_PROTOCOL;
            }
            std::string inner(trim(elem.substr(open + 1, elem.size() - open - 2)));
            if (!isIntStr(inner.c_str())) {
                return ERR_PROTO_COUNT;
            }
            n = std::atoi(inner.c_str());
            if (n < 1 || n > MAX_PROTOCOL_COUNT) {
                return ERR_PROTO_RANGE;
            }
            counted = true;
        }
        for (char c : name) {
            if (networkReqIsWhite(c)) {
                return ERR_PROTOCOL;
            }
        }
        if (!out.empty()) {
            out += ',';
        }
        out.append(name);
        if (counted) {
            out += '(' + std::to_string(n) + ')';
        }
        total += n;
        if (comma == std::string_view::npos) {
            break;
        }
        rest = rest.substr(comma + 1);
    }
    if (total == 0) {
        return ERR_PROTOCOL;
    }
    char *copy = strdup(out.c_str());
    if (copy == nullptr) {
        return ZJQE_NO_MEM;
    }
    *list = copy;
    *count = total;
    return 0;
}

char *networkReqFormat(const networkReq *req, char *text, std::size_t size) {
    if (size == 0)
        return text;
    text[0] = '\0';
    if (req == nullptr || req->instance == -1) {
        return text;
    }
    const char *protocols = req->protocols != nullptr ? req->protocols : "";
    const char *type = (req->options & NET_OPT_SN_ALL) ? "sn_all" : "sn_single";
    const char *usage = (req->options & NET_OPT_SHARED) ? "shared" : "dedicated";
    if (req->options & NET_OPT_MODE_US) {
        std::snprintf(text, size, "type=%s:protocol=%s:mode=%s:usage=%s:instance=%d", type,
                      protocols, "US", usage, req->instance);
    } else if (req->options & NET_OPT_NO_TYPE) {
        std::snprintf(text, size, "protocol=%s:mode=%s:usage=%s", protocols, "IP", usage);
    } else {
        std::snprintf(text, size, "type=%s:protocol=%s:mode=%s:usage=%s", type, protocols, "IP",
                      usage);
    }
    return text;
}

const char *networkReqToStr(const networkReq *req) {
    static char text[NETWORK_REQ_STR_LEN];
    return networkReqFormat(req, text, sizeof text);
}

void freeNetworkReq(networkReq *req) {
    if (req != nullptr) {
        std::free(req->protocols);
        req->protocols = nullptr;
    }
}

int copyNetworkReq(networkReq *target, const networkReq *source) {
    if (target == nullptr || source == nullptr) {
        return -1;
    }
    char *protocols = strdup(source->protocols != nullptr ? source->protocols : "");
    if (protocols == nullptr) {
        return -1;
    }
    target->options = source->options;
    target->instance = source->instance;
    target->protocolCount = source->protocolCount;
    target->protocols = protocols;
    return 0;
}

networkAlloc *copyNetworkAlloc(int count, const networkAlloc *elements) {
    if (count < 1 || elements == nullptr) {
        return nullptr;
    }
    auto *copy = static_cast<networkAlloc *>(
        std::malloc(static_cast<std::size_t>(count) * sizeof(networkAlloc)));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyNetworkAlloc", "malloc");
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        copy[i].num = elements[i].num;
        copy[i].name = strdup(elements[i].name != nullptr ? elements[i].name : "");
        if (copy[i].name == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyNetworkAlloc", "malloc");
            freeNetworkAllocNames(i, copy);
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

void freeNetworkAlloc(int count, networkAlloc *elements) {
    if (count < 1 || elements == nullptr) {
        return;
    }
    freeNetworkAllocNames(count, elements);
    std::free(elements);
}

int freeNetworkAllocNames(int count, networkAlloc *elements) {
    if (elements != nullptr) {
        for (int i = 0; i < count; i++) {
            std::free(elements[i].name);
            elements[i].name = nullptr;
        }
    }
    return count;
}
