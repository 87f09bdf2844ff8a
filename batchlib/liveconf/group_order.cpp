// Ordering of group sections, the search for references to a group, and
// the object names of a section.
#include "batchlib/liveconf/group_order.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/model_log.h"
#include "batchlib/liveconf/persist_state.h"
#include "batchlib/liveconf/value_layout.h"

void LiC_freeStringArray(char **array, int count) {
    if (array == nullptr)
        return;
    for (int i = 0; i < count; ++i) std::free(array[i]);
    std::free(array);
}

void LiC_dropGroupArray(LiC_groupInfo *groups, int count) {
    if (groups == nullptr)
        return;
    for (int i = 0; i < count; ++i) std::free(groups[i].itemKey);
    std::free(groups);
}

int LiC_moveArrayEntry(LiC_groupInfo *groups, int length, int start, int end) {
    if (groups == nullptr || !(start < end && end < length) || start < 0)
        return -1;
    const LiC_groupInfo moved = groups[end];
    std::memmove(groups + start + 1, groups + start,
                 static_cast<std::size_t>(end - start) * sizeof(LiC_groupInfo));
    groups[start] = moved;
    return 0;
}

int LiC_findGroupIndex(LiC_groupInfo *groups, int count, const char *itemKey) {
    for (int i = 0; groups != nullptr && itemKey != nullptr && i < count; ++i)
        if (groups[i].itemKey != nullptr && std::strcmp(groups[i].itemKey, itemKey) == 0)
            return i;
    return -1;
}

int LiC_initGroupInfo(LiC_groupInfo **groups, int *count, LiC_sectionEntry *section) {
    if (groups == nullptr || count == nullptr || section == nullptr)
        return -1;
    const int expected = static_cast<int>(section->itemCount);
    *groups = static_cast<LiC_groupInfo *>(
        std::calloc(static_cast<std::size_t>(expected > 0 ? expected : 1), sizeof(LiC_groupInfo)));
    if (*groups == nullptr) {
        *count = 0;
        return -1;
    }
    int n = 0;
    bool bad = false;
    for (auto *l = LiC_first<LiC_lineEntry>(section->lineList); l != nullptr;
         l = LiC_next(section->lineList, l)) {
        if (l->kind != LIC_LINE_ITEM)
            continue;
        if (n >= expected) {
            logMessage(LOG_ERR, "actual item num more than item num<%d> saved in section",
                       expected);
            bad = true;
            break;
        }
        (*groups)[n].itemKey = putstr_(static_cast<char *>(l->data));
        if ((*groups)[n].itemKey == nullptr)
            logMessage(LOG_ERR, "%s: %s() failed.", "LiC_initGroupInfo", "putstr_");
        ++n;
    }
    if (!bad && n < expected) {
        logMessage(LOG_ERR, "actual item num less than item num<%d> saved in section", expected);
        bad = true;
    }
    if (bad) {
        LiC_dropGroupArray(*groups, n);
        *groups = nullptr;
        *count = 0;
        return -1;
    }
    *count = n;
    return 0;
}

int LiC_orderMember(linkedList *list, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                    LiC_groupInfo *groups, int count, int index, const char *sectionName,
                    int checkOnly) {
    static const char fn[] = "LiC_orderMember";
    LiC_confMapping *root = LiC_getConfMapping();
    for (auto *e = first; e != nullptr && e != stop; e = LiC_next(list, e)) {
        if (!LiC_isValueEntry(e))
            continue;
        if (e->isList) {
            auto *sub = static_cast<linkedList *>(e->data);
            if (LiC_orderMember(sub, LiC_first<LiC_itemInfoEntry>(sub), nullptr, groups, count,
                                index, sectionName, checkOnly) != 0)
                return -1;
            continue;
        }
        const char *member = static_cast<char *>(e->data);
        if (std::strlen(member) + std::strlen(sectionName) + 1 > LIC_NAME_SIZE) {
            if (!checkOnly)
                logMessage(LOG_ERR, "%s: name<%s@%s> too long", fn, member, sectionName);
            return -1;
        }
        if (strcasecmp(sectionName, "HostGroup") == 0 && member[0] == '~')
            ++member;
        const std::string key = std::string(member) + "@" + sectionName;
        if (root == nullptr || h_getEnt_(root->itemTable, key.c_str()) == nullptr)
            continue;
        const int d = index;
        const int m = LiC_findGroupIndex(groups, count, key.c_str());
        if (m < 0) {
            if (!checkOnly)
                logMessage(LOG_WARNING, "%s: group<%s> not in the same section", fn, member);
            continue;
        }
        if (d < m) {
            LiC_moveArrayEntry(groups, count, d, m);
            if (LiC_reOrderGroup(groups, count, d, sectionName, nullptr, checkOnly) != 0) {
                if (!checkOnly)
                    logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_reOrderGroup");
                return -1;
            }
            // The group moved one place later.
            ++index;
        }
    }
    return 0;
}

int LiC_reOrderGroup(LiC_groupInfo *groups, int count, int index, const char *sectionName,
                     const char *members, int checkOnly) {
    static const char fn[] = "LiC_reOrderGroup";
    LiC_confMapping *root = LiC_getConfMapping();
    if (groups == nullptr || index < 0 || index >= count || root == nullptr)
        return -1;
    hEnt *ent = h_getEnt_(root->itemTable, groups[index].itemKey);
    if (ent == nullptr) {
        if (!checkOnly)
            logMessage(LOG_ERR, "%s: group named <%s> not found", fn, groups[index].itemKey);
        return -1;
    }
    auto *item = static_cast<LiC_itemEntry *>(ent->data);
    if (item == nullptr) {
        if (!checkOnly)
            logMessage(LOG_ERR, "%s: invalid hEntPtr", fn);
        return -1;
    }
    if (groups[index].visited) {
        if (!checkOnly)
            logMessage(LOG_ERR, "%s: group<%s> is in a ring", fn, groups[index].itemKey);
        return -1;
    }
    groups[index].visited = 1;
    int rc = 0;
    if (members != nullptr) {
        linkedList *cut = LiC_createBracketValue(item->section, members);
        if (cut == nullptr)
            return -1;
        rc = LiC_orderMember(cut, LiC_first<LiC_itemInfoEntry>(cut), nullptr, groups, count, index,
                             sectionName, checkOnly);
        LiC_destroyValueList(cut);
    } else {
        for (auto *e = LiC_first<LiC_itemInfoEntry>(item->valueList); rc == 0 && e != nullptr;
             e = LiC_next(item->valueList, e)) {
            if (e->type != LIC_TOK_VALUE || e->title == nullptr)
                continue;
            if (std::strcmp(e->title, "GROUP_MEMBER") != 0 &&
                std::strcmp(e->title, "GROUP_ADMIN") != 0 && std::strcmp(e->title, "ADMIN") != 0)
                continue;
            const int current = LiC_findGroupIndex(groups, count, ent->key);
            rc = LiC_orderMember(item->valueList, e, LiC_next(item->valueList, e), groups, count,
                                 current >= 0 ? current : index, sectionName, checkOnly);
        }
    }
    if (rc != 0) {
        if (!checkOnly)
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_orderMember");
        return -1;
    }
    return 0;
}

int LiC_orderGroup(const char *groupName, const char *members, int objectType, int checkOnly) {
    static const char fn[] = "LiC_orderGroup";
    const LiC_objectConf *conf = LiC_getObjectConf(objectType);
    if (conf == nullptr || conf->sectionName == nullptr || groupName == nullptr) {
        if (!checkOnly)
            logMessage(LOG_ERR, "%s: object type <%d> of liveReq is wrong", fn, objectType);
        return -1;
    }
    LiC_itemEntry *item = LiC_findItemByName(objectType, groupName);
    if (item == nullptr) {
        if (!checkOnly)
            logMessage(LOG_ERR, "%s: invalid hEntPtr", fn);
        return -1;
    }
    const std::string key = std::string(groupName) + "@" + conf->sectionName;
    LiC_groupInfo *groups = nullptr;
    int count = 0;
    if (LiC_initGroupInfo(&groups, &count, item->section) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_initGroupInfo");
        return -1;
    }
    const int index = LiC_findGroupIndex(
        groups, count, item->line != nullptr ? static_cast<char *>(item->line->data) : key.c_str());
    std::string text = members != nullptr ? members : "";
    for (char &c : text)
        if (c == '~')
            c = ' ';
    if (LiC_reOrderGroup(groups, count, index, conf->sectionName,
                         members != nullptr ? text.c_str() : nullptr, checkOnly) != 0) {
        if (!checkOnly)
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_reOrderGroup");
        LiC_dropGroupArray(groups, count);
        return -1;
    }
    const int after = LiC_findGroupIndex(
        groups, count, item->line != nullptr ? static_cast<char *>(item->line->data) : key.c_str());
    if (after != index && LiC_hasOutOfTimeLines(conf->fileIdentity)) {
        if (objectType == 3) {
            LiC_setDisableCode(LIC_DIS_HG_TIMECONF, nullptr);
            logMessage(LOG_ERR,
                       "%s: hostgroup need to be reordered to handle the request but zjq.hosts "
                       "file with time-based configuration does not support reorder.",
                       fn);
        } else {
            LiC_setDisableCode(LIC_DIS_UG_TIMECONF, nullptr);
            logMessage(LOG_ERR,
                       "%s: usergroup need to be reordered to handle the request but zjq.users "
                       "file with time-based configuration does not support reorder.",
                       fn);
        }
        LiC_dropGroupArray(groups, count);
        return -1;
    }
    if (!checkOnly) {
        LiC_confMapping *root = LiC_getConfMapping();
        int k = 0;
        for (auto *l = LiC_first<LiC_lineEntry>(item->section->lineList); l != nullptr && k < count;
             l = LiC_next(item->section->lineList, l)) {
            if (l->kind != LIC_LINE_ITEM)
                continue;
            char *newKey = putstr_(groups[k].itemKey);
            if (newKey == nullptr)
                break;
            std::free(l->data);
            l->data = newKey;
            if (hEnt *ent = h_getEnt_(root->itemTable, newKey);
                ent != nullptr && ent->data != nullptr)
                static_cast<LiC_itemEntry *>(ent->data)->line = l;
            ++k;
        }
    }
    LiC_dropGroupArray(groups, count);
    return 0;
}

int LiC_getRefNameForms(const char *name, char ***forms, int *count) {
    if (name == nullptr || forms == nullptr || count == nullptr)
        return -1;
    std::string copy = name;
    std::string n = LiC_trimBlank(copy.data());
    if (!n.empty() && n[0] == '~')
        n.erase(0, 1);
    if (!n.empty() && n.back() == '@')
        n.pop_back();
    if (n.empty())
        return -1;
    const std::string made[] = {n, n + "@", n + "!", "~" + n};
    *forms = static_cast<char **>(std::calloc(4, sizeof(char *)));
    if (*forms == nullptr)
        return -1;
    for (int i = 0; i < 4; ++i) {
        (*forms)[i] = putstr_(made[i].c_str());
        if ((*forms)[i] == nullptr) {
            LiC_freeStringArray(*forms, 4);
            *forms = nullptr;
            return -1;
        }
    }
    *count = 4;
    return 0;
}

int LiC_refInfoEqual(const LiC_refInfoEntry *a, const LiC_refInfoEntry *b) {
    auto same = [](const char *x, const char *y) {
        return (x == nullptr && y == nullptr) ||
               (x != nullptr && y != nullptr && std::strcmp(x, y) == 0);
    };
    return a != nullptr && b != nullptr && a->objectType == b->objectType &&
                   same(a->name, b->name) && same(a->key, b->key) &&
                   same(a->reference, b->reference) && same(a->shareText, b->shareText)
               ? 1
               : 0;
}

int LiC_reGetRefInfo(linkedList *refs, LiC_itemInfoEntry *first, LiC_itemInfoEntry *stop,
                     LiC_refInfoEntry *templ, char **forms, int formCount) {
    static const char fn[] = "LiC_reGetRefInfo";
    if (refs == nullptr || first == nullptr || templ == nullptr)
        return -1;
    for (listEntry *p = LiC_link(first); p != nullptr && p != LiC_link(stop);) {
        auto *e = reinterpret_cast<LiC_itemInfoEntry *>(p);
        if (!LiC_isValueEntry(e)) {
            p = p->forw;
            continue;
        }
        if (e->isList) {
            auto *sub = static_cast<linkedList *>(e->data);
            if (auto *f = LiC_first<LiC_itemInfoEntry>(sub);
                f != nullptr &&
                LiC_reGetRefInfo(refs, f, reinterpret_cast<LiC_itemInfoEntry *>(sub), templ, forms,
                                 formCount) != 0)
                return -1;
            p = p->forw;
            continue;
        }
        const std::string text = static_cast<char *>(e->data);
        const std::string word = text.substr(0, text.find(','));
        const std::string bare = word.substr(0, word.find('+'));
        for (int i = 0; i < formCount; ++i) {
            if (bare != forms[i])
                continue;
            LiC_refInfoEntry *ref = LiC_createTempRefInfoEntry(
                templ->objectType, templ->name, templ->key, word.c_str(), templ->keyValue);
            if (ref == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_createTempRefInfoEntry");
                return -1;
            }
            if (templ->key != nullptr && (strcasecmp(templ->key, "FAIRSHARE") == 0 ||
                                          strcasecmp(templ->key, "USER_SHARES") == 0))
                ref->shareText = LiC_getStringFromItemInfoEntry(first, stop);
            bool dup = false;
            for (auto *r = LiC_first<LiC_refInfoEntry>(refs); r != nullptr; r = LiC_next(refs, r))
                if (LiC_refInfoEqual(r, ref)) {
                    dup = true;
                    break;
                }
            if (dup)
                LiC_freeRefInfoEntry(LiC_link(ref));
            else
                listInsertEntryAtBack(refs, LiC_link(ref));
            break;
        }
        p = p->forw;
    }
    return 0;
}

int LiC_getKeys4LineOfSection(LiC_sectionEntry *section, char ***names, int *count, int withEnd) {
    static const char fn[] = "LiC_getKeys4LineOfSection";
    if (section == nullptr || names == nullptr || count == nullptr)
        return -1;
    // The capacity grows by doubling from 32 slots.
    int capacity = *names == nullptr ? 0 : 32;
    while (capacity != 0 && capacity < *count) capacity *= 2;
    const int before = *count;
    auto grow = [&]() -> bool {
        if (*count < capacity)
            return true;
        const int wanted = capacity == 0 ? 32 : capacity * 2;
        auto *bigger = static_cast<char **>(
            std::realloc(*names, static_cast<std::size_t>(wanted) * sizeof(char *)));
        if (bigger == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            return false;
        }
        *names = bigger;
        capacity = wanted;
        return true;
    };
    for (auto *l = LiC_first<LiC_lineEntry>(section->lineList); l != nullptr;
         l = LiC_next(section->lineList, l)) {
        if (l->kind != LIC_LINE_ITEM || l->data == nullptr)
            continue;
        std::string key = static_cast<char *>(l->data);
        if (const auto at = key.rfind('@'); at != std::string::npos)
            key.resize(at);
        if (!grow())
            return -1;
        (*names)[*count] = putstr_(key.c_str());
        if ((*names)[*count] == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            return -1;
        }
        ++*count;
    }
    if (withEnd && *count > before) {
        if (!grow())
            return -1;
        char end[64];
        std::snprintf(end, sizeof end, "End %s", section->name != nullptr ? section->name : "");
        (*names)[*count] = putstr_(end);
        if ((*names)[*count] == nullptr)
            return -1;
        ++*count;
    }
    if (*count == 0) {
        std::free(*names);
        *names = nullptr;
    }
    return 0;
}
