// The run's printer record.
#include "cmd/vqshow/output/printer_state.h"

PrinterState &printerState() {
    static PrinterState state;
    return state;
}
