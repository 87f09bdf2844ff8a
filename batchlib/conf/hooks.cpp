// The daemon hooks of the configuration reader.
#include "batchlib/conf/hooks.h"

namespace {

// Keeps one file-local pointer for each hook, which its setter overwrites and its getter returns
// unchanged. No hook is called here, so code that fetches one has to test it for null before
// calling through it. The pointers are plain variables with constant initial values, hence null
// before any static constructor runs, and access to them takes no lock.
RegExpCompileHook compileHook = nullptr;
RegExpMatchHook matchHook = nullptr;
GroupExpandHook groupExpandHook = nullptr;
GroupAddedHook groupAddedHook = nullptr;
VmMemsizeRoundupHook memsizeRoundupHook = nullptr;
VmDefaultMemsizeHook defaultMemsizeHook = nullptr;
VyqConfNameHook vyqConfNameHook = nullptr;
VmJobEnabledHook vmJobHook = nullptr;

}  // namespace

// Replaces whatever was installed and does not return it; a caller that wants to restore the
// earlier hook must fetch it with the getter first.
void setRegExpCompileHook(RegExpCompileHook hook) {
    compileHook = hook;
}
void setRegExpMatchHook(RegExpMatchHook hook) {
    matchHook = hook;
}
void setGroupExpandHook(GroupExpandHook hook) {
    groupExpandHook = hook;
}
void setGroupAddedHook(GroupAddedHook hook) {
    groupAddedHook = hook;
}
void setVmMemsizeRoundupHook(VmMemsizeRoundupHook hook) {
    memsizeRoundupHook = hook;
}
void setVmDefaultMemsizeHook(VmDefaultMemsizeHook hook) {
    defaultMemsizeHook = hook;
}
void setVyqConfNameHook(VyqConfNameHook hook) {
    vyqConfNameHook = hook;
}
void setVmJobEnabledHook(VmJobEnabledHook hook) {
    vmJobHook = hook;
}

RegExpCompileHook getRegExpCompileHook() {
    return compileHook;
}
RegExpMatchHook getRegExpMatchHook() {
    return matchHook;
}
GroupExpandHook getGroupExpandHook() {
    return groupExpandHook;
}
GroupAddedHook getGroupAddedHook() {
    return groupAddedHook;
}
VmMemsizeRoundupHook getVmMemsizeRoundupHook() {
    return memsizeRoundupHook;
}
VmDefaultMemsizeHook getVmDefaultMemsizeHook() {
    return defaultMemsizeHook;
}
VyqConfNameHook getVyqConfNameHook() {
    return vyqConfNameHook;
}
VmJobEnabledHook getVmJobEnabledHook() {
    return vmJobHook;
}
