// Task lists: per command name, whether it runs on the local host or may run
// remotely, and the resource requirement of a remote task.  They are read
// from the installation's zqv.task, the cluster's zqv.task.<cluster> (both in
// ZQV_CONFDIR) and the user's ~/.zqvtask, later files adding to, replacing
// in and removing from what earlier ones gave.  A task entry is a name,
// optionally followed by the task separator (the first character of ZQV_TRS,
// else '/') and a requirement.
//
// The tables, the loaded flag and the list array are process-wide and not
// locked: one thread at a time.
#pragma once

#include "baselib/runtime/hash_table.h"

// 1 when the command may run remotely, else 0.  A text that *resReq already
// holds is emptied; a null *resReq receives a heap copy of the remote task's
// requirement, when it has one.  Mode 2: every command that is not a local
// task is eligible.  The task files are read until one reads cleanly (a
// failure gives 0 with qwzerrno 9).
int isEligibleRemoteTask(const char *command, char **resReq, int mode);
// As isEligibleRemoteTask, reading the task files of the named cluster (null:
// this host's cluster).
int checkRemoteTask(const char *command, char **resReq, const char *cluster, int mode);
// A heap copy of the remote task's requirement, or null.
char *getRemoteTaskRequirement(const char *command);

// Edits of the tables: 0, or -1 (qwzerrno 3 when a deleted task is not
// listed).  A remote entry's requirement is checked by the load-information
// daemon first.
int addRemoteTask(const char *entry);
int addLocalTask(const char *entry);
int deleteRemoteTask(const char *entry);
int deleteLocalTask(const char *entry);
// The entry texts in a null-terminated array the library owns until the
// next list call; the number of entries, or -1 when the task files cannot be
// read.
int listRemoteTasks(char ***list, int sort);
int listLocalTasks(char ***list, int sort);

// (Re)reads the three task files into the tables; 0, or -1 with qwzerrno 9
// when none read cleanly (or the base configuration cannot be read).
int readTaskFiles(const char *cluster);
// Reads one task file into the local and remote tables.  With keepRemovals a
// removal of a task that is not in the table goes into the removal table of
// its section (the removal tables may be null otherwise).  0, or -1 with
// qwzerrno 9 (bad or unfinished section), 21 (a bad line inside a section),
// 69 or 107 (cannot open).
int readTaskFile(const char *path, hTab *removedLocal, hTab *removedRemote, hTab *local,
                 hTab *remote, int keepRemovals);
// Writes the two sections, entries sorted; 0, or -1 with qwzerrno 69 or 107.
int writeTaskFile(const char *path, hTab *removedLocal, hTab *removedRemote, hTab *local,
                  hTab *remote);
// Adds the entry to the table or replaces the requirement of its task.
void addTaskEntry(const char *entry, hTab *table);
// Removes the entry's task; 0, or -1 with qwzerrno 3 when it is not there.
int deleteTaskEntry(const char *entry, hTab *table);
// The table's entries as texts (see listRemoteTasks); the number of entries,
// 0 for an empty table or when memory runs out (no list kept then).
int listTaskEntries(char ***list, hTab *table, int sort);

// The task tables as read (tests inspect them).
hTab *remoteTaskTable_();
hTab *localTaskTable_();
// Forgets the tables and the loaded flag, so the files are read again.
void resetTaskLists_();
