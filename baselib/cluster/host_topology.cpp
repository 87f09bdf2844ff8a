// Host topology trees: copies, comparison, searches, walks, names, dump,
// printer and the fetch of the local host's tree.
#include "baselib/cluster/host_topology.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "winlib/qwz_errno.h"

namespace {

struct nameRow {
    int value;
    const char *name;
};

const nameRow levelNames[] = {
    {XTREE_LEVEL_CLUSTER, "Cluster"}, {XTREE_LEVEL_HOST, "Host"},
    {XTREE_LEVEL_NUMA, "NUMA"},       {XTREE_LEVEL_SOCKET, "Socket"},
    {XTREE_LEVEL_CACHE, "Cache"},     {XTREE_LEVEL_CORE, "core"},
    {XTREE_LEVEL_PU, "PU"},           {XTREE_LEVEL_GROUP, "Group"},
    {XTREE_LEVEL_BRIDGE, "Bridge"},   {XTREE_LEVEL_PCI_DEVICE, "PCI Device"},
};

const nameRow attrNames[] = {
    {XTREE_ATTR_NAME, "Name"},
    {XTREE_ATTR_FLAGS, "Flags"},
    {XTREE_ATTR_CACHE_SIZE, "Cache Size"},
    {XTREE_ATTR_NODE_MEMORY, "Node Memory"},
    {XTREE_ATTR_NODE_USED_MEMORY, "Node Used Memory"},
    {XTREE_ATTR_L, "L"},
    {XTREE_ATTR_BIND_ENABLE, "Bind Enable"},
    {XTREE_ATTR_NODE_IN_USE, "Node in-use"},
};

template <size_t N>
const char *lookupName(const nameRow (&table)[N], int value) {
    for (const nameRow &row : table)
        if (row.value == value)
            return row.name;
    return "UNKNOWN";
}

// Copies level, identifier and every attribute; false when memory ran out.
bool copyNodeOnly(xtree_t *dst, const xtree_t *src) {
    dst->levelType = src->levelType;
    dst->logicalId = src->logicalId;
    for (int i = 0; i < src->attrs.count; i++)
        if (xtreeAppendAttrCopy_(dst, xtreeGetAttr_(src, i)) < 0)
            return false;
    return true;
}

bool copyDeep(xtree_t *dst, const xtree_t *src) {
    if (!copyNodeOnly(dst, src))
        return false;
    for (int i = 0; i < src->children.count; i++) {
        xtree_t *child = nullptr;
        if (xtreeAddChild_(dst, &child) < 0 || !copyDeep(child, xtreeGetChild_(src, i)))
            return false;
    }
    return true;
}

xtree_t *newNode() {
    auto *node = static_cast<xtree_t *>(malloc(sizeof(xtree_t)));
    if (node != nullptr)
        xtreeInit_(node);
    return node;
}

bool isCpuLevel(int level) {
    return level == XTREE_LEVEL_NUMA || level == XTREE_LEVEL_SOCKET || level == XTREE_LEVEL_CORE ||
           level == XTREE_LEVEL_PU;
}

bool copyCpuWalk(xtree_t *dst, const xtree_t *src) {
    for (int i = 0; i < src->children.count; i++) {
        const xtree_t *c = xtreeGetChild_(src, i);
        xtree_t *into = dst;
        if (isCpuLevel(c->levelType)) {
            if (xtreeAddChild_(dst, &into) < 0 || !copyNodeOnly(into, c))
                return false;
        }
        if (!copyCpuWalk(into, c))
            return false;
    }
    return true;
}

// Fills dst with the kept subtrees of src; the number of kept subtrees.
int copyPusWalk(xtree_t *dst, const xtree_t *src, const std::uint16_t *ids, int count) {
    int n = 0;
    for (int i = 0; i < src->children.count; i++) {
        const xtree_t *c = xtreeGetChild_(src, i);
        if (c->levelType == XTREE_LEVEL_PU && !xtreeIdInList_(c->logicalId, ids, count))
            continue;
        xtree_t *child = nullptr;
        if (xtreeAddChild_(dst, &child) < 0)
            break;
        if (copyPusWalk(child, c, ids, count) > 0)
            n++;
        else
            xtreeDropLastChild_(dst);
    }
    if (src->levelType == XTREE_LEVEL_PU)
        n++;
    if (n > 0)
        copyNodeOnly(dst, src);
    return n;
}

// The float of a memory attribute; 0 when missing or of another type.
float memoryOf(const xtree_t *node, int attrId) {
    const xtreeAttr *a = xtreeFindAttr_(node, attrId);
    return a != nullptr && a->valueType == XTREE_TYPE_FLOAT ? a->value.f : 0.0f;
}

int compareNodes(const xtree_t *a, const xtree_t *b) {
    if (a == nullptr && b == nullptr)
        return 0;
    if (a == nullptr || b == nullptr)
        return 1;
    if (a->levelType != b->levelType || a->logicalId != b->logicalId ||
        a->children.count != b->children.count)
        return 1;
    if (a->levelType == XTREE_LEVEL_HOST || a->levelType == XTREE_LEVEL_NUMA) {
        double ma = memoryOf(a, XTREE_ATTR_NODE_MEMORY);
        double mb = memoryOf(b, XTREE_ATTR_NODE_MEMORY);
        if (std::fabs(ma - mb) > std::fabs(mb * 1e-5))
            return 1;
    }
    for (int i = 0; i < a->children.count; i++) {
        const xtree_t *ca = xtreeGetChild_(a, i);
        const xtree_t *cb = xtreeGetChild_(b, i);
        if (ca->levelType != cb->levelType || ca->logicalId != cb->logicalId ||
            compareNodes(ca, cb) != 0)
            return 1;
    }
    return 0;
}

xtree_t *findNode(const xtree_t *node, int position, int level) {
    for (int i = 0; i < node->children.count; i++) {
        xtree_t *c = xtreeGetChild_(node, i);
        if (c->levelType == level) {
            if (i == position)
                return c;
        } else if (c->levelType > level) {
            break;
        } else if (xtree_t *found = findNode(c, position, level)) {
            return found;
        }
    }
    return nullptr;
}

void dumpNode(const xtree_t *node, int depth) {
    static const char fname[] = "dumpHostTopology";
    const char *level = xtreeLevelName_(node->levelType);
    const xtreeAttr *gpus = xtreeFindAttr_(node, XTREE_ATTR_AVAIL_GPUS);
    if (node->levelType == XTREE_LEVEL_PCI_DEVICE) {
        const xtreeAttr *bus = xtreeFindAttr_(node, XTREE_ATTR_GPU_BUSID);
        const char *busId =
            bus != nullptr && bus->valueType == XTREE_TYPE_STRING && bus->value.s != nullptr
                ? bus->value.s
                : "UNKOWN";
        logMessage(LOG_DEBUG2, "%s: level-%d %s, GPU busid = %s", fname, depth, level, busId);
    } else if (gpus != nullptr) {
        int n =
            gpus->valueType == XTREE_TYPE_LONG64 ? static_cast<int>(gpus->value.l) : gpus->value.i;
        logMessage(LOG_DEBUG2, "%s: level-%d %s, avail gpus = %d", fname, depth, level, n);
    } else {
        logMessage(LOG_DEBUG2, "%s: level-%d %s", fname, depth, level);
    }
    for (int i = 0; i < node->children.count; i++) dumpNode(xtreeGetChild_(node, i), depth + 1);
}

const char unitLetters[] = " KMGTPEZ";

// The memory text of an attribute in the printer's unit.
std::string memoryText(const xtree_t *node, int attrId, int unit) {
    if (unit < -1 || unit > 7)
        unit = -1;
    const xtreeAttr *a = xtreeFindAttr_(node, attrId);
    char buf[64];
    if (a != nullptr && a->valueType == XTREE_TYPE_FLOAT && a->value.f > 0 &&
        a->value.f < 9.223372e18f) {
        if (unit != -1 && unit != 0) {
            float v = 0;
            int u = unit;
            normUnitFloat(a->value.f, unit, &v, &u);
            if (u < 0 || u > 7)
                u = unit;
            snprintf(buf, sizeof buf, "%g%c", static_cast<double>(v), unitLetters[u]);
        } else {
            snprintf(buf, sizeof buf, "%ldM", static_cast<long>(a->value.f));
        }
    } else if (unit == -1) {
        snprintf(buf, sizeof buf, "0");
    } else {
        snprintf(buf, sizeof buf, "0%c", unitLetters[unit]);
    }
    return buf[0] != '\0' ? buf : "-";
}

// "0 1 2" or, with in-use marks, "*0 1 *2": the PU children of a node whose
// first child is a PU; empty otherwise.
std::string puList(const xtree_t *node, bool detail, bool *has) {
    std::string list;
    const xtree_t *first = xtreeGetChild_(node, 0);
    *has = first != nullptr && first->levelType == XTREE_LEVEL_PU;
    if (!*has)
        return list;
    for (int i = 0; i < node->children.count; i++) {
        const xtree_t *c = xtreeGetChild_(node, i);
        if (c->levelType != XTREE_LEVEL_PU)
            continue;
        const xtreeAttr *use = xtreeFindAttr_(c, XTREE_ATTR_NODE_IN_USE);
        char buf[48];
        if (detail && use != nullptr)
            snprintf(buf, sizeof buf, "%s%d ", use->value.i == 1 ? "*" : "", c->logicalId);
        else
            snprintf(buf, sizeof buf, "%d ", c->logicalId);
        list += buf;
    }
    if (!list.empty())
        list.pop_back();
    return list;
}

void printNode(const xtree_t *node, int depth, const xtreePrintOpts *opts) {
    int level = node->levelType;
    if (opts == nullptr || (level != XTREE_LEVEL_HOST && level != XTREE_LEVEL_NUMA &&
                            level != XTREE_LEVEL_SOCKET && level != XTREE_LEVEL_CORE))
        return;
    int indent = opts->indent + 4 * depth;
    if (indent < 0)
        indent = 0;
    bool detail = (opts->flags & XTREE_PRINT_DETAIL) != 0;
    bool hasPus = false;
    std::string pus = puList(node, detail, &hasPus);
    const char *name = xtreeLevelName_(level);
    char id[16] = "";
    if (detail)
        snprintf(id, sizeof id, "%d", node->logicalId);
    switch (level) {
        case XTREE_LEVEL_HOST: {
            std::string mem = memoryText(node, XTREE_ATTR_NODE_MEMORY, opts->unit);
            const char *text =
                (opts->flags & XTREE_PRINT_TEXT) && opts->text != nullptr ? opts->text : "";
            if (hasPus)
                printf("%*s%s[%s](%s) %s\n", indent, "", name, mem.c_str(), pus.c_str(), text);
            else
                printf("%*s%s[%s] %s\n", indent, "", name, mem.c_str(), text);
            break;
        }
        case XTREE_LEVEL_NUMA: {
            std::string mem = memoryText(node, XTREE_ATTR_NODE_MEMORY, opts->unit);
            std::string used = memoryText(node, XTREE_ATTR_NODE_USED_MEMORY, opts->unit);
            if (detail && hasPus)
                printf("%*s%s[%d: %s / %s] (%s)\n", indent, "", name, node->logicalId, used.c_str(),
                       mem.c_str(), pus.c_str());
            else if (detail)
                printf("%*s%s[%d: %s / %s]\n", indent, "", name, node->logicalId, used.c_str(),
                       mem.c_str());
            else if (hasPus)
                printf("%*s%s[%d: %s] (%s)\n", indent, "", name, node->logicalId, mem.c_str(),
                       pus.c_str());
            else
                printf("%*s%s[%d: %s]\n", indent, "", name, node->logicalId, mem.c_str());
            break;
        }
        case XTREE_LEVEL_SOCKET:
            if (hasPus)
                printf("%*s%s%s (%s)\n", indent, "", name, id, pus.c_str());
            else
                printf("%*s%s%s\n", indent, "", name, id);
            break;
        default:  // core
            if (hasPus)
                printf("%*s%s%s(%s)\n", indent, "", name, id, pus.c_str());
            else
                printf("%*s%s%s\n", indent, "", name, id);
            break;
    }
}

// The reply body of request 41 is one tree.
bool_t decodeTopologyReply(XDR *xdrs, void *body, ZQVHeader *) {
    return xdr_xtree_t(xdrs, static_cast<xtree_t *>(body));
}

}  // namespace

xtree_t *xtreeCopy_(const xtree_t *tree) {
    if (tree == nullptr)
        return nullptr;
    xtree_t *root = newNode();
    if (root != nullptr)
        copyDeep(root, tree);
    return root;
}

xtree_t *xtreeCopyCpu_(const xtree_t *tree) {
    if (tree == nullptr)
        return nullptr;
    xtree_t *root = newNode();
    if (root != nullptr && copyNodeOnly(root, tree))
        copyCpuWalk(root, tree);
    return root;
}

xtree_t *xtreeCopyPus_(const xtree_t *tree, const std::uint16_t *ids, int count) {
    if (tree == nullptr)
        return nullptr;
    xtree_t *root = newNode();
    if (root == nullptr)
        return nullptr;
    // The walk gives the root its attributes when something was kept; the
    // root takes them once either way.
    if (copyPusWalk(root, tree, ids, count) <= 0)
        copyNodeOnly(root, tree);
    return root;
}

int xtreeCompare_(const xtree_t *a, const xtree_t *b) {
    return compareNodes(a, b);
}

int xtreeCountLevel_(const xtree_t *tree, int level) {
    if (tree == nullptr)
        return 0;
    int n = 0;
    for (int i = 0; i < tree->children.count; i++) {
        const xtree_t *c = xtreeGetChild_(tree, i);
        n += c->levelType == level ? 1 : xtreeCountLevel_(c, level);
    }
    return n;
}

xtree_t *xtreeFindNode_(const xtree_t *tree, int position, int level) {
    return tree != nullptr ? findNode(tree, position, level) : nullptr;
}

int xtreeWalkPre_(xtree_t *tree, void (*fn)(xtree_t *node)) {
    if (tree == nullptr)
        return -1;
    if (fn != nullptr)
        fn(tree);
    for (int i = 0; i < tree->children.count; i++) xtreeWalkPre_(xtreeGetChild_(tree, i), fn);
    return 0;
}

int xtreeWalkPost_(xtree_t *tree, void *arg, void (*fn)(xtree_t *node, void *arg)) {
    if (tree == nullptr)
        return -1;
    for (int i = 0; i < tree->children.count; i++) xtreeWalkPost_(xtreeGetChild_(tree, i), arg, fn);
    if (fn != nullptr)
        fn(tree, arg);
    return 0;
}

const char *xtreeLevelName_(int level) {
    return lookupName(levelNames, level);
}

const char *xtreeAttrName_(int attrId) {
    return lookupName(attrNames, attrId);
}

int xtreeIdInList_(int id, const std::uint16_t *ids, int count) {
    if (count == XTREE_ALL_PUS)
        return 1;
    if (ids == nullptr)
        return 0;
    for (int i = 0; i < count; i++)
        if (ids[i] == id)
            return 1;
    return 0;
}

int xtreeIsOtherLevel_(int level) {
    switch (level) {
        case XTREE_LEVEL_HOST:
        case XTREE_LEVEL_NUMA:
        case XTREE_LEVEL_SOCKET:
        case XTREE_LEVEL_CORE:
        case XTREE_LEVEL_PU:
            return 0;
        default:
            return 1;
    }
}

void dumpHostTopology(const xtree_t *tree, int depth) {
    if (tree != nullptr)
        dumpNode(tree, depth);
}

void xtreePrint_(const xtree_t *tree, int depth, const xtreePrintOpts *opts) {
    if (tree == nullptr)
        return;
    printNode(tree, depth, opts);
    for (int i = 0; i < tree->children.count; i++) {
        const xtree_t *c = xtreeGetChild_(tree, i);
        if (c->levelType == XTREE_LEVEL_PU)
            break;  // a node's PUs are listed in its own line
        if (c->levelType == XTREE_LEVEL_CORE)
            printNode(c, depth + 1, opts);
        else if (c->levelType == XTREE_LEVEL_CACHE)
            xtreePrint_(c, depth, opts);
        else
            xtreePrint_(c, depth + 1, opts);
    }
}

int qwz_gethosttopology(xtree_t **tree) {
    if (initenv_(nullptr, nullptr) < 0 || tree == nullptr)
        return -1;
    xtree_t *node = newNode();
    if (node == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if (callHxd_(HXD_HOST_TOPOLOGY, nullptr, nullptr, node, decodeTopologyReply,
                 qwz_getmyhostname2(), HXD_OPT_PRIMARY, nullptr) == 0) {
        *tree = node;
        return 0;
    }
    xtreeFree_(node);
    // A host without GPU topology answers with one of these two.
    if (qwzerrno == QWZE_NO_GPU_TOPOLOGY || qwzerrno == QWZE_PROTOC_HXD) {
        *tree = nullptr;
        return 0;
    }
    return -1;
}
