// The external submission-check methods and the extension bit words.
#include "batchlib/submit/xvet_methods.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/auth/ext_prog.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/records/submit_job_req.h"

namespace {

bool xvetIsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool xvetIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The characters a backslash escapes inside an argument list.
bool xvetIsEscapable(char c) {
    return c == ' ' || c == '(' || c == ',' || c == ')' || c == '\\';
}

char *xvetCopyN(const char *text, size_t len) {
    auto *copy = static_cast<char *>(std::malloc(len + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, len);
    copy[len] = '\0';
    return copy;
}

void xvetFreeListEntry(listEntry *entry) {
    freeXvetEnt(reinterpret_cast<xvetEnt *>(entry));
}

// The argument [start, end) without trailing white space (a white space
// character preceded by an odd number of backslashes stays) and without its
// escaping backslashes: its length, and the text in out when out is not null.
size_t xvetUnescapeArg(const char *start, const char *end, char *out) {
    while (end > start && xvetIsWhite(end[-1])) {
        size_t slashes = 0;
        for (const char *p = end - 1; p > start && p[-1] == '\\'; --p) ++slashes;
        if (slashes % 2 == 1)
            break;
        --end;
    }
    size_t n = 0;
    for (const char *p = start; p < end; ++p) {
        if (*p == '\\' && p + 1 < end && xvetIsEscapable(p[1]))
            ++p;
        if (out != nullptr)
            out[n] = *p;
        ++n;
    }
    if (out != nullptr)
        out[n] = '\0';
    return n;
}

std::uint32_t subExtWordOf(const idValueList *ext, unsigned int id) {
    const char *text = findIdValue(ext, id);
    if (text == nullptr || text[0] == '\0')
        return 0;
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

int storeSubExtWord(idValueList **ext, unsigned int id, std::uint32_t word) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%u", word);
    addIdValuePair(ext, id, buf);
    return 0;
}

}  // namespace

char *catenateXvetArguments(char *joined, const char *arg, int len) {
    if (arg == nullptr || len < 0)
        len = 0;
    const size_t oldLen = joined != nullptr ? std::strlen(joined) : 0;
    // old text, a blank, two quotes and the terminator
    auto *out = static_cast<char *>(std::calloc(oldLen + static_cast<size_t>(len) + 4, 1));
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "catenateXvetArguments", "calloc ");
        std::free(joined);
        return nullptr;
    }
    size_t n = 0;
    if (joined != nullptr) {
        std::memcpy(out, joined, oldLen);
        n = oldLen;
        out[n++] = ' ';
    }
    out[n++] = '"';
    if (len > 0)
        std::memcpy(out + n, arg, static_cast<size_t>(len));
    n += static_cast<size_t>(len);
    out[n] = '"';
    std::free(joined);
    return out;
}

int parseXvetArgList(char **cursor, char **joined, int build) {
    if (joined != nullptr)
        *joined = nullptr;
    if (cursor == nullptr || *cursor == nullptr)
        return XVET_PARSE_PAREN_MISMATCH;
    const char *p = *cursor;
    char *result = nullptr;
    // When building, the working buffer holds one argument without its
    // escapes; no argument is longer than the rest of the text.
    char *arg = nullptr;
    int count = 1;
    int rc = XVET_PARSE_OK;
    for (;;) {
        if (*p == '\0') {
            rc = XVET_PARSE_PAREN_MISMATCH;
            break;
        }
        if (count > XVET_MAX_ARGS) {
            rc = XVET_PARSE_TOO_MANY_ARGS;
            break;
        }
        if (xvetIsBlank(*p)) {
            ++p;
            continue;
        }
        if (*p == '(') {
            rc = XVET_PARSE_PAREN_MISMATCH;
            break;
        }
        const char *start = p;
        if (*p != ',' && *p != ')') {
            while (*p != '\0' && *p != ',' && *p != ')' && *p != '(') {
                if (*p == '\\' && p[1] != '\0' && xvetIsEscapable(p[1]))
                    ++p;
                ++p;
            }
            if (*p == '\0' || *p == '(') {
                rc = XVET_PARSE_PAREN_MISMATCH;
                break;
            }
        }
        if (build && arg == nullptr) {
            arg = static_cast<char *>(std::malloc(std::strlen(start) + 1));
            if (arg == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseXvetArgList", "malloc");
                rc = XVET_PARSE_NO_MEMORY;
                break;
            }
        }
        const size_t len = xvetUnescapeArg(start, p, arg);
        if (len > static_cast<size_t>(XVET_MAX_ARG_LEN)) {
            rc = XVET_PARSE_ARG_TOO_LONG;
            break;
        }
        if (build) {
            result = catenateXvetArguments(result, arg, static_cast<int>(len));
            if (result == nullptr) {
                rc = XVET_PARSE_NO_MEMORY;
                break;
            }
        }
        if (*p == ')')
            break;
        ++p;  // past the ','
        ++count;
    }
    std::free(arg);
    if (rc != XVET_PARSE_OK) {
        std::free(result);
        return rc;
    }
    *cursor = const_cast<char *>(p);
    if (joined != nullptr)
        *joined = result;
    else
        std::free(result);
    return XVET_PARSE_OK;
}

int parseXvetNameAndArgs(const char *text, linkedList **list) {
    if (text == nullptr)
        return XVET_PARSE_OK;
    const bool building = list != nullptr;
    linkedList *methods = nullptr;
    if (building) {
        methods = listCreate("xvet list");
        if (methods == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseXvetNameAndArgs", "listCreate");
            return XVET_PARSE_NO_MEMORY;
        }
    }
    enum { BETWEEN, IN_NAME, IN_ARGS } state = BETWEEN;
    xvetEnt *current = nullptr;  // the method just named (in the list once named)
    bool named = false;          // a name was read since the last argument list
    xvetEnt *pending = nullptr;  // allocated, not yet in the list
    const char *nameStart = nullptr;
    int rc = XVET_PARSE_OK;
    // The scan only reads the text; the argument reader takes a writable
    // cursor but never writes through it.
    char *p = const_cast<char *>(text);
    while (rc == XVET_PARSE_OK) {
        const char c = *p;
        if (state == BETWEEN) {
            if (c == '\0')
                break;
            if (xvetIsBlank(c)) {
                ++p;
            } else if (c == '(') {
                if (!named) {
                    rc = XVET_PARSE_PAREN_NO_NAME;
                    break;
                }
                ++p;
                state = IN_ARGS;
            } else if (c == ')') {
                rc = XVET_PARSE_PAREN_MISMATCH;
            } else {
                if (building) {
                    pending = static_cast<xvetEnt *>(std::calloc(1, sizeof(xvetEnt)));
                    if (pending == nullptr) {
                        logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseXvetNameAndArgs",
                                   "calloc");
                        rc = XVET_PARSE_NO_MEMORY;
                        break;
                    }
                }
                nameStart = p;
                state = IN_NAME;
                ++p;
            }
        } else if (state == IN_NAME) {
            if (c == ')') {
                rc = XVET_PARSE_PAREN_MISMATCH;
                break;
            }
            if (c != '\0' && c != '(' && !xvetIsBlank(c)) {
                ++p;
                continue;
            }
            if (building) {
                pending->name = xvetCopyN(nameStart, static_cast<size_t>(p - nameStart));
                if (pending->name == nullptr) {
                    logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseXvetNameAndArgs", "calloc");
                    rc = XVET_PARSE_NO_MEMORY;
                    break;
                }
                addXvet(methods, pending);
                current = pending;
                pending = nullptr;
            }
            named = true;
            if (c == '(') {
                ++p;
                state = IN_ARGS;
            } else {
                state = BETWEEN;
            }
        } else {
            char *argsStart = p;
            char *joined = nullptr;
            rc = parseXvetArgList(&p, building ? &joined : nullptr, building ? 1 : 0);
            if (rc != XVET_PARSE_OK)
                break;
            if (building) {
                std::free(current->args);
                current->args = joined;
                std::free(current->rawArgs);
                const char *close = std::strchr(argsStart, ')');
                current->rawArgs = xvetCopyN(argsStart, static_cast<size_t>(close - argsStart));
                if (current->rawArgs == nullptr) {
                    logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseXvetNameAndArgs", "calloc");
                    rc = XVET_PARSE_NO_MEMORY;
                    break;
                }
            }
            ++p;  // past the ')'
            named = false;
            state = BETWEEN;
        }
    }
    freeXvetEnt(pending);
    if (rc != XVET_PARSE_OK) {
        freeXvetList(methods);
        return rc;
    }
    if (building)
        *list = methods;
    return XVET_PARSE_OK;
}

xvetEnt *findXvetByName(linkedList *list, const char *name) {
    if (list == nullptr || name == nullptr)
        return nullptr;
    auto *head = reinterpret_cast<listEntry *>(list);
    for (listEntry *e = head->forw; e != nullptr && e != head; e = e->forw) {
        auto *ent = reinterpret_cast<xvetEnt *>(e);
        if (ent->name != nullptr && std::strcmp(ent->name, name) == 0)
            return ent;
    }
    return nullptr;
}

int addXvet(linkedList *list, xvetEnt *ent) {
    if (list == nullptr || ent == nullptr)
        return 0;
    xvetEnt *old = findXvetByName(list, ent->name);
    if (old == nullptr) {
        listInsertEntryAtBack(list, &ent->link);
        return 0;
    }
    listInsertEntryBefore(list, &old->link, &ent->link);
    listRemoveEntry(list, &old->link);
    freeXvetEnt(old);
    if ((logClassMask & LC_TRACE) != 0)
        logMessage(LOG_DEBUG, "addXvet: method <%s> is specified before: replace it", ent->name);
    return 0;
}

void freeXvetEnt(xvetEnt *ent) {
    if (ent == nullptr)
        return;
    std::free(ent->name);
    std::free(ent->args);
    std::free(ent->rawArgs);
    std::free(ent);
}

void freeXvetList(linkedList *list) {
    if (list == nullptr)
        return;
    listDestroy(list, xvetFreeListEntry);
}

int setSubExtBits(idValueList **ext, std::uint32_t bits, unsigned int id) {
    if (ext == nullptr)
        return -1;
    return storeSubExtWord(ext, id, subExtWordOf(*ext, id) | bits);
}

int clearSubExtBits(idValueList **ext, std::uint32_t bits, unsigned int id) {
    if (ext == nullptr)
        return -1;
    return storeSubExtWord(ext, id, subExtWordOf(*ext, id) & ~bits);
}

std::uint32_t getSubExtBits(const idValueList *ext, unsigned int id) {
    return subExtWordOf(ext, id);
}

int setSubExtOptions(idValueList **ext, std::uint32_t bits) {
    return setSubExtBits(ext, bits, SUB_EXT_OPTIONS_ID);
}

int clearSubExtOptions(idValueList **ext, std::uint32_t bits) {
    return clearSubExtBits(ext, bits, SUB_EXT_OPTIONS_ID);
}

std::uint32_t getSubExtOptions(const idValueList *ext) {
    return subExtWordOf(ext, SUB_EXT_OPTIONS_ID);
}

char *getLastEDataText() {
    eData *last = lastEData_();
    return last != nullptr ? last->text : nullptr;
}
