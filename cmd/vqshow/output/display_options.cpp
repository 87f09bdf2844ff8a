// The display options of the printers, kept in the printer record.
#include "cmd/vqshow/output/display_options.h"

#include "cmd/vqshow/output/printer_state.h"

void setDisplayOptions(const DisplayOptions &options) {
    printerState().display = options;
}
