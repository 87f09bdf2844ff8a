// The daemon hooks of the configuration reader.  The other hooks of the
// hosting daemon are completed later.
#include "batchlib/conf/hooks.h"

namespace {

RegExpCompileHook compileHook = nullptr;
RegExpMatchHook matchHook = nullptr;
VmJobEnabledHook vmJobHook = nullptr;
VmMemsizeRoundupHook vmRoundupHookPtr = nullptr;
VmDefaultMemsizeHook vmDefaultMemHookPtr = nullptr;
VyqConfNameHook vyqConfNameHookPtr = nullptr;

}  // namespace

void setRegExpCompileHook(RegExpCompileHook hook) {
    compileHook = hook;
}
void setRegExpMatchHook(RegExpMatchHook hook) {
    matchHook = hook;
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
VmJobEnabledHook getVmJobEnabledHook() {
    return vmJobHook;
}

void setVmMemsizeRoundupHook(VmMemsizeRoundupHook hook) {
    vmRoundupHookPtr = hook;
}
void setVmDefaultMemsizeHook(VmDefaultMemsizeHook hook) {
    vmDefaultMemHookPtr = hook;
}
void setVyqConfNameHook(VyqConfNameHook hook) {
    vyqConfNameHookPtr = hook;
}

VmMemsizeRoundupHook getVmMemsizeRoundupHook() {
    return vmRoundupHookPtr;
}
VmDefaultMemsizeHook getVmDefaultMemsizeHook() {
    return vmDefaultMemHookPtr;
}
VyqConfNameHook getVyqConfNameHook() {
    return vyqConfNameHookPtr;
}
