// The daemon hooks of the configuration reader.  The other hooks of the
// hosting daemon are completed later.
#include "batchlib/conf/hooks.h"

namespace {

RegExpCompileHook compileHook = nullptr;
RegExpMatchHook matchHook = nullptr;
VmJobEnabledHook vmJobHook = nullptr;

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
