// Callbacks that a daemon hosting the reader installs: regular-expression
// compile and match for host-name patterns, group-expansion and group-added
// notices, the virtual-machine memory rules and the dynamic-cluster file
// name, and the virtual-machine job switch.  Each hook is one
// process-global pointer, null until its setter is called; null switches
// the hook off again.  Installed once at start, from one thread, before any
// file is read.  Without a hook its feature stays off: patterns compile to
// nothing and match nothing, notices go nowhere, memory values are taken
// as written, and virtual-machine jobs are off.
#pragma once

struct groupInfoRec;

// Compiles an anchored pattern text; the result is an opaque heap string
// (freed with free) that the match hook receives, or null when the text
// does not compile.
using RegExpCompileHook = char *(*)(const char *pattern);
// Greater than 0 when the host name matches the compiled pattern.
using RegExpMatchHook = int (*)(const char *compiled, const char *hostName);
// Told once per read about a host group with pattern members, with 0.
using GroupExpandHook = void (*)(groupInfoRec *group, int flags);
// Told the members that the group-membership program gave a group; kind 1
// is a user group, 2 a host group.
using GroupAddedHook = void (*)(const char *groupName, int kind, const char *members);
// Checks a VYQ_VM_MEMSIZE_STEP value and stores it in *member: 0 or more
// accepted; -2 memory, -3 out of range, -4 not allowed while the dynamic-
// cluster file defines the sizes; other negatives refuse it.
using VmMemsizeRoundupHook = int (*)(const char *value, int *member);
// Checks a VYQ_VMJOB_MEM_REQ value and stores what applies in *member: 0
// or more accepted; -2 memory, -3 not a positive integer, -5 above the
// largest size, -6 below the minimum, -7 not a defined size.
using VmDefaultMemsizeHook = int (*)(const char *value, int *member);
// The name of the dynamic-cluster configuration file, or null.
using VyqConfNameHook = const char *(*)();
// Non-zero when virtual-machine jobs are handled.
using VmJobEnabledHook = int (*)();

void setRegExpCompileHook(RegExpCompileHook hook);
void setRegExpMatchHook(RegExpMatchHook hook);
void setGroupExpandHook(GroupExpandHook hook);
void setGroupAddedHook(GroupAddedHook hook);
void setVmMemsizeRoundupHook(VmMemsizeRoundupHook hook);
void setVmDefaultMemsizeHook(VmDefaultMemsizeHook hook);
void setVyqConfNameHook(VyqConfNameHook hook);
void setVmJobEnabledHook(VmJobEnabledHook hook);

// The installed hooks, null when none.
RegExpCompileHook getRegExpCompileHook();
RegExpMatchHook getRegExpMatchHook();
GroupExpandHook getGroupExpandHook();
GroupAddedHook getGroupAddedHook();
VmMemsizeRoundupHook getVmMemsizeRoundupHook();
VmDefaultMemsizeHook getVmDefaultMemsizeHook();
VyqConfNameHook getVyqConfNameHook();
VmJobEnabledHook getVmJobEnabledHook();
