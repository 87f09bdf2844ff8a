// The run's printer record.
#include "cmd/vqshow/output/printer_state.h"

constinit PrinterState printerStateRecord;

// Bound as a constant, as the record is (display_options.h).
constinit const DisplayOptions &printerDisplayOptions = printerStateRecord.display;
