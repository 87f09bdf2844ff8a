// The run's printer record.
#include "cmd/vqshow/output/printer_state.h"

// Made before the initialisers of the other files run (GCC even makes it a
// constant), so the record is ready wherever it is read, and it outlives
// them at exit.
__attribute__((init_priority(101))) PrinterState printerStateRecord;

// The record's address is a constant, so this is bound before any
// initialiser runs (display_options.h).
constinit const DisplayOptions &printerDisplayOptions = printerStateRecord.display;
