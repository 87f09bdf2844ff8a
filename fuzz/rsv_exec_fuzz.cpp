// Parses the input as a reservation -exec option text (then copies and
// releases the record), or reads a shift at its start.  First byte: the
// reader and, for the shift, the event type.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batchlib/rsv/rsv_exec_cmd.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t pick = in.take();
    const std::string text = in.text();
    if ((pick & 1) == 0) {
        rsvExecCmd *cmd = nullptr;
        if (parseRsvExecCmd(text.c_str(), &cmd) == 0 && cmd != nullptr) {
            if (cmd->numEvents < 1 || cmd->command == nullptr || cmd->command[0] == '\0')
                __builtin_trap();
            rsvExecCmd *copy = dupRsvExecCmd(cmd);
            if (copy == nullptr || freeRsvExecCmd(&copy) != 0)
                __builtin_trap();
        }
        if (freeRsvExecCmd(&cmd) != 0)
            __builtin_trap();
    } else {
        const char *cursor = text.c_str();
        int hasShift = 0;
        int *shift = nullptr;
        if (parseRsvEventShift(&cursor, (pick >> 1) % 4, &hasShift, &shift) == 0) {
            if (cursor[-1] != ']' || shift == nullptr || hasShift != 1)
                __builtin_trap();
        }
        std::free(shift);
    }
    return 0;
}
