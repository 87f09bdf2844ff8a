// Queue attribute flags and dispatch options.
#include "batchlib/conf/queue_attributes.h"

// Completed later: sets no bit yet.
void addBinaryAttributes(const char *, int, queueInfoEnt *, sectKey *, unsigned int, const char *) {
}

// Completed later: sets no bit yet.
void addBinaryAttributesExt(const char *, int, queueInfoEnt *, sectKey *, unsigned int,
                            const char *) {}
