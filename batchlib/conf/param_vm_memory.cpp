/*
 * Handles the virtual-machine memory keywords and the accepted SMT list of the Parameters section.
 * The two memory setters pass the value to a hook fetched at run time, which writes the record
 * member itself and returns a code; the setters only turn negative codes into log messages,
 * zjqerrno and a return value. The SMT value is parsed here instead, into a heap array that the
 * record owns. The three handlers at the end tie these functions to the section's record and
 * return PARAM_STEP_NEXT even for a refused value, so one bad keyword does not stop the reading of
 * the section.
 */
#include "batchlib/conf/param_vm_memory.h"

#include <cstdlib>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The dynamic-cluster file as the messages name it.
const char *vmMemoryConfName() {
    // Both the hook and the name it returns may be null; the placeholder text then keeps the %s
    // arguments of the messages valid.
    VyqConfNameHook hook = getVyqConfNameHook();
    const char *name = hook ? hook() : nullptr;
    return name ? name : "vyq_conf.<cluster name>.xml";
}

}  // namespace

int setMemsizeRoundupUnit(const char *value, const char *fileName, int lineNum, const char *keyword,
                          int *member) {
    static const char fn[] = "setMemsizeRoundupUnit";
    const char *confName = vmMemoryConfName();
    VmMemsizeRoundupHook hook = getVmMemsizeRoundupHook();
    // Without a hook the value is accepted silently and *member keeps what it held before.
    if (hook == nullptr)
        return 0;
    const int rc = hook(value, member);
    if (rc >= 0)
        return 0;
    // The negative codes are a contract with the hook. Codes -4 and -3 only choose the message and
    // then share the exit below the switch; a code without a case gets no message here but still
    // ends in zjqerrno 98 and -1.
    switch (rc) {
        case -4:
            logMessage(LOG_WARNING,
                       "%s: File %s in section Parameters ending at line %d: %s cannot be "
                       "configured when VYQ_VM_MEMSIZE_DEFINED is configured in %s; Ignored.",
                       fn, fileName, lineNum, keyword, confName);
            break;
        case -3:
            logMessage(LOG_WARNING,
                       "%s: File %s in section Parameters ending at line %d: Value <%s> of %s "
                       "isn't a positive integer between %d and %d; use the default value %d.",
                       fn, fileName, lineNum, value, keyword, 1, 2147483646, 512);
            break;
        case -2:
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "malloc");
            // Returns from inside the switch, since falling through to the common exit would
            // replace 55 with 98.
            zjqerrno = 55;
            return -1;
        default:
            break;
    }
    zjqerrno = 98;
    return -1;
}

int setVmJobDefaultMemsize(const char *value, const char *fileName, int lineNum,
                           const char *keyword, int *member) {
    static const char fn[] = "setVmJobDefaultMemsize";
    const char *confName = vmMemoryConfName();
    VmDefaultMemsizeHook hook = getVmDefaultMemsizeHook();
    if (hook == nullptr)
        return 0;
    const int rc = hook(value, member);
    if (rc >= 0)
        return 0;
    // Read after the hook has run, because the messages report the number the hook left in
    // *member. If it returns -7 for the value 1500 and leaves 2048, the warning says "setting to
    // 2048", 2048 stays in the record and the result is still -1. It is a long to match the %ld in
    // the formats.
    const long size = *member;
    switch (rc) {
        case -7:
            logMessage(LOG_WARNING,
                       "%s: File %s in section Parameters ending at line %d: Value <%s> of %s is "
                       "not found in VYQ_VM_MEMSIZE_DEFINED configured in %s; setting to %ld "
                       "which is the closest value greater than or equal to %s.",
                       fn, fileName, lineNum, value, keyword, confName, size, value);
            break;
        case -6:
            logMessage(LOG_ERR,
                       "%s: File %s in section Parameters ending at line %d: Value <%s> of %s is "
                       "less than minimum value (%d), setting to %ld.",
                       fn, fileName, lineNum, value, keyword, 512, size);
            break;
        case -5:
            logMessage(LOG_WARNING,
                       "%s: File %s in section Parameters ending at line %d: Value <%s> of %s is "
                       "greater than the largest memory size %ld in VYQ_VM_MEMSIZE_DEFINED "
                       "configured in %s; setting to the largest value %ld.",
                       fn, fileName, lineNum, value, keyword, size, confName, size);
            break;
        case -3:
            logMessage(LOG_WARNING,
                       "%s: File %s in section Parameters ending at line %d: Value <%s> of %s "
                       "isn't a positive integer between %d and %ld; setting to the default "
                       "value %ld.",
                       fn, fileName, lineNum, value, keyword, 1, 9223372036854775806L, size);
            break;
        case -2:
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "malloc");
            zjqerrno = 55;
            return -1;
        default:
            break;
    }
    zjqerrno = 98;
    return -1;
}

int checkQhxValidSmt(const char *text, int *count, int **values) {
    static const char fn[] = "checkQhxValidSmt";
    // Both outputs are checked before any allocation, so this return has nothing to release.
    if (count == nullptr || values == nullptr)
        return -1;
    if (text == nullptr || *text == '\0') {
        *count = 0;
        *values = nullptr;
        return 0;
    }
    int capacity = 10;
    int *list = static_cast<int *>(std::malloc(capacity * sizeof(int)));
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "malloc");
        return -1;
    }
    hTab seen{};
    // From here on the table has to be released, so the failures in the loop set invalid and break
    // instead of returning.
    h_initTab(&seen, 3);
    int used = 0;
    bool repeats = false;
    bool invalid = false;
    char word[512];
    char *cursor = const_cast<char *>(text);
    while (getNextWordBuf(&cursor, word, sizeof word) != nullptr) {
        // isIntStr comes first, since atoi gives no sign of a failed conversion; the second test
        // refuses negative numbers such as -1. One bad word rejects the whole list.
        if (!isIntStr(word) || std::atoi(word) < 0) {
            invalid = true;
            break;
        }
        int isNew = 0;
        if (h_addEnt_(&seen, word, &isNew) == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "malloc");
            invalid = true;
            break;
        }
        // The key is the word itself, not its number: "4 2 4" gives {4, 2} and a result of 1,
        // while "4 04" gives {4, 4} and 0.
        if (!isNew) {
            repeats = true;
            continue;
        }
        // The eleventh distinct word finds used and capacity both 10 and grows the array to 20.
        // The new pointer is held apart, so that list can still be freed when realloc fails.
        if (used == capacity) {
            int *grown = static_cast<int *>(std::realloc(list, 2 * capacity * sizeof(int)));
            if (grown == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", fn, "realloc");
                invalid = true;
                break;
            }
            list = grown;
            capacity *= 2;
        }
        list[used++] = std::atoi(word);
    }
    h_releaseTab_(&seen);
    if (invalid) {
        std::free(list);
        return -1;
    }
    // Reached for text of blanks only; the unused array is freed so that an empty list is null
    // here too.
    if (used == 0) {
        std::free(list);
        *count = 0;
        *values = nullptr;
        return 0;
    }
    *count = used;
    *values = list;
    return repeats ? 1 : 0;
}

ParamStep paramVmMemsizeStep(char *value, ParamSection &s, ParamKeyIndex key) {
    // The hook writes straight into the record through this pointer; the return value serves only
    // to set zjqerrno.
    if (setMemsizeRoundupUnit(value, s.fileName, s.lineNum, kParamKeyNames[key],
                              &s.rec->VYQ_VM_MEMSIZE_STEP) < 0)
        zjqerrno = 98;
    return PARAM_STEP_NEXT;
}

ParamStep paramVmJobMemReq(char *value, ParamSection &s, ParamKeyIndex key) {
    if (setVmJobDefaultMemsize(value, s.fileName, s.lineNum, kParamKeyNames[key],
                               &s.rec->VYQ_VMJOB_MEM_REQ) < 0)
        zjqerrno = 98;
    return PARAM_STEP_NEXT;
}

ParamStep paramQhxValidSmt(char *value, ParamSection &s, ParamKeyIndex key) {
    char *copy = nullptr;
    stripQuotesDup(value, &copy);
    int count = 0;
    int *list = nullptr;
    // A copy that could not be made counts as an invalid value.
    const int rc = copy ? checkQhxValidSmt(copy, &count, &list) : -1;
    // The list holds numbers, not pointers into the copy, so the copy can go now; the messages
    // below quote the original value.
    std::free(copy);
    if (rc < 0) {
        paramLog(s, LOG_ERR, "invalid value <%s> of <%s> : ignored;", value, kParamKeyNames[key]);
        count = 0;
        list = nullptr;
        zjqerrno = 98;
    } else if (rc > 0) {
        paramLog(s, LOG_WARNING, "duplicate values <%s> of <%s> : duplicates ignored;", value,
                 kParamKeyNames[key]);
        zjqerrno = 98;
    }
    // The record owns its list, so the earlier one is freed before the new one takes its place.
    // After a bad value count is 0 and list is null, which means that an earlier valid list is
    // dropped as well.
    std::free(s.rec->validSmtList);
    s.rec->validSmtCount = count;
    s.rec->validSmtList = list;
    return PARAM_STEP_NEXT;
}
