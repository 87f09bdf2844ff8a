// What the option groups d to m and n to x share: the messages that both
// groups give, the pending-time-limit rule of -eptl and -ptl, and the rule
// that an output and an error file of the same name leave only the output.
#pragma once

#include <cstdint>

struct SubOptState;

// Messages given by options of both groups.
extern const char subOptMsgHostFileWithHosts[];  // -m and -n after -hostfile
extern const char subOptMsgFileNameTooLong[];    // "%s: ..." -e, -i, -is, -o
extern const char subOptMsgNotPositiveValue[];   // -ln_slots, -ln_mem, -nnodes

// The three messages of a pending time limit, each "%s" the argument (the
// too-large one also "%d", the largest number of minutes).
struct SubPendLimitMsgs {
    const char *bad;
    const char *notPositive;
    const char *tooLarge;
};

// A pending time limit "[hour:]minute" of the current option: its reset
// form, then the gate (options4 bit), then the value in seconds under the
// extension id.  0 when taken or skipped, -1 after the message.
int subOptPendTimeLimit(SubOptState &st, const char *resetForm, std::uint32_t bit, unsigned id,
                        const SubPendLimitMsgs &msgs);

// After -e or -o: when both an output and an error file were given in this
// parse and they name the same file, the error file is dropped (options
// bit 0x20 cleared, errFile the empty text).
void subOptDropSameErrFile(SubOptState &st);
