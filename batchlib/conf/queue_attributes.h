// Queue attribute flags and dispatch options.
#pragma once

struct queueInfoEnt;
struct sectKey;

// Sets bit in the queue attribute word when the keyword's value says so.
void addBinaryAttributes(const char *fileName, int lineNum, queueInfoEnt *q, sectKey *entry,
                         unsigned int bit, const char *keyName);
// The same on the second queue attribute word.
void addBinaryAttributesExt(const char *fileName, int lineNum, queueInfoEnt *q, sectKey *entry,
                            unsigned int bit, const char *keyName);
