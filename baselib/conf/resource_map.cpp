// Resource maps of the cluster file: the ResourceMap section, the location
// parser and the all-except rewriting.
#include "baselib/conf/resource_map.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/resources.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/units.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int MAX_INSTANCE_VALUE = 255;

resourceEntry *resourceRow(int index) {
    return index >= 0 ? &qwzInfoRec.resTable[index] : nullptr;
}

void markShared(int index) {
    if (resourceEntry *row = resourceRow(index)) {
        row->flags &= ~RESF_GLOBAL;
        row->flags |= RESF_SHARED;
    }
}

char *copyText(const char *text) {
    return strdup(text ? text : "");
}

}  // namespace

void freeStringArray(char **array, int count) {
    if (!array || count < 1)
        return;
    for (int i = 0; i < count; ++i) std::free(array[i]);
    std::free(array);
}

int parseHostList(const char *text, const char *path, int lineNum, char ***out) {
    (void)path;
    (void)lineNum;
    if (!out)
        return -1;
    *out = nullptr;
    std::vector<std::string> words;
    const char *p = text ? text : "";
    while (*p) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        const char *start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (p > start)
            words.emplace_back(start, p);
    }
    if (words.empty())
        return -1;
    auto **list = static_cast<char **>(std::calloc(words.size(), sizeof(char *)));
    if (!list) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseHostList", "malloc");
        return -1;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        list[i] = strdup(words[i].c_str());
        if (!list[i]) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseHostList", "malloc");
            freeStringArray(list, static_cast<int>(words.size()));
            return -1;
        }
    }
    *out = list;
    return static_cast<int>(words.size());
}

int addHostInstance(sharedResource *entry, int nHosts, char **hosts, const char *value) {
    static const char fn[] = "addHostInstance";
    if (!entry || nHosts < 1 || !hosts)
        return -1;
    size_t bytes = sizeof(char *) * static_cast<size_t>(nHosts);
    auto **list = static_cast<char **>(std::calloc(static_cast<size_t>(nHosts), sizeof(char *)));
    if (!list) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc", static_cast<int>(bytes));
        return -1;
    }
    for (int i = 0; i < nHosts; ++i) {
        list[i] = copyText(hosts[i]);
        if (!list[i]) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "putstr_");
            freeStringArray(list, nHosts);
            return -1;
        }
    }
    char *val = copyText(value);
    if (!val) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "putstr_");
        freeStringArray(list, nHosts);
        return -1;
    }
    auto *grown = static_cast<resourceInstance *>(std::realloc(
        entry->instances, sizeof(resourceInstance) * static_cast<size_t>(entry->nInstances + 1)));
    if (!grown) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "myrealloc");
        std::free(val);
        freeStringArray(list, nHosts);
        return -1;
    }
    entry->instances = grown;
    resourceInstance *inst = &grown[entry->nInstances];
    inst->value = val;
    inst->nHosts = nHosts;
    inst->hostList = list;
    ++entry->nInstances;
    return 0;
}

sharedResource *addHostResource(const char *name, int nHosts, char **hosts, const char *value) {
    static const char fn[] = "addHostResource";
    if (!name || nHosts < 1 || !hosts || !clusterConfRec)
        return nullptr;
    clusterConf *conf = clusterConfRec;
    auto *grown = static_cast<sharedResource *>(std::realloc(
        conf->shareRes, sizeof(sharedResource) * static_cast<size_t>(conf->numShareRes + 1)));
    if (!grown) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "myrealloc");
        return nullptr;
    }
    conf->shareRes = grown;
    sharedResource *entry = &grown[conf->numShareRes];
    entry->resourceName = copyText(name);
    entry->nInstances = 0;
    entry->instances = nullptr;
    if (!entry->resourceName) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "putstr_");
        return nullptr;
    }
    if (addHostInstance(entry, nHosts, hosts, value) < 0) {
        std::free(entry->resourceName);
        entry->resourceName = nullptr;
        return nullptr;
    }
    ++conf->numShareRes;
    return entry;
}

int addResourceMap(const char *name, const char *location, const char *path, int lineNum) {
    static const char fn[] = "addResourceMap";
    const char *file = path ? path : "";
    if (!name || !location) {
        logMessage(LOG_ERR, "%s: %s(%d): Resource name <%s> location <%s>", fn, file, lineNum,
                   name ? name : "NULL", location ? location : "NULL");
        return -1;
    }
    if (std::strcmp(location, "!") == 0) {
        char bang[] = "!";
        char *hosts[] = {bang};
        if (!addHostResource(name, 1, hosts, "")) {
            logMessage(LOG_ERR, "%s: %s(%d): %s() failed; ignoring the instance <%s>", fn, file,
                       lineNum, "addResource", location);
            return -1;
        }
        return 0;
    }
    int row = findResource(name);
    if (row < 0) {
        logMessage(LOG_ERR, "%s: %s(%d): Resource name <%s> is  not defined; ignoring line", fn,
                   file, lineNum, name);
        return -1;
    }
    bool dynamic = (resourceRow(row)->flags & RESF_DYNAMIC) != 0;
    int opens = 0, closes = 0;
    for (const char *c = location; *c; ++c) {
        opens += *c == '[';
        closes += *c == ']';
    }
    if (opens != closes) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): number of '[' is not match that of ']' in <%s> for resource <%s>; "
                   "ignoring",
                   fn, file, lineNum, location, name);
        return -1;
    }
    bool procSetting = isProcSettingEnabled() &&
                       (std::strcmp(name, "setnprocs") == 0 || std::strcmp(name, "setncores") == 0);

    long entryIndex = -1;  // the entry this call made; its address moves as the array grows
    const char *p = location;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p)
            return -1;
        std::string value;
        bool hasValue = false, wellFormed = false;
        if (*p != '[') {
            const char *q = p;
            while (*q && *q != '@' && *q != ' ') ++q;
            if (q > p) {
                size_t len = static_cast<size_t>(q - p);
                value.assign(p, len > MAX_INSTANCE_VALUE ? MAX_INSTANCE_VALUE : len);
                hasValue = true;
                if (*q == ' ')
                    ++q;
                wellFormed = *q == '@';
                p = *q ? q + 1 : q;
            }
        }
        if (*p == ' ')
            ++p;
        if (*p && *p != '[') {
            logMessage(LOG_ERR, "%s: %s(%d): Bad character <%c> in instance; ignoring", fn, file,
                       lineNum, *p);
            ++p;
        }
        if (*p == ' ')
            ++p;
        if (*p != '[') {
            logMessage(LOG_ERR, "%s: %s(%d): No <[>  for instance in <%s>; ignoring", fn, file,
                       lineNum, location);
            const char *close = std::strchr(p, ']');
            if (!close)
                return -1;
            p = close + 1;
            continue;
        }
        const char *close = std::strchr(p, ']');
        if (!close) {
            logMessage(LOG_ERR, "%s: %s(%d): Bad format for instance <%s>; ignoring the instance",
                       fn, file, lineNum, p);
            return -1;
        }
        std::string instance(p, close);
        std::string hostText(p + 1, close);
        p = close + 1;
        if (hasValue && !wellFormed) {
            logMessage(LOG_ERR, "%s: %s(%d): Bad format for instance <%s>; ignoringthe instance",
                       fn, file, lineNum, instance.c_str());
            continue;
        }
        if (hasValue && dynamic) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): Value <%s> ignored for dynamic resource <%s>, instance <%s%s>",
                       fn, file, lineNum, value.c_str(), name, instance.c_str(), "]");
            hasValue = false;
            value.clear();
        } else if (!hasValue && !dynamic) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): Value must be defined for static resource; ignoring resource "
                       "<%s>, instance <%s%s>",
                       fn, file, lineNum, name, instance.c_str(), "]");
            continue;
        }
        // An out-of-range processor setting drops the instance.
        if (procSetting && hasValue && strToIntInRange(value.c_str(), 257, 0) == 2147483647) {
            logMessage(LOG_ERR,
                       "%s: %s(%d):The value of %s <%s> is outside the allowed range [1, 256], "
                       "ignoring.",
                       fn, file, lineNum, name, value.c_str());
            continue;
        }
        char **hosts = nullptr;
        int nHosts = parseHostList(hostText.c_str(), file, lineNum, &hosts);
        if (nHosts < 1) {
            logMessage(LOG_ERR, "%s: %s(%d): %s(%s) failed; ignoring the instance <%s%s>", fn, file,
                       lineNum, "parseHostList", hostText.c_str(), instance.c_str(), "]");
            continue;
        }
        if (entryIndex < 0) {
            if (addHostResource(name, nHosts, hosts, value.c_str()))
                entryIndex = clusterConfRec->numShareRes - 1;
            else
                logMessage(LOG_ERR, "%s: %s(%d): %s() failed; ignoring the instance <%s%s>", fn,
                           file, lineNum, "addResource", instance.c_str(), "]");
        } else if (addHostInstance(&clusterConfRec->shareRes[entryIndex], nHosts, hosts,
                                   value.c_str()) < 0) {
            logMessage(LOG_ERR, "%s: %s(%d): %s() failed; ignoring the instance <%s%s>", fn, file,
                       lineNum, "addHostInstance", instance.c_str(), "]");
        }
        freeStringArray(hosts, nHosts);
    }
    return 0;
}

int convertNegNotation_(char **location, char **hosts, int numHosts, char ***outNames,
                        int *outCount) {
    static const char fn[] = "convertNegNotation_";
    if (outNames)
        *outNames = nullptr;
    if (outCount)
        *outCount = 0;
    if (!location || !*location)
        return -1;
    std::string text(*location);
    std::string::size_type all = text.find("all ");
    if (all == std::string::npos)
        return -1;
    std::string::size_type open = text.rfind('[', all);
    if (open == std::string::npos)
        return -1;
    // Blanks between the bracket and "all" go.
    if (text.find_first_not_of(" \t", open + 1) == all)
        text.erase(open + 1, all - open - 1);
    if (logClassMask & LC_EXEC)
        logMessage(LOG_DEBUG, "%s: the original string is '%s'", fn, text.c_str());

    char *cursor = text.data() + open;
    char *group = getNextWordGroup(&cursor, '[', ']');
    if (!group)
        return -1;
    std::string content(group);
    std::string rest(cursor);  // from the closing bracket on
    // getNextWordGroup moved past the ']'; keep it in the rewritten text.
    rest.insert(0, "]");

    std::vector<std::string> excluded;
    char *wc = content.data();
    char *word = getNextWord(&wc);
    if (!word || std::strcmp(word, "all") != 0)
        return -1;
    while ((word = getNextWord(&wc)) != nullptr) {
        if (word[0] != '~')
            continue;
        if (!std::isalnum(static_cast<unsigned char>(word[1])))
            return -1;
        excluded.emplace_back(word + 1);
    }
    std::vector<const char *> kept;
    for (int i = 0; hosts && i < numHosts; ++i) {
        if (!hosts[i])
            continue;
        bool drop = false;
        for (const std::string &ex : excluded) {
            if (equalHostName_(hosts[i], ex.c_str())) {
                drop = true;
                break;
            }
        }
        if (!drop)
            kept.push_back(hosts[i]);
    }
    std::string rewritten = text.substr(0, open) + "[";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i)
            rewritten += ' ';
        rewritten += kept[i];
    }
    rewritten += rest;
    char *out = strdup(rewritten.c_str());
    if (!out) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if (outNames && !kept.empty()) {
        auto **names = static_cast<char **>(std::calloc(kept.size(), sizeof(char *)));
        bool ok = names != nullptr;
        for (size_t i = 0; ok && i < kept.size(); ++i) ok = (names[i] = strdup(kept[i])) != nullptr;
        if (!ok) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
            freeStringArray(names, static_cast<int>(kept.size()));
            std::free(out);
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        *outNames = names;
    }
    if (outCount)
        *outCount = static_cast<int>(kept.size());
    std::free(*location);
    *location = out;
    return static_cast<int>(kept.size());
}

int doresourcemap(sectKey *keys, const char *path, int *lineNum) {
    static const char fn[] = "checkAndAddResourceMap()";
    const char *file = path ? path : "";
    int line = lineNum ? *lineNum : 0;
    char *name = keys[0].value;
    char *location = keys[1].value;
    keys[0].value = keys[1].value = nullptr;
    struct Owned {
        char *&a, *&b;
        ~Owned() {
            std::free(a);
            std::free(b);
        }
    } owned{name, location};

    if (!name)
        return 1;
    if (isPredefinedExtRes(name)) {
        logMessage(LOG_WARNING,
                   "%s: %s(%d): Resource <%s> is already specified as a predefined external "
                   "resource in zqv.conf or zan.conf with the parameter ZAN_PREDEFINED_RESOURCES; "
                   "ignoring resource <%s> as a shared resource",
                   fn, file, line, name, name);
        return 1;
    }
    int row = findResource(name);
    if (row < 0) {
        logMessage(LOG_ERR, "%s: %s(%d): Resource name <%s> is not defined; ignoring line", fn,
                   file, line, name);
        return 1;
    }
    int flags = resourceRow(row)->flags;
    if ((flags & RESF_BUILTIN) && !(flags & RESF_MAP_ALLOWED)) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): Built-in resource %s can't be redefined as shared resource here. "
                   "Ignoring line",
                   fn, file, line, name);
        return 1;
    }
    if (!location || !*location) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): No LOCATION specified for resource <%s>; ignoring the line", fn,
                   file, line, name);
        return 1;
    }
    if (std::strstr(location, "all ") && std::strchr(location, '~')) {
        std::vector<char *> names;
        int n = clusterConfRec && clusterConfRec->hosts ? clusterConfRec->numHosts : 0;
        for (int i = 0; i < n; ++i) names.push_back(clusterConfRec->hosts[i].hostName);
        std::string original(location);
        int kept = convertNegNotation_(&location, names.data(), n, nullptr, nullptr);
        if (kept == 0)
            logMessage(LOG_WARNING,
                       "%s: %s(%d): convertNegNotation_: all the hosts are to be excluded %s !", fn,
                       file, line, original.c_str());
        else if (kept < 0 && qwzerrno == QWZE_MALLOC)
            return -1;
        else if (kept < 0)
            logMessage(LOG_WARNING, "%s: %s(%d): convertNegNotation_: Wrong syntax '%s'", fn, file,
                       line, original.c_str());
    }
    if (addResourceMap(name, location, file, line) < 0) {
        logMessage(LOG_ERR, "%s: %s(%d): addResourceMap() failed for resource <%s>; ignoring line",
                   fn, file, line, name);
        return 1;
    }
    markShared(row);
    return 0;
}

int doResourceMap(FILE *fp, const char *path, int *lineNum) {
    static const char fn[] = "doResourceMap";
    static const char section[] = "resourceMap";
    const char *file = path ? path : "";
    char *line = getNextNonBlankLine(fp, lineNum, 1);
    if (!line) {
        logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, file, *lineNum, section);
        return -1;
    }
    if (isSectionEnd(line, file, lineNum, section)) {
        logMessage(LOG_WARNING, "%s: %s(%d): Empty resourceMap, no keywords or resources defined.",
                   fn, file, *lineNum);
        return -1;
    }
    if (std::strchr(line, '=')) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Horizontal %s section not implemented yet; use "
                   "vertical format; section ignored",
                   fn, file, *lineNum, "resource");
        return -1;
    }
    sectKey keys[] = {
        {"RESOURCENAME", nullptr, -1}, {"LOCATION", nullptr, -1}, {nullptr, nullptr, -1}};
    if (!mapSectionKeys(keys, line, 1)) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): keyword line format error for section resource, ignoring section",
                   fn, file, *lineNum);
        doSkipSection(fp, lineNum, file, section);
        return -1;
    }
    while ((line = getNextNonBlankLine(fp, lineNum, 1)) != nullptr) {
        if (isSectionEnd(line, file, lineNum, section))
            return 0;
        if (readSectionValues(keys, line) < 0) {
            logMessage(
                LOG_ERR,
                "%s: %s(%d): values do not match keys for resourceMap section, ignoring line", fn,
                file, *lineNum);
            continue;
        }
        if (doresourcemap(keys, file, lineNum) < 0)
            return -1;
    }
    logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, file, *lineNum, section);
    return 0;
}

void qwz_addBuiltInExtResourceMap() {
    static const char fn[] = "qwz_addBuiltInExtResourceMap";
    static std::uint32_t site = 0;
    for (int i = 0; i < NUM_PREDEFINED_EXT_RESOURCES; ++i) {
        const predefinedExtResMapEnt &ent = predefinedExtResMap[i];
        if (!ent.enabled || !ent.location || !ent.name)
            continue;
        int row = findResource(ent.name);
        if (row < 0) {
            logMessage(LOG_WARNING, "%s: no built-in resource <%s> defined in resource list", fn,
                       ent.name);
            continue;
        }
        int rc = timedCall(0, &site, "addResourceMap",
                           [&] { return addResourceMap(ent.name, ent.location, "built-in", 0); });
        if (rc < 0) {
            logMessage(LOG_WARNING, "%s: addResourceMap() failed for built-in resource <%s>", fn,
                       ent.name);
            return;
        }
        markShared(row);
    }
}
