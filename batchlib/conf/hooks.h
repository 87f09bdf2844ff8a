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
