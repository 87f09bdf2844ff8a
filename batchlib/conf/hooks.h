// Callbacks that a daemon hosting the reader installs: regular-expression
// compile and match for host-name patterns and the virtual-machine job
// switch.  Each hook is one process-global pointer, null until its setter is
// called; null switches the hook off again.  Installed once at start, from
// one thread, before any file is read.
#pragma once

// Compiles an anchored pattern text; the result is an opaque heap string
// (freed with free) that the match hook receives, or null when the text
// does not compile.
using RegExpCompileHook = char *(*)(const char *pattern);
// Greater than 0 when the host name matches the compiled pattern.
using RegExpMatchHook = int (*)(const char *compiled, const char *hostName);
// Non-zero when virtual-machine jobs are handled.
using VmJobEnabledHook = int (*)();

void setRegExpCompileHook(RegExpCompileHook hook);
void setRegExpMatchHook(RegExpMatchHook hook);
void setVmJobEnabledHook(VmJobEnabledHook hook);

// The installed hooks, null when none.
RegExpCompileHook getRegExpCompileHook();
RegExpMatchHook getRegExpMatchHook();
VmJobEnabledHook getVmJobEnabledHook();

// Virtual-machine memory rules of the dynamic-cluster add-on.  The round-up
// hook takes a VYQ_VM_MEMSIZE_STEP value and the member to store it in; the
// default-memory hook a VYQ_VMJOB_MEM_REQ value and its member (the size in
// and out).  Each answers 0 or more when it accepted the value, else a
// negative code (-2 memory, -3 out of range, -4 sizes defined by the
// dynamic-cluster file; -5 above the largest, -6 below the minimum, -7 not a
// defined size).  The name hook gives the dynamic-cluster configuration
// file's name, or null.
using VmMemsizeRoundupHook = int (*)(const char *value, int *member);
using VmDefaultMemsizeHook = int (*)(const char *value, int *member);
using VyqConfNameHook = const char *(*)();

void setVmMemsizeRoundupHook(VmMemsizeRoundupHook hook);
void setVmDefaultMemsizeHook(VmDefaultMemsizeHook hook);
void setVyqConfNameHook(VyqConfNameHook hook);

VmMemsizeRoundupHook getVmMemsizeRoundupHook();
VmDefaultMemsizeHook getVmDefaultMemsizeHook();
VyqConfNameHook getVyqConfNameHook();
