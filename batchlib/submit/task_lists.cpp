#include "batchlib/submit/task_lists.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/params.h"
#include "baselib/rexec/hxd_requirement_check.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

namespace {

// Windows error of a file server that accepts no new connections.
constexpr std::uint32_t TASK_LIST_ERROR_REQ_NOT_ACCEP = 71;

hTab gRemoteTasks{};
hTab gLocalTasks{};
bool gTaskTablesMade = false;
bool gTasksLoaded = false;
char **gTaskList = nullptr;  // the last list handed out

char taskSeparator() {
    const char *trs = std::getenv("ZQV_TRS");
    return trs != nullptr && trs[0] != '\0' ? trs[0] : '/';
}

// The key of an entry: the text before the first separator.
std::string taskKeyOf(const char *entry) {
    const char *sep = std::strchr(entry, taskSeparator());
    return sep != nullptr ? std::string(entry, sep) : std::string(entry);
}

// The command as looked up: without ZQV_TRS only what follows its last '/'.
const char *taskLookupName(const char *command) {
    if (std::getenv("ZQV_TRS") != nullptr)
        return command;
    const char *slash = std::strrchr(command, '/');
    return slash != nullptr ? slash + 1 : command;
}

void taskFileOpenError() {
    qwzerrno = win::winErrorFromErrno(errno) == TASK_LIST_ERROR_REQ_NOT_ACCEP ? QWZE_NO_NETWORK
                                                                              : QWZE_FILE_SYS;
}

void releaseTaskList() {
    if (gTaskList == nullptr)
        return;
    for (char **p = gTaskList; *p != nullptr; ++p) std::free(*p);
    std::free(gTaskList);
    gTaskList = nullptr;
}

// The user's task file: ~/.zqvtask (the home folder of HOME, else of the
// user database).
std::string userTaskFile() {
    const char *home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd *pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    return home != nullptr ? std::string(home) + "/.zqvtask" : std::string();
}

// Reads the task files until one of them reads cleanly.
bool taskListsLoaded(const char *cluster) {
    return gTasksLoaded || readTaskFiles(cluster) == 0;
}

// The entries of one table, sorted by key.
std::vector<hEnt *> sortedTaskEntries(hTab *table) {
    std::vector<hEnt *> out;
    if (table == nullptr || !h_tabReady_(table))
        return out;
    hWalk walk{};
    for (hEnt *e = h_iterFirst_(table, &walk); e != nullptr; e = h_iterNext_(&walk))
        out.push_back(e);
    std::sort(out.begin(), out.end(),
              [](const hEnt *a, const hEnt *b) { return std::strcmp(a->key, b->key) < 0; });
    return out;
}

// An entry's text: the key, and with a requirement the separator and it.
std::string taskEntryText(const hEnt *e) {
    std::string text = e->key;
    if (e->data != nullptr) {
        text += taskSeparator();
        text += static_cast<const char *>(e->data);
    }
    return text;
}

// The next name of a section: a quoted group in the remote section, a word
// in the local one.
char *nextTaskWord(char **cursor, bool remote) {
    return remote ? getNextWordGroup(cursor, '"', '"') : getNextWord(cursor);
}

}  // namespace

hTab *remoteTaskTable_() {
    return &gRemoteTasks;
}

hTab *localTaskTable_() {
    return &gLocalTasks;
}

void resetTaskLists_() {
    if (gTaskTablesMade) {
        h_releaseTab_(&gRemoteTasks);
        h_releaseTab_(&gLocalTasks);
    }
    gTaskTablesMade = false;
    gTasksLoaded = false;
    releaseTaskList();
}

void addTaskEntry(const char *entry, hTab *table) {
    const char *sep = std::strchr(entry, taskSeparator());
    const std::string key = taskKeyOf(entry);
    int isNew = 0;
    hEnt *e = h_addEnt_(table, key.c_str(), &isNew);
    if (e == nullptr)
        return;
    if (!isNew)
        std::free(e->data);
    e->data = sep != nullptr && sep[1] != '\0' ? strdup(sep + 1) : nullptr;
}

int deleteTaskEntry(const char *entry, hTab *table) {
    hEnt *e = h_tabReady_(table) ? h_getEnt_(table, taskKeyOf(entry).c_str()) : nullptr;
    if (e == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    h_removeEnt_(table, e);
    return 0;
}

int listTaskEntries(char ***list, hTab *table, int sort) {
    *list = nullptr;
    if (table == nullptr || !h_tabReady_(table) || table->count == 0)
        return 0;
    releaseTaskList();
    std::vector<hEnt *> order;
    if (sort) {
        order = sortedTaskEntries(table);
    } else {
        hWalk walk{};
        for (hEnt *e = h_iterFirst_(table, &walk); e != nullptr; e = h_iterNext_(&walk))
            order.push_back(e);
    }
    char **out = static_cast<char **>(std::calloc(order.size() + 1, sizeof(char *)));
    if (out == nullptr)
        return 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        out[i] = strdup(taskEntryText(order[i]).c_str());
        if (out[i] == nullptr) {
            for (std::size_t j = 0; j < i; ++j) std::free(out[j]);
            std::free(out);
            return 0;
        }
    }
    gTaskList = out;
    *list = out;
    return static_cast<int>(order.size());
}

int readTaskFile(const char *path, hTab *removedLocal, hTab *removedRemote, hTab *local,
                 hTab *remote, int keepRemovals) {
    FILE *fp = std::fopen(path, "r");
    if (fp == nullptr) {
        taskFileOpenError();
        return -1;
    }
    enum { NONE, LOCAL, REMOTE } section = NONE;
    auto fail = [fp](int code) {
        std::fclose(fp);
        qwzerrno = code;
        return -1;
    };
    for (char *line = getNextLine_(fp, 1); line != nullptr; line = getNextLine_(fp, 1)) {
        char *cursor = line;
        if (section == NONE) {
            char *first = getNextWord(&cursor);
            if (first == nullptr || strcasecmp(first, "begin") != 0)
                return fail(QWZE_BAD_TASKF);
            char *which = getNextWord(&cursor);
            if (which != nullptr && strcasecmp(which, "remotetasks") == 0)
                section = REMOTE;
            else if (which != nullptr && strcasecmp(which, "localtasks") == 0)
                section = LOCAL;
            else
                return fail(QWZE_BAD_TASKF);
            continue;
        }
        const bool isRemote = section == REMOTE;
        char *word = nextTaskWord(&cursor, isRemote);
        if (word == nullptr)
            continue;
        if (strcasecmp(word, "end") == 0) {
            char *which = getNextWord(&cursor);
            if (which == nullptr || strcasecmp(which, isRemote ? "remotetasks" : "localtasks") != 0)
                return fail(QWZE_BAD_RESREQ);
            section = NONE;
            continue;
        }
        char sign = '+';
        std::string name;
        if ((word[0] == '+' || word[0] == '-') && word[1] == '\0') {
            sign = word[0];
            char *next = nextTaskWord(&cursor, isRemote);
            if (next == nullptr)
                return fail(QWZE_BAD_RESREQ);
            name = next;
        } else if (word[0] == '+' || word[0] == '-') {
            sign = word[0];
            name = word + 1;
        } else {
            name = word;
        }
        hTab *table = isRemote ? remote : local;
        if (sign == '+') {
            addTaskEntry(name.c_str(), table);
        } else if (deleteTaskEntry(name.c_str(), table) < 0 && keepRemovals) {
            hTab *removed = isRemote ? removedRemote : removedLocal;
            if (removed != nullptr)
                addTaskEntry(name.c_str(), removed);
        }
    }
    std::fclose(fp);
    if (section != NONE) {
        qwzerrno = QWZE_BAD_TASKF;
        return -1;
    }
    return 0;
}

int readTaskFiles(const char *cluster) {
    if (gTaskTablesMade) {
        h_releaseTab_(&gRemoteTasks);
        h_releaseTab_(&gLocalTasks);
    }
    h_initTab(&gRemoteTasks, 0);
    h_initTab(&gLocalTasks, 0);
    gTaskTablesMade = true;
    if (initenv_(nullptr, nullptr) < 0)
        return -1;
    const char *confDir = baseParams[BP_ZQV_CONFDIR].value;
    if (cluster == nullptr)
        cluster = qwz_getclustername();
    std::vector<std::string> files;
    if (confDir != nullptr) {
        files.push_back(std::string(confDir) + "/zqv.task");
        if (cluster != nullptr)
            files.push_back(std::string(confDir) + "/zqv.task." + cluster);
    }
    if (std::string user = userTaskFile(); !user.empty())
        files.push_back(user);
    for (const std::string &f : files) {
        if (access(f.c_str(), R_OK) != 0)
            continue;
        if (readTaskFile(f.c_str(), nullptr, nullptr, &gLocalTasks, &gRemoteTasks, 0) == 0)
            gTasksLoaded = true;
    }
    if (gTasksLoaded)
        return 0;
    qwzerrno = QWZE_BAD_TASKF;
    return -1;
}

int writeTaskFile(const char *path, hTab *removedLocal, hTab *removedRemote, hTab *local,
                  hTab *remote) {
    FILE *fp = std::fopen(path, "w");
    if (fp == nullptr) {
        taskFileOpenError();
        return -1;
    }
    std::fputs("Begin LocalTasks\n", fp);
    for (const hEnt *e : sortedTaskEntries(local))
        std::fprintf(fp, "+ %s\n", taskEntryText(e).c_str());
    for (const hEnt *e : sortedTaskEntries(removedLocal)) std::fprintf(fp, "- %s\n", e->key);
    std::fputs("End LocalTasks\n\n", fp);
    std::fputs("Begin RemoteTasks\n", fp);
    for (const hEnt *e : sortedTaskEntries(remote))
        std::fprintf(fp, "+ \"%s\"\n", taskEntryText(e).c_str());
    for (const hEnt *e : sortedTaskEntries(removedRemote)) std::fprintf(fp, "- %s\n", e->key);
    std::fputs("End RemoteTasks\n\n", fp);
    if (std::fclose(fp) != 0) {
        qwzerrno = QWZE_FILE_SYS;
        return -1;
    }
    return 0;
}

int checkRemoteTask(const char *command, char **resReq, const char *cluster, int mode) {
    if (resReq != nullptr && *resReq != nullptr)
        (*resReq)[0] = '\0';
    if (!taskListsLoaded(cluster))
        return 0;
    qwzerrno = 0;
    if (command == nullptr)
        return 0;
    const char *name = taskLookupName(command);
    if (mode == 2 && h_getEnt_(&gLocalTasks, name) != nullptr)
        return 0;
    const hEnt *e = h_getEnt_(&gRemoteTasks, name);
    if (e != nullptr && e->data != nullptr && resReq != nullptr && *resReq == nullptr)
        *resReq = strdup(static_cast<const char *>(e->data));
    return mode == 2 || e != nullptr ? 1 : 0;
}

int isEligibleRemoteTask(const char *command, char **resReq, int mode) {
    return checkRemoteTask(command, resReq, nullptr, mode);
}

char *getRemoteTaskRequirement(const char *command) {
    if (!taskListsLoaded(nullptr))
        return nullptr;
    qwzerrno = 0;
    if (command == nullptr)
        return nullptr;
    const hEnt *e = h_getEnt_(&gRemoteTasks, taskLookupName(command));
    return e != nullptr && e->data != nullptr ? strdup(static_cast<const char *>(e->data))
                                              : nullptr;
}

int addRemoteTask(const char *entry) {
    if (!taskListsLoaded(nullptr))
        return -1;
    if (const char *sep = std::strchr(entry, taskSeparator());
        sep != nullptr && hxdCheckRequirement(sep + 1) < 0)
        return -1;
    addTaskEntry(entry, &gRemoteTasks);
    return 0;
}

int addLocalTask(const char *entry) {
    if (!taskListsLoaded(nullptr))
        return -1;
    addTaskEntry(entry, &gLocalTasks);
    return 0;
}

int deleteRemoteTask(const char *entry) {
    if (!taskListsLoaded(nullptr))
        return -1;
    return deleteTaskEntry(entry, &gRemoteTasks);
}

int deleteLocalTask(const char *entry) {
    if (!taskListsLoaded(nullptr))
        return -1;
    return deleteTaskEntry(entry, &gLocalTasks);
}

int listRemoteTasks(char ***list, int sort) {
    if (!taskListsLoaded(nullptr))
        return -1;
    return listTaskEntries(list, &gRemoteTasks, sort);
}

int listLocalTasks(char ***list, int sort) {
    if (!taskListsLoaded(nullptr))
        return -1;
    return listTaskEntries(list, &gLocalTasks, sort);
}
