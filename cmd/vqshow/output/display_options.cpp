// The display options of the printers and the slots of the running query.
#include "cmd/vqshow/output/display_options.h"

namespace {
DisplayOptions current;
}  // namespace

const DisplayOptions &displayOptions() {
    return current;
}

void setDisplayOptions(const DisplayOptions &options) {
    current = options;
}

const char *jobQueryClusterName = nullptr;
jobInfoHead *jobQueryReplyHead = nullptr;
