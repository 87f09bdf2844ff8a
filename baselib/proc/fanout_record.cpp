// The task fan-out record: its releases and the serialiser of its text form.
#include "baselib/proc/fanout_record.h"

#include <cstdlib>

#include "baselib/runtime/log.h"

int fanoutStreamMode = FANOUT_STREAM_READ;

// Completed later: the text form of the record; until then every call fails
// as a value that cannot be written or read does.
int handleFanoutFileStream(void *, jobFanoutLog *) {
    logMessage(LOG_ERR, "%s: Error occurred when %s file", "handleFanoutFileStream",
               fanoutStreamMode == FANOUT_STREAM_WRITE ? "writing" : "reading");
    return -1;
}

void freeTaskAffSpecs(int count, taskAffSpec *specs) {
    if (!specs)
        return;
    for (int i = 0; i < count; ++i) {
        std::free(specs[i].cpuIds);
        specs[i].cpuIds = nullptr;
        specs[i].numCpuIds = 0;
    }
}

void freeKeyVals(int count, keyVal *pairs) {
    if (!pairs)
        return;
    for (int i = 0; i < count; ++i) {
        std::free(pairs[i].key);
        std::free(pairs[i].value);
    }
    std::free(pairs);
}

void freeFanoutHostSpecs(int count, fanoutHostSpec *specs) {
    if (!specs)
        return;
    for (int i = 0; i < count; ++i) {
        fanoutHostSpec &h = specs[i];
        std::free(h.hostName);
        h.hostName = nullptr;
        freeTaskAffSpecs(h.numTaskAffSpecs, h.taskAffSpecs);
        std::free(h.taskAffSpecs);
        h.taskAffSpecs = nullptr;
        h.numTaskAffSpecs = 0;
        freeKeyVals(h.numKeyVals, h.keyVals);
        h.keyVals = nullptr;
        h.numKeyVals = 0;
    }
}

void freeFanoutRecord(jobFanoutLog *rec) {
    if (!rec || !rec->hostSpec)
        return;
    freeFanoutHostSpecs(1, rec->hostSpec);
    std::free(rec->hostSpec);
    rec->hostSpec = nullptr;
}
